// The host 3A, ISP and sensor list behind the module factory, and the face
// container's time-window query. A reply that reaches the wrong command or
// call, an object counted under the wrong name, or a window that returns
// results outside it would let a provider's plan or face test pass on a
// wrong answer.
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>
#include <NSCam/FDContainer.h>
#include <NSCam/IHalSensorList.h>
#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>

#include <cstring>

#include "keloalgo/HalObjects.h"

using namespace NS3Av3;

namespace {

// Scripts, call records and object counts are kept on the camhal side, not in this fixture.
// Resetting before and after lets the tests check exact totals, and keeps a module switched off in
// one test from affecting the next.
class Hal3ATest : public ::testing::Test {
protected:
    void SetUp() override { camhal::resetHal3A(); }
    void TearDown() override { camhal::resetHal3A(); }
};

// Sends the custom-EV command once and returns the count from the reply. The 68 bytes are a 4-byte
// count followed by 64 bytes for sixteen floats, so a non-null evs must have room for 16. Each
// call uses up one queued reply if there is any.
MINT32 evCount(IHal3A* p, float* evs) {
    unsigned char reply[68] = {};
    MINT32 mode = 3;
    p->send3ACtrl(E3ACtrl_GetKELOCustomEVSetting, reinterpret_cast<MINTPTR>(&mode), reinterpret_cast<MINTPTR>(reply));
    MINT32 n;
    // Copied with memcpy because a byte array gives no alignment guarantee for a wider type.
    std::memcpy(&n, reply, 4);
    if (evs) std::memcpy(evs, reply + 4, 64);
    return n;
}

}  // namespace

TEST_F(Hal3ATest, StandingAndQueuedRepliesAnswerInOrderPerCommand) {
    // The standing reply is scripted first, yet the two queued ones are used before it, in the
    // order they were queued. Four calls therefore return 7, 20, 10 and 10.
    camhal::script3ACtrl(E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(10, {0, -1, -2}));
    camhal::script3ACtrlOnce(E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(7, {1}));
    camhal::script3ACtrlOnce(E3ACtrl_GetKELOCustomEVSetting, camhal::reply::customEV(20, {}));
    auto a = kelo::createHal3A(0, "test user");
    ASSERT_TRUE(a);
    float evs[16];
    EXPECT_EQ(evCount(a.get(), evs), 7);
    EXPECT_FLOAT_EQ(evs[0], 1.0f);
    EXPECT_FLOAT_EQ(evs[1], 0.0f);  // unfilled EVs stay as the caller zeroed them
    EXPECT_EQ(evCount(a.get(), nullptr), 20);
    EXPECT_EQ(evCount(a.get(), evs), 10);
    EXPECT_FLOAT_EQ(evs[2], -2.0f);
    EXPECT_EQ(evCount(a.get(), nullptr), 10);

    // Another command is untouched by these scripts: status 0, nothing written.
    MUINT32 delayed = 77;
    EXPECT_EQ(a->send3ACtrl(E3ACtrl_GetDelayedFrameCount, reinterpret_cast<MINTPTR>(&delayed), 0), 0);
    EXPECT_EQ(delayed, 77u);

    auto calls = camhal::hal3ACalls();
    // Four custom-EV calls plus one delayed-frame call make 5. The index counts per command from
    // 0, so the fourth EV call has index 3 while the first delayed-frame call, last in the list,
    // has index 0.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].index, 3);
    EXPECT_EQ(calls[4].cmd, static_cast<MUINT32>(E3ACtrl_GetDelayedFrameCount));
    EXPECT_EQ(calls[4].index, 0);
    EXPECT_EQ(calls[4].user, "test user");
}

TEST_F(Hal3ATest, ASensorsOwnReplyWinsAndUnnamedCommandsNeedOnlyAScript) {
    // The arguments of valueAt are which call argument to write through, the byte offset there,
    // and the value. Without a sensor number the script serves sensor 0 here, while the next
    // line's script for sensor 2 takes precedence on that sensor.
    camhal::script3ACtrl(0x288, camhal::reply::valueAt<MINT32>(1, 0, 5));
    camhal::script3ACtrl(0x288, camhal::reply::valueAt<MINT32>(1, 0, 9), 2);
    camhal::script3ACtrl(540, camhal::reply::status(-1));
    MINT32 v = 0;
    auto s0 = kelo::createHal3A(0, "u");
    auto s2 = kelo::createHal3A(2, "u");
    s0->send3ACtrl(static_cast<E3ACtrl_T>(0x288), reinterpret_cast<MINTPTR>(&v), 0);
    EXPECT_EQ(v, 5);
    s2->send3ACtrl(static_cast<E3ACtrl_T>(0x288), reinterpret_cast<MINTPTR>(&v), 0);
    EXPECT_EQ(v, 9);
    // A status reply becomes the return value and writes nothing, so both arguments can be 0.
    EXPECT_EQ(s0->send3ACtrl(static_cast<E3ACtrl_T>(540), 0, 0), -1);
}

TEST_F(Hal3ATest, ReadyRepliesWriteTheirRecords) {
    CaptureParam_T exp{};
    exp.u4Eposuretime = 33000;
    exp.u4AfeGain = 2048;
    exp.i4LightValue_x10 = -15;
    // 884 is 17 * 13 * 4, matching the 17 by 13 grid passed below. The last entry differs from the
    // rest so that a copy stopping short fails the comparison.
    std::vector<float> table(884, 1.5f);
    table[883] = 2.0f;
    camhal::script3ACtrl(E3ACtrl_GetExposureParam, camhal::reply::exposure(exp));
    camhal::script3ACtrl(E3ACtrl_GetShadingGainTbl, camhal::reply::shadingTable(table));
    camhal::script3ACtrl(E3ACtrl_GetDelayedFrameCount, camhal::reply::delayedFrames(3));
    // Combines two writes into one reply. Offsets 8 and 16 are elements 2 and 4 of the MUINT32
    // array, and element 3 must stay 0 between them.
    camhal::script3ACtrl(E3ACtrl_GetEvCapture,
                         camhal::reply::all({camhal::reply::valueAt<MUINT32>(2, 8, 111),
                                             camhal::reply::valueAt<MUINT32>(2, 16, 333)}));
    camhal::scriptIspCtrl(EISPCtrl_GetOBOffset, camhal::reply::obOffset(64, 65, 66, 67));
    auto a = kelo::createHal3A(0, "r");
    auto isp = kelo::createHalISP(0, "r");

    // The reply is received as raw bytes and then copied out, so rec must be at least as large as
    // CaptureParam_T.
    unsigned char rec[40] = {};
    a->send3ACtrl(E3ACtrl_GetExposureParam, reinterpret_cast<MINTPTR>(rec), 0);
    CaptureParam_T got;
    std::memcpy(&got, rec, sizeof(got));
    EXPECT_EQ(got.u4Eposuretime, 33000u);
    EXPECT_EQ(got.u4AfeGain, 2048u);
    EXPECT_EQ(got.i4LightValue_x10, -15);

    std::vector<float> out(884, 0.f);
    MINT32 grid[2] = {17, 13};
    a->send3ACtrl(E3ACtrl_GetShadingGainTbl, reinterpret_cast<MINTPTR>(grid), reinterpret_cast<MINTPTR>(out.data()));
    EXPECT_EQ(out, table);

    MUINT32 d = 0;
    a->send3ACtrl(E3ACtrl_GetDelayedFrameCount, reinterpret_cast<MINTPTR>(&d), 0);
    EXPECT_EQ(d, 3u);

    MUINT32 ev[6] = {};
    // The EV travels in the first argument as a value, not as a pointer. The signed cast keeps
    // -1500 intact, which the recorded arg1 confirms below.
    a->send3ACtrl(E3ACtrl_GetEvCapture, static_cast<MINTPTR>(-1500), reinterpret_cast<MINTPTR>(ev));
    EXPECT_EQ(ev[2], 111u);
    EXPECT_EQ(ev[3], 0u);
    EXPECT_EQ(ev[4], 333u);
    EXPECT_EQ(camhal::hal3ACalls().back().arg1, static_cast<MINTPTR>(-1500));

    MINT32 ob[4] = {};
    isp->sendIspCtrl(EISPCtrl_GetOBOffset, reinterpret_cast<MINTPTR>(ob), 0);
    EXPECT_EQ(ob[0], 64);
    EXPECT_EQ(ob[3], 67);
}

TEST_F(Hal3ATest, ObjectsAreCountedByUserNameAndAMisnamedDestroyShows) {
    {
        auto a = kelo::createHal3A(1, "SNS provider");
        auto b = kelo::createHalISP(1, "SNS provider");
        auto c = kelo::createHal3A(1, "LLHDR provider");
        // 3A and ISP objects are counted apart, even under the same user name: a and c give 2, b
        // gives 1. All three are destroyed when the block ends, under the names they were created
        // with.
        EXPECT_EQ(camhal::liveHal3AObjects(), 2);
        EXPECT_EQ(camhal::liveHalISPObjects(), 1);
    }
    EXPECT_EQ(camhal::hal3ACounts("SNS provider").created, 1);
    EXPECT_EQ(camhal::hal3ACounts("SNS provider").destroyed, 1);
    EXPECT_EQ(camhal::hal3ACounts("LLHDR provider").destroyed, 1);
    EXPECT_EQ(camhal::halISPCounts("SNS provider").destroyed, 1);
    EXPECT_EQ(camhal::liveHal3AObjects(), 0);
    EXPECT_EQ(camhal::misnamedDestroys(), 0);

    // Takes the raw object from the factory so that the test itself chooses the name given to
    // destroyInstance. The destruction is booked under the name passed in, which leaves "one name"
    // at 0 destroyed.
    IHal3A* raw = MAKE_Hal3A(0, "one name");
    raw->destroyInstance("another name");
    EXPECT_EQ(camhal::misnamedDestroys(), 1);
    EXPECT_EQ(camhal::hal3ACounts("another name").destroyed, 1);
    EXPECT_EQ(camhal::hal3ACounts("one name").destroyed, 0);
}

TEST_F(Hal3ATest, UnavailableObjectsAndModulesGiveNull) {
    // Only sensor 1 loses its 3A, so sensor 0 must still get one. This has to be checked before
    // the whole module is switched off further down.
    camhal::setHal3AAvailable(1, false);
    EXPECT_FALSE(kelo::createHal3A(1, "u"));
    EXPECT_TRUE(kelo::createHal3A(0, "u"));
    // Index -1 is not tied to one sensor: the ISP for sensor 0 becomes unavailable too. A refused
    // creation must not be counted as created.
    camhal::setHalISPAvailable(-1, false);
    EXPECT_FALSE(kelo::createHalISP(0, "u"));
    EXPECT_EQ(camhal::halISPCounts("u").created, 0);
    camhal::setModuleAvailable(MODULE_ID_AAA_HAL_3A, false);
    EXPECT_EQ(getMtkcamModuleFactory(MODULE_ID_AAA_HAL_3A), nullptr);
    EXPECT_FALSE(kelo::createHal3A(0, "u"));
    EXPECT_EQ(getMtkcamModuleFactory(0x12345), nullptr);
    camhal::setModuleAvailable(MODULE_ID_DRV_HAL_SENSORLIST, false);
    EXPECT_EQ(kelo::sensorDriverName(0), nullptr);
}

TEST_F(Hal3ATest, SensorListAnswersDriverNamesOrNone) {
    EXPECT_EQ(kelo::sensorDriverName(0), nullptr);
    camhal::setSensorDriverName(0, "SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW");
    // An empty driver name is still an answer. Sensor 2 gives a non-null empty string, while
    // sensor 1, which was never set, gives null.
    camhal::setSensorDriverName(2, "");
    ASSERT_NE(kelo::sensorDriverName(0), nullptr);
    EXPECT_STREQ(kelo::sensorDriverName(0), "SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW");
    EXPECT_STREQ(kelo::sensorDriverName(2), "");
    EXPECT_EQ(kelo::sensorDriverName(1), nullptr);
    // Names are set for sensors 0 and 2 only, but the count is 3 because it also covers the gap at
    // index 1.
    EXPECT_EQ(NSCam::MAKE_HalSensorList()->queryNumberOfSensors(), 3u);
    camhal::clearSensorDriverName(0);
    EXPECT_EQ(kelo::sensorDriverName(0), nullptr);
    // The six sensorDriverName calls above, including those that returned null. The
    // queryNumberOfSensors call is not part of this total.
    EXPECT_EQ(camhal::sensorListQueries(), 6);
}

// A window query returns exactly the results inside [start, end], oldest
// first, and every locked result must be given back.
TEST(FaceWindowQuery, ReturnsTheWindowInOrderAndCountsLocks) {
    camhal::clearFaces();
    // Published out of time order and from two sensors. The window from 100 to 300 must return the
    // results at 100, 200 and 300, with 0, 2 and 1 faces, so both ends are included and only 400
    // is left out.
    camhal::publishFaces(0, 300, {{1, 2, 3, 4, 90, 1}});
    camhal::publishFaces(0, 100, {});
    camhal::publishFaces(1, 200, {{5, 6, 7, 8, 80, 2}, {9, 9, 9, 9, 70, 3}});
    camhal::publishFaces(0, 400, {});
    // This test does not use the fixture, so the counters may already hold earlier values and are
    // compared as differences.
    auto before = camhal::faceQueryCounts();
    auto fd = NSCam::IFDContainer::createInstance("test", NSCam::IFDContainer::eFDContainer_Opt_Read);
    auto got = fd->queryLock(100, 300);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]->number_of_faces, 0);
    EXPECT_EQ(got[1]->number_of_faces, 2);
    EXPECT_EQ(got[2]->faces[0].rect[0], 1);
    auto mid = camhal::faceQueryCounts();
    // locks counts calls and held counts results, so one query that returns three results adds 1
    // and 3.
    EXPECT_EQ(mid.locks, before.locks + 1);
    EXPECT_EQ(mid.held, before.held + 3);
    EXPECT_EQ(mid.lastStart, 100);
    EXPECT_EQ(mid.lastEnd, 300);
    EXPECT_TRUE(fd->queryUnlock(got));
    auto after = camhal::faceQueryCounts();
    EXPECT_EQ(after.unlocks, before.unlocks + 1);
    EXPECT_EQ(after.held, before.held);

    EXPECT_TRUE(fd->queryLock(-800, 0).empty());
    EXPECT_FALSE(fd->queryUnlock(got));  // already given back
    // A rejected unlock is counted per result, so giving back the same three again adds 3.
    EXPECT_EQ(camhal::faceQueryCounts().badUnlocks, before.badUnlocks + 3);
    camhal::clearFaces();
}

// Sensor objects: counted by user name like the 3A (a destruction under
// another name is caught), unavailable when told, the calibration command
// writing no more than the caller's buffer holds while reporting the
// scripted size, and both module ids reaching one list.
TEST_F(Hal3ATest, SensorObjectsAreCountedAndTheCalibrationReplyStaysInTheBuffer) {
    NSCam::IHalSensorList* list = NSCam::MAKE_HalSensorListForCommands();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, NSCam::MAKE_HalSensorList());
    camhal::SensorCalibration cal;
    // Three sizes differ on purpose: 40 bytes are scripted, the caller has room for 16, and the
    // reported size is 5000.
    cal.bytes.assign(40, 0x11);
    cal.replySize = 5000;
    camhal::setSensorCalibration(2, cal);
    camhal::setSensorDevIdx(2, 0x20);
    EXPECT_EQ(list->querySensorDevIdx(2), 0x20u);
    EXPECT_EQ(list->querySensorDevIdx(1), 2u);

    NSCam::IHalSensor* s = list->createSensor("cal user", 2);
    ASSERT_NE(s, nullptr);
    unsigned char buf[16] = {};
    MINT32 type = 0;
    MUINTPTR addr = reinterpret_cast<MUINTPTR>(buf);
    size_t size = sizeof(buf);
    // The three arguments are addresses of the caller's variables: the type, a variable holding
    // the buffer address, and the size. The size goes in as the capacity, 16, and comes back as
    // 5000, so afterwards it does not tell how many bytes were filled.
    EXPECT_EQ(s->sendCommand(0x20, NSCam::SENSOR_CMD_GET_REMOSAIC_CALIBRATION, reinterpret_cast<MUINTPTR>(&type),
                             reinterpret_cast<MUINTPTR>(&addr), reinterpret_cast<MUINTPTR>(&size)),
              0);
    EXPECT_EQ(size, 5000u);
    EXPECT_EQ(buf[15], 0x11);
    auto cmds = camhal::sensorCommands();
    ASSERT_EQ(cmds.size(), 1u);
    // sizeIn is the capacity as it was on entry, recorded before the reply replaced it.
    EXPECT_EQ(cmds[0].sizeIn, sizeof(buf));
    EXPECT_EQ(cmds[0].user, "cal user");
    EXPECT_EQ(camhal::liveHalSensorObjects(), 1);
    // Destroying under the wrong name still ends the object, so the live count drops to 0 while
    // the mismatch is counted.
    s->destroyInstance("another name");
    EXPECT_EQ(camhal::misnamedDestroys(), 1);
    EXPECT_EQ(camhal::halSensorCounts("cal user").created, 1);
    EXPECT_EQ(camhal::halSensorCounts("another name").destroyed, 1);
    EXPECT_EQ(camhal::liveHalSensorObjects(), 0);

    camhal::setHalSensorAvailable(2, false);
    EXPECT_EQ(list->createSensor("cal user", 2), nullptr);
    camhal::setModuleAvailable(MODULE_ID_DRV_HAL_SENSOR, false);
    // Switching off one module id closes only that way to the list. The other factory function
    // still returns it.
    EXPECT_EQ(NSCam::MAKE_HalSensorListForCommands(), nullptr);
    EXPECT_NE(NSCam::MAKE_HalSensorList(), nullptr);
}
