#pragma once
// A request callback that only counts what it is told, for benchmarks: no
// allocation, no lock, no ledger (a benchmark reuses its requests).
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

namespace testsupport {

template <class Kind>
class CountingCallback : public NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestCallback {
public:
    typedef typename NSCam::NSPipelinePlugin::PipelinePlugin<Kind>::RequestPtr RequestPtr;
    void onAborted(RequestPtr) override { ++aborted; }
    void onCompleted(RequestPtr, MERROR status) override {
        ++completed;
        if (status != 0) ++failed;
    }
    long completed = 0, aborted = 0, failed = 0;
};

}  // namespace testsupport
