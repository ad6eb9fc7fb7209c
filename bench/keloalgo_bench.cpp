// copyImage against memcpy of the same bytes on a 12 MP NV21 frame, and the
// node's per-request overhead with empty stages (preview: no lock; capture:
// the process-wide lock).
#include <benchmark/benchmark.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/Host.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>

#include "keloalgo/ChiKeloAlgoNode.h"

namespace {

struct Frames {
    std::shared_ptr<camhal::HostImageBuffer> src, dst;
    Frames(size_t srcStride, size_t dstStride) {
        src = camhal::allocImage(NSCam::eImgFmt_NV21, {4000, 3000}, srcStride);
        dst = camhal::allocImage(NSCam::eImgFmt_NV21, {4000, 3000}, dstStride);
        for (size_t p = 0; p < 2; ++p) {
            std::memset(src->plane(p), 0x33, src->getBufSizeInBytes(p));
            std::memset(dst->plane(p), 0, dst->getBufSizeInBytes(p));
        }
    }
    size_t copiedBytes() const {
        size_t n = 0;
        for (size_t p = 0; p < 2; ++p) {
            size_t ss = src->getBufStridesInBytes(p), ds = dst->getBufStridesInBytes(p);
            size_t rows = std::min(src->getBufSizeInBytes(p) / ss, dst->getBufSizeInBytes(p) / ds);
            n += ss == ds ? std::min(src->getBufSizeInBytes(p), dst->getBufSizeInBytes(p))
                          : rows * std::min(ss, ds);
        }
        return n;
    }
};

void BM_copyImage(benchmark::State& st) {
    Frames f(static_cast<size_t>(st.range(0)), static_cast<size_t>(st.range(1)));
    for (auto _ : st) {
        ChiKeloAlgoNode::copyImage(f.src.get(), f.dst.get());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * f.copiedBytes()));
}

// The same bytes as one memcpy per plane: what copyImage is measured against.
void BM_memcpySameBytes(benchmark::State& st) {
    Frames f(static_cast<size_t>(st.range(0)), static_cast<size_t>(st.range(1)));
    const size_t n0 = f.copiedBytes();
    const size_t luma = std::min(f.src->getBufSizeInBytes(0), f.dst->getBufSizeInBytes(0));
    for (auto _ : st) {
        std::memcpy(f.dst->plane(0), f.src->plane(0), std::min(luma, n0 * 2 / 3));
        std::memcpy(f.dst->plane(1), f.src->plane(1), n0 - std::min(luma, n0 * 2 / 3));
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * n0));
}

BENCHMARK(BM_copyImage)->Args({4000, 4000})->Args({4032, 4096})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_memcpySameBytes)->Args({4000, 4000})->Args({4032, 4096})->Unit(benchmark::kMillisecond)->UseRealTime();

class EmptyNode : public ChiKeloAlgoNode {
public:
    explicit EmptyNode(int32_t id) {
        m_nodeInstanceId = id;
        Initialize();
    }
    int updateParameters(void*, void*) override { return 0; }
    int processFrame(void*, void*) override { return 0; }
    int updateMetaData(void*, void*) override { return 0; }
};

void BM_ProcessRequest(benchmark::State& st) {
    // The capture path writes two error lines per request; they are formatted
    // and handed to the log as on the device, but not printed here.
    camhal::setLogToStderr(false);
    kelostandin::setRecording(false);
    {
        EmptyNode node(static_cast<int32_t>(st.range(0)));
        int request = 0;
        for (auto _ : st) node.ProcessRequest(&request, nullptr);
    }
    kelostandin::setRecording(true);
    camhal::setLogToStderr(true);
}
BENCHMARK(BM_ProcessRequest)->Arg(NODE_INSTANCE_ID_PREVIEW)->Arg(NODE_INSTANCE_ID_SHOT_YUV);

}  // namespace
