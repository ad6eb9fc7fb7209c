// The device file and the device camsim runs on. Catches a bad file that is
// taken (unknown key, wrong type, duplicate id, a logical device naming a
// missing sensor) or refused without the key's path, the example in data/
// drifting from the built-in device, a field lost on the way through the file,
// a loaded device whose sensors are not the ones registered with the HAL's
// services (ids, sizes, texts, logical composition), a role lookup that
// falls back to the built-in ids, and an output folder that cannot be used
// passing the check.
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Device.h"
#include "DeviceFile.h"
#include "SimCommand.h"

namespace {

using nlohmann::json;

std::string readFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

json builtinJson() { return json::parse(camsim::deviceText(camsim::builtinDevice())); }

// Puts the device in force back to the built-in one after each test.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        camsim::useDevice(camsim::builtinDevice());
        NSCam::NSMetadataProviderManager::clear();
    }
};

TEST_F(DeviceTest, ExampleFileIsTheBuiltinDeviceAndReadsBackToIt) {
    const std::string path = std::string(CAMSIM_DATA_DIR) + "/device.json";
    EXPECT_EQ(readFile(path), camsim::deviceText(camsim::builtinDevice()))
        << "data/device.json is what `camsim device` prints: regenerate it with `camsim device --write`";
    camsim::Device d;
    std::string err;
    ASSERT_TRUE(camsim::loadDeviceFile(path, &d, &err)) << err;
    EXPECT_TRUE(d == camsim::builtinDevice());
}

// Every field, changed from the built-in's, survives writing and reading.
TEST_F(DeviceTest, EveryFieldSurvivesTheFile) {
    camsim::Device in;
    std::string err;
    ASSERT_TRUE(camsim::loadDeviceFile(std::string(CAMSIM_TEST_DEVICES) + "/other_phone.json", &in, &err)) << err;
    camsim::Device back;
    ASSERT_TRUE(camsim::deviceFromJson(json::parse(camsim::deviceText(in)), &back, &err)) << err;
    EXPECT_TRUE(back == in);
    const camsim::SimSensor& main = in.sensors[1];
    EXPECT_EQ(main.id, 7);
    EXPECT_STREQ(main.name, "main");
    EXPECT_EQ(main.role, camsim::SensorRole::Wide);
    EXPECT_EQ(main.facing, 1);
    EXPECT_EQ(main.activeArray, NSCam::MSize(4080, 3072));
    EXPECT_FLOAT_EQ(main.basicZoomRatio, 1.0f);
    EXPECT_STREQ(main.cameraType, "Wideophoto");
    EXPECT_STREQ(main.cameraComposition, "rear_main");
    EXPECT_EQ(main.colorFilter, 2);
    EXPECT_EQ(main.aeCompensationStep, NSCam::MRational(1, 3));
    EXPECT_EQ(main.aeCompensationMin, -9);
    EXPECT_EQ(main.aeCompensationMax, 9);
    EXPECT_STREQ(main.driverName, "SENSOR_DRVNAME_S5KJN1SQ03QM3505_MIPI_RAW");
    EXPECT_EQ(main.fourCell.pattern, 1);
    EXPECT_EQ(main.fourCell.binnedSize, NSCam::MSize(4080, 3072));
    EXPECT_EQ(main.fourCell.fullSize, NSCam::MSize(8160, 6144));
    EXPECT_STREQ(in.sensors[0].driverName, "") << "no driverName key: none";
    EXPECT_FLOAT_EQ(in.sensors[2].basicZoomRatio, 0.5f);
    ASSERT_EQ(in.logicals.size(), 2u);
    EXPECT_EQ(in.logicals[0].sensorIds, (std::vector<int>{7, 11, 12})) << "the HAL's order, as written";
    EXPECT_STREQ(in.logicals[1].composition, "rear_dual_main_ultra");
    // A copy keeps its texts when the original goes.
    camsim::Device copy;
    {
        camsim::Device tmp = in;
        copy = tmp;
    }
    in = camsim::Device();
    EXPECT_STREQ(copy.sensors[1].cameraType, "Wideophoto");
}

// A broken file: what is changed in the built-in device's JSON, and the start
// of the one line that refuses it.
struct BadCase {
    const char* name;
    const char* pointer;  // JSON pointer of the value set (or removed when `value` is null)
    const char* value;    // JSON text, or null to remove
    const char* message;  // the refusal starts with this
};

const BadCase kBadCases[] = {
    {"unknown top key", "/colour", "\"red\"", "colour: unknown key"},
    {"unknown sensor key", "/sensors/2/fcing", "\"back\"", "sensors[2].fcing: unknown key"},
    {"unknown 4-cell key", "/sensors/0/fourCell/mode", "1", "sensors[0].fourCell.mode: unknown key"},
    {"unknown logical key", "/logicalDevices/1/master", "0", "logicalDevices[1].master: unknown key"},
    {"facing as a number", "/sensors/2/facing", "1", "sensors[2].facing: expected a string, got an integer"},
    {"id as a string", "/sensors/1/id", "\"1\"", "sensors[1].id: expected an integer, got a string"},
    {"fractional width", "/sensors/3/activeArray/width", "3264.5",
     "sensors[3].activeArray.width: expected an integer, got a number"},
    {"ratio as text", "/sensors/0/basicZoomRatio", "\"1x\"", "sensors[0].basicZoomRatio: expected a number"},
    {"sensors not a list", "/sensors", "{}", "sensors: expected an array, got an object"},
    {"step of one item", "/sensors/0/aeCompensationStep", "[6]", "sensors[0].aeCompensationStep: expected two"},
    {"range item a string", "/sensors/1/aeCompensationRange/1", "\"6\"",
     "sensors[1].aeCompensationRange[1]: expected an integer, got a string"},
    {"unknown colour filter", "/sensors/0/colorFilter", "\"RGBW\"", "sensors[0].colorFilter: expected \"RGGB\""},
    {"unknown role", "/sensors/3/role", "\"macro\"", "sensors[3].role: expected \"wide\""},
    {"missing key", "/sensors/2/composition", nullptr, "sensors[2].composition: missing"},
    {"duplicate sensor id", "/sensors/3/id", "0", "sensors[3].id: duplicate id 0 (sensors[0].id has it)"},
    {"logical id of a sensor", "/logicalDevices/0/id", "2",
     "logicalDevices[0].id: duplicate id 2 (sensors[2].id has it)"},
    {"duplicate logical id", "/logicalDevices/1/id", "4",
     "logicalDevices[1].id: duplicate id 4 (logicalDevices[0].id has it)"},
    {"missing sensor", "/logicalDevices/0/sensors/2", "7", "logicalDevices[0].sensors[2]: no sensor with id 7"},
    {"sensor named twice", "/logicalDevices/0/sensors/1", "0", "logicalDevices[0].sensors[1]: sensor 0 is named twice"},
    {"dual of three", "/logicalDevices/1/sensors/2", "3", "logicalDevices[1].sensors: a dual device has two"},
    {"second tele", "/sensors/2/role", "\"tele\"", "sensors[3].role: a second \"tele\" sensor (sensors[2] is one)"},
    {"second zoom device", "/logicalDevices/1/use", "\"zoom\"", "logicalDevices[1].use: a second \"zoom\" device"},
    {"front facing back", "/sensors/1/facing", "\"back\"", "sensors[1].facing: a front sensor faces \"front\""},
    {"no sensors", "/sensors", "[]", "sensors: no sensor"},
    {"negative id", "/sensors/0/id", "-1", "sensors[0].id: -1 is outside"},
    {"zero denominator", "/sensors/0/aeCompensationStep/1", "0", "sensors[0].aeCompensationStep[1]: 0 is outside"},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadDeviceFile : public DeviceTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadDeviceFile, IsRefusedWithItsPathAndGivesNoDevice) {
    const BadCase& c = GetParam();
    json j = builtinJson();
    if (c.value)
        j[json::json_pointer(c.pointer)] = json::parse(c.value);
    else
        j.at(json::json_pointer(c.pointer).parent_pointer()).erase(json::json_pointer(c.pointer).back());
    camsim::Device d;
    d.name = "untouched";
    std::string err;
    EXPECT_FALSE(camsim::deviceFromJson(j, &d, &err));
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << "got: " << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(d.name, "untouched") << "a refused file gives nothing";

    // Through a file the line starts with the file's name.
    const std::string path = ::testing::TempDir() + "/bad_device_" + std::to_string(getpid()) + ".json";
    ASSERT_TRUE(camsim::writeTextFile(path, j.dump()));
    EXPECT_FALSE(camsim::loadDeviceFile(path, &d, &err));
    EXPECT_EQ(err, path + ": " + err.substr(path.size() + 2));
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDeviceFile, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(DeviceTest, UnreadableOrNonJsonFileIsRefusedInOneLine) {
    camsim::Device d;
    std::string err;
    EXPECT_FALSE(camsim::loadDeviceFile("/nonexistent/device.json", &d, &err));
    EXPECT_EQ(err, "/nonexistent/device.json: cannot be read");
    const std::string path = ::testing::TempDir() + "/not_json_" + std::to_string(getpid()) + ".json";
    ASSERT_TRUE(camsim::writeTextFile(path, "{\"sensors\": [\n"));
    EXPECT_FALSE(camsim::loadDeviceFile(path, &d, &err));
    EXPECT_EQ(err, path + ": not JSON");
    std::remove(path.c_str());
}

// What the HAL's services hold after registration comes from the device in
// force, by its own ids: a sensor's static characteristics by sensor id, a
// logical device's (its main sensor's with its own composition) by device id.
TEST_F(DeviceTest, LoadedDeviceIsWhatTheServicesHold) {
    camsim::Device d;
    std::string err;
    ASSERT_TRUE(camsim::loadDeviceFile(std::string(CAMSIM_TEST_DEVICES) + "/other_phone.json", &d, &err)) << err;
    camsim::useDevice(d);
    NSCam::NSMetadataProviderManager::clear();
    camsim::registerStaticMetadata();

    auto text = [](const NSCam::IMetadata& m, MUINT32 tag) {
        std::string t;
        NSCam::IMetadata::IEntry e = m.entryFor(tag);
        for (size_t i = 0; i < e.count(); ++i) {
            const char ch = static_cast<char>(e.itemAt(i, NSCam::Type2Type<MUINT8>()));
            if (ch) t += ch;
        }
        return t;
    };
    for (const camsim::SimSensor& s : d.sensors) {
        SCOPED_TRACE(s.name);
        auto p = NSCam::NSMetadataProviderManager::valueFor(s.id);
        ASSERT_NE(p, nullptr);
        const NSCam::IMetadata& m = p->getMtkStaticCharacteristics();
        EXPECT_EQ(m.entryFor(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION).itemAt(0, NSCam::Type2Type<NSCam::MRect>()),
                  NSCam::MRect(0, 0, s.activeArray.w, s.activeArray.h));
        EXPECT_EQ(m.entryFor(MTK_SENSOR_INFO_FACING).itemAt(0, NSCam::Type2Type<MUINT8>()), s.facing);
        EXPECT_EQ(m.entryFor(MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT).itemAt(0, NSCam::Type2Type<MUINT8>()),
                  s.colorFilter);
        EXPECT_EQ(text(m, COM_KELO_CHI_OVERRIDE_CAMERATYPE), s.cameraType);
        EXPECT_EQ(text(m, KELO_CAMERA_COMPOSITION), s.cameraComposition);
        EXPECT_EQ(m.entryFor(MTK_CONTROL_AE_COMPENSATION_STEP).itemAt(0, NSCam::Type2Type<NSCam::MRational>()),
                  s.aeCompensationStep);
        NSCam::IMetadata::IEntry range = m.entryFor(MTK_CONTROL_AE_COMPENSATION_RANGE);
        ASSERT_EQ(range.count(), 2u);
        EXPECT_EQ(range.itemAt(0, NSCam::Type2Type<MINT32>()), s.aeCompensationMin);
        EXPECT_EQ(range.itemAt(1, NSCam::Type2Type<MINT32>()), s.aeCompensationMax);
    }
    for (int builtinOnly : {0, 1, 2, 3})
        EXPECT_EQ(NSCam::NSMetadataProviderManager::valueFor(builtinOnly), nullptr)
            << "sensor " << builtinOnly << " belongs to the built-in device";
    for (const auto& c : {std::make_pair(20, "rear_main"), std::make_pair(21, "rear_dual_main_ultra")}) {
        auto p = NSCam::NSMetadataProviderManager::valueForByDeviceId(c.first);
        ASSERT_NE(p, nullptr) << "logical " << c.first;
        const NSCam::IMetadata& m = p->getMtkStaticCharacteristics();
        EXPECT_EQ(text(m, KELO_CAMERA_COMPOSITION), c.second);
        EXPECT_EQ(text(m, COM_KELO_CHI_OVERRIDE_CAMERATYPE), "Wideophoto") << "the main sensor's own";
        EXPECT_EQ(m.entryFor(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION).itemAt(0, NSCam::Type2Type<NSCam::MRect>()),
                  NSCam::MRect(0, 0, 4080, 3072));
    }
}

// Commands find their sensors by role in the device in force; a device
// without one answers none (and says so), never a built-in id.
TEST_F(DeviceTest, RolesComeFromTheDeviceInForce) {
    camsim::Device d;
    std::string err;
    ASSERT_TRUE(camsim::loadDeviceFile(std::string(CAMSIM_TEST_DEVICES) + "/other_phone.json", &d, &err)) << err;
    camsim::useDevice(d);
    const std::pair<camsim::SensorRole, int> roles[] = {{camsim::SensorRole::Wide, 7},
                                                        {camsim::SensorRole::UltraWide, 11},
                                                        {camsim::SensorRole::Tele, 12},
                                                        {camsim::SensorRole::Front, 9}};
    for (const auto& r : roles) {
        const camsim::SimSensor* s = camsim::needSensor("test", r.first);
        ASSERT_NE(s, nullptr) << camsim::roleText(r.first);
        EXPECT_EQ(s->id, r.second) << camsim::roleText(r.first);
    }
    EXPECT_EQ(camsim::logicalBackSensors(), (std::vector<int>{7, 11, 12}));
    EXPECT_EQ(camsim::logicalDualSensors(), (std::vector<int>{7, 11}));
    EXPECT_EQ(camsim::needLogical("test", camsim::LogicalUse::Dual)->id, 21);

    d.sensors.pop_back();      // no tele
    d.logicals.pop_back();     // no dual device
    d.logicals[0].sensorIds.pop_back();
    camsim::useDevice(d);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(camsim::needSensor("srzoom", camsim::SensorRole::Tele), nullptr);
    EXPECT_EQ(camsim::needLogical("portrait", camsim::LogicalUse::Dual), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "camsim srzoom: the device (a phone with other ids and sizes) has no back tele sensor\n"
              "camsim portrait: the device (a phone with other ids and sizes) has no dual-camera device\n");
    EXPECT_TRUE(camsim::logicalDualSensors().empty());
}

// The output folder: made when missing, refused in one line when it is a
// file or lies under one (root writes anywhere else, so these are the cases
// a test can build), and the check leaves nothing behind.
TEST_F(DeviceTest, OutputFolderIsCheckedBeforeARun) {
    const std::string base = ::testing::TempDir() + "/outdir_" + std::to_string(getpid());
    ASSERT_TRUE(camsim::writeTextFile(base + "_file", "x"));
    struct {
        std::string dir;
        bool ok;
        const char* says;
    } cases[] = {
        {base + "/a/b", true, ""},
        {base + "_file", false, "is a file, not a folder"},
        {base + "_file/sub", false, "cannot be created (Not a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        camsim::SimContext ctx;
        ctx.outDir = c.dir;
        std::string err;
        EXPECT_EQ(ctx.prepareOutDir(&err), c.ok);
        if (c.ok) {
            DIR* dir = opendir(c.dir.c_str());
            ASSERT_NE(dir, nullptr) << "made";
            std::string listing;
            while (const dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") listing += e->d_name;
            closedir(dir);
            EXPECT_EQ(listing, "") << "the write check leaves no file";
        } else {
            EXPECT_EQ(err, "output folder " + c.dir + " " + c.says);
        }
    }
    std::remove((base + "_file").c_str());
    std::remove((base + "/a/b").c_str());
    std::remove((base + "/a").c_str());
    std::remove(base.c_str());
}

}  // namespace
