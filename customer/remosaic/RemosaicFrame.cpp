// The remosaic provider's frame stage: the raw records, the algorithm call and
// the debug dumps of its input and output.
#include <NSCam/IImageBuffer.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "keloalgo/ImageInfo2.h"
#include "remosaic/RemosaicImpl.h"
#include "remosaic/RemosaicLog.h"

using namespace NSCam;

namespace {

// The algorithm library's code for the raw frames it rearranges.
constexpr MINT32 kAlgoRawFormat = 9;
constexpr const char* kDumpRoot = "/data/vendor/camera_dump/";
constexpr const char* kDumpFolder = "/data/vendor/camera_dump/remosaic";
// Raw captures of the scene: readable by the camera process only.
constexpr mode_t kDumpRootMode = 0770;
constexpr mode_t kDumpFolderMode = 0700;
// Numbers the dumps of this process so that no capture overwrites another's.
std::atomic<unsigned> gDumpSequence{0};

bool makeDumpFolder() {
    if (::mkdir(kDumpRoot, kDumpRootMode) != 0 && errno != EEXIST) return false;
    return ::mkdir(kDumpFolder, kDumpFolderMode) == 0 || errno == EEXIST;
}

}  // namespace

void RemosaicProviderImpl::dumpImage(const IImageBuffer* img, const char* what) const {
    if (!makeDumpFolder()) {
        MY_LOGE("cannot create the dump folder %s (errno %d); %s not dumped", kDumpFolder, errno, what);
        return;
    }
    // The capture's timestamp, the wall clock and a sequence number: a later
    // capture never reuses a name.
    char name[256];
    const int n = std::snprintf(name, sizeof(name), "%s/%s_%dx%d_%llu_%lld_%u.%s", kDumpFolder, what,
                                img->getImgSize().w, img->getImgSize().h,
                                static_cast<unsigned long long>(mParams->dumpTimestamp),
                                static_cast<long long>(getCurTime()), gDumpSequence.fetch_add(1), "raw");
    if (n < 0 || static_cast<size_t>(n) >= sizeof(name)) {
        MY_LOGE("dump name of %s too long", what);
        return;
    }
    if (img->saveToFile(name))
        MY_LOGD("dumped %s to %s", what, name);
    else
        MY_LOGE("dump of %s to %s failed", what, name);
}

int RemosaicProviderImpl::processFrame(void* request, void* callback) {
    const Frame* frame = frameFor(request, "processFrame");
    if (!frame) return -1;
    const IImageBuffer* in = frame->in;
    const IImageBuffer* out = frame->out;
    if (mDumpEnable) dumpImage(in, "4cell-OriginalRawBuf");

    mInputs.assign(1, kelo::imageInfo2(in, kAlgoRawFormat, 1));
    const VImageInfo2& ir = mInputs[0];
    MY_LOGD("fcell processing: inputImage(%dx%d, %d) buffersize(%d), format(%d)", ir.width, ir.height, ir.stride[0],
            ir.planeSize[0], in->getImgFormat());
    mOutputs.assign(1, kelo::imageInfo2(out, kAlgoRawFormat, 1));
    const VImageInfo2& orr = mOutputs[0];
    MY_LOGD("fcell processing: ouputImage(%dx%d, %d) buffersize(%d), format(%d)", orr.width, orr.height,
            orr.stride[0], orr.planeSize[0], out->getImgFormat());

    MY_LOGD(" pRequest %p, pCallback=%p", request, callback);
    MY_LOGD("Remosaic shot process begin");
    const int result = keloalgointerfacefuncs::getInstance()->ops->shot_stream_process_v2(
        &mInputs, &mOutputs, KELO_ALGO_REMOSAIC, mParams.get(), pipelineCameraId);
    // The output is delivered as the algorithm left it.
    if (result == STATE_FAIL) MY_LOGE("Remosaic shot_stream_process_v2 STATE_FAIL!");
    MY_LOGD("Remosaic shot process end!!!");

    if (mDumpEnable) dumpImage(out, "4cell-RemosaicBuf");
    return 0;
}
