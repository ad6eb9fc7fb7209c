#include "Device.h"

#include <NSCam/HwInfoHelper.h>
#include <NSCam/NSMetadataProviderManager.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Hal3A.h>

#include <cstdio>
#include <cstring>

namespace camsim {

const char* Device::keep(const std::string& text) {
    if (!texts) texts = std::make_shared<std::vector<std::unique_ptr<std::string>>>();
    texts->push_back(std::make_unique<std::string>(text));
    return texts->back()->c_str();
}

namespace {
bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
}  // namespace

bool operator==(const SimSensor& a, const SimSensor& b) {
    return a.id == b.id && sameText(a.name, b.name) && a.facing == b.facing && a.activeArray == b.activeArray &&
           a.basicZoomRatio == b.basicZoomRatio && sameText(a.cameraType, b.cameraType) &&
           sameText(a.cameraComposition, b.cameraComposition) && a.colorFilter == b.colorFilter &&
           a.aeCompensationStep.numerator == b.aeCompensationStep.numerator &&
           a.aeCompensationStep.denominator == b.aeCompensationStep.denominator &&
           a.aeCompensationMin == b.aeCompensationMin && a.aeCompensationMax == b.aeCompensationMax &&
           a.role == b.role && sameText(a.driverName, b.driverName) && a.fourCell.pattern == b.fourCell.pattern &&
           a.fourCell.binnedSize == b.fourCell.binnedSize && a.fourCell.fullSize == b.fourCell.fullSize;
}

bool operator==(const LogicalDevice& a, const LogicalDevice& b) {
    return a.id == b.id && a.use == b.use && a.sensorIds == b.sensorIds && sameText(a.composition, b.composition);
}

bool operator==(const Device& a, const Device& b) {
    return a.name == b.name && a.sensors == b.sensors && a.logicals == b.logicals;
}

const Device& builtinDevice() {
    static const Device d = [] {
        Device b;
        b.name = "camsim built-in phone";
        // The back wide sensor reads out its full resolution as a quad-Bayer
        // mosaic, under a driver name the night shot and the remosaic know.
        SimSensor wide{kBackWide, "back wide", 1, {4000, 3000}, 1.0f, "wide", "back_wide_main", 0, {1, 6}, -12, 12,
                       SensorRole::Wide, "SENSOR_DRVNAME_S5KGW3SP13QM3503_MIPI_RAW",
                       {NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC, {4000, 3000}, {8000, 6000}}};
        SimSensor front{kFront, "front", 0, {3264, 2448}, 1.0f, "front", "front_main", 1, {1, 3}, -6, 6,
                        SensorRole::Front, "SENSOR_DRVNAME_IMX355QM3505_MIPI_RAW", {}};
        SimSensor ultra{kBackUltraWide, "back ultra-wide", 1, {4000, 3000}, 0.6f, "ultrawide", "back_ultra_wide", 2,
                        {1, 6}, -12, 12, SensorRole::UltraWide, "", {}};
        SimSensor tele{kBackTele, "back tele", 1, {3264, 2448}, 2.0f, "tele", "back_tele", 3, {1, 6}, -12, 12,
                       SensorRole::Tele, "", {}};
        b.sensors = {wide, front, ultra, tele};
        // The logical back camera carries its wide sensor's composition text.
        b.logicals = {{kLogicalBack, LogicalUse::Zoom, {kBackWide, kBackUltraWide, kBackTele}, "back_wide_main"},
                      {kLogicalDual, LogicalUse::Dual, {kBackWide, kBackUltraWide}, "back_dual_wide_ultrawide"}};
        return b;
    }();
    return d;
}

namespace {
Device& current() {
    static Device d = builtinDevice();
    return d;
}
}  // namespace

const Device& device() { return current(); }
void useDevice(const Device& d) { current() = d; }

const std::vector<SimSensor>& sensors() { return device().sensors; }

// The pointer leads into the static table, so it stays valid; an unknown id gives null.
const SimSensor* sensor(int id) {
    for (const auto& s : sensors())
        if (s.id == id) return &s;
    return nullptr;
}

const SimSensor* sensorWithRole(SensorRole role) {
    for (const auto& s : sensors())
        if (s.role == role) return &s;
    return nullptr;
}

const LogicalDevice* logicalFor(LogicalUse use) {
    for (const auto& l : device().logicals)
        if (l.use == use) return &l;
    return nullptr;
}

const char* roleText(SensorRole role) {
    switch (role) {
        case SensorRole::Wide: return "wide";
        case SensorRole::UltraWide: return "ultrawide";
        case SensorRole::Tele: return "tele";
        case SensorRole::Front: return "front";
        case SensorRole::Other: break;
    }
    return "other";
}

const char* useText(LogicalUse use) { return use == LogicalUse::Zoom ? "zoom" : "dual"; }

const SimSensor* needSensor(const char* command, SensorRole role) {
    const SimSensor* s = sensorWithRole(role);
    if (!s) {
        static const char* const what[] = {"back wide", "back ultra-wide", "back tele", "front", "other"};
        std::fprintf(stderr, "camsim %s: the device (%s) has no %s sensor\n", command, device().name.c_str(),
                     what[static_cast<int>(role)]);
    }
    return s;
}

const LogicalDevice* needLogical(const char* command, LogicalUse use) {
    const LogicalDevice* l = logicalFor(use);
    if (!l)
        std::fprintf(stderr, "camsim %s: the device (%s) has no %s\n", command, device().name.c_str(),
                     use == LogicalUse::Zoom ? "multi-camera zoom device" : "dual-camera device");
    return l;
}

std::vector<int> logicalBackSensors() {
    const LogicalDevice* l = logicalFor(LogicalUse::Zoom);
    return l ? l->sensorIds : std::vector<int>{};
}

std::vector<int> logicalDualSensors() {
    const LogicalDevice* l = logicalFor(LogicalUse::Dual);
    return l ? l->sensorIds : std::vector<int>{};
}

namespace {
void putText(NSCam::IMetadata& m, MUINT32 tag, const char* text) {
    NSCam::IMetadata::IEntry e(tag);
    // The <= takes the terminating NUL along, so "tele" becomes 5 items.
    for (size_t i = 0, n = std::strlen(text); i <= n; ++i) e.push_back(static_cast<MUINT8>(text[i]));
    m.update(tag, e);
}
// Callers name T explicitly because the item type decides which kind of entry is written, for
// example MUINT8 rather than int.
template <class T>
void put(NSCam::IMetadata& m, MUINT32 tag, std::initializer_list<T> items) {
    NSCam::IMetadata::IEntry e(tag);
    for (const T& v : items) e.push_back(v);
    m.update(tag, e);
}
}  // namespace

NSCam::IMetadata staticMetadata(const SimSensor& s) {
    NSCam::IMetadata m;
    put<NSCam::MRect>(m, MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, {NSCam::MRect(0, 0, s.activeArray.w, s.activeArray.h)});
    put<MUINT8>(m, MTK_SENSOR_INFO_FACING, {static_cast<MUINT8>(s.facing)});
    putText(m, COM_KELO_CHI_OVERRIDE_CAMERATYPE, s.cameraType);
    putText(m, KELO_CAMERA_COMPOSITION, s.cameraComposition);
    put<MUINT8>(m, MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT, {static_cast<MUINT8>(s.colorFilter)});
    put<NSCam::MRational>(m, MTK_CONTROL_AE_COMPENSATION_STEP, {s.aeCompensationStep});
    // Two items in fixed order, minimum first.
    put<MINT32>(m, MTK_CONTROL_AE_COMPENSATION_RANGE, {s.aeCompensationMin, s.aeCompensationMax});
    return m;
}

void registerStaticMetadata() {
    for (const auto& s : sensors())
        NSCam::NSMetadataProviderManager::add(s.id, NSCam::IMetadataProvider::create(s.id, staticMetadata(s)));
    for (const auto& l : device().logicals) {
        const SimSensor* main = l.sensorIds.empty() ? nullptr : sensor(l.sensorIds.front());
        if (!main) continue;
        NSCam::IMetadata m = staticMetadata(*main);
        putText(m, KELO_CAMERA_COMPOSITION, l.composition);
        NSCam::NSMetadataProviderManager::addByDeviceId(l.id, NSCam::IMetadataProvider::create(l.id, m));
    }
}

void registerSensorDriverNames() {
    for (const auto& s : sensors())
        if (s.driverName && *s.driverName) camhal::setSensorDriverName(s.id, s.driverName);
}

}  // namespace camsim
