// The remosaic provider: registration, property, negotiation, lifecycle and
// process. The parameter translation and the calibration read live in
// RemosaicParams.cpp, the frame stage and its dumps in RemosaicFrame.cpp.
#include "remosaic/RemosaicImpl.h"

#include <NSCam/HwInfoHelper.h>
#include <NSCam/metadata/Tags.h>
#include <cutils/properties.h>
#include <sys/time.h>

#include <cstring>
#include <exception>

#include "keloalgo/HalObjects.h"
#include "keloalgo/HandleGuards.h"
#include "keloalgo/KeloMetadata.h"
#include "keloalgo/KeloRegistration.h"
#include "remosaic/RemosaicLog.h"
#include "remosaic/RemosaicSensor.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

// Takes a 4-cell sensor's raw frame through remosaic, from the decision to the finished output.
// negotiate chooses the sensor mode, turns away unsuitable requests, prepares the 3A and states
// the buffers needed. process then acquires those buffers and the metadata, publishes them in
// mFrame while ProcessRequest runs, and reports the result to the HAL. The stages reach the images
// through frameFor, so they work only inside that window. Both entry points turn exceptions into
// BAD_VALUE.
KELO_REGISTER_PROVIDER(Raw, RemosaicProviderImpl, nullptr);

namespace {

constexpr MINT kUsage = eBUFFER_USAGE_HW_CAMERA_READWRITE | eBUFFER_USAGE_SW_READ_OFTEN;
constexpr const char* k3AUser = "Remosaic provider";
// The 3A command the HAL expects before a remosaic capture.
constexpr MUINT32 k3ACtrlRemosaicCapture = 540;
constexpr MINT32 kUiModeHighResolution = 29;
constexpr const int kRawFormats[] = {eImgFmt_BAYER16_UNPAK, eImgFmt_BAYER10, eImgFmt_BAYER12_UNPAK};

// Input and output get the same demand: a full-size image in one of the three raw formats.
void requireRaw(BufferSelection& b) {
    b.setRequired(true);
    for (int f : kRawFormats) b.addAcceptedFormat(f);
    b.addAcceptedSize(eImgSize_Full);
}

}  // namespace

RemosaicProviderImpl::RemosaicProviderImpl() : mParams(CameraAlgoParams::create()) {
    m_nodeInstanceId = NODE_INSTANCE_ID_REMOSAIC;
    mProperty.mField16 = 0;
    mProperty.mField17 = 1;
    // processFrame assigns one record to each list, so with this room set aside it need not
    // allocate during a capture.
    mInputs.reserve(1);
    mOutputs.reserve(1);
}

RemosaicProviderImpl::~RemosaicProviderImpl() { REMOSAIC_SCOPE(); }

const RemosaicProviderImpl::Property& RemosaicProviderImpl::property() {
    REMOSAIC_SCOPE();
    // The fields are set on the first call only. Filling them again would put mInPlace back to 1
    // after negotiateImpl has cleared it for software remosaic.
    if (!mPropertyFilled) {
        mProperty.mName = "KELO_Remosaic";
        mProperty.mFeatures = 4;
        mProperty.mInPlace = 1;
        mPropertyFilled = true;
    }
    return mProperty;
}

void RemosaicProviderImpl::set(int openId, int openId2) {
    MY_LOGD("set openId:%d openId2:%d", openId, openId2);
    MY_LOGE("set() is not used by this provider; nothing stored");
}

void RemosaicProviderImpl::init() { REMOSAIC_SCOPE(); }
void RemosaicProviderImpl::uninit() { REMOSAIC_SCOPE(); }

// There is no queue to empty: process finishes its request before it returns, so the list is left
// alone.
void RemosaicProviderImpl::abort(std::vector<RequestPtr>& requests) {
    REMOSAIC_SCOPE();
    (void)requests;
}

MERROR RemosaicProviderImpl::negotiate(Selection& sel) {
    REMOSAIC_SCOPE();
    try {
        return negotiateImpl(sel);
    } catch (const std::exception& e) {
        MY_LOGE("negotiate failed: %s; declined", e.what());
    } catch (...) {
        MY_LOGE("negotiate failed; declined");
    }
    return android::BAD_VALUE;
}

// Works in the order sensor mode, reasons to decline, 3A command, selection. sel is written only
// after the last refusal, whereas members such as mOpenId and enRemosaic change even when the
// request is declined.
MERROR RemosaicProviderImpl::negotiateImpl(Selection& sel) {
    using kelo::remosaic::SensorClass;
    mDumpEnable = property_get_int32("vendor.debug.camera.RemosaicDump", 0);
    mOpenId = sel.mSensorId;

    NSCamHW::HwInfoHelper helper(mOpenId);
    if (!helper.updateInfos()) MY_LOGE("cannot properly update infos");
    MSize capture, custom3;
    helper.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE, capture);
    helper.getSensorSize(NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3, custom3);
    MY_LOGD("sensor capture Size is %dx%d", capture.w, capture.h);
    MY_LOGD("sensor custom3 Size is %dx%d", custom3.w, custom3.h);

    const char* driverName = kelo::sensorDriverName(mOpenId);
    MY_LOGD("get sensor name in remosaic: sensor:%s,sensorId: %d ", driverName ? driverName : "(null)", mOpenId);

    const IMetadata* control = sel.mIMetadataApp.getControl().get();
    const kelo::remosaic::SensorRow& row = kelo::remosaic::classifySensor(driverName);
    // Starts as true so that sensors whose row has no high-resolution line are not tied to the UI
    // mode; for the others only UI mode 29 keeps it true.
    bool highResolution = true;
    if (row.highResolutionLog) {
        MINT32 currentMode = kelo::metadataOr<MINT32>(control, KELO_CONTROL_CURRENTMODE, 0);
        MINT32 uiMode = kelo::metadataOr<MINT32>(control, KELO_CONTROL_CURRENT_UI_MODE, 0);
        MY_LOGD("remosaic KELO_CONTROL_CURRENTMODE currentmode: %ld, currentuimode:%ld",
                static_cast<long>(currentMode), static_cast<long>(uiMode));
        highResolution = uiMode == kUiModeHighResolution;
        if (highResolution) MY_LOGD("%s", row.highResolutionLog);
    }

    MINT32 sensorMode = NSCamHW::SENSOR_SCENARIO_ID_NORMAL_CAPTURE;
    // Both sides must be larger: 8000x6000 against 4000x3000 selects CUSTOM3, while 8000x3000 does
    // not. The sensor's row is consulted only when this test fails, so CUSTOM3 wins over CUSTOM5.
    if (custom3.w > capture.w && custom3.h > capture.h && highResolution) {
        sensorMode = NSCamHW::SENSOR_SCENARIO_ID_CUSTOM3;
        mFullSensorMode = true;
        MY_LOGD("Update full sensor mode to CUSTOM3");
    } else if (row.cls == SensorClass::GH1) {
        sensorMode = NSCamHW::SENSOR_SCENARIO_ID_CUSTOM5;
        mFullSensorMode = true;
        MY_LOGD("Update full sensor mode to CUSTOM5");
    } else if (row.custom5Log) {
        // Changes the mode alone; unlike the two branches above, this one does not set
        // mFullSensorMode, which the raw output check below reads.
        sensorMode = NSCamHW::SENSOR_SCENARIO_ID_CUSTOM5;
        MY_LOGD("%s", row.custom5Log);
    }

    const MINT32 pattern = helper.get4CellSensorPattern();
    if (pattern == NSCamHW::FOUR_CELL_SENSOR_NONE) {
        MY_LOGD("not a 4-cell sensor (sensorId %d); declined", mOpenId);
        return android::BAD_VALUE;
    }
    // Software remosaic reads one buffer and writes another, so the provider must stop declaring
    // itself in-place. The change lands in the member that property() returns by reference.
    if (pattern == NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC) {
        MY_LOGD("Update InPlace property for sw-remosaic");
        mProperty.mInPlace = 0;
    }

    // The app's raw output for DNG needs the binned size, which a full-sensor capture does not
    // deliver, so the request is declined.
    if (mFullSensorMode && sel.mRequestInfo.mHasAppRawOutput) {
        MY_LOGW("Binning Size Raw Required for dng");
        return android::BAD_VALUE;
    }

    // A request without controls leaves nothing of an earlier one behind.
    enRemosaic = 0;
    // A request without control metadata skips the refusals in this block and goes on with
    // enRemosaic at 0.
    if (control) {
        MUINT8 intent = 0;
        // In Android's capture intents 3 is video record and 4 is video snapshot.
        if (kelo::tryGetMetadata<MUINT8>(control, ANDROID_CONTROL_CAPTURE_INTENT, intent) &&
            (intent == 3 || intent == 4)) {
            MY_LOGD("disable remosaic for VSS");
            return android::BAD_VALUE;
        }
        if (kelo::metadataOr<MINT32>(control, MTK_CSHOT_FEATURE_CAPTURE, 0) == 1) {
            MY_LOGD("disable remosaic for Cshot");
            return android::BAD_VALUE;
        }
        MY_LOGD("remosaic KELO_CONTROL_CURRENTMODE currentmode: %ld",
                static_cast<long>(kelo::metadataOr<MINT32>(control, KELO_CONTROL_CURRENTMODE, 0)));
        enRemosaic = kelo::metadataOr<MINT32>(control, MTK_CONTROL_CAPTURE_REMOSAIC_EN, 0);
        MY_LOGD("remosaic MTK_CONTROL_CAPTURE_REMOSAIC_EN enRemosaic: %ld", static_cast<long>(enRemosaic));
        // The property can let remosaic run although the app left it off. With a threshold of 100,
        // a stored value of 80 goes on and 120 is declined; the default -1 turns the comparison
        // off. It has no say once enRemosaic is nonzero.
        const MINT32 threshold = property_get_int32("vendor.debug.camera.threshold_4Cell", -1);
        const bool belowThreshold = threshold >= 0 && m4CellThresholdValue < threshold;
        if (enRemosaic == 0 && !belowThreshold) {
            MY_LOGD("disable remosaic because AP didn't enable");
            return android::BAD_VALUE;
        }
    }

    auto hal3A = kelo::createHal3A(mOpenId, k3AUser);
    if (!hal3A) {
        // The capture would run without the 3A prepared for it.
        MY_LOGE("create IHal3A instance failed");
        return android::BAD_VALUE;
    }
    // Sent after the last refusal, so a declined request does not put the 3A into remosaic
    // preparation.
    hal3A->send3ACtrl(static_cast<NS3Av3::E3ACtrl_T>(k3ACtrlRemosaicCapture), 0, 0);

    auto additional = std::make_shared<IMetadata>();
    kelo::setEntry<MUINT8>(additional.get(), KELO_REMOSAIC_REQUEST, 1);
    sel.mIMetadataHal.setAddtional(additional);
    sel.mSensorMode = sensorMode;
    requireRaw(sel.mIBufferFull);
    requireRaw(sel.mOBufferFull);
    sel.mIMetadataDynamic.setRequired(true);
    sel.mIMetadataApp.setRequired(true);
    sel.mIMetadataHal.setRequired(true);
    sel.mOMetadataApp.setRequired(true);
    sel.mOMetadataHal.setRequired(true);
    MY_LOGD("enabled remosaic");
    return android::OK;
}

// Wraps processImpl so that the HAL hears of the request once, whether it succeeded, was refused
// or threw. Without a callback or a request there is nobody to tell, and the status is only
// returned.
MERROR RemosaicProviderImpl::process(RequestPtr request, RequestCallbackPtr callback) {
    REMOSAIC_SCOPE();
    MERROR status = android::BAD_VALUE;
    try {
        status = processImpl(request, callback);
    } catch (const std::exception& e) {
        // An exception skips the reset in processImpl, and the guards that held the images are
        // gone by now; without this, mFrame would keep pointers to released buffers.
        mFrame = Frame();
        MY_LOGE("process failed: %s", e.what());
    } catch (...) {
        mFrame = Frame();
        MY_LOGE("process failed");
    }
    if (callback && request) {
        MY_LOGD("callback request");
        // The work is over at this point, so an exception from the callback is logged and does not
        // alter the returned status.
        try {
            callback->onCompleted(request, status);
        } catch (...) {
            MY_LOGE("the HAL's completion of request %p threw", static_cast<const void*>(request.get()));
        }
    }
    return status;
}

MERROR RemosaicProviderImpl::processImpl(const RequestPtr& request, const RequestCallbackPtr& callback) {
    if (!request) {
        MY_LOGE("no request");
        return android::BAD_VALUE;
    }
    NSCamHW::HwInfoHelper helper(request->mSensorId);
    if (!helper.updateInfos()) MY_LOGE("cannot properly update infos");
    // The hardware has already rearranged the pixels, so the request succeeds before any buffer is
    // acquired.
    if (helper.get4CellSensorPattern() == NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC) {
        MY_LOGD(" by-pass emplace buffer for HW-remosaic");
        return android::OK;
    }

    // The guards keep both images until this method returns, which covers the algorithm run, the
    // colour order and the cache sync.
    kelo::BufferGuard in(request->mIBufferFull, kUsage);
    kelo::BufferGuard out(request->mOBufferFull, kUsage);
    if (!in.get() || !out.get()) {
        MY_LOGE("no %s full image (handle %s); remosaic skipped", !in.get() ? "input" : "output",
                (!in.get() ? request->mIBufferFull : request->mOBufferFull) ? "acquire failed" : "missing");
        return android::BAD_VALUE;
    }
    kelo::MetaGuard dynamic(request->mIMetadataDynamic);
    kelo::MetaGuard app(request->mIMetadataApp);
    kelo::MetaGuard hal(request->mIMetadataHal);
    // An absent metadata has its defaults; one the HAL gave but that cannot
    // be read would run the capture on those defaults as if it had none.
    const struct {
        const char* role;
        bool missed;
    } metas[] = {{"dynamic", request->mIMetadataDynamic && !dynamic.get()},
                 {"app", request->mIMetadataApp && !app.get()},
                 {"HAL", request->mIMetadataHal && !hal.get()}};
    // A missed entry means the handle was there but its acquire gave nothing; a handle that is
    // absent passes.
    for (const auto& m : metas) {
        if (m.missed) {
            MY_LOGE("input %s metadata acquire failed; remosaic skipped", m.role);
            return android::BAD_VALUE;
        }
    }

    MY_LOGD("[IN] Full image VA: 0x%lx", static_cast<unsigned long>(in.get()->getBufVA(0)));
    MY_LOGD("[OUT] Full image VA: 0x%lx", static_cast<unsigned long>(out.get()->getBufVA(0)));
    if (dynamic.get())
        MY_LOGD("[IN] Dynamic metadata count: %zu", dynamic.get()->count());
    else
        MY_LOGD("[IN] Dynamic metadata empty");

    MY_LOGD("fcellprocess begin");
    MY_LOGD("Remosaic ProcessRequest(%d) pRequest=%p,  pCallback=%p", m_nodeInstanceId,
            static_cast<const void*>(request.get()), static_cast<const void*>(callback.get()));
    struct timeval start, end;
    gettimeofday(&start, nullptr);
    // Holds plain pointers owned by the request and the guards above. It has to be filled before
    // ProcessRequest, whose stages look it up, and emptied before the guards let go.
    mFrame = Frame{request.get(), in.get(), out.get(), dynamic.get(), app.get(), hal.get()};
    ProcessRequest(request.get(), callback.get());
    mFrame = Frame();
    gettimeofday(&end, nullptr);
    // Each time becomes whole milliseconds before subtracting: 10 s 900000 us is 10900 and 11 s
    // 100000 us is 11100, giving 200 ms. The wall clock may be adjusted in between, which matters
    // little as the result is only logged.
    const long elapsed = static_cast<long>((end.tv_sec * 1000LL + end.tv_usec / 1000) -
                                           (start.tv_sec * 1000LL + start.tv_usec / 1000));
    MY_LOGD("fcell process finish, time: %ld ms.\n", elapsed);

    if (mBayerFilterFound) {
        const int order = convertBayerFilter2SensorFormatOrder(bayerFilter);
        MY_LOGD("Remosaic setColorArrangement sensor_order=%d", order);
        out.get()->setColorArrange(order);
    } else {
        MY_LOGE("no static colour filter arrangement for sensor %d; output colour order left as it was", mOpenId);
    }
    // Comes after the algorithm's last write and while the guard still holds the buffer, so that
    // the next user sees the finished pixels.
    out.get()->syncCache();
    return android::OK;
}

// Gives the published frame only to the request it belongs to. The first test is needed because
// outside process mFrame.request is null and a null request would otherwise match it. The pointer
// must not be kept after the stage, since process empties mFrame.
const RemosaicProviderImpl::Frame* RemosaicProviderImpl::frameFor(void* request, const char* stage) const {
    if (!mFrame.request || mFrame.request != request) {
        MY_LOGE("%s called outside process for request %p; skipped", stage, request);
        return nullptr;
    }
    return &mFrame;
}

// Only logs; the output metadata is left untouched here.
int RemosaicProviderImpl::updateMetaData(void* request, void* callback) {
    MY_LOGD("pRequest %p, pCallback=%p", request, callback);
    return 0;
}
