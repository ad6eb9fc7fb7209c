// Customer sensor-control policy: streaming states, master hand-over with
// hysteresis, and per-sensor zoom crops from the algorithm library.
#define KELO_LOG_TAG "OpenKeloAlgoLib"
#define KELO_LOG_MODULE 0x00004000
#include "customer_sensor_control.h"

#include <NSCam/StereoSettingProvider.h>

#include <cmath>
#include <cstdint>
#include <exception>

#include "kelo3rd/keloalgointerfacefuncs.h"
#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloRegistration.h"
#include "keloalgo/SatBlockLock.h"

namespace NSCam {
namespace v3 {
namespace pipeline {
namespace policy {
namespace sensorcontrol {

namespace {

constexpr int kFeatureModeBokeh = 2;
constexpr size_t kMaxSensors = 3;
constexpr int kAlgoOpenMode = 2;
constexpr MINT32 kZoomBase = 100;
constexpr MUINT32 kRoleCount = 3;       // roles 0, 1, 2 have a zoom slot
constexpr MUINT32 kRoleInvalid = 4;     // an error; role 3 is ignored
// These factors widen each sensor's own zoom range when deciding what streams, so neighbouring
// sensors overlap around a switch point. With ratios 1, 5 and 10, the sensor at 5 streams from
// just above 4, and the one at 1 keeps streaming until just below 6.
constexpr double kUpperWiden = 1.2;
constexpr double kLowerWiden = 0.8;
// Basic ratios and list entries are floats, so they are matched within this distance instead of
// with ==.
constexpr float kRatioTolerance = 1e-6f;

// The library's operation table; the instance is fetched before each call.
const KeloAlgoOps& algoOps() { return *keloalgointerfacefuncs::getInstance()->ops; }

// The library's rectangles are inclusive of right and bottom.
MRect toMRect(const __tagKeloRect& r) {
    // The operands are widened before the subtraction, so extreme corners cannot overflow the
    // int32 range. Both edge pixels count: left 0 and right 3999 give a width of 4000.
    const int64_t w = static_cast<int64_t>(r.right) - r.left + 1;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top + 1;
    return MRect(r.left, r.top, static_cast<MINT32>(w), static_cast<MINT32>(h));
}

// Preview and capture share the one crop here; used when no library rectangle is available or
// wanted.
std::shared_ptr<SensorControlResult> defaultResult(const MRect& crop, MINT32 status, bool master) {
    auto res = std::make_shared<SensorControlResult>();
    res->status = status;
    res->previewCrop = crop;
    res->captureCrop = crop;
    res->isMaster = master;
    return res;
}

// For the HAL's entry points, inside a catch handler: no exception (an
// allocation failing, a lock that cannot be taken) goes back to the HAL.
bool reportException(const char* where) {
    // The bare throw raises the exception being handled once more, so the handlers below can sort
    // it by type. With no exception in flight it would end the process, so call this from a catch
    // block only.
    try {
        throw;
    } catch (const std::exception& e) {
        MY_LOGE("%s: %s", where, e.what());
    } catch (...) {
        MY_LOGE("%s: unknown exception", where);
    }
    // The constant false lets an entry point log and fail in one return statement.
    return false;
}

// The sensor whose basic zoom ratio is r, in the map's order; 0 when none.
MINT32 sensorOfRatio(SensorControlParamIn const& in, float r) {
    // Entries without sensor info are passed over, and the first match wins if two sensors share a
    // ratio. Callers use the returned 0 like any other id and look it up in their maps.
    for (const auto& it : in.sensorInfoMap) {
        if (it.second && std::fabs(it.second->basicZoomRatio - r) < kRatioTolerance) return it.first;
    }
    MY_LOGD("error, not find camera ratio(%f)", r);
    return 0;
}

}  // namespace

// The try block spans the whole function, so a failed allocation or constructor reaches the caller
// as a null pointer.
std::shared_ptr<CustomerSensorControl> CustomerSensorControl::createInstance(unsigned long value) try {
    MY_LOGD("createInstance customer");
    return std::make_shared<CustomerSensorControl>(value);
} catch (...) {
    reportException(__FUNCTION__);
    return nullptr;
}

bool CustomerSensorControl::init(SensorControlParamInit /*param*/) try {
    // Opening, closing and deciding take the same mutex, so the library is not opened or closed
    // through this instance while one of its decisions is running.
    std::lock_guard<std::mutex> lock(mLock);
    MY_LOGD("init CustomerSensorControl");
    algoOps().algo_lib_open(kAlgoOpenMode);
    return true;
} catch (...) {
    return reportException(__FUNCTION__);
}

bool CustomerSensorControl::uninit() try {
    std::lock_guard<std::mutex> lock(mLock);
    MY_LOGD("uninit CustomerSensorControl");
    algoOps().algo_lib_close();
    return true;
} catch (...) {
    return reportException(__FUNCTION__);
}

bool CustomerSensorControl::decideSensorGroup(SensorGroupInfo& group) try {
    // Nothing to fill: the map is skipped, not followed, and the answer stays
    // the one the HAL always gets from this step.
    if (group.groupMap == nullptr) {
        MY_LOGE("device %d has no group map", group.deviceId);
        return true;
    }
    // No lock is taken here: the step works on its argument and the platform's stereo settings and
    // touches no member.
    for (const auto& pair : StereoSettingProvider::getExclusiveGroup(group.deviceId)) group.groupMap->insert(pair);
    return true;
} catch (...) {
    return reportException(__FUNCTION__);
}

bool CustomerSensorControl::doDecision(SensorControlParamOut& out, SensorControlParamIn const& in) try {
    // Held until return, because both passes below run under it and lastCameraRole carries over
    // from one request to the next. The block mutex is taken later, inside getSensorCrop, so the
    // order is mLock first, then the block.
    std::lock_guard<std::mutex> lock(mLock);
    MY_LOGD("doDecision custom E");
    // This branch comes before the size checks: Bokeh needs neither the library block nor the
    // ratio list. It also leaves lastCameraRole alone, so the next normal request resumes from the
    // role remembered before.
    if (in.featureMode == kFeatureModeBokeh) {
        MY_LOGE("kelo_debug Bokeh");
        decision_sensor_control_always_streaming(out, in);
        return true;
    }
    if (in.sensorIds.size() > kMaxSensors) {
        MY_LOGE("Not support");
        return false;
    }
    // The crop pass writes the main sensor into the library block and the
    // state pass reads zoomRatioList[k + 1] for every sensor k.
    if (in.sensorIds.empty()) {
        MY_LOGE("no sensor ids");
        return false;
    }
    // Entries k and k + 1 bound the zoom range of sensor k, so two sensors need three ratios.
    if (in.zoomRatioList.size() < in.sensorIds.size() + 1) {
        MY_LOGE("zoomRatioList has %zu entries, %zu sensors need %zu", in.zoomRatioList.size(), in.sensorIds.size(),
                in.sensorIds.size() + 1);
        return false;
    }
    // The crop pass must come first: it creates the result entries and sets out.zoomRatio, and the
    // state pass reads both.
    if (!getSensorCrop(out, in)) return false;
    return decideSensorState(out, in);
} catch (...) {
    return reportException(__FUNCTION__);
}

bool CustomerSensorControl::getSensorCrop(SensorControlParamOut& out, SensorControlParamIn const& in) {
    const KeloAlgoOps& lib = algoOps();
    // The block is shared with the zoom preview provider and other policy instances.
    std::lock_guard<std::mutex> blockLock(kelo::satBlockMutex());
    CameraAlgoParams* block = lib.get_sat_params();
    if (block == nullptr) {
        MY_LOGE("get_sat_params gave no block");
        return false;
    }
    // From here until the rectangles are copied out, the block holds this request's data.
    // Releasing the lock between filling and reading would let another user overwrite the inputs
    // or the results.
    block->zoomMainSensorId = in.sensorIds.front();
    block->zoomParamA = in.zoomParamA;
    block->zoomParamB = in.zoomParamB;

    for (const auto& it : in.sensorInfoMap) {
        const SensorControlInfo* info = it.second.get();
        if (info == nullptr) continue;
        // This ends the request before the library is called, so no result entry has been added
        // yet.
        if (info->cameraRole == kRoleInvalid) {
            MY_LOGE("sensor camea type error");
            return false;
        }
        if (info->cameraRole >= kRoleCount) continue;
        // The role, not the sensor id or list position, selects the slot, and the result loop
        // reads the rectangles back by the same index. If two sensors had the same role, the later
        // one in the map would fill the slot.
        SatCamParams& cam = block->satCamParams[info->cameraRole];
        cam.enable = info->enable ? 1 : 0;
        cam.activeWidth = info->activeSize.w;
        cam.activeHeight = info->activeSize.h;
        cam.cameraID = it.first;
        cam.binValue = info->binValue;
        cam.basicZoomRatio = info->basicZoomRatio;
        MY_LOGD("zoom init cameraID(%d), enable(%d), binValue(%d), active(%dx%d), basicZoomRatio(%f)", cam.cameraID,
                cam.enable, cam.binValue, cam.activeWidth, cam.activeHeight, cam.basicZoomRatio);
    }

    // The preview ratio goes both ways: the requested zoom is written here, and the value found
    // after the library call becomes out.zoomRatio.
    block->previewZoomRatio = in.zoomRatio;
    block->captureZoomRatio = in.zoomRatio;
    block->previewZoomBase = kZoomBase;
    block->captureZoomBase = kZoomBase;

    // A failed zoom call does not fail the request. Every sensor in the map gets the default crop,
    // and true lets the state pass still choose the streaming states and the master.
    if (lib.get_preview_zoom() == STATE_FAIL) {
        MY_LOGE("get_preview_zoom STATE_FAIL!");
        for (const auto& it : in.sensorInfoMap) {
            out.resultMap.emplace(it.first, defaultResult(in.defaultCropRegion, E_SENSOR_STATUS_STREAMING, false));
            out.zoomRatio = block->previewZoomRatio;
        }
        return true;
    }

    out.zoomRatio = block->previewZoomRatio;
    for (const auto& it : in.sensorInfoMap) {
        const MINT32 c = it.first;
        const SensorControlInfo* info = it.second.get();
        if (info == nullptr) continue;
        if (info->cameraRole == kRoleInvalid) {
            MY_LOGE("sensor camea type error");
            continue;
        }
        if (info->cameraRole >= kRoleCount) continue;
        const MUINT32 role = info->cameraRole;
        // Kept in its inclusive form because the shift check below needs the right and bottom
        // edges, which MRect holds only as a size.
        const __tagKeloRect& capRect = block->captureZoomRects[role];
        const SatCamParams& cam = block->satCamParams[role];

        auto res = std::make_shared<SensorControlResult>();
        res->previewCrop = toMRect(block->previewZoomRects[role]);
        res->captureCrop = toMRect(capRect);
        MY_LOGD("zoom process cameraID(%d), preview(%d,%d,%d,%d), capture(%d,%d,%d,%d)", c, res->previewCrop.p.x,
                res->previewCrop.p.y, res->previewCrop.s.w, res->previewCrop.s.h, res->captureCrop.p.x,
                res->captureCrop.p.y, res->captureCrop.s.w, res->captureCrop.s.h);

        // The shift moves only the capture crop, and only on the sensor that is master as the
        // request arrives; the preview crop stays where the library put it.
        if (c == in.currentMasterId) {
            // 64-bit sums: a wild shift must not overflow.
            const int64_t x = static_cast<int64_t>(res->captureCrop.p.x) + in.shiftX;
            const int64_t y = static_cast<int64_t>(res->captureCrop.p.y) + in.shiftY;
            const int64_t right = static_cast<int64_t>(capRect.right) + in.shiftX;
            const int64_t bottom = static_cast<int64_t>(capRect.bottom) + in.shiftY;
            // The shift is applied on both axes or not at all. With an active width of 4000 and a
            // crop from 500 to 3499, a shift of 500 ends at 3999 and passes, while 501 ends at
            // 4000 and leaves the crop unmoved.
            if (x >= 1 && y >= 1 && right < cam.activeWidth && bottom < cam.activeHeight) {
                res->captureCrop.p.x = static_cast<MINT32>(x);
                res->captureCrop.p.y = static_cast<MINT32>(y);
            }
            MY_LOGD("zoom process cameraID(%d), preview(%d,%d,%d,%d), capture(%d,%d,%d,%d), shift(%d,%d)", c,
                    res->previewCrop.p.x, res->previewCrop.p.y, res->previewCrop.s.w, res->previewCrop.s.h,
                    res->captureCrop.p.x, res->captureCrop.p.y, res->captureCrop.s.w, res->captureCrop.s.h, in.shiftX,
                    in.shiftY);
        }

        // One side below the minimum is enough to replace the whole preview crop with a centred
        // one of minimum size, dropping the library's position. An active size of 4000x3000 with a
        // minimum of 1600x1200 starts at (1200, 900). The capture crop is not changed.
        if (info->minCropSize.h > res->previewCrop.s.h || info->minCropSize.w > res->previewCrop.s.w) {
            // 64-bit differences: HAL sizes at the int range must not overflow. Half of
            // any difference of two int32 values fits an int32 again.
            const int64_t x = (static_cast<int64_t>(info->activeSize.w) - info->minCropSize.w) / 2;
            const int64_t y = (static_cast<int64_t>(info->activeSize.h) - info->minCropSize.h) / 2;
            res->previewCrop = MRect(static_cast<MINT32>(x), static_cast<MINT32>(y), info->minCropSize.w,
                                     info->minCropSize.h);
            MY_LOGD("modify zoom process cameraID(%d), preview(%d,%d,%d,%d)", c, res->previewCrop.p.x,
                    res->previewCrop.p.y, res->previewCrop.s.w, res->previewCrop.s.h);
        }
        out.resultMap.emplace(c, std::move(res));
    }
    return true;
}

bool CustomerSensorControl::decideSensorState(SensorControlParamOut& out, SensorControlParamIn const& in) {
    const float z = out.zoomRatio;
    const std::vector<float>& R = in.zoomRatioList;
    const size_t n = in.sensorIds.size();
    MY_LOGD("%f", z);

    // The method is public, so it checks for itself what front() and R[k + 1] rely on.
    if (R.empty() || n == 0 || R.size() < n + 1) {
        MY_LOGE("zoomRatioList has %zu entries for %zu sensors", R.size(), n);
        return false;
    }
    // Written as a negated range test so that a NaN ratio, for which both comparisons are false,
    // lands here too. The remembered role is left as it was.
    if (!(z >= R.front() && z <= R.back())) {
        MY_LOGD("zoomratio error, only active first sensor");
        out.zoomRatio = 1.0f;
        auto first = out.resultMap.find(in.sensorIds.front());
        if (first != out.resultMap.end() && first->second) {
            first->second->isMaster = true;
            first->second->status = E_SENSOR_STATUS_STREAMING;
        }
        return false;
    }

    // The candidate is the sensor whose range holds z, lower bound included. With ratios 1, 2 and
    // 10, a zoom of 1.5 picks the sensor at 1, and exactly 2.0 picks the one at 2. The search
    // takes the first upper bound above z, so the list has to ascend.
    MINT32 masterId = 0;
    for (size_t i = 0; i < n; ++i) {
        if (z < R[i + 1]) {
            masterId = sensorOfRatio(in, R[i]);
            break;
        }
    }

    // List positions are turned into sensors through their basic ratio, so sensorIds need not be
    // in zoom order. The first sensor in sensorIds streams at any valid zoom.
    for (size_t k = 0; k < n; ++k) {
        const MINT32 s = sensorOfRatio(in, R[k]);
        const bool streams = s == in.sensorIds.front() ||
                             (static_cast<double>(R[k + 1]) * kUpperWiden > z &&
                              static_cast<double>(R[k]) * kLowerWiden < z);
        auto it = out.resultMap.find(s);
        if (it != out.resultMap.end() && it->second) {
            it->second->status = streams ? E_SENSOR_STATUS_STREAMING : E_SENSOR_STATUS_STANDBY;
            // Cleared for now; the flag is set in the last loop, once the hand-over has settled on
            // a sensor.
            it->second->isMaster = false;
        }
    }

    // Hand-over: keep the previous master until the new one is ready.
    if (in.currentMasterId != -1 && in.mRecommandId != -1) {
        // An id of -1 on either side skips this block: the candidate then becomes master at once
        // and lastCameraRole keeps its value.
        auto infoIt = in.sensorInfoMap.find(masterId);
        if (infoIt == in.sensorInfoMap.end() || !infoIt->second) {
            MY_LOGD("not find masterID[%d]", masterId);
        } else {
            const SensorControlInfo& info = *infoIt->second;
            // This is the role of the candidate picked from the zoom, not of the sensor that is
            // master now.
            const MUINT32 cur = info.cameraRole;
            MY_LOGD("curCameraRole[%d], lastCameraRole[%d]", cur, lastCameraRole);
            if (in.currentMasterId == masterId) {
                // Candidate and current master agree, so the switch is complete and its role
                // becomes the reference for the next one.
                lastCameraRole = cur;
            } else {
                MY_LOGD("mRecommandId[%d], masterID[%d]", in.mRecommandId, masterId);
                // Moving to a higher role waits until mRecommandId names the candidate. Until then
                // the master is the sensor one ratio entry below: going from role 0 to role 2
                // gives the sensor at R[1]. lastCameraRole stays at 0, so the next request tests
                // again. Since cur exceeds an unsigned value here, cur - 1 cannot wrap.
                if (cur > lastCameraRole) {
                    if (in.mRecommandId == masterId) {
                        lastCameraRole = cur;
                    } else if (static_cast<size_t>(cur - 1) < R.size()) {
                        masterId = sensorOfRatio(in, R[cur - 1]);
                    } else {
                        MY_LOGD("role[%d] has no ratio entry below it, keep masterID[%d]", cur, masterId);
                    }
                } else if (cur < lastCameraRole) {
                    // Moving to a lower role depends on the candidate's own readyFlag instead.
                    // While it is 0, the sensor one ratio entry above serves: from role 2 to role
                    // 1, that is the one at R[2].
                    if (info.readyFlag != 0) {
                        lastCameraRole = cur;
                    } else if (static_cast<size_t>(cur) + 1 < R.size()) {
                        masterId = sensorOfRatio(in, R[cur + 1]);
                    } else {
                        MY_LOGD("role[%d] has no ratio entry above it, keep masterID[%d]", cur, masterId);
                    }
                } else {
                    // A different sensor with the remembered role takes over without waiting.
                    MY_LOGD("same role[%d]", cur);
                }
            }
        }
    }

    MY_LOGD("masterID[%d]", masterId);
    // Exactly the listed sensors that have a result get their flag here. If the master has no
    // result, for example because its role has no zoom slot, no sensor is marked.
    for (const MINT32 id : in.sensorIds) {
        auto it = out.resultMap.find(id);
        if (it == out.resultMap.end() || !it->second) continue;
        MY_LOGD("cameraid(%d), status(%d)", id, it->second->status);
        it->second->isMaster = id == masterId;
    }
    return true;
}

// Accepts the request without reading the input or writing the output.
bool customer_decision_sensor_control(SensorControlParamOut& /*out*/, SensorControlParamIn const& /*in*/) {
    return true;
}

bool decision_sensor_control_always_streaming(SensorControlParamOut& out, SensorControlParamIn const& in) try {
    for (size_t i = 0; i < in.sensorIds.size(); ++i) {
        // Position in sensorIds alone decides: index 0 streams as master, index 1 streams, and
        // later ones stand by. The library is not asked for crops.
        out.resultMap.emplace(in.sensorIds[i],
                              defaultResult(in.defaultCropRegion,
                                            i <= 1 ? E_SENSOR_STATUS_STREAMING : E_SENSOR_STATUS_STANDBY, i == 0));
        out.zoomRatio = 1.0f;
    }
    return true;
} catch (...) {
    return reportException(__FUNCTION__);
}

namespace {
// The unit's load-time initialiser: this unit registers no provider.
const kelo::UnitInitializer kUnitInitializer(nullptr, [] {});
}  // namespace

}  // namespace sensorcontrol
}  // namespace policy
}  // namespace pipeline
}  // namespace v3
}  // namespace NSCam
