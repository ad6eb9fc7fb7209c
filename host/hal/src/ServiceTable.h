#pragma once
// The host's stand-in for service lookup: registered instances of one service
// interface by instance name, empty unless a test or the simulator registers one.
#include <utils/StrongPointer.h>

#include <map>
#include <mutex>
#include <string>

namespace camhal {

template <class T>
class ServiceTable {
public:
    // The one table of this interface; never destroyed, so a lookup during
    // process exit still finds a valid (possibly empty) table.
    static ServiceTable& instance() {
        static auto* t = new ServiceTable();
        return *t;
    }

    android::sp<T> get(const std::string& name) {
        std::lock_guard<std::mutex> g(mLock);
        auto it = mServices.find(name);
        return it == mServices.end() ? nullptr : it->second;
    }

    // A null service removes the instance. The replaced one is released
    // after the lock (declared first, destroyed last), as its destructor may
    // log or call back.
    void set(const std::string& name, android::sp<T> service) {
        android::sp<T> old;
        std::lock_guard<std::mutex> g(mLock);
        auto it = mServices.find(name);
        if (it != mServices.end()) old = it->second;
        if (service)
            mServices[name] = service;
        else if (it != mServices.end())
            mServices.erase(it);
    }

    void clear() {
        std::map<std::string, android::sp<T>> old;
        std::lock_guard<std::mutex> g(mLock);
        old.swap(mServices);
    }

private:
    ServiceTable() = default;
    std::mutex mLock;
    std::map<std::string, android::sp<T>> mServices;
};

}  // namespace camhal
