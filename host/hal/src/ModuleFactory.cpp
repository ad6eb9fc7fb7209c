// The host's module factory: the 3A, the ISP and the sensor list, answering
// control commands from scripts (camhal_testing/Hal3A.h).
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/IHalSensorList.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "../testing/include/camhal_testing/Hal3A.h"

namespace camhal {
namespace {

// Replies for one command: those in once are used up first, in order, and standing answers from
// then on.
struct Script {
    CtrlReply standing;
    std::deque<CtrlReply> once;
};
// Key: (command, sensor id or -1).
using ScriptMap = std::map<std::pair<MUINT32, MINT32>, Script>;

struct TargetState {
    ScriptMap scripts;
    std::map<std::string, ObjectCounts> counts;
    // Calls so far per command, over all sensors of the target; supplies the index of the next
    // call.
    std::map<MUINT32, int> callsPerCmd;
    std::vector<CtrlCall> calls;
    std::set<MINT32> unavailable;  // -1: every sensor
    long live = 0;
};

// Everything the fakes share, guarded by the one lock. That lock isn't recursive, so code holding
// it must not call the public controls.
struct State {
    std::mutex lock;
    TargetState t3A, tISP, tSensor;
    std::set<MUINT32> missingModules;
    std::map<MINT32, std::string> driverNames;
    std::map<MINT32, SensorCalibration> calibrations;
    std::map<MINT32, MUINT32> devIdx;
    std::vector<SensorCommandCall> sensorCommands;
    long misnamed = 0;
    long sensorListQueries = 0;
};

State& state() {
    static State* s = new State;  // outlives every static user
    return *s;
}

// The reference points into s, so the caller holds s.lock for as long as it uses it.
TargetState& target(State& s, CtrlTarget t) {
    return t == CtrlTarget::Hal3A ? s.t3A : t == CtrlTarget::HalISP ? s.tISP : s.tSensor;
}

// Picks the reply under the lock and runs it outside, as a reply may call
// back into the controls.
MINT32 runCtrl(CtrlTarget t, MINT32 sensorId, const std::string& user, MUINT32 cmd, MINTPTR a1, MINTPTR a2) {
    CtrlReply r;
    CtrlCall call{t, sensorId, user, cmd, a1, a2, 0};
    {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        TargetState& ts = target(s, t);
        call.index = ts.callsPerCmd[cmd]++;
        // Recorded before the reply runs, so a reply that reads the call list finds its own call
        // there.
        ts.calls.push_back(call);
        // A script for this very sensor comes before the one for any sensor.
        for (MINT32 key : {sensorId, -1}) {
            auto it = ts.scripts.find({cmd, key});
            if (it == ts.scripts.end()) continue;
            // With A queued once and B standing, three calls get A, B, B. An empty queued reply is
            // used up as well, and the search then moves on to the next key.
            if (!it->second.once.empty()) {
                r = std::move(it->second.once.front());
                it->second.once.pop_front();
            } else {
                r = it->second.standing;
            }
            if (r) break;
        }
    }
    // A command without a script succeeds with 0.
    return r ? r(call) : 0;
}

// Shared base of the three fakes: it counts creation and destruction and sends control commands to
// the scripts of target T.
template <class Base, CtrlTarget T>
class HostObject : public Base {
public:
    HostObject(MINT32 sensorId, const char* user) : mSensorId(sensorId), mUser(user ? user : "") {}

    // Deletes the object, so it has to come from new, as in create(), and the pointer is dead
    // afterwards. The destruction is counted under the name passed in, not the one used at
    // creation: created as A and destroyed as B gives A one creation, B one destruction, and one
    // misnamed destroy.
    void destroyInstance(const char* userName) override {
        {
            State& s = state();
            std::lock_guard<std::mutex> g(s.lock);
            TargetState& ts = target(s, T);
            std::string name = userName ? userName : "";
            ts.counts[name].destroyed++;
            ts.live--;
            if (name != mUser) s.misnamed++;
        }
        // Comes after the block so that the lock is released before the object goes.
        delete this;
    }

protected:
    MINT32 ctrl(MUINT32 cmd, MINTPTR a1, MINTPTR a2) { return runCtrl(T, mSensorId, mUser, cmd, a1, a2); }
    MINT32 sensorId() const { return mSensorId; }
    const std::string& user() const { return mUser; }

private:
    MINT32 mSensorId;
    std::string mUser;
};

class Host3A : public HostObject<NS3Av3::IHal3A, CtrlTarget::Hal3A> {
public:
    using HostObject::HostObject;
    MINT32 send3ACtrl(NS3Av3::E3ACtrl_T cmd, MINTPTR a1, MINTPTR a2) override { return ctrl(cmd, a1, a2); }
};

class HostISP : public HostObject<NS3Av3::IHalISP, CtrlTarget::HalISP> {
public:
    using HostObject::HostObject;
    MINT32 sendIspCtrl(NS3Av3::EISPCtrl_T cmd, MINTPTR a1, MINTPTR a2) override { return ctrl(cmd, a1, a2); }
};

// Returns null, with no counter changed, when the sensor or the whole target is marked
// unavailable. The constructor runs under the lock, so it must not reach for the state itself.
template <class Obj>
Obj* create(CtrlTarget t, MINT32 sensorId, const char* user) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    TargetState& ts = target(s, t);
    if (ts.unavailable.count(-1) || ts.unavailable.count(sensorId)) return nullptr;
    ts.counts[user ? user : ""].created++;
    ts.live++;
    return new Obj(sensorId, user);
}

NS3Av3::IHal3A* make3A(MINT32 sensorId, const char* user) { return create<Host3A>(CtrlTarget::Hal3A, sensorId, user); }
NS3Av3::IHalISP* makeISP(MINT32 sensorId, const char* user) {
    return create<HostISP>(CtrlTarget::HalISP, sensorId, user);
}

// An index set by setSensorDevIdx() wins; otherwise each sensor gets its own bit, so sensor 2
// gives 4. Ids outside 0 to 31 give 0, as the shift would not be defined for them. The caller
// holds the lock.
MUINT32 devIdxOf(const State& s, MINT32 sensorId) {
    auto it = s.devIdx.find(sensorId);
    if (it != s.devIdx.end()) return it->second;
    return sensorId >= 0 && sensorId < 32 ? (1u << sensorId) : 0;
}

class HostSensor : public HostObject<NSCam::IHalSensor, CtrlTarget::HalSensor> {
public:
    using HostObject::HostObject;

    // Records each command, then answers only the calibration request; other commands return 0 and
    // write nothing.
    MINT sendCommand(MUINT32 devIdx, MUINTPTR cmd, MUINTPTR a1, MUINTPTR a2, MUINTPTR a3) override {
        SensorCalibration cal;
        bool scripted = false;
        {
            State& s = state();
            std::lock_guard<std::mutex> g(s.lock);
            // Whatever the command, a nonzero a1 is read as the address of a MINT32 and a nonzero
            // a3 as that of a size_t, so callers must pass readable memory there.
            s.sensorCommands.push_back(SensorCommandCall{sensorId(), user(), devIdx, cmd,
                                                         a1 ? *reinterpret_cast<MINT32*>(a1) : -1,
                                                         a3 ? *reinterpret_cast<size_t*>(a3) : 0});
            auto it = s.calibrations.find(sensorId());
            if (it != s.calibrations.end()) {
                // Copied so that the reply below can be written without the lock.
                cal = it->second;
                scripted = true;
            }
        }
        if (cmd != NSCam::SENSOR_CMD_GET_REMOSAIC_CALIBRATION) return 0;
        auto* sizeInOut = reinterpret_cast<size_t*>(a3);
        auto* addr = reinterpret_cast<MUINTPTR*>(a2);
        // Without a calibration for the sensor, the call succeeds and reports a size of 0.
        if (!scripted) {
            if (sizeInOut) *sizeInOut = 0;
            return 0;
        }
        if (addr && *addr && sizeInOut) {
            // The incoming size is the room in the caller's buffer: 100 scripted bytes with room
            // for 64 copy 64.
            size_t n = std::min(cal.bytes.size(), *sizeInOut);
            if (n) std::memcpy(reinterpret_cast<void*>(*addr), cal.bytes.data(), n);
        }
        // Must follow the copy, because the same variable brings the room in and takes the size
        // out. The reported size is scripted apart from the bytes, so the two may differ.
        if (sizeInOut) *sizeInOut = cal.replySize;
        return cal.status;
    }
};

class HostSensorList : public NSCam::IHalSensorList {
public:
    NSCam::IHalSensor* createSensor(const char* userName, MUINT32 sensorIdx) override {
        return create<HostSensor>(CtrlTarget::HalSensor, static_cast<MINT32>(sensorIdx), userName);
    }
    MUINT32 querySensorDevIdx(MUINT32 sensorIdx) const override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        return devIdxOf(s, static_cast<MINT32>(sensorIdx));
    }
    MUINT32 queryNumberOfSensors() const override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        // Highest named id plus one, not the number of names: names for 0 and 3 give 4, and
        // queryDriverName() returns null for the gap.
        return s.driverNames.empty() ? 0 : static_cast<MUINT32>(s.driverNames.rbegin()->first + 1);
    }
    // The names live in the state map and stay valid until changed.
    const char* queryDriverName(MUINT32 sensorIdx) const override {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        s.sensorListQueries++;
        auto it = s.driverNames.find(static_cast<MINT32>(sensorIdx));
        return it == s.driverNames.end() ? nullptr : it->second.c_str();
    }
};

NSCam::IHalSensorList* sensorList() {
    static HostSensorList* l = new HostSensorList;
    return l;
}

// A one-time reply joins the queue, while a standing reply replaces the one before and leaves the
// queue alone. Sensor id -1 stands for any sensor.
void addScript(CtrlTarget t, MUINT32 cmd, CtrlReply r, MINT32 sensorId, bool once) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    Script& sc = target(s, t).scripts[{cmd, sensorId}];
    if (once)
        sc.once.push_back(std::move(r));
    else
        sc.standing = std::move(r);
}

// The -1 mark and the marks of single sensors are separate entries, so making one sensor available
// doesn't lift a -1 mark. Only create() looks at them; objects that already exist carry on.
void setAvailable(CtrlTarget t, MINT32 sensorId, bool available) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto& u = target(s, t).unavailable;
    if (available)
        u.erase(sensorId);
    else
        u.insert(sensorId);
}

}  // namespace

void script3ACtrl(MUINT32 cmd, CtrlReply r, MINT32 sensorId) { addScript(CtrlTarget::Hal3A, cmd, std::move(r), sensorId, false); }
void script3ACtrlOnce(MUINT32 cmd, CtrlReply r, MINT32 sensorId) { addScript(CtrlTarget::Hal3A, cmd, std::move(r), sensorId, true); }
void scriptIspCtrl(MUINT32 cmd, CtrlReply r, MINT32 sensorId) { addScript(CtrlTarget::HalISP, cmd, std::move(r), sensorId, false); }
void scriptIspCtrlOnce(MUINT32 cmd, CtrlReply r, MINT32 sensorId) { addScript(CtrlTarget::HalISP, cmd, std::move(r), sensorId, true); }

namespace reply {

CtrlReply status(MINT32 st) {
    return [st](const CtrlCall&) { return st; };
}

// Writes count at offset 0 of arg2 and the values from offset 4. The count is sent as given, even
// if it differs from the number of values. If mode is set, it receives the MINT32 behind arg1 at
// each call, so it has to outlive the script.
CtrlReply customEV(MINT32 count, std::vector<float> evs, MINT32* mode) {
    return [count, evs, mode](const CtrlCall& c) {
        if (mode && c.arg1) *mode = *reinterpret_cast<const MINT32*>(c.arg1);
        auto* out = reinterpret_cast<unsigned char*>(c.arg2);
        if (!out) return 0;
        std::memcpy(out, &count, sizeof(count));
        // At most 16 values go out, so the caller's buffer needs no more than 4 + 16 * 4 = 68
        // bytes.
        size_t n = std::min<size_t>(evs.size(), 16);
        if (n) std::memcpy(out + 4, evs.data(), n * sizeof(float));
        return 0;
    };
}

CtrlReply exposure(const NS3Av3::CaptureParam_T& p) {
    return [p](const CtrlCall& c) {
        if (c.arg1) std::memcpy(reinterpret_cast<void*>(c.arg1), &p, sizeof(p));
        return 0;
    };
}

CtrlReply shadingTable(std::vector<float> table) {
    return [table](const CtrlCall& c) {
        // Copies at most 884 floats, or 3536 bytes; a shorter table leaves the rest of the
        // caller's buffer untouched.
        size_t n = std::min<size_t>(table.size(), 884);
        if (c.arg2 && n) std::memcpy(reinterpret_cast<void*>(c.arg2), table.data(), n * sizeof(float));
        return 0;
    };
}

CtrlReply delayedFrames(MUINT32 count) {
    return [count](const CtrlCall& c) {
        if (c.arg1) *reinterpret_cast<MUINT32*>(c.arg1) = count;
        return 0;
    };
}

CtrlReply obOffset(MINT32 a, MINT32 b, MINT32 cc, MINT32 d) {
    return [=](const CtrlCall& c) {
        MINT32 v[4] = {a, b, cc, d};
        if (c.arg1) std::memcpy(reinterpret_cast<void*>(c.arg1), v, sizeof(v));
        return 0;
    };
}

// An arg of 2 picks arg2, and any other value picks arg1. The target must have room for offset
// plus the number of bytes, as nothing here can check it.
CtrlReply bytesAt(int arg, size_t offset, std::vector<unsigned char> bytes) {
    return [arg, offset, bytes](const CtrlCall& c) {
        MINTPTR p = arg == 2 ? c.arg2 : c.arg1;
        if (p && !bytes.empty()) std::memcpy(reinterpret_cast<unsigned char*>(p) + offset, bytes.data(), bytes.size());
        return 0;
    };
}

// Here arg1 carries the EV number itself, not an address. Only the three fields assigned below are
// written to the reply.
CtrlReply evCapture(std::function<EvExposure(MINT64 ev1000)> exposureFor) {
    return [exposureFor](const CtrlCall& c) {
        if (!c.arg2 || !exposureFor) return 0;
        EvExposure e = exposureFor(static_cast<MINT64>(c.arg1));
        auto* r = reinterpret_cast<NS3Av3::EvCaptureReply_T*>(c.arg2);
        r->u4Eposuretime = e.exposureTime;
        r->u4AfeGain = e.afeGain;
        r->u4IspGain = e.ispGain;
        return 0;
    };
}

// Runs the replies in order on the same call and returns the status of the last one that isn't
// empty, so statuses 5 then 0 give 0. Put the reply whose status matters at the end.
CtrlReply all(std::vector<CtrlReply> replies) {
    return [replies](const CtrlCall& c) {
        MINT32 st = 0;
        for (const auto& r : replies)
            if (r) st = r(c);
        return st;
    };
}

}  // namespace reply

void setHal3AAvailable(MINT32 sensorId, bool available) { setAvailable(CtrlTarget::Hal3A, sensorId, available); }
void setHalISPAvailable(MINT32 sensorId, bool available) { setAvailable(CtrlTarget::HalISP, sensorId, available); }

// Affects later getMtkcamModuleFactory() calls only; a factory pointer fetched earlier still
// works.
void setModuleAvailable(MUINT32 moduleId, bool available) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (available)
        s.missingModules.erase(moduleId);
    else
        s.missingModules.insert(moduleId);
}

namespace {
// Looks up with find() so that asking about an unknown user adds no entry.
ObjectCounts countsOf(CtrlTarget t, const std::string& user) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto& m = target(s, t).counts;
    auto it = m.find(user);
    return it == m.end() ? ObjectCounts{} : it->second;
}
long liveOf(CtrlTarget t) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return target(s, t).live;
}
// Returns a copy taken under the lock, so the caller can walk it while new calls arrive.
std::vector<CtrlCall> callsOf(CtrlTarget t) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return target(s, t).calls;
}
}  // namespace

ObjectCounts hal3ACounts(const std::string& user) { return countsOf(CtrlTarget::Hal3A, user); }
ObjectCounts halISPCounts(const std::string& user) { return countsOf(CtrlTarget::HalISP, user); }
ObjectCounts halSensorCounts(const std::string& user) { return countsOf(CtrlTarget::HalSensor, user); }
long liveHal3AObjects() { return liveOf(CtrlTarget::Hal3A); }
long liveHalISPObjects() { return liveOf(CtrlTarget::HalISP); }
long liveHalSensorObjects() { return liveOf(CtrlTarget::HalSensor); }
std::vector<CtrlCall> hal3ACalls() { return callsOf(CtrlTarget::Hal3A); }
std::vector<CtrlCall> halISPCalls() { return callsOf(CtrlTarget::HalISP); }

long misnamedDestroys() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.misnamed;
}

void setSensorDriverName(MINT32 sensorId, const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.driverNames[sensorId] = name;
}

void clearSensorDriverName(MINT32 sensorId) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.driverNames.erase(sensorId);
}

void setSensorCalibration(MINT32 sensorId, const SensorCalibration& calibration) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.calibrations[sensorId] = calibration;
}

void setHalSensorAvailable(MINT32 sensorId, bool available) { setAvailable(CtrlTarget::HalSensor, sensorId, available); }

void setSensorDevIdx(MINT32 sensorId, MUINT32 devIdx) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.devIdx[sensorId] = devIdx;
}

std::vector<SensorCommandCall> sensorCommands() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.sensorCommands;
}

// Counts queryDriverName() calls only; the other queries of the list don't add to it.
long sensorListQueries() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return s.sensorListQueries;
}

// Clears scripts, records and settings but leaves the live counts, because objects created earlier
// still exist and will lower them when destroyed. Such an object then shows up as a destruction
// without a creation in the fresh counts.
void resetHal3A() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    for (TargetState* ts : {&s.t3A, &s.tISP, &s.tSensor}) {
        ts->scripts.clear();
        ts->counts.clear();
        ts->callsPerCmd.clear();
        ts->calls.clear();
        ts->unavailable.clear();
    }
    s.missingModules.clear();
    s.driverNames.clear();
    s.calibrations.clear();
    s.devIdx.clear();
    s.sensorCommands.clear();
    s.misnamed = 0;
    s.sensorListQueries = 0;
}

}  // namespace camhal

// Returns the factory function for a module id as an untyped pointer, which the caller has to cast
// back to the factory type of that same id. Ids marked missing and unknown ids give null.
extern "C" void* getMtkcamModuleFactory(MUINT32 moduleId) {
    using namespace camhal;
    {
        State& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.missingModules.count(moduleId)) return nullptr;
    }
    switch (moduleId) {
        case MODULE_ID_AAA_HAL_3A:
            // The inner cast makes the compiler check the signature against the factory type,
            // which the outer cast alone would not do.
            return reinterpret_cast<void*>(static_cast<NS3Av3::Hal3AFactory_T>(&make3A));
        case MODULE_ID_AAA_HAL_ISP:
            return reinterpret_cast<void*>(static_cast<NS3Av3::HalISPFactory_T>(&makeISP));
        case MODULE_ID_DRV_HAL_SENSOR:  // one list behind both ids
        case MODULE_ID_DRV_HAL_SENSORLIST:
            return reinterpret_cast<void*>(static_cast<NSCam::HalSensorListFactory_T>(&sensorList));
        default:
            return nullptr;
    }
}
