// The algorithm library stand-in: slot order, per-index block identity, status
// convention, recorded deep copies, and the documented pixel work reaching the
// images through their descriptors.
#include <camhal_testing/ImageBuffers.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>

#include <cstring>
#include <vector>

#include "kelo3rd/keloalgointerfacefuncs.h"
#include "support/ShotRecords.h"

namespace {

using kelostandin::Op;

// The tests call the algorithm library through its operation table and then look at two results:
// the pixels of host-allocated images and the calls the recorder kept. Images are wrapped as
// preview or shot records, put in lists and handed to an operation, which finds the memory through
// the descriptors in those records. Scripts set beforehand replace an operation's status or
// suppress its work for a number of calls. Recorder, scripts and parameter blocks are shared by
// the whole process, so the fixture resets them before each test.
const KeloAlgoOps& ops() { return *keloalgointerfacefuncs::getInstance()->ops; }

// NV21 keeps its interleaved chroma at the luma stride with half as many rows, so plane 1 is half
// of plane 0: stride 16 and 4 scanlines give 64 and 32 bytes. Only fd[0] is set, and r{} leaves
// the remaining fields zero. The image has to stay alive as long as the record is used.
VImageInfo previewRecord(const camhal::HostImageBuffer& b) {
    VImageInfo r{};
    r.width = b.getImgSize().w;
    r.height = b.getImgSize().h;
    r.stride = static_cast<MINT32>(b.getBufStridesInBytes(0));
    r.scanline = static_cast<MINT32>(b.getBufScanlines(0));
    r.planeSize[0] = r.stride * r.scanline;
    r.planeSize[1] = r.planeSize[0] / 2;
    r.fd[0] = b.getFD(0);
    return r;
}

using support::shotRecord;

class StandinTest : public ::testing::Test {
protected:
    // Calls and scripts are cleared apart from the parameter blocks, so both resets are needed for
    // a test to start from default state.
    void SetUp() override {
        kelostandin::reset();
        kelostandin::resetBlocks();
    }
    // A script without a count would otherwise stay active for whatever runs next in the same
    // process, including tests that do not use this fixture.
    void TearDown() override { kelostandin::reset(); }
};

// Catches a table whose operations sit in the wrong slots or are missing.
TEST_F(StandinTest, EverySlotOfTheInterfaceIsFilledAtItsIndex) {
    auto* inst = keloalgointerfacefuncs::getInstance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst, keloalgointerfacefuncs::getInstance());
    // Viewing the table as an array of pointers works only while it holds nothing but function
    // pointers, each the size of a void*. A member's position then equals its slot number, and
    // adding or moving one shifts every later slot.
    void* const* slots = reinterpret_cast<void* const*>(inst->ops);
    // The check runs both ways: these 14 slots must be filled and the other 21 of the 35 must be
    // null, so an operation placed one slot off fails twice.
    const int used[] = {0, 1, 2, 17, 20, 22, 23, 24, 25, 26, 27, 29, 33, 34};
    for (int s = 0; s < 35; ++s) {
        bool isUsed = std::find(std::begin(used), std::end(used), s) != std::end(used);
        EXPECT_EQ(slots[s] != nullptr, isUsed) << "slot " << s;
    }
    // A non-null check would still pass with two operations swapped. Calling two by name and
    // reading the recorded order shows that each name reaches its own function.
    ops().release_shot_instance(2);
    ops().node_destroyed();
    auto order = kelostandin::callOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], Op::ReleaseShotInstance);
    EXPECT_EQ(order[1], Op::NodeDestroyed);
    EXPECT_EQ(kelostandin::calls()[0].index, 2);
}

// Catches a reset that skips a block the product was handed: every block
// written through its pointer is back to the defaults afterwards.
TEST_F(StandinTest, ResetBlocksRestoresEveryBlockHandedOut) {
    std::vector<CameraAlgoParams*> all;
    for (int i = 0; i < 4; ++i) all.push_back(ops().get_algo_params(i));
    all.push_back(ops().get_sat_params());
    for (CameraAlgoParams* p : all) {
        ASSERT_NE(p, nullptr);
        p->MaleValue = 7;
        p->previewZoomBase = 3;
    }
    kelostandin::resetBlocks();
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(all[k]->MaleValue, 1) << "block " << k;
        EXPECT_EQ(all[k]->previewZoomBase, 100) << "block " << k;
    }
}

// Catches blocks that change identity between calls or leak across indexes.
TEST_F(StandinTest, OneBlockPerIndexAndOneZoomBlock) {
    CameraAlgoParams* b[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = ops().get_algo_params(i);
        ASSERT_NE(b[i], nullptr);
        EXPECT_EQ(b[i], ops().get_algo_params(i));
        // Comparing with the earlier blocks only is enough: over four indexes this covers all six
        // pairs.
        for (int j = 0; j < i; ++j) EXPECT_NE(b[i], b[j]);
    }
    CameraAlgoParams* sat = ops().get_sat_params();
    ASSERT_NE(sat, nullptr);
    EXPECT_EQ(sat, ops().get_sat_params());
    for (auto* p : b) EXPECT_NE(p, sat);
    // Valid indexes are 0 to 3; one past either end yields null rather than the nearest block, so
    // callers must check the result.
    EXPECT_EQ(ops().get_algo_params(4), nullptr);
    EXPECT_EQ(ops().get_algo_params(-1), nullptr);
    EXPECT_EQ(b[0]->MaleValue, 1);
    EXPECT_EQ(sat->previewZoomBase, 100);
}

// Catches a recorder that keeps pointers instead of copies.
TEST_F(StandinTest, ShotCallIsRecordedWithDeepCopies) {
    auto src = camhal::allocImage(NSCam::eImgFmt_NV21, {64, 32});
    auto dst = camhal::allocImage(NSCam::eImgFmt_NV21, {64, 32});
    // The two planes get different values, so a plane that is skipped or copied from the wrong
    // source shows up below.
    std::memset(src->plane(0), 0x40, src->getBufSizeInBytes(0));
    std::memset(src->plane(1), 0x90, src->getBufSizeInBytes(1));
    VImageInfo2List in{shotRecord(*src)}, out{shotRecord(*dst)};
    auto params = CameraAlgoParams::create();
    params->cameraId = 7;
    ops().set_log_level(3);
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, KELO_ALGO_CAPTURE_FB, params.get(), 1), 0);
    // Block and list are changed after the call returns. A recorder holding pointers would now
    // show 9 and 1, while a copy still shows 7 and 64.
    params->cameraId = 9;
    in[0].width = 1;
    auto calls = kelostandin::calls(Op::ShotStreamProcessV2);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, KELO_ALGO_CAPTURE_FB);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].logLevel, 3);
    ASSERT_EQ(calls[0].in2.size(), 1u);
    EXPECT_EQ(calls[0].in2[0].width, 64);
    ASSERT_TRUE(calls[0].params);
    EXPECT_EQ(calls[0].params->cameraId, 7);
    // The address is kept beside the copy to tell which block the caller passed; contents are to
    // be read from the copy.
    EXPECT_EQ(calls[0].paramsAddress, params.get());
    // The output got the input's pixels, both planes.
    EXPECT_EQ(dst->plane(0)[5 * 64 + 3], 0x40);
    EXPECT_EQ(dst->plane(1)[3 * 64 + 10], 0x90);
}

// Catches a scripted failure that still writes the output or reports success.
TEST_F(StandinTest, ScriptedFailSkipsTheWorkAndBadArgumentsFail) {
    auto src = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 8});
    auto dst = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 8});
    std::memset(src->plane(0), 0x55, src->getBufSizeInBytes(0));
    VImageInfo2List in{shotRecord(*src)}, out{shotRecord(*dst)};
    // The failure is scripted for one call, so the same arguments fail first and succeed next. The
    // first check relies on the new output image being zero, which makes any write visible.
    kelostandin::scriptStatus(Op::ShotStreamProcessV2, STATE_FAIL, 1);
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, 101, nullptr, 0), STATE_FAIL);
    EXPECT_EQ(dst->plane(0)[0], 0);
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, 101, nullptr, 0), STATE_OK);
    EXPECT_EQ(dst->plane(0)[0], 0x55);
    // No block passed: the call records that, and a snapshot of the library's block of the index.
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2)[1].paramsAddress, nullptr);
    ASSERT_TRUE(kelostandin::calls(Op::ShotStreamProcessV2)[1].params);
    EXPECT_EQ(kelostandin::calls(Op::ShotStreamProcessV2)[1].params->cameraId, ops().get_algo_params(0)->cameraId);

    VImageInfo2List empty;
    EXPECT_EQ(ops().shot_stream_process_v2(&empty, &out, 101, nullptr, 0), STATE_FAIL);
    // Index 4 is refused even though no block is passed, because the index itself must name one of
    // the four blocks.
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, 101, nullptr, 4), STATE_FAIL);
    VImageInfo2List bad = out;
    bad[0].planeSize[0] = 1 << 30;  // larger than the buffer behind the descriptor
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &bad, 101, nullptr, 0), STATE_FAIL);
    // What fails here is the missing output: the scripts test passes a null input with a valid
    // output and gets 0.
    EXPECT_EQ(ops().preview_stream_process(nullptr, nullptr, nullptr, 0), STATE_FAIL);
}

// Catches a preview operation that does not reach the pixels or smooths the
// wrong way: a vertical edge becomes a ramp; flat areas stay flat.
TEST_F(StandinTest, PreviewSmoothsLumaInPlaceAndCopiesChromaFromAnotherInput) {
    // A width of 8 with a stride of 16 leaves 8 padding bytes per row, so code that confuses width
    // with stride hits the wrong pixels.
    auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4}, 16);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 8; ++x) img->plane(0)[r * 16 + x] = x < 4 ? 0 : 200;
    img->plane(0)[8] = 77;  // padding past the width is not touched
    VImageInfoList out{previewRecord(*img)};
    // The same list serves as input and output, so the smoothing has to work from the original
    // neighbours while it overwrites them.
    EXPECT_EQ(ops().preview_stream_process(&out, &out, nullptr, 0), 0);
    // Weights 1-2-1 over 4 give this ramp: (0 + 0 + 200) / 4 = 50 at x = 3 and (0 + 400 + 200) / 4
    // = 150 at x = 4. Using the already written 50 as the left neighbour of x = 4 would give 162
    // instead.
    const uint8_t expect[8] = {0, 0, 0, 50, 150, 200, 200, 200};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(img->plane(0)[16 + x], expect[x]) << x;
    EXPECT_EQ(img->plane(0)[8], 77);

    auto other = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4}, 16);
    std::memset(other->plane(0), 100, other->getBufSizeInBytes(0));
    std::memset(other->plane(1), 33, other->getBufSizeInBytes(1));
    VImageInfoList in{previewRecord(*other)};
    EXPECT_EQ(ops().preview_stream_process(&in, &out, nullptr, 2), 0);
    // A flat input of 100 stays 100 after smoothing, so this value shows that luma came from the
    // other image and not from the ramp.
    EXPECT_EQ(img->plane(0)[0], 100);
    EXPECT_EQ(img->plane(1)[0], 33);
    auto calls = kelostandin::calls(Op::PreviewStreamProcess);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].index, 2);
    EXPECT_TRUE(calls[1].params);  // snapshot of block 2
}

}  // namespace

namespace {

// Catches scripts that outlive their count or survive a reset.
TEST_F(StandinTest, ScriptsCountDownAndResetForgetsThem) {
    auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {8, 4});
    VImageInfoList out{previewRecord(*img)};
    // Status 7 is neither STATE_OK nor a plain failure, which shows that the scripted value is
    // passed through unchanged. It covers two calls, and the third works normally.
    kelostandin::scriptStatus(Op::PreviewStreamProcess, 7, 2);
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), 7);
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), 7);
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), 0);
    // Without a count the status does not run out by itself; the reset below ends it.
    kelostandin::scriptStatus(Op::PreviewStreamProcess, STATE_FAIL);
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), STATE_FAIL);
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), STATE_FAIL);
    kelostandin::reset();
    EXPECT_TRUE(kelostandin::calls().empty());
    EXPECT_EQ(ops().preview_stream_process(nullptr, &out, nullptr, 0), 0);
    // The table is a local and registration keeps its address, so the reset at the end must drop
    // it before it goes out of scope.
    KeloAlgoCallbacks table{};
    ops().register_callbacks(&table, 3);
    EXPECT_EQ(kelostandin::registeredCallbacks(3), &table);
    ops().register_callbacks(&table, 9);
    EXPECT_EQ(kelostandin::registeredCallbacks(9), nullptr);
    kelostandin::reset();
    EXPECT_EQ(kelostandin::registeredCallbacks(3), nullptr);
}

}  // namespace

namespace {

// Catches a capture beauty effect that reaches outside the faces, misses them,
// or does nothing without faces; and an idle script that still works.
TEST_F(StandinTest, CaptureBeautySmoothsInsideFacesOrMildlyEverywhere) {
    auto src = camhal::allocImage(NSCam::eImgFmt_NV21, {32, 16}, 48);
    // Each pixel differs from its direct neighbours by 200, so smoothing changes every one of them
    // and a plain copy cannot pass for a smoothed result.
    for (size_t r = 0; r < 16; ++r)
        for (size_t x = 0; x < 48; ++x) src->plane(0)[r * 48 + x] = ((x + r) % 2) ? 200 : 0;  // checkerboard
    std::memset(src->plane(1), 0x90, src->getBufSizeInBytes(1));
    auto params = CameraAlgoParams::create();
    params->faceInfo.faceNum = 1;
    // Both corners belong to the face: columns 4 to 11 and rows 2 to 9, an 8 by 8 area. The
    // rectangle stays set in the case without faces, so faceNum alone must decide whether it
    // counts.
    params->faceInfo.rect[0] = __tagKeloRect{4, 2, 11, 9};  // inclusive
    struct Case {
        int faces;
        bool idle;
    } cases[] = {{1, false}, {0, false}, {1, true}};
    for (const Case& k : cases) {
        // Each case gets a new output, since pixels left by the case before would hide an idle
        // call.
        auto dst = camhal::allocImage(NSCam::eImgFmt_NV21, {32, 16}, 48);
        VImageInfo2List in{shotRecord(*src)}, out{shotRecord(*dst)};
        params->faceInfo.faceNum = k.faces;
        // An idle call reports success but leaves the output alone, unlike a scripted failure, so
        // only the pixels reveal it.
        if (k.idle) kelostandin::scriptIdle(Op::ShotStreamProcessV2, 1);
        SCOPED_TRACE(testing::Message() << "faces " << k.faces << " idle " << k.idle);
        EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, KELO_ALGO_CAPTURE_FB, params.get(), 0), 0);
        for (size_t r = 0; r < 16; ++r) {
            for (size_t x = 0; x < 32; ++x) {
                uint8_t s = src->plane(0)[r * 48 + x], d = dst->plane(0)[r * 48 + x];
                bool inFace = x >= 4 && x <= 11 && r >= 2 && r <= 9;
                if (k.idle) {
                    ASSERT_EQ(d, 0) << "idle: no work";
                } else if (k.faces == 0 || inFace) {
                    // The source holds only 0 and 200, both outside 40 to 160, so an unsmoothed
                    // pixel fails one of the two bounds.
                    ASSERT_GT(d, 40) << r << "," << x;  // smoothed toward the mean of 0 and 200
                    ASSERT_LT(d, 160) << r << "," << x;
                } else {
                    ASSERT_EQ(d, s) << "outside the faces: a plain copy at " << r << "," << x;
                }
            }
            if (!k.idle) {
                // Column 40 lies in the padding, which spans columns 32 to 47.
                EXPECT_EQ(dst->plane(0)[r * 48 + 40], src->plane(0)[r * 48 + 40]) << "padding copied, not smoothed";
            }
        }
        if (!k.idle) {
            EXPECT_EQ(dst->plane(1)[17], 0x90) << "chroma copied";
        }
    }
    EXPECT_EQ(ops().shot_stream_process_v2(nullptr, nullptr, KELO_ALGO_CAPTURE_FB, params.get(), 0), STATE_FAIL)
        << "idle script used up";
}

}  // namespace

// Catches an arrival hook that runs after the work (a test could not hold a
// call inside the library), or one that reset() leaves behind.
TEST(StandinHookTest, ArrivalHookRunsBeforeTheWorkAndResetRemovesIt) {
    kelostandin::reset();
    auto src = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 8});
    auto dst = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 8});
    std::memset(src->plane(0), 0x55, src->getBufSizeInBytes(0));
    VImageInfo2List in{shotRecord(*src)}, out{shotRecord(*dst)};
    int seen = -1, runs = 0;
    kelostandin::setArrivalHook(Op::ShotStreamProcessV2, [&] {
        seen = dst->plane(0)[0];
        ++runs;
    });
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, 101, nullptr, 0), STATE_OK);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(dst->plane(0)[0], 0x55);
    EXPECT_EQ(runs, 1);
    kelostandin::reset();
    EXPECT_EQ(ops().shot_stream_process_v2(&in, &out, 101, nullptr, 0), STATE_OK);
    EXPECT_EQ(runs, 1);
}
