#pragma once
// Tools for the contracts of capture providers that a refactor can break
// silently: which lock their algorithm calls run under. (What a request
// still holds at its outcome is a RecordingCallback probe, ProviderDriver.h.)
//
// CaptureLockProbe   while it lives, the algorithm library's table is one
//                    whose get_algo_params, shot_stream_process_v2 and
//                    release_shot_instance note, at arrival, whether
//                    g_shot_process_Lock is held (probed from another thread,
//                    so the answer does not depend on timing).
// holdCaptureLock    runs a capture while the test's thread holds
//                    g_shot_process_Lock (runWhileHeld) and lets go once the
//                    capture is queued for it or has returned: what arrived
//                    at the library meanwhile.
// LockQueueOverlap   holds one thread's algorithm calls inside the library
//                    until another thread's capture is queued at the lock.
#include <camhal_testing/LogCapture.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keloalgo/ChiKeloAlgoNode.h"
#include "kelo3rd/keloalgointerfacefuncs.h"
#include "support/Latch.h"
#include "support/LockProbe.h"
#include "support/TestAlgoNode.h"

namespace support {

class CaptureLockProbe {
public:
    struct Seen {
        kelostandin::Op op;
        bool lockHeld;
    };

    CaptureLockProbe() {
        keloalgointerfacefuncs* lib = keloalgointerfacefuncs::getInstance();
        real() = lib->ops;
        mProbed = *lib->ops;
        mProbed.get_algo_params = &getAlgoParams;
        mProbed.shot_stream_process_v2 = &shotStreamProcess;
        mProbed.release_shot_instance = &releaseShotInstance;
        clear();
        lib->ops = &mProbed;
    }
    ~CaptureLockProbe() { keloalgointerfacefuncs::getInstance()->ops = real(); }
    CaptureLockProbe(const CaptureLockProbe&) = delete;
    CaptureLockProbe& operator=(const CaptureLockProbe&) = delete;

    static std::vector<Seen> seen() {
        std::lock_guard<std::mutex> g(lock());
        return log();
    }
    static void clear() {
        std::lock_guard<std::mutex> g(lock());
        log().clear();
    }

private:
    static const KeloAlgoOps*& real() {
        static const KeloAlgoOps* r = nullptr;
        return r;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<Seen>& log() {
        static std::vector<Seen> l;
        return l;
    }
    static void note(kelostandin::Op op) {
        const bool held = captureLockHeldElsewhere();
        std::lock_guard<std::mutex> g(lock());
        log().push_back(Seen{op, held});
    }
    static CameraAlgoParams* getAlgoParams(int index) {
        note(kelostandin::Op::GetAlgoParams);
        return real()->get_algo_params(index);
    }
    static int shotStreamProcess(VImageInfo2List* in, VImageInfo2List* out, int type, CameraAlgoParams* p, int i) {
        note(kelostandin::Op::ShotStreamProcessV2);
        return real()->shot_stream_process_v2(in, out, type, p, i);
    }
    static void releaseShotInstance(int index) {
        note(kelostandin::Op::ReleaseShotInstance);
        real()->release_shot_instance(index);
    }

    KeloAlgoOps mProbed{};
};

// What a capture did while the test held the capture lock.
struct HeldLockOutcome {
    bool reachedLock = false;       // the node logged that it takes the lock
    bool returnedWhileHeld = false; // process() came back before the test let go
    size_t callsWhileHeld = 0;      // algorithm calls recorded meanwhile
    size_t callsAfter = 0;          // recorded once the capture finished
};

// `capture` runs on its own thread while this thread holds the lock, until it
// is queued for it or has returned; the node's entry line for `nodeName`
// ("NODE_INSTANCE_ID_SHOT_YUV", ...) tells that it came through the node. A
// provider that runs its stages without the lock shows calls, or a return,
// while the lock is held; one that never takes it never logs the line.
inline HeldLockOutcome holdCaptureLock(const std::string& nodeName, const std::function<void()>& capture) {
    HeldLockOutcome o;
    camhal::LogCapture log(0, 0, 1);  // error lines only: the node's lock lines are errors
    const std::string entry = "capture ProcessRequest E m_nodeInstanceId:" + nodeName + " ";
    const size_t mark = kelostandin::callTotal();
    const testsupport::WaitResult r = testsupport::runWhileHeld(g_shot_process_Lock, capture, [&] {
        o.reachedLock = log.contains(entry);
        o.callsWhileHeld = kelostandin::callTotal() - mark;
    });
    o.returnedWhileHeld = r.returnedWhileHeld;
    o.callsAfter = kelostandin::callTotal() - mark;
    return o;
}

// Checks a held-lock outcome the same way for every capture provider.
inline void expectHeldOffByTheLock(const HeldLockOutcome& o) {
    EXPECT_TRUE(o.reachedLock) << "the stages are entered through the node's capture lock";
    EXPECT_FALSE(o.returnedWhileHeld) << "the capture waits for the lock";
    EXPECT_EQ(o.callsWhileHeld, 0u) << "no algorithm call while another capture holds the lock";
    EXPECT_GT(o.callsAfter, 0u) << "the capture ran once the lock was free";
}

// Every probed call of a capture ran under the lock, and there was one.
inline void expectAllUnderTheLock(const std::vector<CaptureLockProbe::Seen>& seen, size_t atLeast) {
    EXPECT_GE(seen.size(), atLeast);
    for (const CaptureLockProbe::Seen& s : seen)
        EXPECT_TRUE(s.lockHeld) << kelostandin::opName(s.op) << " outside g_shot_process_Lock";
}

// Makes two capture loops on two threads overlap by construction. Every
// algorithm call made on the holder's thread waits inside the library until
// the other loop has come to the capture lock (its node logged the entry line
// and not yet the exit line) or has finished; the other loop starts only once
// the holder is inside its first call, so at least that call is overlapped.
// `faultShown`, when given, is then waited for briefly: a capture that runs
// its stages without the lock goes on to the library while the holder is
// inside, and this gives it the time to show.
class LockQueueOverlap {
public:
    LockQueueOverlap(std::string holderNode, std::string otherNode, std::function<bool()> faultShown = {})
        : mLog(0, 0, 1), mOther(std::move(otherNode)), mFaultShown(std::move(faultShown)) {
        // The holder's own capture is between its lines while it is held.
        mNeeded = holderNode == mOther ? 2 : 1;
        kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, [this] { onArrival(); });
    }
    ~LockQueueOverlap() { kelostandin::setArrivalHook(kelostandin::Op::ShotStreamProcessV2, {}); }
    LockQueueOverlap(const LockQueueOverlap&) = delete;
    LockQueueOverlap& operator=(const LockQueueOverlap&) = delete;

    // Called first on the holder's thread.
    void becomeHolder() { mHolder = std::this_thread::get_id(); mHolderSet = true; }
    // The other loop calls this before it starts, and otherDone() when it ends.
    bool waitForHolderInside() { return testsupport::waitUntil([this] { return mInside.load(); }); }
    void otherDone() { mDone = true; }
    // Holds that ended with the other capture queued at the lock.
    int overlapped() const { return mOverlapped; }

private:
    size_t pendingOther() const {
        return mLog.count("capture ProcessRequest E m_nodeInstanceId:" + mOther + " ") -
               mLog.count("capture ProcessRequest X m_nodeInstanceId:" + mOther + " ");
    }
    void onArrival() {
        if (!mHolderSet || std::this_thread::get_id() != mHolder) return;
        mInside = true;
        if (!testsupport::waitUntil([this] { return mDone || pendingOther() >= mNeeded; })) return;
        if (mDone) return;
        ++mOverlapped;
        if (mFaultShown) testsupport::waitUntil(mFaultShown, std::chrono::milliseconds(100));
    }

    camhal::LogCapture mLog;  // error lines only: the node's lock lines are errors
    std::string mOther;
    std::function<bool()> mFaultShown;
    size_t mNeeded = 1;
    std::thread::id mHolder;
    std::atomic<bool> mHolderSet{false}, mInside{false}, mDone{false};
    std::atomic<int> mOverlapped{0};
};

}  // namespace support
