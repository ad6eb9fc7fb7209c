// The handle and completion ledger: a provider that forgets a release,
// releases twice, completes a request twice or never must fail the test it
// runs in, and a well-behaved one must not.
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/ProviderDriver.h>
#include <gtest/gtest-spi.h>

#include <string>

#include "support/Ledger.h"

namespace {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

enum class Fault { None, KeepInput, KeepMetadata, ReleaseTwice, CompleteTwice, NeverComplete };

// A capture provider that runs one of the faults above.
class FaultyProvider : public YuvPlugin::IProvider {
public:
    explicit FaultyProvider(Fault f) : mFault(f) {}
    const Property& property() override { return mProp; }
    MERROR negotiate(Selection&) override { return 0; }
    void init() override {}
    void abort(std::vector<RequestPtr>&) override {}
    void uninit() override {}
    MERROR process(RequestPtr req, RequestCallbackPtr cb) override {
        IImageBuffer* in = req->mIBufferFull->acquire();
        IMetadata* app = req->mIMetadataApp->acquire();
        (void)in;
        (void)app;
        if (mFault != Fault::KeepInput) req->mIBufferFull->release();
        if (mFault == Fault::ReleaseTwice) req->mIBufferFull->release();
        if (mFault != Fault::KeepMetadata) req->mIMetadataApp->release();
        if (cb && mFault != Fault::NeverComplete) cb->onCompleted(req, 0);
        if (cb && mFault == Fault::CompleteTwice) cb->onCompleted(req, 0);
        return 0;
    }

private:
    Fault mFault;
    Property mProp;
};

std::shared_ptr<Yuv::Request> request() {
    auto req = std::make_shared<Yuv::Request>();
    req->mIBufferFull = camhal::bufferHandle(camhal::allocImage(eImgFmt_NV21, MSize(16, 8)), "input");
    req->mIMetadataApp = camhal::metadataHandle(IMetadata(), "app");
    return req;
}

void runOnce(Fault f) {
    camhal::ProviderDriver<Yuv> drv(std::make_shared<FaultyProvider>(f));
    drv.process(request());
}

// Catches a ledger that misses a fault or names the wrong handle.
TEST(Ledger, EachFaultIsListed) {
    struct Case {
        Fault fault;
        const char* line;
    } cases[] = {
        {Fault::KeepInput, "buffer handle #1 'input': acquired 1, released 0 (not released)"},
        {Fault::KeepMetadata, "metadata handle #2 'app': acquired 1, released 0 (not released)"},
        {Fault::ReleaseTwice, "'input': acquired 1, released 2 (released more often than acquired)"},
        {Fault::CompleteTwice, "request #1: completed 2 times, expected once"},
        {Fault::NeverComplete, "request #1: completed 0 times, expected once"},
    };
    for (const Case& c : cases) {
        camhal::ledgerReset();
        runOnce(c.fault);
        const std::vector<std::string> problems = camhal::ledgerProblems();
        SCOPED_TRACE(c.line);
        ASSERT_EQ(problems.size(), 1u) << camhal::ledgerReport();
        EXPECT_NE(problems[0].find(c.line), std::string::npos) << problems[0];
    }
    camhal::ledgerReset();
}

// Catches false alarms: balanced handles and one completion each.
TEST(Ledger, BalancedProviderLeavesNoProblem) {
    for (int i = 0; i < 3; ++i) runOnce(Fault::None);
    EXPECT_EQ(camhal::ledgerReport(), "");
}

// Catches a check that does not fail the running test (the explicit call and
// the listener's end-of-test check are one function).
TEST(Ledger, CheckFailsTheRunningTestAndStartsOver) {
    EXPECT_NONFATAL_FAILURE(
        {
            runOnce(Fault::KeepInput);
            testsupport::checkLedger();
        },
        "'input': acquired 1, released 0");
    EXPECT_EQ(camhal::ledgerReport(), "") << "the check starts a new ledger";
    EXPECT_NONFATAL_FAILURE(
        {
            runOnce(Fault::CompleteTwice);
            testsupport::LedgerListener().OnTestEnd(*::testing::UnitTest::GetInstance()->current_test_info());
        },
        "completed 2 times");
}

// Catches an acquire that failed being counted as one to balance, and a
// request completed by a callback of the test's own being missed.
TEST(Ledger, FailedAcquireAndOwnCallbacks) {
    auto h = camhal::bufferHandle(camhal::allocImage(eImgFmt_NV21, MSize(16, 8)));
    h->setFailAcquire(true);
    EXPECT_EQ(h->acquire(0), nullptr);
    auto req = std::make_shared<Yuv::Request>();
    camhal::ledgerExpectOutcome(req, "own");
    EXPECT_NE(camhal::ledgerReport().find("request #1 'own': completed 0 times"), std::string::npos);
    camhal::ledgerNoteOutcome(req);
    EXPECT_EQ(camhal::ledgerOutcomes(req), 1);
    EXPECT_EQ(camhal::ledgerReport(), "");
}

// Catches a destroyed request's identity being taken by a new one at the same
// address (each completed once must stay clean).
TEST(Ledger, RequestsAreTrackedByIdentityNotAddress) {
    for (int i = 0; i < 50; ++i) {
        auto req = std::make_shared<Yuv::Request>();
        camhal::ledgerNoteOutcome(req);
    }
    EXPECT_EQ(camhal::ledgerReport(), "");
}

}  // namespace
