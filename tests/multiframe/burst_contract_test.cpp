// Contracts of the burst frame that a refactor can break without a visible
// change in the images: which locks are held around the algorithm, that a
// request's buffers are back before its outcome is reported, that an abort
// from inside a completion returns, that a burst without an output leaves the
// previous burst's (released) output alone, and what the member's traits
// switch: the output's colour order and dump after every frame or only the
// last, and the member's word in the abort lines.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/BurstDriver.h>
#include <camhal_testing/DumpRoot.h>
#include <camhal_testing/LogCapture.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <pthread.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "keloalgo/KeloRegistration.h"
#include "multiframe/BurstProvider.h"
#include "support/Ledger.h"
#include "support/SecondThread.h"

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;
using kelo::mf::BatchRange;
using kelostandin::Op;

pthread_mutex_t contractburstlock = PTHREAD_MUTEX_INITIALIZER;

namespace {

kelo::mf::BurstTraits makeTraits(bool outputAfterEveryFrame, bool abortLinesWorded) {
    kelo::mf::BurstTraits t = {"CTR", "ContractBurstProvider", 0x06f1, &contractburstlock, "CTRPlugin",
                               "vendor.debug.camera.ctr.", NODE_INSTANCE_ID_SHOT_RAW, KELO_ALGO_MULTIFRAME_RAW, 1,
                               "ctr", "_16bit.raw", "error return!", false, true, true};
    t.outputAfterEveryFrame = outputAfterEveryFrame;
    t.abortLinesWorded = abortLinesWorded;
    return t;
}
const kelo::mf::BurstTraits kPlain = makeTraits(false, false);
const kelo::mf::BurstTraits kEveryFrame = makeTraits(true, true);

constexpr int kBayer = 2;  // the member's colour filter (GBRG)

// Six frames; one pass over all of them on the last frame.
class ContractMember : public kelo::mf::BurstProvider {
public:
    ContractMember() : BurstProvider(*gTraits) {
        m_dump = gDump;
        bayerFilter = kBayer;
        Initialize();
    }
    const Property& property() override {
        static const Property p = kelo::mf::makeBurstProperty("CTR", 1, 1, 2, 3, 4);
        return p;
    }
    MERROR negotiate(Selection& sel) override {
        std::lock_guard<std::recursive_mutex> g(mBurstLock);
        sel.mRequestCount = 6;
        requireBurstBuffers(sel, eImgFmt_BAYER10, eImgFmt_BAYER16_UNPAK);
        return 0;
    }
    int updateParameters(void*, void*) override { return 0; }
    // Whether another thread could take the instance's lock now.
    bool instanceLockFreeForOthers() {
        bool free = false;
        std::thread([&] {
            free = mBurstLock.try_lock();
            if (free) mBurstLock.unlock();
        }).join();
        return free;
    }

    static const kelo::mf::BurstTraits* gTraits;
    static int gDump;

protected:
    BatchRange batchAt(int i, int n) const override {
        return i + 1 == n ? BatchRange::of(0, i) : BatchRange::none();
    }
};
const kelo::mf::BurstTraits* ContractMember::gTraits = &kPlain;
int ContractMember::gDump = 0;

using Wrapper = Interceptor<MultiFrame, ContractMember>;

class BurstContractTest : public ::testing::Test {
protected:
    void SetUp() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(false);
        ContractMember::gTraits = &kPlain;
        ContractMember::gDump = 0;
        makeProvider();
    }
    void TearDown() override {
        kelostandin::reset();
        kelostandin::setRecordBlocks(true);
        camhal::setDumpRoot("");
    }
    void makeProvider() { provider = std::make_shared<Wrapper>("ContractMember"); }
    ContractMember& impl() { return static_cast<Wrapper&>(*provider).impl(); }
    camhal::BurstDriver driver() {
        camhal::BurstDriver d(provider);
        d.fillInput = [](int i, camhal::HostImageBuffer& img) { img.plane(0)[0] = static_cast<uint8_t>(10 + i); };
        return d;
    }
    static camhal::HostImageBuffer& imageOf(const std::shared_ptr<camhal::TestBufferHandle>& h) {
        return static_cast<camhal::HostImageBuffer&>(*h->image());
    }

    std::shared_ptr<PipelinePlugin<MultiFrame>::IProvider> provider;
    camhal::LogCapture log;
};

// Catches process() letting go of (or never taking) the family mutex, the
// instance's lock or the capture lock before the algorithm runs: at the
// moment the algorithm is called all three are held.
TEST_F(BurstContractTest, TheAlgorithmRunsUnderTheFamilyTheInstanceAndTheCaptureLock) {
    int calls = 0, familyFree = 0, shotFree = 0, instanceFree = 0;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        ++calls;
        // The mutexes are of the default kind: a try from the holder fails too.
        if (pthread_mutex_trylock(&contractburstlock) == 0) {
            ++familyFree;
            pthread_mutex_unlock(&contractburstlock);
        }
        if (pthread_mutex_trylock(&g_shot_process_Lock) == 0) {
            ++shotFree;
            pthread_mutex_unlock(&g_shot_process_Lock);
        }
        if (impl().instanceLockFreeForOthers()) ++instanceFree;
    });
    auto d = driver();
    ASSERT_EQ(d.negotiate(), 0);
    d.run();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(familyFree, 0) << "the family mutex is held around the algorithm";
    EXPECT_EQ(shotFree, 0) << "the capture lock is held around the algorithm";
    EXPECT_EQ(instanceFree, 0) << "the instance's lock is held around the algorithm";
    EXPECT_EQ(d.completed().size(), 6u);
}

struct OutcomeCase {
    const char* name;
    camhal::BurstDriver::RunOptions options;
    size_t completed, aborted;
};

// Catches a release moved after the completion (or abort report) of its
// request: inside every onCompleted / onAborted the request's input and
// output are already back, however the burst ends.
TEST_F(BurstContractTest, EveryRequestsBuffersAreBackBeforeItsOutcome) {
    std::vector<OutcomeCase> table(5);
    table[0] = {"the whole burst", {}, 6, 0};
    table[1] = {"a frame dropped: incomplete burst", {}, 5, 0};
    table[1].options.drop = {3};
    // Frames 4 and 5 then make a burst of their own that cannot complete.
    table[2] = {"abort of a collected frame", {}, 2, 4};
    table[2].options.abortAfter = 3;
    table[2].options.abortFrames = {1};
    table[3] = {"uninit mid-burst", {}, 0, 3};
    table[3].options.uninitAfter = 2;
    table[4] = {"the last frame without a callback", {}, 6, 0};
    table[4].options.noCallback = {5};
    for (const OutcomeCase& c : table) {
        SCOPED_TRACE(c.name);
        auto d = driver();
        int outcomes = 0, stillHeld = 0, strangers = 0;
        d.onOutcome = [&](int i, MERROR, bool) {
            ++outcomes;
            if (i < 0) {
                ++strangers;
                return;
            }
            const auto& f = d.frame(i);
            if (f.input && f.input->outstanding() != 0) ++stillHeld;
            if (f.output && f.output->outstanding() != 0) ++stillHeld;
        };
        ASSERT_EQ(d.negotiate(), 0);
        d.run(c.options);
        EXPECT_EQ(d.completed().size(), c.completed);
        EXPECT_EQ(d.aborted().size(), c.aborted);
        EXPECT_EQ(outcomes, static_cast<int>(c.completed + c.aborted));
        EXPECT_EQ(stillHeld, 0) << "a buffer still held while its request's outcome was reported";
        EXPECT_EQ(strangers, 0);
        EXPECT_EQ(d.outstandingBuffers(), 0);
        testsupport::checkLedger();
    }
}

// The frame 0 of a burst ends an unfinished one: its requests are reported
// aborted only after their buffers are back.
TEST_F(BurstContractTest, AnUnfinishedBurstsBuffersAreBackBeforeItsAborts) {
    auto first = driver();
    int stillHeld = 0, aborts = 0;
    first.onOutcome = [&](int i, MERROR, bool aborted) {
        if (aborted) ++aborts;
        if (i >= 0 && first.frame(i).input->outstanding() != 0) ++stillHeld;
        if (i == 0 && first.frame(0).output->outstanding() != 0) ++stillHeld;
    };
    ASSERT_EQ(first.negotiate(), 0);
    first.init();
    first.process(0);
    first.process(1);
    auto second = driver();
    ASSERT_EQ(second.negotiate(), 0);
    second.run();
    EXPECT_EQ(aborts, 2);
    EXPECT_EQ(stillHeld, 0);
    EXPECT_EQ(second.completed().size(), 6u);
}

// Catches a re-entered lock that is not re-entrant (or a completion made
// while the burst's lists are still in place): the HAL may abort from inside
// the completion callback, on the same thread, and that abort returns,
// finds the burst over and reports nothing twice.
TEST_F(BurstContractTest, AnAbortFromInsideACompletionReturns) {
    auto d = driver();
    int reentered = 0;
    d.onOutcome = [&](int i, MERROR, bool aborted) {
        if (aborted || i < 0) return;
        // This request and a later one of the same burst.
        std::vector<camhal::BurstDriver::RequestPtr> again{d.frame(i).request, d.frame((i + 1) % 6).request};
        provider->abort(again);
        ++reentered;
    };
    ASSERT_EQ(d.negotiate(), 0);
    testsupport::SecondThread burst([&] { d.run(); });
    if (!burst.returnedWithin()) {
        ADD_FAILURE() << "the burst is stuck in an abort made from its own completion";
        std::fflush(stdout);
        std::_Exit(1);
    }
    burst.join();
    EXPECT_EQ(reentered, 6);
    EXPECT_EQ(d.completed().size(), 6u);
    EXPECT_TRUE(d.aborted().empty());
    EXPECT_EQ(log.count("Desire abort request["), 12u);
    EXPECT_EQ(d.outstandingBuffers(), 0);
}

struct SecondBurstCase {
    const char* name;
    const kelo::mf::BurstTraits* traits;
    int algoStatus;  // scripted for the second burst's pass (0: none)
    int drop;        // frame of the second burst never processed (-1: none)
};

// Catches the burst's output pointer kept past the burst: a second burst
// whose frames bring no output must not set the colour order of, copy into
// or hand to the algorithm the first burst's output, which went back to the
// HAL with the first burst.
TEST_F(BurstContractTest, ASecondBurstWithoutAnOutputLeavesTheFirstBurstsOutputAlone) {
    const SecondBurstCase table[] = {
        {"complete, last frame only", &kPlain, 0, -1},
        {"complete, every frame", &kEveryFrame, 0, -1},
        {"algorithm failure (first input copied)", &kPlain, STATE_FAIL, -1},
        {"frame dropped (first input copied)", &kEveryFrame, 0, 4},
    };
    for (const SecondBurstCase& c : table) {
        SCOPED_TRACE(c.name);
        ContractMember::gTraits = c.traits;
        makeProvider();
        kelostandin::reset();
        auto first = driver();
        ASSERT_EQ(first.negotiate(), 0);
        first.run();
        ASSERT_EQ(first.completed().size(), 6u);
        // The HAL's buffer after the burst: pre-filled with a pattern.
        camhal::HostImageBuffer& out = imageOf(first.frame(0).output);
        const size_t bytes = out.getBufSizeInBytes(0);
        std::memset(out.plane(0), 0xA5, bytes);
        out.setColorArrange(-7);
        log.clear();

        if (c.algoStatus) kelostandin::scriptStatus(Op::ShotStreamProcessV2, c.algoStatus, 1);
        const size_t before = kelostandin::callCount(Op::ShotStreamProcessV2);
        auto second = driver();
        ASSERT_EQ(second.negotiate(), 0);
        second.frame(0).request->mOBufferFull = nullptr;  // no output this time
        camhal::BurstDriver::RunOptions o;
        if (c.drop >= 0) o.drop = {c.drop};
        second.run(o);

        EXPECT_EQ(out.getColorArrange(), -7) << "colour order set on the first burst's output";
        size_t changed = 0;
        for (size_t k = 0; k < bytes; ++k) changed += out.plane(0)[k] != 0xA5;
        EXPECT_EQ(changed, 0u) << "bytes written into the first burst's output";
        const auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
        for (size_t k = before; k < calls.size(); ++k) EXPECT_TRUE(calls[k].out2.empty()) << "output record";
        EXPECT_TRUE(log.contains("Set m_pOImgBuffer bayer order failed!"));
        EXPECT_EQ(second.outstandingBuffers(), 0);
    }
}

struct OutputStageCase {
    const char* name;
    const kelo::mf::BurstTraits* traits;
    bool everyFrame;
};

// Catches the output stage (colour order, output dump) run on the wrong
// frames: a member with outputAfterEveryFrame (raw NR) orders and saves the
// output after each frame's pass, the others only after the last frame's.
TEST_F(BurstContractTest, TheOutputIsOrderedAndDumpedAfterTheFramesTheTraitNames) {
    char dir[] = "/tmp/burst_contract_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    camhal::setDumpRoot(dir);
    ContractMember::gDump = 1;
    const OutputStageCase table[] = {{"last frame only", &kPlain, false}, {"every frame", &kEveryFrame, true}};
    const int order = ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(kBayer);
    ASSERT_NE(order, -7);
    for (const OutputStageCase& c : table) {
        SCOPED_TRACE(c.name);
        ContractMember::gTraits = c.traits;
        makeProvider();
        log.clear();
        auto d = driver();
        ASSERT_EQ(d.negotiate(), 0);
        d.init();
        camhal::HostImageBuffer& out = imageOf(d.frame(0).output);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            out.setColorArrange(-7);  // a pattern the frame must overwrite, or leave
            const size_t dumps = log.count("CTR dump[out] ");
            d.process(i);
            const bool expected = c.everyFrame || i == 5;
            if (i < 5) {
                // Before the burst ends the output is still the provider's.
                EXPECT_EQ(out.getColorArrange(), expected ? order : -7);
            } else {
                EXPECT_EQ(out.getColorArrange(), order);
            }
            EXPECT_EQ(log.count("CTR dump[out] ") - dumps, expected ? 1u : 0u);
        }
        d.uninit();
        EXPECT_EQ(log.count("set m_pOImgBuffer bayer order: "), c.everyFrame ? 6u : 1u);
        EXPECT_EQ(log.count("CTR process end!"), c.everyFrame ? 6u : 1u);
        EXPECT_EQ(d.completed().size(), 6u);
    }
    camhal::setDumpRoot("");
    std::filesystem::remove_all(dir);
}

struct AbortLinesCase {
    const char* name;
    const kelo::mf::BurstTraits* traits;
    const char* lead;  // what the three lines start with
};

// Catches the member's word missing from (or added to) the abort lines: with
// abortLinesWorded (raw NR) "callbackptr is null", "Desire abort request[%d]
// is not found" and "abort() cleans all the requests" carry it; "abort()
// does not clean all the requests" never does.
TEST_F(BurstContractTest, TheAbortLinesCarryTheWordWhereTheTraitSaysSo) {
    const AbortLinesCase table[] = {{"plain", &kPlain, "[abort] "}, {"worded", &kEveryFrame, "[abort] CTR "}};
    for (const AbortLinesCase& c : table) {
        SCOPED_TRACE(c.name);
        ContractMember::gTraits = c.traits;
        makeProvider();
        log.clear();
        const std::string lead = c.lead;
        {
            // No callback stored yet, an unknown request, nothing collected.
            auto d = driver();
            ASSERT_EQ(d.negotiate(), 0);
            d.abort({40});
            EXPECT_EQ(log.count(lead + "callbackptr is null"), 1u);
            EXPECT_EQ(log.count(lead + "Desire abort request[40] is not found"), 1u);
            EXPECT_EQ(log.count(lead + "abort() cleans all the requests"), 1u);
        }
        {
            // A burst running: an unknown request leaves requests collected.
            auto d = driver();
            ASSERT_EQ(d.negotiate(), 0);
            d.init();
            d.process(0);
            d.process(1);
            d.abort({41});
            EXPECT_EQ(log.count("[abort] abort() does not clean all the requests"), 1u);
            EXPECT_EQ(log.count(lead + "Desire abort request[41] is not found"), 1u);
            d.abort({0, 1});
            EXPECT_EQ(log.count(lead + "abort() cleans all the requests"), 2u);
            d.uninit();
        }
        if (c.traits->abortLinesWorded) {
            EXPECT_EQ(log.count("[abort] callbackptr is null"), 0u);
            EXPECT_EQ(log.count("[abort] Desire abort"), 0u);
            EXPECT_EQ(log.count("[abort] abort() cleans"), 0u);
        }
    }
}

}  // namespace
