// Catches unserialised appends to the generic container: writers on two
// threads and a reader never see a torn or lost ring.
#include <NSCam/IGenericContainer.h>
#include <camhal_testing/MultiCam.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GenericContainerConcurrency, AppendsFromTwoThreads) {
    auto w = NSCam::IGenericContainerManager::getWriter("t", 99, 1);
    w->setCapacity(3);
    auto writer = [&](int base) {
        for (int i = 0; i < 2000; ++i) {
            NSCam::IGenericContainer::Data d;
            d.satRecommendMasterCamera = base + i;
            d.satCurrentMasterCameraId = base + i;
            w->push(d);
        }
    };
    std::thread a(writer, 0), b(writer, 100000);
    for (int i = 0; i < 500; ++i) {
        for (const auto& d : w->query()) ASSERT_EQ(d.satRecommendMasterCamera, d.satCurrentMasterCameraId);
        ASSERT_LE(w->size(), 3u);
    }
    a.join();
    b.join();
    EXPECT_EQ(w->size(), 3u);
    camhal::clearGenericContainers();
}

}  // namespace
