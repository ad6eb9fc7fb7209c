// The algorithm node base: shot count and instance release, capture-lock
// membership, stage order, the maker log level, callbacks, and the image
// helpers staying inside their buffers.
#include <camhal_testing/Host.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MakerServices.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <kelo_standin/AlgoRecorder.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/TestAlgoNode.h"

namespace {

using kelostandin::Op;
using support::TestAlgoNode;

// The instance count, the property store, the provider registry and the call recorder all outlive
// a single test, so the fixture resets them on both sides of each test to stop one case from
// colouring the next.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearProperties();
        camhal::clearNativeCameraProviders();
        kelostandin::reset();
        // The count is static and has no reset here, so it must already be 0. A node left alive by
        // an earlier test would shift the counts below and hold back the releases they expect, so
        // the test stops at once.
        ASSERT_EQ(ChiKeloAlgoNode::shotNodeCount(), 0);
    }
    void TearDown() override {
        camhal::clearNativeCameraProviders();
        camhal::clearProperties();
        kelostandin::reset();
    }
    // Reduces the recorded call sequence to two operations and keeps their relative order, so a
    // test can compare how releases and destructions interleave without listing other recorded
    // calls such as SetLogLevel.
    static std::vector<Op> releasesAndDestroys() {
        std::vector<Op> out;
        for (Op op : kelostandin::callOrder())
            if (op == Op::ReleaseShotInstance || op == Op::NodeDestroyed) out.push_back(op);
        return out;
    }
    // Gives the instance index of each recorded release in call order, so comparing with {0, 1, 2,
    // 3} checks the order as well as the set.
    static std::vector<int> releasedIndexes() {
        std::vector<int> out;
        for (const auto& c : kelostandin::calls(Op::ReleaseShotInstance)) out.push_back(c.index);
        return out;
    }
};

// Catches membership masks applied to the wrong bits or without the range test.
TEST_F(NodeTest, IdSetsAndNames) {
    // In this table the counted ids are a subset of the locked ones: 105 and 107 take the capture
    // lock without being counted. Ids on both sides of the known range, and the gaps inside it,
    // must fall back to false and "undefine".
    struct Row {
        int id;
        bool counted, locked;
        const char* name;
    } rows[] = {
        {98, false, false, "undefine"},
        {99, false, false, "NODE_INSTANCE_ID_MEMCPY"},
        {100, false, false, "NODE_INSTANCE_ID_PREVIEW"},
        {101, true, true, "NODE_INSTANCE_ID_SHOT_YUV"},
        {102, false, false, "NODE_INSTANCE_ID_RTB_PREVIEW"},
        {103, true, true, "NODE_INSTANCE_ID_RTB_SHOT"},
        {104, true, true, "NODE_INSTANCE_ID_SHOT_RAW"},
        {105, false, true, "NODE_INSTANCE_ID_WATERMARK"},
        {106, false, false, "NODE_INSTANCE_ID_VOLTE_VIDEO"},
        {107, false, true, "NODE_INSTANCE_ID_REMOSAIC"},
        {108, false, false, "undefine"},
        {109, false, false, "undefine"},
        {110, false, false, "undefine"},
        {111, false, false, "NODE_INSTANCE_ID_SAT"},
        {112, true, true, "NODE_INSTANCE_ID_RTB_SHOT_DEPTH"},
        {113, false, false, "undefine"},
        {101 + 32, false, false, "undefine"},  // bit 0 again past the range
        {-1, false, false, "undefine"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ChiKeloAlgoNode::isShotCounted(r.id), r.counted) << r.id;
        EXPECT_EQ(ChiKeloAlgoNode::takesCaptureLock(r.id), r.locked) << r.id;
        EXPECT_STREQ(ChiKeloAlgoNode::nodeInstanceIdToStr(r.id), r.name) << r.id;
    }
}

// Catches releases on the wrong destruction, in the wrong order, or a count
// that goes negative.
TEST_F(NodeTest, ShotCountReleasesInstancesWhenTheLastCaptureNodeGoes) {
    auto fb = std::make_unique<TestAlgoNode>(NODE_INSTANCE_ID_SHOT_YUV);
    auto bokeh = std::make_unique<TestAlgoNode>(NODE_INSTANCE_ID_RTB_SHOT);
    EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 2);
    // This takes the count from 2 to 1. A capture node is still alive, so the destruction may be
    // recorded but no release.
    fb.reset();
    EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 1);
    EXPECT_EQ(releasesAndDestroys(), std::vector<Op>{Op::NodeDestroyed});
    // This takes the count from 1 to 0, so the four shot instances are released now.
    bokeh.reset();
    EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 0);
    EXPECT_EQ(releasedIndexes(), (std::vector<int>{0, 1, 2, 3}));
    // The first NodeDestroyed belongs to fb. The releases come before the second one, so the shot
    // instances are given back before the last node itself is destroyed.
    EXPECT_EQ(releasesAndDestroys(),
              (std::vector<Op>{Op::NodeDestroyed, Op::ReleaseShotInstance, Op::ReleaseShotInstance,
                               Op::ReleaseShotInstance, Op::ReleaseShotInstance, Op::NodeDestroyed}));
}

TEST_F(NodeTest, UncountedNodesReleaseAtZeroAndTheCountNeverGoesNegative) {
    {
        // A remosaic node is not counted, so the count is 0 both while it lives and when it goes.
        // Its destruction still finds the count at zero and releases the four instances.
        TestAlgoNode remosaic(NODE_INSTANCE_ID_REMOSAIC, false);
        EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 0);
    }
    EXPECT_EQ(releasedIndexes(), (std::vector<int>{0, 1, 2, 3}));
    // Clears the record so that the four releases expected further down can come only from the
    // next node.
    kelostandin::reset();
    {
        // Built as a preview node, destroyed as a counted one: an extra decrement.
        TestAlgoNode odd(NODE_INSTANCE_ID_PREVIEW);
        // The constructor saw a preview id and added nothing, while the destructor sees a counted
        // id and would subtract one from 0. The count has to stay at 0 instead of reaching -1, and
        // the releases still happen once.
        odd.m_nodeInstanceId = NODE_INSTANCE_ID_SHOT_RAW;
    }
    EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 0);
    EXPECT_EQ(releasedIndexes().size(), 4u);
    {
        TestAlgoNode depth(NODE_INSTANCE_ID_RTB_SHOT_DEPTH);
        EXPECT_EQ(ChiKeloAlgoNode::shotNodeCount(), 1);
        // Clears the record while depth is alive, so the emptiness check covers just the preview
        // node's destruction. At that moment the count is 1, not 0, which is what holds the
        // releases back.
        kelostandin::reset();
        { TestAlgoNode preview(NODE_INSTANCE_ID_PREVIEW); }
        EXPECT_TRUE(releasedIndexes().empty());  // a capture node still lives
    }
}

// Catches a lock taken by preview nodes, missed by capture ones, or a stage
// skipped after another failed or threw.
TEST_F(NodeTest, StagesRunInOrderUnderTheLockOfCaptureIdsOnly) {
    camhal::LogCapture cap;
    // Six of these ids take the lock (101, 103, 104, 105, 107 and 112), while 100 and 102 do not.
    // The exit message count at the end relies on that six.
    for (int id : {100, 101, 102, 103, 104, 105, 107, 112}) {
        TestAlgoNode node(id);
        node.probeLock = true;
        // The first stage reports failure and the second throws, yet all three names must show up
        // in order. ProcessRequest therefore has to contain the exception and ignore the failed
        // result.
        node.stage[0] = TestAlgoNode::Stage::Fail;
        node.stage[1] = TestAlgoNode::Stage::Throw;
        // These two integers serve as opaque handles: the test compares just their addresses, to
        // show that the node passes both pointers on unchanged.
        int request = 0, callback = 0;
        node.ProcessRequest(&request, &callback);
        EXPECT_EQ(node.order,
                  (std::vector<std::string>{"updateParameters", "processFrame", "updateMetaData"}))
            << id;
        // The expectation comes from the predicate itself. IdSetsAndNames pins that predicate
        // against literal values, so the two tests together tie the lock to the right ids.
        bool locked = ChiKeloAlgoNode::takesCaptureLock(id);
        // Holds one entry per stage, so the lock must span all three stages, including the one
        // after the throw.
        EXPECT_EQ(node.lockHeld, std::vector<bool>(3, locked)) << id;
        EXPECT_EQ(node.lastRequest, &request);
        EXPECT_EQ(node.lastCallback, &callback);
        // The lock must be free again after the call even though a stage threw, otherwise the next
        // capture node in this loop could not take it.
        EXPECT_FALSE(support::captureLockHeldElsewhere()) << id;
    }
    EXPECT_EQ(cap.count("capture ProcessRequest E m_nodeInstanceId:NODE_INSTANCE_ID_REMOSAIC !!! "
                        "g_shot_process_Lock: "),
              1u);
    EXPECT_EQ(cap.count("capture ProcessRequest X m_nodeInstanceId:"), 6u);
}

// Catches a level taken from a value that is not exactly "yes", a service
// lookup that fails construction, or a value read past its 91 characters.
TEST_F(NodeTest, LogLevelFromTheMakerDeviceProperty) {
    // None registers no provider at all, NoDevice registers a provider without a device, and
    // Device registers one that serves the maker property.
    enum class Svc { None, NoDevice, Device };
    struct Row {
        Svc svc;
        // This value changes the result for "yes": unset or "2" gives level 3, while "3" gives
        // level 2.
        const char* mtkLevel;  // null: unset
        std::string value;
        int level;
    } rows[] = {
        {Svc::None, nullptr, "", 0},
        {Svc::NoDevice, nullptr, "", 0},
        {Svc::Device, nullptr, "yes", 3},
        {Svc::Device, "2", "yes", 3},
        {Svc::Device, "3", "yes", 2},
        {Svc::Device, nullptr, "YES", 0},
        {Svc::Device, nullptr, "yes ", 0},
        {Svc::Device, nullptr, "no", 0},
        {Svc::Device, nullptr, "", 0},
        {Svc::Device, nullptr, "yes" + std::string(120, 'x'), 0},
    };
    for (const Row& r : rows) {
        // SetUp runs once per test, not once per row, so each row clears the properties, providers
        // and recorder itself.
        camhal::clearProperties();
        camhal::clearNativeCameraProviders();
        kelostandin::reset();
        if (r.mtkLevel) camhal::setProperty("persist.vendor.mtk.camera.log_level", r.mtkLevel);
        android::sp<camhal::FakeKeloDevice> dev;
        if (r.svc == Svc::NoDevice)
            camhal::registerNativeCameraProvider(
                android::sp<vendor::kelo::camera::INativeCameraProvider>(
                    std::make_shared<camhal::FakeNativeCameraProvider>()));
        if (r.svc == Svc::Device) dev = camhal::registerMakerProperty("persist.sys.camera.log", r.value);
        camhal::LogCapture cap;
        {
            // Building the node is what reads the property and sets the global level. A preview id
            // is enough, so the lookup is not tied to capture nodes.
            TestAlgoNode node(NODE_INSTANCE_ID_PREVIEW);
            EXPECT_EQ(gAlgoNodeLogLevel.load(), r.level) << r.value;
        }
        // Construction must hand the level on exactly once, also when it is 0 or when no service
        // was found.
        auto sets = kelostandin::calls(Op::SetLogLevel);
        ASSERT_EQ(sets.size(), 1u) << r.value;
        EXPECT_EQ(sets[0].value, r.level) << r.value;
        // The error line belongs to a missing service. A provider that has no device also ends at
        // level 0 but must not log it.
        EXPECT_EQ(cap.contains("get service error!"), r.svc == Svc::None);
        if (dev) {
            EXPECT_EQ(dev->queries(), 1);
            // The value is cut to 91 characters. The longest row has 3 + 120 = 123, so "yes" and
            // 88 of the x's are kept; shorter values pass through whole.
            std::string kept = r.value.substr(0, 91);
            EXPECT_TRUE(cap.contains("control_logd: " + kept)) << r.value;
            // Finding the 91-character prefix would also succeed if more had been logged. The
            // absence of the 92-character prefix proves that the cut falls exactly there.
            if (r.value.size() > 91) {
                EXPECT_FALSE(cap.contains("control_logd: " + r.value.substr(0, 92)));
            }
            // This other line carries the value at full length, so the cut applies to the
            // control_logd copy alone.
            EXPECT_TRUE(cap.contains("mKeloDevice get property name(persist.sys.camera.log),value(" +
                                     r.value + ")"));
        }
    }
}

// Catches callbacks writing past their arrays, ignoring the command type, or
// touching a node through a null user data.
TEST_F(NodeTest, CallbacksKeepTheirValuesWithinTheArrays) {
    TestAlgoNode node(NODE_INSTANCE_ID_RTB_PREVIEW);
    // The test calls through the node's own callback table and passes userData back by hand, which
    // is how the callbacks find the node they should update.
    const KeloAlgoCallbacks& cb = node.mAlgoCallbacks;
    EXPECT_EQ(cb.userData, static_cast<void*>(&node));
    EXPECT_EQ(cb.reserved, nullptr);
    // These are the values before any callback has arrived. The rectangle is not filled evenly:
    // element 0 starts at -1 and element 8 at 0.
    EXPECT_EQ(node.mTofEngineResult.load(), -1.0f);
    EXPECT_EQ(node.mDualEasyCalibResult.load(), -1);
    EXPECT_EQ(node.mDualEasyCalibRect[0].load(), -1);
    EXPECT_EQ(node.mDualEasyCalibRect[8].load(), 0);
    EXPECT_EQ(node.mDiffuserValue.load(), -1);

    // Command type 1 leaves the stored value at 0, while type 0 with the same argument stores 5.
    cb.onTofCommandUpdate(cb.userData, 1, 5);
    EXPECT_EQ(node.mTofCommandValue.load(), 0);
    cb.onTofCommandUpdate(cb.userData, 0, 5);
    EXPECT_EQ(node.mTofCommandValue.load(), 5);

    std::vector<double> twenty;
    // Values such as 13.5 are exact in both double and float, so the narrowed results can be
    // compared with plain equality. Twenty inputs exceed the fourteen slots checked below.
    for (int i = 0; i < 20; ++i) twenty.push_back(i + 0.5);
    cb.onTofEngineResultCallback(cb.userData, 0, 7, &twenty);
    EXPECT_EQ(node.mTofEngineResult.load(), 7.0f);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(node.mTofResultValues[i].load(), i + 0.5f);
    // An empty vector still updates the engine result but leaves the earlier values in place, so
    // slot 0 keeps 0.5. The null vector further down must update the result in the same way.
    std::vector<double> none;
    cb.onTofEngineResultCallback(cb.userData, 0, 9, &none);
    EXPECT_EQ(node.mTofEngineResult.load(), 9.0f);
    EXPECT_EQ(node.mTofResultValues[0].load(), 0.5f);
    cb.onTofEngineResultCallback(cb.userData, 0, 11, nullptr);
    EXPECT_EQ(node.mTofEngineResult.load(), 11.0f);

    // Twelve inputs meet nine slots, so 10, 11 and 12 have to be dropped rather than written past
    // the end.
    std::vector<int> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    cb.onDualEasyCalibRectUpdate(cb.userData, &twelve);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(node.mDualEasyCalibRect[i].load(), i + 1);
    // A short vector overwrites just the leading slots: slot 1 becomes 41, while slot 2 keeps the
    // 3 from the previous call.
    std::vector<int> two = {40, 41};
    cb.onDualEasyCalibRectUpdate(cb.userData, &two);
    EXPECT_EQ(node.mDualEasyCalibRect[1].load(), 41);
    EXPECT_EQ(node.mDualEasyCalibRect[2].load(), 3);

    // Five different numbers are used so that a callback storing into another one's field would be
    // noticed. The progress callback's value lands in mBodyDetect.
    cb.onTofDirtyStatus(cb.userData, 3);
    cb.onRebuildStateCallback(cb.userData, 4);
    cb.onRebuildProgressCallback(cb.userData, 5);
    cb.onDualEasyCalibCallback(cb.userData, 6);
    cb.onTofDiffuserDetect(cb.userData, 7);
    EXPECT_EQ(node.mTofDirtyStatus.load(), 3);
    EXPECT_EQ(node.mRebuildState.load(), 4);
    EXPECT_EQ(node.mBodyDetect.load(), 5);
    EXPECT_EQ(node.mDualEasyCalibResult.load(), 6);
    EXPECT_EQ(node.mDiffuserValue.load(), 7);

    // Null user data: nothing happens.
    cb.onTofCommandUpdate(nullptr, 0, 99);
    cb.onTofEngineResultCallback(nullptr, 0, 99, &twenty);
    cb.onTofDirtyStatus(nullptr, 99);
    cb.onRebuildStateCallback(nullptr, 99);
    cb.onRebuildProgressCallback(nullptr, 99);
    cb.onDualEasyCalibCallback(nullptr, 99);
    cb.onDualEasyCalibRectUpdate(nullptr, &twelve);
    cb.onTofDiffuserDetect(nullptr, 99);
    cb.onDualDepthCallback(nullptr, 0, 0);
    // Had a null call reached this node by some other route, 99 would show up here.
    EXPECT_EQ(node.mTofCommandValue.load(), 5);
    EXPECT_EQ(node.mDiffuserValue.load(), 7);
}

// F_GETFD only reads the descriptor flags and fails with -1 on a closed number, so the probe does
// not alter the descriptor.
bool fdOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Catches a leaked or double-closed depth descriptor.
TEST_F(NodeTest, TwoDepthCallbacksLeaveOnlyTheSecondDuplicateOpen) {
    TestAlgoNode node(NODE_INSTANCE_ID_RTB_SHOT_DEPTH);
    auto a = camhal::allocImage(NSCam::eImgFmt_Y8, {16, 16});
    auto b = camhal::allocImage(NSCam::eImgFmt_Y8, {16, 16});
    node.mAlgoCallbacks.onDualDepthCallback(&node, a->getFD(0), 256);
    int first = gDualDepthFd.load();
    // 0 stands for "none held" in gDualDepthFd, so a held duplicate has to be at least 1.
    ASSERT_GE(first, 1);
    EXPECT_NE(first, a->getFD(0));
    node.mAlgoCallbacks.onDualDepthCallback(&node, b->getFD(0), 256);
    int second = gDualDepthFd.load();
    ASSERT_GE(second, 1);
    // Duplicating hands out the lowest free number. If the old duplicate were closed first, the
    // new one could reuse its number, and the check that first is closed would then see an open
    // descriptor.
    EXPECT_NE(second, first);
    EXPECT_FALSE(fdOpen(first));
    EXPECT_TRUE(fdOpen(second));
    EXPECT_TRUE(fdOpen(a->getFD(0)));  // the library's descriptor stays the library's
    // A descriptor that cannot be duplicated leaves none held.
    node.mAlgoCallbacks.onDualDepthCallback(&node, -1, 0);
    EXPECT_EQ(gDualDepthFd.load(), 0);
    // The failed duplication must still close the previous descriptor, so the node does not go on
    // holding an outdated depth buffer.
    EXPECT_FALSE(fdOpen(second));
}

// ---- copyImage

struct CopyCase {
    // Becomes part of the generated test name, so it has to be unique and limited to letters,
    // digits and underscores.
    const char* name;
    int srcFormat, dstFormat;
    NSCam::MSize srcSize, dstSize;
    // Row lengths in bytes. A stride above the width leaves padding: 4000 wide at stride 4032 has
    // 32 spare bytes per row in plane 0.
    size_t srcStride, dstStride;
};

class CopyImageTest : public ::testing::TestWithParam<CopyCase> {};

// Catches reads or writes past either plane and rows copied with the wrong
// length: every destination byte is either the source's or untouched.
TEST_P(CopyImageTest, CopiesTheCommonPartOfEachPlane) {
    const CopyCase& c = GetParam();
    auto src = camhal::allocImage(c.srcFormat, c.srcSize, c.srcStride);
    auto dst = camhal::allocImage(c.dstFormat, c.dstSize, c.dstStride);
    ASSERT_TRUE(src && dst);
    // The pattern runs from 1 to 251 and is never 0, so a 0 in the destination means that byte was
    // not written. The plane offset makes a copy from the wrong plane visible: byte 0 is 1 in
    // plane 0 and 14 in plane 1.
    for (size_t p = 0; p < src->getPlaneCount(); ++p)
        for (size_t i = 0; i < src->getBufSizeInBytes(p); ++i)
            src->plane(p)[i] = static_cast<uint8_t>(1 + (i * 7 + p * 13) % 251);
    for (size_t p = 0; p < dst->getPlaneCount(); ++p)
        std::memset(dst->plane(p), 0, dst->getBufSizeInBytes(p));
    ChiKeloAlgoNode::copyImage(src.get(), dst.get());
    // Planes beyond the common count must stay zero. A Y8 source has one plane, so the chroma
    // plane of an NV21 destination is expected untouched.
    size_t planes = std::min(src->getPlaneCount(), dst->getPlaneCount());
    for (size_t p = 0; p < dst->getPlaneCount(); ++p) {
        size_t ss = src->getBufStridesInBytes(p), ds = dst->getBufStridesInBytes(p);
        size_t sz = src->getBufSizeInBytes(p), dz = dst->getBufSizeInBytes(p);
        for (size_t i = 0; i < dz; ++i) {
            uint8_t expect = 0;
            if (p < planes) {
                // With equal strides the plane counts as one continuous run, padding included,
                // limited by the smaller plane size.
                if (ss == ds) {
                    if (i < std::min(sz, dz)) expect = src->plane(p)[i];
                } else {
                    // With different strides the copy goes row by row. For strides 80 and 48 in
                    // plane 0, destination byte 50 is row 1, column 2, and so comes from source
                    // byte 1 * 80 + 2 = 82.
                    size_t r = i / ds, col = i % ds;
                    // The column limit is the smaller stride, not the image width, so padding
                    // bytes that fit both rows are copied too. From stride 32 to 96, columns 32 to
                    // 95 stay zero.
                    if (r < std::min(sz / ss, dz / ds) && col < std::min(ss, ds))
                        expect = src->plane(p)[r * ss + col];
                }
            }
            ASSERT_EQ(dst->plane(p)[i], expect) << c.name << " plane " << p << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CopyImageTest,
    ::testing::Values(CopyCase{"equal", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {64, 16}, {64, 16}, 64, 64},
                      CopyCase{"4032to4096", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {4000, 6}, {4000, 6}, 4032, 4096},
                      CopyCase{"4096to4032", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {4000, 6}, {4000, 6}, 4096, 4032},
                      CopyCase{"smallerDst", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {64, 32}, {64, 8}, 64, 64},
                      CopyCase{"smallerDstStrided", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {64, 32}, {48, 8}, 80, 48},
                      CopyCase{"smallerSrc", NSCam::eImgFmt_NV21, NSCam::eImgFmt_NV21, {32, 4}, {64, 16}, 32, 96},
                      CopyCase{"threeToTwoPlanes", NSCam::eImgFmt_YV12, NSCam::eImgFmt_NV21, {32, 8}, {32, 8}, 32, 32},
                      CopyCase{"onePlaneSrc", NSCam::eImgFmt_Y8, NSCam::eImgFmt_NV21, {32, 8}, {32, 8}, 32, 32}),
    [](const ::testing::TestParamInfo<CopyCase>& i) { return std::string(i.param.name); });

TEST(CopyImage, SkipsNullBuffersAndPlanesWithoutAddress) {
    auto src = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 4});
    auto dst = camhal::allocImage(NSCam::eImgFmt_NV21, {16, 4});
    std::memset(src->plane(0), 9, src->getBufSizeInBytes(0));
    std::memset(src->plane(1), 9, src->getBufSizeInBytes(1));
    // Both calls have to return without touching the buffer that was given; a crash here is the
    // failure.
    ChiKeloAlgoNode::copyImage(nullptr, dst.get());
    ChiKeloAlgoNode::copyImage(src.get(), nullptr);
    // Just the source's plane 0 loses its address. The copy has to skip that plane and still go on
    // to plane 1.
    src->setPlaneAddressNull(0, true);
    ChiKeloAlgoNode::copyImage(src.get(), dst.get());
    // The destination is not cleared in this test, so the expected 0 depends on a new image
    // starting out zeroed.
    EXPECT_EQ(dst->plane(0)[0], 0);
    EXPECT_EQ(dst->plane(1)[0], 9);
}

// ---- drawMask

// Catches writes outside plane 0 or outside the image, undefined float
// conversions, and a changed outline for rectangles inside the image.
TEST(DrawMask, ExactOutlineInsideTheImage) {
    // The stride of 24 leaves four padding columns after the 20 visible ones, and the loop below
    // checks those as well.
    auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 12}, 24);
    std::memset(img->plane(0), 0, img->getBufSizeInBytes(0));
    ChiKeloAlgoNode::drawMask(img.get(), 2.7f, 1.2f, 12.9f, 9.5f);
    // left 2, top 1, bottom 9, len (int)(10.2) = 10: columns 2..11.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 24; ++c) {
            // The bottom edge is exclusive: with bottom 9 the lower band covers rows 7 and 8.
            bool band = (r == 1 || r == 2 || r == 7 || r == 8) && c >= 2 && c < 12;
            // The right side sits at left + len - 3 and left + len - 2, here 9 and 10. Column 11
            // is therefore painted in the bands but left empty between them.
            bool side = r >= 3 && r < 7 && (c == 2 || c == 3 || c == 9 || c == 10);
            EXPECT_EQ(img->plane(0)[r * 24 + c], (band || side) ? 0x80 : 0) << r << "," << c;
        }
}

// The outline as the node's contract gives it, for rectangles inside the
// image (no clamping needed): catches a pattern trimmed or widened by the
// bounds checks.
std::vector<uint8_t> referenceOutline(int w, int h, int stride, float x, float y, float x1, float y1) {
    // The loops below do no bounds checks of their own, so callers must pass rectangles at least
    // two rows high whose columns, including left + len - 3, stay inside the row.
    std::vector<uint8_t> px(static_cast<size_t>(stride) * h, 0);
    // Bottom is worked out first because top is then limited to it, which keeps top from ending up
    // below bottom.
    const int bottom = std::min(std::max(static_cast<int>(y1), 0), h);
    const int top = std::min(std::max(static_cast<int>(y), 0), bottom);
    const int left = std::min(std::max(static_cast<int>(x), 0), w);
    // The length is the truncated difference, not the difference of truncated edges. From 2.9 to
    // 12.1 it is (int)9.2 = 9, although the truncated edges lie 10 apart.
    const int len = std::min(std::max(static_cast<int>(x1 - x), 0), w);
    // On low rectangles the two bands overlap harmlessly: rows 3 to 5 give top 3 and bottom 5, so
    // rows 3 and 4 are simply painted twice.
    for (int r : {top, top + 1, bottom - 2, bottom - 1})
        for (int c = left; c < left + len; ++c) px[r * stride + c] = 0x80;
    // Runs only when the rectangle is more than four rows high. With left 5 and len 2 the side
    // columns are 5, 6, 4 and 5, which is how column 4 gets painted outside the rectangle.
    for (int r = top + 2; r < bottom - 2; ++r)
        for (int c : {left, left + 1, left + len - 3, left + len - 2}) px[r * stride + c] = 0x80;
    return px;
}

TEST(DrawMask, PatternOfRectanglesInsideTheImage) {
    struct Rect {
        float x, y, x1, y1;
    } rects[] = {
        {2.7f, 1.2f, 12.9f, 9.5f},  // general case
        {5, 2, 7, 9},               // two columns: the side pixels reach one column left
        {5, 2, 8, 9},               // three columns
        {4, 3, 14, 5},              // two rows
        {4, 3, 14, 6},              // three rows
        {0, 0, 20, 12},             // the whole image
    };
    for (const Rect& rc : rects) {
        auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 12}, 24);
        std::memset(img->plane(0), 0, img->getBufSizeInBytes(0));
        ChiKeloAlgoNode::drawMask(img.get(), rc.x, rc.y, rc.x1, rc.y1);
        std::vector<uint8_t> want = referenceOutline(20, 12, 24, rc.x, rc.y, rc.x1, rc.y1);
        // The reference has stride times height bytes, 24 * 12 = 288, so the padding is compared
        // along with the picture.
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(img->plane(0)[i], want[i]) << rc.x << " " << rc.y << " " << rc.x1 << " " << rc.y1
                                                 << " byte " << i;
    }
}

TEST(DrawMask, NeverLeavesPlaneZeroOrTheImage) {
    const float inf = std::numeric_limits<float>::infinity();
    // Converting NaN, infinity or a value beyond the int range to int is undefined in C++. The
    // helper therefore has to limit such coordinates while they are still floats; 3e9 is already
    // past the largest 32-bit int.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Rect {
        float x, y, x1, y1;
    } rects[] = {
        {15, 2, 40, 10},      // longer than the row
        {-5, -5, 30, 30},     // covers everything
        {0, 10, 20, 12},      // two rows at the bottom
        {-1e30f, -1e30f, 1e30f, 1e30f},
        {nan, nan, nan, nan},
        {-inf, 0, inf, inf},
        {5, 5, 6, 9},         // one column: nothing
        {5, 5, 15, 6},        // one row: nothing
        {18, 0, 30, 12},      // two columns at the right edge
        {0, 0, 2, 12},        // two columns at the left edge: nothing left of column 0
        {3e9f, 3e9f, 4e9f, 4e9f},
    };
    for (const Rect& rc : rects) {
        auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 12}, 24);
        std::memset(img->plane(0), 0, img->getBufSizeInBytes(0));
        // Plane 1 is filled with a value that differs from the 0x80 drawn, so a write running past
        // plane 0 into it would be seen.
        std::memset(img->plane(1), 0x11, img->getBufSizeInBytes(1));
        ChiKeloAlgoNode::drawMask(img.get(), rc.x, rc.y, rc.x1, rc.y1);
        for (size_t i = 0; i < img->getBufSizeInBytes(1); ++i)
            ASSERT_EQ(img->plane(1)[i], 0x11) << rc.x << " " << rc.y << " " << rc.x1 << " " << rc.y1;
        // Columns 20 to 23 are padding. A rectangle that is too long, such as 15 to 40, must stop
        // at column 19 even though the row's memory goes on.
        for (int r = 0; r < 12; ++r)
            for (int c = 20; c < 24; ++c) ASSERT_EQ(img->plane(0)[r * 24 + c], 0) << "padding " << r;
    }
    // The loop above does not look at visible pixels. Here the one-column and one-row rectangles
    // are drawn again and the whole plane is checked, to show that they paint nothing.
    auto img = camhal::allocImage(NSCam::eImgFmt_NV21, {20, 12});
    std::memset(img->plane(0), 0, img->getBufSizeInBytes(0));
    ChiKeloAlgoNode::drawMask(img.get(), 5, 5, 6, 9);
    ChiKeloAlgoNode::drawMask(img.get(), 5, 5, 15, 6);
    for (size_t i = 0; i < img->getBufSizeInBytes(0); ++i) ASSERT_EQ(img->plane(0)[i], 0);
    // Neither this call nor the one with a null plane address has a result to compare; they pass
    // by returning.
    ChiKeloAlgoNode::drawMask(nullptr, 0, 0, 5, 5);
    img->setPlaneAddressNull(0, true);
    ChiKeloAlgoNode::drawMask(img.get(), 0, 0, 5, 5);
}

// ---- small helpers

TEST(NodeHelpers, BayerTablesAndClock) {
    // Entry 4 lies one past the four real patterns and checks the fallback at the upper edge; -1
    // is tested separately below.
    const char* filters[] = {"BAYER_RGGB", "BAYER_GRBG", "BAYER_GBRG", "BAYER_BGGR", "undefine"};
    const char* orders[] = {"SENSOR_FORMAT_ORDER_RAW_B", "SENSOR_FORMAT_ORDER_RAW_Gb",
                            "SENSOR_FORMAT_ORDER_RAW_Gr", "SENSOR_FORMAT_ORDER_RAW_R", "undefine"};
    // Valid inputs map to 3 - i, so BAYER_RGGB at 0 gives 3, the raw order starting with R. An
    // unknown input gives 0, which is also the proper answer for 3, so the result alone does not
    // reveal a bad input.
    const int converted[] = {3, 2, 1, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(ChiKeloAlgoNode::bayerFilterTypeToStr(i), filters[i]);
        EXPECT_STREQ(ChiKeloAlgoNode::sensorFormatOrderToStr(i), orders[i]);
        EXPECT_EQ(ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(i), converted[i]);
    }
    EXPECT_STREQ(ChiKeloAlgoNode::bayerFilterTypeToStr(-1), "undefine");
    EXPECT_EQ(ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(7), 0);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    int64_t ms = static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
    // getCurTime has to return wall-clock milliseconds. The second of tolerance allows for the
    // time between the two readings while still catching a wrong unit.
    EXPECT_NEAR(static_cast<double>(ChiKeloAlgoNode::getCurTime()), static_cast<double>(ms), 1000.0);
}

}  // namespace
