#pragma once
// Drives a provider the way the HAL does: property, negotiate per stage, init,
// config, process, abort, uninit; and records what the provider reports.
// Outcomes and expected outcomes go to the ledger (Ledger.h).
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/Ledger.h>
#include <type_traits>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace camhal {

// What the drivers report, for a trace of every call (camsim installs one per
// kind; tests install none, and then the drivers measure nothing). `provider`
// is the property's mName; times are steady-clock nanoseconds of the call.
template <class Kind>
class DriverObserver {
public:
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<Kind> Plugin;
    virtual ~DriverObserver() = default;
    virtual void negotiated(const std::string& provider, const typename Plugin::Selection& sel, MERROR status,
                            int64_t wallNs) = 0;
    // Before and after process(): the observer marks what the algorithm
    // library received in between.
    virtual void processing(const std::string& provider, const typename Plugin::RequestPtr& req) = 0;
    virtual void processed(const std::string& provider, const typename Plugin::RequestPtr& req, MERROR status,
                           int64_t wallNs) = 0;
    // onCompleted (aborted false) or onAborted of a request.
    virtual void finished(const std::string& provider, const typename Plugin::RequestPtr& req, MERROR status,
                          bool aborted) = 0;
    // init, config, abort, uninit.
    virtual void called(const std::string& provider, const char* op, int64_t wallNs) = 0;

    static DriverObserver*& current() {
        static DriverObserver* o = nullptr;
        return o;
    }
};

inline int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class Kind>
class RecordingCallback : public NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestCallback {
public:
    typedef typename NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestPtr RequestPtr;
    // Runs first in onCompleted and onAborted (`aborted` tells them apart), on
    // the provider's thread, at the moment it reports: what the provider still
    // holds then, or which lock is taken, is what a probe looks at.
    typedef std::function<void(const RequestPtr& request, MERROR status, bool aborted)> Probe;

    RecordingCallback() = default;
    explicit RecordingCallback(Probe probe) : mProbe(std::move(probe)) {}
    // Before the first request reaches the provider (not synchronised).
    void setProbe(Probe probe) { mProbe = std::move(probe); }

    void onAborted(RequestPtr request) override {
        if (mProbe) mProbe(request, 0, true);
        ledgerNoteOutcome(request);
        if (auto* o = DriverObserver<Kind>::current()) o->finished(mProvider, request, 0, true);
        std::lock_guard<std::mutex> g(mLock);
        mAborted.push_back(request);
    }
    void onCompleted(RequestPtr request, MERROR status) override {
        if (mProbe) mProbe(request, status, false);
        ledgerNoteOutcome(request);
        if (auto* o = DriverObserver<Kind>::current()) o->finished(mProvider, request, status, false);
        std::lock_guard<std::mutex> g(mLock);
        mCompleted.emplace_back(request, status);
    }
    // The provider's name in what the callback reports to the observer.
    void setProvider(const std::string& name) { mProvider = name; }
    std::vector<std::pair<RequestPtr, MERROR>> completed() const {
        std::lock_guard<std::mutex> g(mLock);
        return mCompleted;
    }
    std::vector<RequestPtr> aborted() const {
        std::lock_guard<std::mutex> g(mLock);
        return mAborted;
    }

private:
    mutable std::mutex mLock;
    std::vector<std::pair<RequestPtr, MERROR>> mCompleted;
    std::vector<RequestPtr> mAborted;
    std::string mProvider;
    Probe mProbe;
};

template <class Kind>
class ProviderDriver {
public:
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<Kind> Plugin;
    typedef typename Plugin::IProviderPtr ProviderPtr;
    typedef typename Plugin::RequestPtr RequestPtr;

    explicit ProviderDriver(ProviderPtr provider)
        : mProvider(std::move(provider)), mCallback(std::make_shared<RecordingCallback<Kind>>()) {
        // Only an observed driver asks for the name (tests see the calls they make).
        if (mProvider && DriverObserver<Kind>::current()) {
            const char* n = mProvider->property().mName;
            mName = n ? n : "(unnamed)";
            mCallback->setProvider(mName);
        }
    }

    // Builds the provider whose property name is `mName` from the registry of
    // its kind; null provider when none is registered.
    static ProviderDriver fromRegistry(const char* mName) {
        for (auto creator : NSCam::NSPipelinePlugin::PluginRegistry<Kind>::getProviders()) {
            ProviderPtr p = creator();
            if (p && p->property().mName && std::strcmp(p->property().mName, mName) == 0)
                return ProviderDriver(p);
        }
        return ProviderDriver(nullptr);
    }

    explicit operator bool() const { return mProvider != nullptr; }
    ProviderPtr provider() const { return mProvider; }
    std::shared_ptr<RecordingCallback<Kind>> callback() const { return mCallback; }

    const typename Plugin::Property& property() { return mProvider->property(); }
    MERROR negotiate(typename Plugin::Selection& sel) {
        auto* o = DriverObserver<Kind>::current();
        if (!o) return mProvider->negotiate(sel);
        int64_t t0 = steadyNowNs();
        MERROR st = mProvider->negotiate(sel);
        o->negotiated(mName, sel, st, steadyNowNs() - t0);
        return st;
    }
    void init() { observed("init", [&] { mProvider->init(); }); }
    void config(const typename Plugin::ConfigParam& p) { observed("config", [&] { mProvider->config(p); }); }
    // With a callback, a request of a kind that completes through it (every
    // kind but Join) is expected to get exactly one outcome by the ledger check
    // (unless `expectOutcome` is false: the caller keeps its own expectations).
    MERROR process(RequestPtr req, bool withCallback = true, bool expectOutcome = true) {
        if (withCallback && kCompletesThroughCallback && expectOutcome) ledgerExpectOutcome(req);
        auto* o = DriverObserver<Kind>::current();
        if (!o) return mProvider->process(req, withCallback ? mCallback : nullptr);
        o->processing(mName, req);
        int64_t t0 = steadyNowNs();
        MERROR st = mProvider->process(req, withCallback ? mCallback : nullptr);
        o->processed(mName, req, st, steadyNowNs() - t0);
        return st;
    }
    void abort(std::vector<RequestPtr> reqs) { observed("abort", [&] { mProvider->abort(reqs); }); }
    void uninit() { observed("uninit", [&] { mProvider->uninit(); }); }
    // Drops the HAL's reference (the wrapper is destroyed when it was the last).
    void reset() { mProvider.reset(); }

    // Streaming providers return their status from process() instead.
    static constexpr bool kCompletesThroughCallback = !std::is_same<Kind, NSCam::NSPipelinePlugin::Join>::value;

private:
    template <class Fn>
    void observed(const char* op, Fn&& fn) {
        auto* o = DriverObserver<Kind>::current();
        if (!o) return fn();
        int64_t t0 = steadyNowNs();
        fn();
        o->called(mName, op, steadyNowNs() - t0);
    }

    ProviderPtr mProvider;
    std::shared_ptr<RecordingCallback<Kind>> mCallback;
    std::string mName;
};

}  // namespace camhal
