// The super-resolution zoom provider's parameter translation: the block is
// refreshed from the library on every frame; the capture fields are written
// on the burst's last frame only, from that frame's app metadata.
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>

#include <cstdlib>
#include <cstring>

#include "cp_supersensor_zoom/SuperSrZoom.h"
#include "cp_supersensor_zoom/SuperSrZoomLog.h"
#include "keloalgo/KeloMetadata.h"
#include "s_fb/FbServices.h"

using namespace NSCam;

namespace {

constexpr MINT32 kDefaultOrientation = 270;

MINT32 saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<MINT32>(v);
}

}  // namespace

int SuperSensorZoom::updateParameters(void* request, void* callback) {
    auto* r = static_cast<Request*>(request);
    MY_LOGD(" mRequestIndex %d, mRequestCount %d, pRequest %p, pCallback=%p", r->mRequestIndex, r->mRequestCount,
            request, callback);
    kelo::fb::MetaGuard app(r->mIMetadataApp);
    kelo::fb::MetaGuard hal(r->mIMetadataHal);
    kelo::fb::MetaGuard dyn(r->mIMetadataDynamic);

    const MINT32 openId = mOpenId;
    MINT32 cameraFacingShot = -1;
    android::sp<IMetadataProvider> provider = NSMetadataProviderManager::valueFor(openId);
    if (!provider.get()) {
        KELO_LOG_RAW(ANDROID_LOG_ERROR, "%s: pMetadataProvider.get() == NULL, mOpenId: %d (%s){#%d:%s}",
                     __FUNCTION__, openId, __FUNCTION__, __LINE__, __FILE__);
    } else {
        MUINT8 facing = 0;
        if (kelo::tryGetMetadata<MUINT8>(&provider->getMtkStaticCharacteristics(), MTK_SENSOR_INFO_FACING, facing)) {
            MY_LOGD("%s: cameraFacingShot : %d, mOpenId: %d", __FUNCTION__, facing, openId);
            cameraFacingShot = facing;
            pipelineCameraId = facing == 0 ? 1 : 0;
        } else {
            MY_LOGE("%s: !no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", __FUNCTION__,
                    openId);
        }
    }

    if (CameraAlgoParams* lib = keloalgointerfacefuncs::getInstance()->ops->get_algo_params(pipelineCameraId))
        std::memcpy(mParams.get(), lib, sizeof(CameraAlgoParams));
    else
        MY_LOGE("get_algo_params(%d) gave no block; the previous one is kept", pipelineCameraId);

    if (r->mRequestIndex + 1 < r->mRequestCount) return 0;

    const IMetadata* meta = app.get();
    uint64_t dumpTimestamp = 0;
    MINT32 orientation = kDefaultOrientation;
    MFLOAT zoomRatio = 0.0f;
    _tagKeloFaceInfo faces;
    std::memset(&faces, 0, sizeof(faces));
    if (meta) {
        IMetadata::IEntry lt = meta->entryFor(KELO_CONTROL_LOCALTIME);
        if (!lt.isEmpty()) {
            char text[16] = {};
            const size_t n = std::min<size_t>(lt.count(), sizeof(text) - 1);
            for (size_t i = 0; i < n; ++i)
                text[i] = static_cast<char>(lt.itemAt(i, Type2Type<MINT32>()) & 0xff);
            dumpTimestamp = std::strtoull(text, nullptr, 0);
            MY_LOGD("localtime: %s, count=%d, dumpTimestamp: %ld", text, static_cast<int>(lt.count()),
                    static_cast<long>(dumpTimestamp));
        }
        MINT32 currentmode = 0;
        kelo::tryGetMetadata<MINT32>(meta, KELO_CONTROL_CURRENTMODE, currentmode);
        MY_LOGD("%s: shot modeType:%d currentMode =%d", __FUNCTION__, CAMERA_MODE_CLEARZOOM, currentmode);
        kelo::tryGetMetadata<MINT32>(meta, ANDROID_JPEG_ORIENTATION, orientation);
        MY_LOGD("%s: shot jpeg orientation: %d", __FUNCTION__, orientation);
        kelo::tryGetMetadata<MFLOAT>(meta, KELO_CONTROL_ZOOM_RATIO, zoomRatio);
        MY_LOGD("%s: shot zoomRatio: %f", __FUNCTION__, static_cast<double>(zoomRatio));

        IMetadata::IEntry fe = meta->entryFor(MTK_STATISTICS_FACE_RECTANGLES);
        MY_LOGD("%s:Detected Face (MTK_STATISTICS_FACE_RECTANGLES)totalFaceRects : %d", __FUNCTION__,
                static_cast<int>(fe.count()));
        const size_t n = std::min<size_t>(fe.count(), KELO_MAX_FACES);
        for (size_t i = 0; i < n; ++i) {
            const MRect m = fe.itemAt(i, Type2Type<MRect>());
            // The zoom library takes exclusive corners built from the HAL's
            // own (x, y, width, height) rectangle; the other capture providers
            // hand their libraries the same items as corners, and the two
            // libraries were tuned that way, so each keeps its reading.
            __tagKeloRect& f = faces.rect[i];
            f.left = m.p.x;
            f.top = m.p.y;
            f.right = saturate32(static_cast<int64_t>(m.p.x) + m.s.w);
            f.bottom = saturate32(static_cast<int64_t>(m.p.y) + m.s.h);
            ++faces.faceNum;
            MY_LOGD("%s: Detected Face Rect[%zd]: (xmin, ymin, xmax, ymax) => (%d, %d, %d, %d), totalnum: %d",
                    __FUNCTION__, static_cast<ssize_t>(i), f.left, f.top, f.right, f.bottom, faces.faceNum);
            MY_LOGD("%s: capture face[%d]: rect:(l=%d, t=%d, r=%d, b=%d)", __FUNCTION__, static_cast<int>(i), f.left,
                    f.top, f.right, f.bottom);
        }
        MY_LOGD("%s: capture face num %d.", __FUNCTION__, faces.faceNum);
    }

    CameraAlgoParams& p = *mParams;
    p.shotMode = CAMERA_MODE_CLEARZOOM;
    std::memset(p.cameraTypeShot, 0, sizeof(p.cameraTypeShot));
    std::memcpy(p.cameraTypeShot, "Master", 6);
    p.faceInfo = faces;
    p.cameraFacingShot = cameraFacingShot;
    p.jpegOrientation = orientation;
    p.zoomRatio = zoomRatio;
    p.dumpTimestamp = dumpTimestamp;
    return 0;
}
