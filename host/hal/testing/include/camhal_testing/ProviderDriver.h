#pragma once
// Drives a provider the way the HAL does: property, negotiate per stage, init,
// config, process, abort, uninit; and records what the provider reports.
// Outcomes and expected outcomes go to the ledger (Ledger.h).
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>
#include <camhal_testing/Ledger.h>
#include <type_traits>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace camhal {

template <class Kind>
class RecordingCallback : public NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestCallback {
public:
    typedef typename NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestPtr RequestPtr;
    void onAborted(RequestPtr request) override {
        ledgerNoteOutcome(request);
        std::lock_guard<std::mutex> g(mLock);
        mAborted.push_back(request);
    }
    void onCompleted(RequestPtr request, MERROR status) override {
        ledgerNoteOutcome(request);
        std::lock_guard<std::mutex> g(mLock);
        mCompleted.emplace_back(request, status);
    }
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
};

template <class Kind>
class ProviderDriver {
public:
    typedef NSCam::NSPipelinePlugin::PipelinePlugin<Kind> Plugin;
    typedef typename Plugin::IProviderPtr ProviderPtr;
    typedef typename Plugin::RequestPtr RequestPtr;

    explicit ProviderDriver(ProviderPtr provider)
        : mProvider(std::move(provider)), mCallback(std::make_shared<RecordingCallback<Kind>>()) {}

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
    MERROR negotiate(typename Plugin::Selection& sel) { return mProvider->negotiate(sel); }
    void init() { mProvider->init(); }
    void config(const typename Plugin::ConfigParam& p) { mProvider->config(p); }
    // With a callback, a request of a kind that completes through it (every
    // kind but Join) is expected to get exactly one outcome by the ledger check.
    MERROR process(RequestPtr req, bool withCallback = true) {
        if (withCallback && kCompletesThroughCallback) ledgerExpectOutcome(req);
        return mProvider->process(req, withCallback ? mCallback : nullptr);
    }
    void abort(std::vector<RequestPtr> reqs) { mProvider->abort(reqs); }
    void uninit() { mProvider->uninit(); }
    // Drops the HAL's reference (the wrapper is destroyed when it was the last).
    void reset() { mProvider.reset(); }

    // Streaming providers return their status from process() instead.
    static constexpr bool kCompletesThroughCallback = !std::is_same<Kind, NSCam::NSPipelinePlugin::Join>::value;

private:
    ProviderPtr mProvider;
    std::shared_ptr<RecordingCallback<Kind>> mCallback;
};

}  // namespace camhal
