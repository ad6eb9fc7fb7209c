// Debug dumps of the super-resolution zoom provider: every input frame when it
// arrives, the output after the algorithm ran.
#include <errno.h>
#include <sys/stat.h>

#include <cstdio>

#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "cp_supersensor_zoom/SuperSrZoomLog.h"

namespace {

constexpr const char* kDumpDir = "/data/vendor/camera_dump/superzoom";
// Owner and group only: the frames are the user's pictures.
constexpr mode_t kDumpDirMode = 0770;
constexpr size_t kPathMax = 512;

// The folder, created when missing; false (logged) when it cannot be had.
bool makeDumpDir() {
    if (mkdir(kDumpDir, kDumpDirMode) != 0 && errno != EEXIST) {
        MY_LOGI("mkdir ");
        return false;
    }
    return true;
}

// "<dir>/superzoom_sensor(<id>)_<kind>_<index>_<w>x<h>.yuv" into `out`; false
// when it does not fit.
bool dumpName(char (&out)[kPathMax], int sensorId, const char* kind, int index, const NSCam::IImageBuffer& img) {
    char prefix[kPathMax];
    int n = std::snprintf(prefix, sizeof(prefix), "%s/superzoom_sensor(%d)", kDumpDir, sensorId);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(prefix)) return false;
    n = std::snprintf(out, sizeof(out), "%s_%s_%d_%dx%d.yuv", prefix, kind, index, img.getImgSize().w,
                      img.getImgSize().h);
    return n >= 0 && static_cast<size_t>(n) < sizeof(out);
}

}  // namespace

void SuperSensorZoom::dumpInput(const Request& r, const NSCam::IImageBuffer& img) {
    char path[kPathMax];
    if (!makeDumpDir() || !dumpName(path, r.mSensorId, "Input", r.mRequestIndex, img)) return;
    if (!img.saveToFile(path)) MY_LOGE("SuperZoom dump[in] %s failed", path);
    MY_LOGD("SuperZoom dump[in] %s", path);
}

void SuperSensorZoom::prepareOutputDump(const Request& r, const NSCam::IImageBuffer& img) {
    char path[kPathMax];
    if (!makeDumpDir() || !dumpName(path, r.mSensorId, "Output", r.mRequestIndex, img)) {
        mOutputDumpPath.clear();
        return;
    }
    mOutputDumpPath.setTo(path);
}

void SuperSensorZoom::saveOutputDump() {
    if (mOutputDumpPath.isEmpty()) return;
    if (!mOutput->saveToFile(mOutputDumpPath.c_str())) MY_LOGE("SuperZoom dump[out] %s failed", mOutputDumpPath.c_str());
    MY_LOGD("SuperZoom dump[out] %s", mOutputDumpPath.c_str());
}
