// Host services the preview provider reads: static characteristics per
// sensor and per device, the face container's latest result, and the maker's
// camera provider service. Catches lookups that mix ids, a "latest" that is
// not the newest result, and a service that exists before it is registered.
#include <NSCam/FDContainer.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/Services.h>
#include <gtest/gtest.h>

using namespace NSCam;

namespace {

// Static metadata, faces and the service registration belong to the process rather than to a test,
// so they are emptied on both sides of every test here.
class HostServices : public ::testing::Test {
protected:
    void SetUp() override {
        camhal::clearStaticMetadata();
        camhal::clearFaces();
        camhal::unregisterKeloCameraProvider();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(HostServices, StaticMetadataIsKeptPerSensorAndPerDevice) {
    camhal::registerStaticMetadata(0, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 1).build());
    camhal::registerStaticMetadata(1, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 0).build());
    camhal::registerDeviceStaticMetadata(0, camhal::MetaBuilder().u8(MTK_SENSOR_INFO_FACING, 7).build());

    // Sensor 0 and device 0 hold different facings, 1 and 7, so a lookup in the wrong table shows
    // up as a wrong value. Id 1 is registered as a sensor only, so {true, 1, -1} fails if the
    // device lookup falls back to the sensor table.
    struct Case {
        bool byDevice;
        MINT32 id;
        int facing;  // -1: no provider
    } cases[] = {{false, 0, 1}, {false, 1, 0}, {false, 2, -1}, {true, 0, 7}, {true, 1, -1}};
    for (const Case& c : cases) {
        auto p = c.byDevice ? NSMetadataProviderManager::valueForByDeviceId(c.id)
                            : NSMetadataProviderManager::valueFor(c.id);
        SCOPED_TRACE(testing::Message() << "byDevice=" << c.byDevice << " id=" << c.id);
        if (c.facing < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        // Ends the test on null, because the next lines dereference p.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getOpenId(), c.id);
        EXPECT_EQ(p->getMtkStaticCharacteristics().entryFor(MTK_SENSOR_INFO_FACING).itemAt<MUINT8>(0), c.facing);
    }
}

TEST_F(HostServices, FaceContainerGivesTheNewestResultOfTheSensor) {
    auto reader = IFDContainer::createInstance("test", IFDContainer::eFDContainer_Opt_Read);
    MTKFDContainerInfo info;
    // A marker that matches no sensor used here, so any write by the failing query is noticed.
    info.sensorId = 42;
    EXPECT_FALSE(reader->queryLatest(0, info));
    EXPECT_EQ(info.sensorId, 42) << "a failed query leaves the record alone";

    camhal::publishFaces(0, 300, {{1, 2, 3, 4, 90, 7}});
    // Differs from the first result in timestamp, face count and face id, so returning it in place
    // of the one at 300 breaks several checks below.
    camhal::publishFaces(0, 100, {{9, 9, 9, 9, 50, 8}, {0, 0, 1, 1, 50, 9}});  // arrives late, older
    camhal::publishFaces(1, 200, {});
    MINT64 ts = 0;
    ASSERT_TRUE(reader->queryLatest(0, info, &ts));
    EXPECT_EQ(ts, 300);
    EXPECT_EQ(info.sensorId, 0);
    EXPECT_EQ(info.number_of_faces, 1);
    EXPECT_EQ(info.faces[0].rect[2], 3);
    EXPECT_EQ(info.faces[0].id, 7);
    // An empty result is still a result: the query succeeds with zero faces. The record is reused
    // from sensor 0, so its count of 1 has to be overwritten.
    ASSERT_TRUE(reader->queryLatest(1, info, &ts));
    EXPECT_EQ(info.number_of_faces, 0);
    EXPECT_FALSE(reader->add(1, info)) << "a reader cannot write";
}

TEST_F(HostServices, MakerCameraProviderIsAbsentUntilRegistered) {
    using vendor::kelo::camera::IKeloCameraProvider;
    EXPECT_EQ(IKeloCameraProvider::tryGetService("default"), nullptr);
    auto fake = camhal::registerKeloCameraProvider(5);
    auto svc = IKeloCameraProvider::tryGetService("default");
    ASSERT_NE(svc, nullptr);
    int32_t v = -1;
    EXPECT_TRUE(svc->getIntValue(12, &v));
    EXPECT_EQ(v, 5);
    fake->setFailing(true);
    // Cleared from 5 back to -1, so the check after the failing call shows that the output was
    // left alone.
    v = -1;
    EXPECT_FALSE(svc->getIntValue(12, &v));
    EXPECT_EQ(v, -1);
    camhal::unregisterKeloCameraProvider();
    EXPECT_EQ(IKeloCameraProvider::tryGetService("default"), nullptr);
}

}  // namespace
