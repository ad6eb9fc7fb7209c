/*
 * Keeps one process-wide preview size, 1920x1080 until set; width and height are separate atomics
 * outside the singleton, which itself holds no setting here.
 */
#include <NSCam/StereoSizeProvider.h>

#include <atomic>

namespace {
std::atomic<MINT32> gPreviewW{1920}, gPreviewH{1080};
}  // namespace

StereoSizeProvider* StereoSizeProvider::getInstance() {
    static StereoSizeProvider instance;
    return &instance;
}

NSCam::MSize StereoSizeProvider::getPreviewSize() const { return NSCam::MSize(gPreviewW.load(), gPreviewH.load()); }

void StereoSizeProvider::setPreviewSize(NSCam::MSize size) {
    gPreviewW = size.w;
    gPreviewH = size.h;
}
