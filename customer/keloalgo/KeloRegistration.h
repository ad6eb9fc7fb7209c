#pragma once
// Registration of a provider unit at load time: one static initialiser per
// unit prepares the unit's family mutex (where it has one) and hands the
// unit's factory to the HAL's registry of the provider's kind.
//
//   KELO_REGISTER_PROVIDER(Join, Algorithm_Preview, &mfblock);
//   KELO_REGISTER_PROVIDER(Yuv, KeloCaptureFBProviderImpl, nullptr);
//
// defines `_CreatePluginProvider_<Class>`, which wraps a new provider in the
// HAL's Interceptor under the class name.
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <pthread.h>

#include <memory>

#include "keloalgo/KeloExport.h"

namespace kelo {

class UnitInitializer {
public:
    template <class Fn>
    UnitInitializer(pthread_mutex_t* familyMutex, Fn&& registerFn) : mMutex(familyMutex) {
        if (mMutex) pthread_mutex_init(mMutex, nullptr);
        registerFn();
    }
    // Runs at library unload.
    ~UnitInitializer() {
        if (mMutex) pthread_mutex_destroy(mMutex);
    }
    UnitInitializer(const UnitInitializer&) = delete;
    UnitInitializer& operator=(const UnitInitializer&) = delete;

private:
    pthread_mutex_t* mMutex;
};

// Locks a family mutex for a scope.
class MutexLock {
public:
    explicit MutexLock(pthread_mutex_t& m) : mMutex(m) { pthread_mutex_lock(&mMutex); }
    ~MutexLock() { pthread_mutex_unlock(&mMutex); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    pthread_mutex_t& mMutex;
};

}  // namespace kelo

#define KELO_REGISTER_PROVIDER(KIND, CLASS, FAMILY_MUTEX)                                        \
    KELO_EXPORT std::shared_ptr<                                                                  \
        ::NSCam::NSPipelinePlugin::PipelinePlugin<::NSCam::NSPipelinePlugin::KIND>::IProvider>    \
        _CreatePluginProvider_##CLASS() {                                                         \
        return std::make_shared<                                                                  \
            ::NSCam::NSPipelinePlugin::Interceptor<::NSCam::NSPipelinePlugin::KIND, CLASS>>(#CLASS); \
    }                                                                                             \
    static const ::kelo::UnitInitializer kUnitInitializer_##CLASS(FAMILY_MUTEX, [] {              \
        ::NSCam::NSPipelinePlugin::PluginRegistry<::NSCam::NSPipelinePlugin::KIND>::addProvider(  \
            _CreatePluginProvider_##CLASS);                                                       \
    })
