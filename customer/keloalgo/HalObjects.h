#pragma once
// The HAL's 3A and ISP objects, held for one operation: created under a user
// name and destroyed with the same name on every path out of the scope.
//
//   auto hal3A = kelo::createHal3A(sensorId, "SNS provider");
//   if (!hal3A) { ...error line...; return false; }
//   hal3A->send3ACtrl(NS3Av3::E3ACtrl_GetExposureParam, (MINTPTR)&param, 0);
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/IHalSensorList.h>

namespace kelo {

template <class T>
class HalObject {
public:
    // `userName` must outlive the object (a literal).
    HalObject(T* object, const char* userName) : mObject(object), mUser(userName) {}
    ~HalObject() { reset(); }
    HalObject(HalObject&& o) noexcept : mObject(o.mObject), mUser(o.mUser) { o.mObject = nullptr; }
    HalObject& operator=(HalObject&& o) noexcept {
        if (this != &o) {
            reset();
            mObject = o.mObject;
            mUser = o.mUser;
            o.mObject = nullptr;
        }
        return *this;
    }
    HalObject(const HalObject&) = delete;
    HalObject& operator=(const HalObject&) = delete;

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    void reset() {
        if (mObject) mObject->destroyInstance(mUser);
        mObject = nullptr;
    }

private:
    T* mObject;
    const char* mUser;
};

inline HalObject<NS3Av3::IHal3A> createHal3A(MINT32 sensorId, const char* userName) {
    return HalObject<NS3Av3::IHal3A>(NS3Av3::MAKE_Hal3A(sensorId, userName), userName);
}

inline HalObject<NS3Av3::IHalISP> createHalISP(MINT32 sensorId, const char* userName) {
    return HalObject<NS3Av3::IHalISP>(NS3Av3::MAKE_HalISP(sensorId, userName), userName);
}

// The sensor's driver name; null without a sensor list or a name.
inline const char* sensorDriverName(MINT32 sensorId) {
    NSCam::IHalSensorList* list = NSCam::MAKE_HalSensorList();
    return list ? list->queryDriverName(static_cast<MUINT32>(sensorId)) : nullptr;
}

}  // namespace kelo
