// The multi-camera sensor control through the HAL's order (create, init,
// group decision, several requests, uninit) with any sensor set, sensor
// information (missing, extreme sizes, any role and ratio), ratio list, zoom,
// master, recommendation and shift, and the library answering with the
// reference geometry or with any rectangles and status. Rules: at most one
// master; a result only for a sensor the HAL described; a request refused
// before the crop pass leaves the library's block untouched; the crops are
// the library's rectangles converted, the minimum preview crop centred, or
// the default crop when the library fails; bokeh streams the first two.
#include <NSCam/StereoSettingProvider.h>
#include <kelo_standin/AlgoRecorder.h>
#include <kelo_standin/ZoomGeometry.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "customer_sensor_control.h"
#include "kelo3rd/keloalgointerfacefuncs.h"
#include "support/FuzzTarget.h"
#include "support/Ledger.h"
#include "support/Stats.h"

using namespace NSCam;
using namespace NSCam::v3::pipeline::policy::sensorcontrol;
using kfuzz::FuzzInput;

namespace {

// The library's scripted answer for one request. With on false the rectangles mean nothing and the
// reference geometry applies; status 1 means failure. Both arrays are indexed by camera role, not
// by sensor id.
struct Script {
    bool on = false;
    int status = 0;
    __tagKeloRect preview[4], capture[4];
};

// The braces fix the order of the draws: left, top, right, bottom.
__tagKeloRect genRect(FuzzInput& in, __tagKeloRect usual) {
    return {in.i32(usual.left), in.i32(usual.top), in.i32(usual.right), in.i32(usual.bottom)};
}

// The library's right and bottom edges are inclusive, hence the +1: {0, 0, 3999, 2999} becomes a
// 4000x3000 crop at (0, 0). The sums use 64 bits because the corners may be any 32-bit values, and
// 2147483647 - 0 + 1 would overflow; the result is narrowed only at the end.
MRect converted(const __tagKeloRect& r) {
    const int64_t w = static_cast<int64_t>(r.right) - r.left + 1;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top + 1;
    return MRect(r.left, r.top, static_cast<MINT32>(w), static_cast<MINT32>(h));
}

SensorControlParamIn genRequest(FuzzInput& in) {
    SensorControlParamIn p;
    p.featureMode = in.i32(0);
    // Ordinary: wide (0, role 1, 1.0x), tele (1, role 2, 2.0x), ultra-wide (2, role 0, 0.6x).
    const MUINT32 roles[3] = {1, 2, 0};
    const float basics[3] = {1.0f, 2.0f, 0.6f};
    // Either the usual three sensors or zero to five. The ids are drawn freely, so they may
    // repeat.
    const uint32_t n = in.flag() ? in.below(6) : 3;
    for (uint32_t k = 0; k < n; ++k) p.sensorIds.push_back(in.i32(static_cast<int32_t>(k)));
    // The flag is drawn at each test but matters only when k equals n: there it admits one more
    // map entry, normally id 7, that is not listed in sensorIds. Repeated ids share one entry, and
    // the last one drawn wins.
    for (uint32_t k = 0; k < n + (in.flag() ? 1 : 0); ++k) {
        const MINT32 id = k < p.sensorIds.size() ? p.sensorIds[k] : in.i32(7);
        // Leaves a key with a null description, which differs from a missing key; the checks have
        // to handle both.
        if (in.below(16) == 1) {
            p.sensorInfoMap[id] = nullptr;
            continue;
        }
        auto info = std::make_shared<SensorControlInfo>();
        info->activeSize = MSize(in.i32(4000), in.i32(3000));
        info->minCropSize = MSize(in.i32(0), in.i32(0));
        info->binValue = in.i32(1);
        info->enable = in.i32(1);
        info->readyFlag = in.u32(0);
        // k can reach 5 while the tables hold three entries, so the test keeps the index in range.
        info->cameraRole = in.u32(k < 3 ? roles[k] : 0);
        info->basicZoomRatio = in.f32(k < 3 ? basics[k] : 1.0f);
        p.sensorInfoMap[id] = info;
    }
    p.defaultCropRegion = MRect(in.i32(0), in.i32(0), in.i32(4000), in.i32(3000));
    // The usual zoom runs from 1.0 to 10.5 in steps of 0.5.
    p.zoomRatio = in.f32(1.0f + 0.5f * static_cast<float>(in.below(20)));
    p.zoomParamA = in.i32(0);
    p.zoomParamB = in.i32(0);
    const float list[4] = {0.6f, 1.0f, 2.0f, 10.0f};
    const uint32_t listSize = in.flag() ? in.below(7) : 4;
    for (uint32_t k = 0; k < listSize; ++k) p.zoomRatioList.push_back(in.f32(k < 4 ? list[k] : 10.0f));
    p.currentMasterId = in.i32(-1);
    p.mRecommandId = in.i32(-1);
    p.shiftX = in.i32(0);
    p.shiftY = in.i32(0);
    return p;
}

// The cases run from general to specific and each returns, so a later one may assume that the
// earlier ones did not apply. The limit on masters comes first because it holds in every mode.
void checkDecision(const SensorControlParamIn& p, const SensorControlParamOut& out, bool ok, const Script& s,
                   bool refusedEarly) {
    int masters = 0;
    for (const auto& kv : out.resultMap) {
        FUZZ_CHECK(kv.second != nullptr, "null result for sensor %d", kv.first);
        if (kv.second->isMaster) ++masters;
        FUZZ_CHECK(kv.second->status >= E_SENSOR_STATUS_NONE && kv.second->status <= E_SENSOR_STATUS_STREAMING,
                   "status %d", kv.second->status);
    }
    FUZZ_CHECK(masters <= 1, "%d masters", masters);

    // Bokeh must succeed even with an empty sensor list. Its crop is the default region whatever
    // the script says, so the library's answer is not consulted.
    if (p.featureMode == 2) {
        FUZZ_CHECK(ok, "bokeh refused");
        for (size_t i = 0; i < p.sensorIds.size(); ++i) {
            auto it = out.resultMap.find(p.sensorIds[i]);
            FUZZ_CHECK(it != out.resultMap.end(), "bokeh sensor %d without a result", p.sensorIds[i]);
        }
        if (!p.sensorIds.empty()) FUZZ_CHECK(out.resultMap.at(p.sensorIds[0])->isMaster, "bokeh master");
        for (const auto& kv : out.resultMap) FUZZ_CHECK(kv.second->previewCrop == p.defaultCropRegion, "bokeh crop");
        kfuzz::count("bokeh");
        return;
    }
    if (refusedEarly) {
        FUZZ_CHECK(!ok && out.resultMap.empty(), "an unusable request answered");
        kfuzz::count("refused before the crop pass");
        return;
    }
    for (const auto& kv : out.resultMap)
        FUZZ_CHECK(p.sensorInfoMap.count(kv.first) == 1, "result for sensor %d the HAL never described", kv.first);
    // Role 4 is an error: the request is refused before the library is asked.
    bool role4 = false;
    // Looks through the whole map, so an extra sensor that is absent from sensorIds also causes
    // the refusal. Null descriptions are skipped.
    for (const auto& kv : p.sensorInfoMap) role4 = role4 || (kv.second && kv.second->cameraRole == 4);
    if (role4) {
        FUZZ_CHECK(!ok && out.resultMap.empty(), "a request with a role-4 sensor answered");
        kfuzz::count("role 4 refused");
        return;
    }
    // With the reference geometry there are no scripted rectangles to compare with, so only the
    // general rules above are checked.
    if (!s.on) return;

    if (s.status == 1) {
        // Goes through the map rather than sensorIds: even a sensor with a null description must
        // get the default region for both crops.
        for (const auto& kv : p.sensorInfoMap) {
            auto it = out.resultMap.find(kv.first);
            FUZZ_CHECK(it != out.resultMap.end(), "library failed: sensor %d without a result", kv.first);
            FUZZ_CHECK(it->second->previewCrop == p.defaultCropRegion && it->second->captureCrop == p.defaultCropRegion,
                       "library failed: crops are not the default");
        }
        kfuzz::count("library failed");
        return;
    }
    for (const auto& kv : p.sensorInfoMap) {
        const SensorControlInfo* info = kv.second.get();
        // Only roles 0 to 2 have a predicted crop. The script fills a fourth rectangle, but
        // nothing is demanded of a sensor that would use it.
        if (info == nullptr || info->cameraRole >= 3) continue;
        auto it = out.resultMap.find(kv.first);
        FUZZ_CHECK(it != out.resultMap.end(), "sensor %d of role %u without a result", kv.first, info->cameraRole);
        MRect want = converted(s.preview[info->cameraRole]);
        // One dimension below the minimum replaces the whole rectangle; an equal size keeps it.
        // With an active size of 4000x3000, a minimum of 2000x1500 and a scripted 1000x750, the
        // result is 2000x1500 at (1000, 750). The subtraction uses 64 bits because the sizes can
        // be extreme.
        if (info->minCropSize.h > want.s.h || info->minCropSize.w > want.s.w) {
            want = MRect(static_cast<MINT32>((static_cast<int64_t>(info->activeSize.w) - info->minCropSize.w) / 2),
                         static_cast<MINT32>((static_cast<int64_t>(info->activeSize.h) - info->minCropSize.h) / 2),
                         info->minCropSize.w, info->minCropSize.h);
            kfuzz::count("minimum crop centred");
        }
        FUZZ_CHECK(it->second->previewCrop == want, "sensor %d preview crop (%d,%d,%d,%d), expected (%d,%d,%d,%d)",
                   kv.first, it->second->previewCrop.p.x, it->second->previewCrop.p.y, it->second->previewCrop.s.w,
                   it->second->previewCrop.s.h, want.p.x, want.p.y, want.s.w, want.s.h);
        // Only the size is compared, and the minimum crop is not applied to it; the capture
        // position is left unchecked.
        FUZZ_CHECK(it->second->captureCrop.s == converted(s.capture[info->cameraRole]).s, "capture crop size");
        kfuzz::count("crop checked");
    }
}

}  // namespace

// A single control instance and a single library block serve all requests of an input, so what one
// request leaves behind is there for the next.
KFUZZ_TARGET(10) {
    kfuzz::Ledger ledger;
    kelostandin::resetBlocks();
    StereoSettingProvider::setExclusiveGroup(in.i32(8), {{0, 0}, {1, 1}, {2, in.i32(1)}});
    auto ctl = CustomerSensorControl::createInstance(static_cast<unsigned long>(in.i64(0)));
    FUZZ_CHECK(ctl != nullptr, "createInstance");
    SensorControlParamInit init;
    init.deviceId = in.i32(8);
    init.sensorIds = {0, 1, 2};
    FUZZ_CHECK(ctl->init(init), "init");
    std::unordered_map<MUINT32, MINT32> groups;
    SensorGroupInfo group;
    group.deviceId = in.i32(8);
    // The group step must answer true with an empty map as well as with none.
    group.groupMap = in.flag() ? nullptr : &groups;
    FUZZ_CHECK(ctl->decideSensorGroup(group), "the group step always answers true");

    CameraAlgoParams* block = keloalgointerfacefuncs::getInstance()->ops->get_sat_params();
    // One snapshot buffer for all rounds; it is refilled just before each request that is expected
    // to be refused.
    std::unique_ptr<CameraAlgoParams> before = CameraAlgoParams::create();
    for (uint32_t r = 1 + in.below(6); r > 0; --r) {
        Script s;
        if (in.flag()) {
            s.on = true;
            s.status = in.flag() ? 1 : 0;
            for (int k = 0; k < 4; ++k) {
                s.preview[k] = genRect(in, {0, 0, 3999, 2999});
                s.capture[k] = genRect(in, {0, 0, 3999, 2999});
            }
            // The script is captured by value because s ends with this round while the callback
            // stays installed until it is replaced. On status 1 it returns before touching the
            // block, so the rectangles from earlier requests remain there.
            kelostandin::setZoomGeometry([s](CameraAlgoParams* b) {
                if (s.status == 1) return 1;
                for (int k = 0; k < 4; ++k) {
                    b->previewZoomRects[k] = s.preview[k];
                    b->captureZoomRects[k] = s.capture[k];
                }
                return 0;
            });
        } else {
            // Removes the previous round's callback, which would otherwise answer this request
            // too.
            kelostandin::setZoomGeometry({});
        }
        const SensorControlParamIn p = genRequest(in);
        // Outside bokeh, a request needs one to three sensors and at least one ratio more than it
        // has sensors: three sensors with three ratios are refused, with four they pass. This is
        // worked out before the call because it decides whether a snapshot is taken.
        const bool refusedEarly = p.featureMode != 2 && (p.sensorIds.empty() || p.sensorIds.size() > 3 ||
                                                         p.zoomRatioList.size() < p.sensorIds.size() + 1);
        if (refusedEarly) std::memcpy(static_cast<void*>(before.get()), block, sizeof(CameraAlgoParams));
        SensorControlParamOut out;
        const bool ok = ctl->doDecision(out, p);
        if (refusedEarly)
            FUZZ_CHECK(std::memcmp(before.get(), block, sizeof(CameraAlgoParams)) == 0,
                       "a refused request wrote the library's block");
        checkDecision(p, out, ok, s, refusedEarly);
        if (ok) kfuzz::count("decided");

        SensorControlParamOut plain;
        // The plain function gets the same request, however odd, and must answer true without
        // adding a result.
        FUZZ_CHECK(customer_decision_sensor_control(plain, p) && plain.resultMap.empty(), "plain decision");
    }
    // The callback lives outside this input, so it is cleared here rather than left for the next
    // one.
    kelostandin::setZoomGeometry({});
    FUZZ_CHECK(ctl->uninit(), "uninit");
    before.reset();  // the target's own copy; the ledger counts the blocks left made
    ledger.check();
}
