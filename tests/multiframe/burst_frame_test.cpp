// The burst frame every bracketed member shares, through a minimal member and
// the HAL-order burst driver, under the ledger. Faults it catches: a request
// completed twice or never, a buffer kept or released twice, a burst that
// lost frames delivered as success, a batch shifted onto the wrong frames by
// a missing one, abort/uninit mid-burst leaking into the next burst.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "keloalgo/KeloRegistration.h"
#include "multiframe/BurstProvider.h"
#include "support/Ledger.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelo::mf::BatchRange;
using kelo::mf::BurstProvider;
using kelostandin::Op;

// Each test drives bursts through a real BurstProvider whose batch rule, frame count and dump
// switch come from statics of a small member. The driver negotiates, hands over the frames and
// collects completions and aborts, while the algorithm recorder keeps the shot calls. Every input
// carries its frame number in its first byte, so a test can tell which frames a batch really got
// and not only how many. The statics outlive a test, so the fixture sets them again before it
// builds the provider.
pthread_mutex_t testburstlock = PTHREAD_MUTEX_INITIALIZER;

namespace {

// The texts show up in what the tests look for: "TST" opens the log lines, "tst" is the dump
// folder and part of each dump's name, and "_16bit.raw" ends that name.
const kelo::mf::BurstTraits kTestTraits = {
    "TST", "TestBurstProvider", 0x06f0, &testburstlock, "TSTPlugin", "vendor.debug.camera.tst.",
    NODE_INSTANCE_ID_SHOT_RAW, KELO_ALGO_MULTIFRAME_RAW, 1, "tst", "_16bit.raw", "error return!", false, true, true};

// Announces `count` frames, requires the burst's buffers and marks every
// frame but the last in its additional HAL metadata.
class TestMember : public BurstProvider {
public:
    // gDump is read only here, so a test that changes it must build a new provider afterwards.
    // gCount and gBatch are read at each call and can be changed on a living provider.
    TestMember() : BurstProvider(kTestTraits) {
        m_dump = gDump;
        Initialize();
    }
    const Property& property() override {
        static const Property p = kelo::mf::makeBurstProperty("TST", 1, 1, 2, 3, 4);
        return p;
    }
    MERROR negotiate(Selection& sel) override {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        sel.mRequestCount = static_cast<MUINT8>(gCount);
        requireBurstBuffers(sel, eImgFmt_BAYER10, eImgFmt_BAYER16_UNPAK);
        auto hal = std::make_shared<IMetadata>();
        IMetadata::IEntry e(KELO_NOT_LAST_FRAME);
        // With ten frames, index 9 is marked 0 and indices 0 to 8 are marked 1.
        e.push_back<MUINT8>(sel.mRequestIndex + 1 == sel.mRequestCount ? 0 : 1);
        hal->update(e.tag(), e);
        sel.mIMetadataHal.setAddtional(hal);
        return 0;
    }
    int updateParameters(void* request, void*) override {
        // Acquires and releases the frame's metadata as a translation does.
        auto* r = static_cast<Request*>(request);
        // A handle may be null, and release() is called only after acquire() gave metadata, so the
        // acquires and releases stay paired.
        for (auto* h : {r->mIMetadataApp.get(), r->mIMetadataHal.get(), r->mIMetadataDynamic.get()})
            if (h && h->acquire()) h->release();
        return 0;
    }

    // The wrapper constructs the member itself, so the tests set its behaviour through statics
    // rather than constructor arguments.
    static int gCount;
    static int gDump;
    static std::function<BatchRange(int, int)> gBatch;

protected:
    BatchRange batchAt(int index, int count) const override { return gBatch(index, count); }
};
int TestMember::gCount = 10;
int TestMember::gDump = 0;
std::function<BatchRange(int, int)> TestMember::gBatch;

using Wrapper = Interceptor<MultiFrame, TestMember>;

// Night-shot-like rule: 0-6 on frame 6, then 7 to the end on the last.
BatchRange twoBatches(int i, int n) {
    // For n = 10, frame 6 gives 0 to 6 and frame 9 gives 7 to 9. For n = 7, frame 6 is also the
    // last but is answered here, so there is one batch. For n = 5 no frame gives a batch.
    if (i == 6) return BatchRange::of(0, 6);
    if (i + 1 == n && i > 6) return BatchRange::of(7, i);
    return BatchRange::none();
}

class BurstFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(false);
        TestMember::gCount = 10;
        TestMember::gDump = 0;
        // The statics go back to their defaults before the provider is made, because its
        // constructor reads the dump switch.
        TestMember::gBatch = twoBatches;
        provider = std::make_shared<Wrapper>("TestMember");
    }
    void TearDown() override { kelostandin::setRecordBlocks(true); }

    camhal::BurstDriver driver() {
        camhal::BurstDriver d(provider);
        // The marker starts at 10, so frame 0 differs from a zeroed buffer; batches() takes the 10
        // off again.
        d.fillInput = [](int i, camhal::HostImageBuffer& img) { img.plane(0)[0] = static_cast<uint8_t>(10 + i); };
        return d;
    }
    // Frames of each shot call, by the first byte the test put in each input.
    static std::vector<std::vector<int>> batches() {
        std::vector<std::vector<int>> out;
        for (const auto& c : kelostandin::calls(Op::ShotStreamProcessV2)) {
            std::vector<int> frames;
            for (const auto& r : c.in2) {
                uint8_t b = 0;
                // A failed read becomes frame -10, which matches no expected list, so the
                // comparison fails instead of passing on a stale byte.
                if (pread(r.fd[0], &b, 1, 0) != 1) b = 0;
                frames.push_back(b - 10);
            }
            out.push_back(frames);
        }
        return out;
    }
    // The cast holds only while provider points at a Wrapper, which is what SetUp and the dump
    // test create.
    TestMember& impl() { return static_cast<Wrapper&>(*provider).impl(); }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
    camhal::LogCapture log;
};

}  // namespace

TEST_F(BurstFrameTest, WholeBurstRunsBatchesAndCompletesInOrderOnce) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 10);
    // Only frame 0 asks for the output and its metadata.
    EXPECT_TRUE(d.frame(0).sel.mOBufferFull.getRequired());
    EXPECT_FALSE(d.frame(3).sel.mOBufferFull.getRequired());
    EXPECT_FALSE(d.frame(3).sel.mOMetadataHal.getRequired());
    // Each frame's HAL additions reach its own and the later frames' HAL metadata.
    EXPECT_EQ(d.frame(9).hal->meta()->entryFor(KELO_NOT_LAST_FRAME).itemAt(0, Type2Type<MUINT8>()), 0);
    EXPECT_EQ(d.frame(8).hal->meta()->entryFor(KELO_NOT_LAST_FRAME).itemAt(0, Type2Type<MUINT8>()), 1);

    d.run();
    EXPECT_EQ(batches(), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}}));
    auto done = d.completed();
    ASSERT_EQ(done.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(d.indexOf(done[static_cast<size_t>(i)].first), i);
        EXPECT_EQ(done[static_cast<size_t>(i)].second, 0);
    }
    EXPECT_EQ(d.outstandingBuffers(), 0);
    // Completion waits for the last frame: the driver saw nothing before it.
    EXPECT_EQ(impl().collectedCount(), 0u);
}

TEST_F(BurstFrameTest, CompletionGoesThroughTheLastCallbackWhenTheLastCallHasNone) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    // The first nine calls bring a callback and the last one does not, yet all ten requests must
    // be reported.
    o.noCallback = {9};
    d.run(o);
    EXPECT_EQ(d.completed().size(), 10u);
}

TEST_F(BurstFrameTest, NoCallbackAtAllReleasesEverythingWithAnErrorLine) {
    auto d = driver();
    // Without a callback no request can be reported, so the driver is told not to expect an
    // outcome for each one.
    d.expectOutcomes = false;
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    for (int i = 0; i < 10; ++i) o.noCallback.insert(i);
    d.run(o);
    EXPECT_TRUE(d.completed().empty());
    EXPECT_EQ(d.outstandingBuffers(), 0);
    EXPECT_TRUE(log.contains("TST no callback: 10 requests of the burst cannot be reported"));
}

// A frame that never arrives must not shift frame 7 into frame 6's place, and
// a burst with frames that reached no pass is not a success.
TEST_F(BurstFrameTest, AMissingFrameFailsItsBatchAndTheBurst) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    // Frame 6 asks for 0 to 6 but only six of those seven were collected, so that batch must not
    // run. Frame 9's batch is whole and still does, which gives the 3 of 10 in the log. Nine
    // completions are expected, since the dropped request was never handed over.
    o.drop = {3};
    d.run(o);
    EXPECT_EQ(batches(), (std::vector<std::vector<int>>{{7, 8, 9}}));
    auto done = d.completed();
    ASSERT_EQ(done.size(), 9u);
    for (auto& c : done) EXPECT_EQ(c.second, android::BAD_VALUE);
    EXPECT_TRUE(log.contains("TST burst incomplete: 3 of 10 frames reached the algorithm"));
    // The failure copy: the output holds the first input.
    auto out = d.frame(0).output->image();
    EXPECT_EQ(static_cast<camhal::HostImageBuffer&>(*out).plane(0)[0], 10);
}

TEST_F(BurstFrameTest, FramesTheRuleLeavesOutFailTheBurst) {
    TestMember::gCount = 8;
    // Frame 7 is collected but belongs to no batch. The pass over 0 to 6 runs, yet all eight
    // requests must report BAD_VALUE, because the status covers the burst as a whole.
    TestMember::gBatch = [](int i, int) { return i == 6 ? BatchRange::of(0, 6) : BatchRange::none(); };
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_EQ(batches().size(), 1u);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, android::BAD_VALUE);
    EXPECT_EQ(d.completed().size(), 8u);
}

TEST_F(BurstFrameTest, AlgorithmFailureDeliversTheFirstInputWithSuccess) {
    // One shot call is scripted to fail. Unlike a burst that lost frames, a complete burst whose
    // algorithm call failed is still reported with 0.
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    EXPECT_EQ(batches().size(), 2u);  // the later batch still runs
    for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
}

TEST_F(BurstFrameTest, AbortOfACollectedRequestEndsTheBurstAndTheNextStartsClean) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.init();
    for (int i = 0; i < 4; ++i) d.process(i);
    // One request is named, but the burst cannot go on without it, so all four collected requests
    // come back as aborted and none as completed.
    d.abort({2});
    EXPECT_EQ(d.aborted().size(), 4u);
    EXPECT_TRUE(d.completed().empty());
    EXPECT_EQ(d.outstandingBuffers(), 0);
    EXPECT_EQ(impl().collectedCount(), 0u);

    // Clears the recorded calls so that batches() below shows the next burst alone. The provider
    // is kept, so anything left over from the aborted burst would show there.
    kelostandin::reset();
    auto next = driver();
    ASSERT_EQ(next.negotiate(), 0);
    next.run();
    EXPECT_EQ(batches(), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4, 5, 6}, {7, 8, 9}}));
    for (auto& c : next.completed()) EXPECT_EQ(c.second, 0);
    d.uninit();
}

TEST_F(BurstFrameTest, AbortOfAnUnknownRequestLeavesTheBurstRunning) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    camhal::BurstDriver::RunOptions o;
    o.abortAfter = 3;
    // The burst has ten requests and 40 is not among them, so the abort must leave the collection
    // as it is.
    o.abortFrames = {40};
    d.run(o);
    EXPECT_TRUE(log.contains("Desire abort request[40] is not found"));
    EXPECT_TRUE(d.aborted().empty());
    EXPECT_EQ(d.completed().size(), 10u);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, 0);
}

TEST_F(BurstFrameTest, AbortWithoutAnyCallbackReleasesButReportsNothing) {
    auto d = driver();
    d.expectOutcomes = false;
    ASSERT_EQ(d.negotiate(), 0);
    d.init();
    // Both frames come without a callback, so the abort has nobody to tell; the buffers must be
    // released all the same.
    d.process(0, false);
    d.process(1, false);
    d.abort({0});
    EXPECT_TRUE(log.contains("callbackptr is null"));
    EXPECT_EQ(d.outstandingBuffers(), 0);
    EXPECT_TRUE(d.aborted().empty());
    d.uninit();
}

TEST_F(BurstFrameTest, UninitAndDestructionMidBurstReleaseAndReport) {
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        camhal::BurstDriver::RunOptions o;
        // Frames 0 to 4 have been handed over when uninit comes, hence five aborted requests.
        o.uninitAfter = 4;
        d.run(o);
        EXPECT_EQ(d.aborted().size(), 5u);
        EXPECT_EQ(d.outstandingBuffers(), 0);
    }
    {
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        d.process(0);
        d.process(1);
        provider.reset();  // the HAL drops the provider mid-burst
        // The driver was built on the same provider, so it is replaced as well; the destructor's
        // log line is checked after both have let go.
        d = camhal::BurstDriver(nullptr);
    }
    EXPECT_TRUE(log.contains("destroyed with 2 requests of an unfinished burst"));
}

TEST_F(BurstFrameTest, FrameZeroFlushesWhatAnUnfinishedBurstLeft) {
    auto first = driver();
    ASSERT_EQ(first.negotiate(), 0);
    first.init();
    first.process(0);
    first.process(1);
    auto second = driver();
    ASSERT_EQ(second.negotiate(), 0);
    // There is no uninit between the two bursts, so frame 0 of the second one meets two requests
    // of the first. They must go back to the first driver as aborted, and the second burst must
    // neither count nor report them.
    second.run();
    EXPECT_EQ(first.aborted().size(), 2u);
    EXPECT_EQ(first.outstandingBuffers(), 0);
    EXPECT_EQ(batches().back(), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(second.completed().size(), 10u);
    EXPECT_TRUE(second.aborted().empty());
    first.uninit();
}

TEST_F(BurstFrameTest, AFailedAcquireIsNotReleasedAndFailsTheBurst) {
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    // The frame's buffer exists only after negotiation, so the failure is set here. A buffer that
    // was not acquired must see no release, and a burst lacking frame 5 cannot succeed.
    d.frame(5).input->setFailAcquire(true);
    d.run();
    EXPECT_TRUE(log.contains("TST [IN] index: 5 acquire failed"));
    EXPECT_EQ(d.frame(5).input->releases(), 0);
    for (auto& c : d.completed()) EXPECT_EQ(c.second, android::BAD_VALUE);
}

TEST_F(BurstFrameTest, AnIndexPastTheCountEndsTheBurst) {
    TestMember::gCount = 1;
    // Uses >= so that an index past the count also asks for a batch: index 3 with a count of 1
    // gives 0 to 3, although only one frame was collected. The request must still complete exactly
    // once.
    TestMember::gBatch = [](int i, int n) { return i + 1 >= n ? BatchRange::of(0, i) : BatchRange::none(); };
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    ASSERT_EQ(d.count(), 1);
    d.init();
    auto r = d.frame(0).request;
    r->mRequestIndex = 3;  // past the count the HAL gave
    d.process(0);
    EXPECT_EQ(d.completed().size(), 1u);
    EXPECT_EQ(d.outstandingBuffers(), 0);
    d.uninit();
}

TEST_F(BurstFrameTest, DumpsLandUnderTheMovedRoot) {
    char tmpl[] = "/tmp/burst_dump_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    camhal::setDumpRoot(tmpl);
    TestMember::gDump = 1;
    // The provider from SetUp was constructed with dumping off, so a new one is needed for gDump
    // to take effect.
    provider = std::make_shared<Wrapper>("TestMember");
    TestMember::gCount = 7;
    TestMember::gBatch = [](int i, int) { return i == 6 ? BatchRange::of(0, 6) : BatchRange::none(); };
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    camhal::setDumpRoot("");
    int inputs = 0, outputs = 0;
    // The iterator throws if the folder was never created, so a run without dumps fails here
    // rather than at the counts.
    for (auto& e : std::filesystem::directory_iterator(std::string(tmpl) + "/tst")) {
        const std::string name = e.path().filename().string();
        // Both parts must match, so an input counts only with its sensor, EV, size and suffix in
        // the name. Seven frames in one batch make seven inputs and one output.
        if (name.find("_tst_sensor(0)_ev(0.000000)_Input_") != std::string::npos &&
            name.find("_64x48_16bit.raw") != std::string::npos)
            ++inputs;
        if (name.find("_tst_sensor(0)_Output_0_64x48_16bit.raw") != std::string::npos) ++outputs;
    }
    EXPECT_EQ(inputs, 7);
    EXPECT_EQ(outputs, 1);
    std::filesystem::remove_all(tmpl);
}
