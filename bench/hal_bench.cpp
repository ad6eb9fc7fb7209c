// Per-frame costs of the platform path: one tag read in a metadata block of
// the size a preview request carries, and a log line whose gate is closed.
#define KELO_LOG_TAG "Bench"
#define KELO_LOG_MODULE 0x8002001
#include <NSCam/IMetadata.h>
#include <NSCam/Utils/ULog.h>
#include <benchmark/benchmark.h>

#include "keloalgo/KeloLog.h"

using NSCam::IMetadata;

static void BM_TagLookup100(benchmark::State& state) {
    IMetadata m;
    for (MUINT32 i = 0; i < 100; ++i) {
        IMetadata::IEntry e(0xc0030000 + i * 3);
        e.push_back<MINT32>(static_cast<MINT32>(i));
        m.update(e.tag(), e);
    }
    MUINT32 i = 0;
    for (auto _ : state) {
        MUINT32 tag = 0xc0030000 + (i++ % 100) * 3;
        IMetadata::IEntry e = m.entryFor(tag);
        MINT32 v = e.isEmpty() ? -1 : e.itemAt<MINT32>(0);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_TagLookup100);

static void BM_ClosedLogGate(benchmark::State& state) {
    NSCam::Utils::ULog::sDetailsLevel = 2;
    int x = 0;
    for (auto _ : state) {
        MY_LOGD("frame %d value %f", x++, 1.5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClosedLogGate);

static void BM_Memcpy4Bytes(benchmark::State& state) {
    int src = 1, dst = 0;
    for (auto _ : state) {
        std::memcpy(&dst, &src, sizeof(int));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy4Bytes);
