#pragma once
// A recording callback (so the ledger still sees every outcome) that first
// runs a probe on each onCompleted and onAborted, on the provider's thread, at
// the moment the provider reports: what a request still holds then, or which
// lock is taken, is what the probe looks at.
#include <camhal_testing/ProviderDriver.h>

#include <functional>

namespace testsupport {

template <class Kind>
class ProbingCallback : public camhal::RecordingCallback<Kind> {
public:
    typedef typename camhal::RecordingCallback<Kind>::RequestPtr RequestPtr;
    // `aborted` tells onAborted from onCompleted.
    typedef std::function<void(const RequestPtr& request, bool aborted)> Probe;

    explicit ProbingCallback(Probe probe) : mProbe(std::move(probe)) {}

    void onAborted(RequestPtr request) override {
        if (mProbe) mProbe(request, true);
        camhal::RecordingCallback<Kind>::onAborted(request);
    }
    void onCompleted(RequestPtr request, MERROR status) override {
        if (mProbe) mProbe(request, false);
        camhal::RecordingCallback<Kind>::onCompleted(request, status);
    }

private:
    Probe mProbe;
};

}  // namespace testsupport
