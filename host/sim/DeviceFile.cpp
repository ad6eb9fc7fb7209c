#include "DeviceFile.h"

#include <NSCam/HwInfoHelper.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "SimCommand.h"

namespace camsim {

namespace {

using nlohmann::json;

// A fault of the file, already worded with its path.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* const kColorFilters[] = {"RGGB", "GRBG", "GBRG", "BGGR"};

std::string typeName(const json& v) {
    if (v.is_number_integer()) return "an integer";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    if (v.is_object()) return "an object";
    if (v.is_boolean()) return "a boolean";
    return "null";
}

// One JSON object being read: each key taken is ticked off, so that what is
// left over at the end is an unknown key.
class Obj {
public:
    Obj(const json& v, std::string path) : mV(v), mPath(std::move(path)) {
        if (!v.is_object()) fail(mPath, "expected an object, got " + typeName(v));
    }
    [[noreturn]] static void fail(const std::string& path, const std::string& what) { throw Fault(path + ": " + what); }
    std::string at(const std::string& key) const { return mPath.empty() ? key : mPath + "." + key; }
    bool has(const std::string& key) const { return mV.contains(key); }
    const json& get(const std::string& key) {
        if (!mV.contains(key)) fail(at(key), "missing");
        mTaken.insert(key);
        return mV.at(key);
    }
    long integer(const std::string& key, long lo, long hi) { return integerOf(get(key), at(key), lo, hi); }
    static long integerOf(const json& v, const std::string& path, long lo, long hi) {
        if (!v.is_number_integer()) fail(path, "expected an integer, got " + typeName(v));
        const long long n = v.get<long long>();
        if (n < lo || n > hi) fail(path, std::to_string(n) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<long>(n);
    }
    double number(const std::string& key) {
        const json& v = get(key);
        if (!v.is_number()) fail(at(key), "expected a number, got " + typeName(v));
        return v.get<double>();
    }
    std::string text(const std::string& key) {
        const json& v = get(key);
        if (!v.is_string()) fail(at(key), "expected a string, got " + typeName(v));
        return v.get<std::string>();
    }
    // One of `names`, answered as its index.
    template <size_t N>
    int choice(const std::string& key, const char* const (&names)[N]) {
        const std::string t = text(key);
        std::string list;
        for (size_t i = 0; i < N; ++i) {
            if (t == names[i]) return static_cast<int>(i);
            list += std::string(i ? (i + 1 == N ? " or " : ", ") : "") + "\"" + names[i] + "\"";
        }
        fail(at(key), "expected " + list + ", got \"" + t + "\"");
        return -1;
    }
    const json& array(const std::string& key) {
        const json& v = get(key);
        if (!v.is_array()) fail(at(key), "expected an array, got " + typeName(v));
        return v;
    }
    NSCam::MSize size(const std::string& key) {
        Obj o(get(key), at(key));
        NSCam::MSize s(static_cast<MINT32>(o.integer("width", 1, 65535)), static_cast<MINT32>(o.integer("height", 1, 65535)));
        o.done();
        return s;
    }
    // Two integers [a, b].
    std::pair<long, long> pair(const std::string& key, long lo, long hi) {
        const json& v = array(key);
        if (v.size() != 2) fail(at(key), "expected two integers, got " + std::to_string(v.size()) + " item(s)");
        return {integerOf(v[0], at(key) + "[0]", lo, hi), integerOf(v[1], at(key) + "[1]", lo, hi)};
    }
    void done() const {
        for (auto it = mV.begin(); it != mV.end(); ++it)
            if (!mTaken.count(it.key())) fail(at(it.key()), "unknown key");
    }

private:
    const json& mV;
    std::string mPath;
    std::set<std::string> mTaken;
};

const char* const kRoles[] = {"wide", "ultrawide", "tele", "front", "other"};
const char* const kFacings[] = {"front", "back"};
const char* const kUses[] = {"zoom", "dual"};
const char* const kPatterns[] = {"software", "hardware"};
constexpr long kMaxId = std::numeric_limits<int>::max();

SimSensor readSensor(Obj& o, Device& d) {
    SimSensor s{};
    s.id = static_cast<int>(o.integer("id", 0, kMaxId));
    s.name = d.keep(o.has("name") ? o.text("name") : "sensor " + std::to_string(s.id));
    s.role = static_cast<SensorRole>(o.choice("role", kRoles));
    s.facing = o.choice("facing", kFacings);
    if (s.role == SensorRole::Front && s.facing != 0) Obj::fail(o.at("facing"), "a front sensor faces \"front\"");
    if (s.role != SensorRole::Front && s.role != SensorRole::Other && s.facing != 1)
        Obj::fail(o.at("facing"), std::string("a ") + kRoles[static_cast<int>(s.role)] + " sensor faces \"back\"");
    s.activeArray = o.size("activeArray");
    const double ratio = o.number("basicZoomRatio");
    if (!(ratio > 0.0 && ratio <= 100.0)) Obj::fail(o.at("basicZoomRatio"), "expected a ratio above 0 and up to 100");
    s.basicZoomRatio = static_cast<float>(ratio);
    s.cameraType = d.keep(o.text("cameraType"));
    s.cameraComposition = d.keep(o.text("composition"));
    s.colorFilter = o.choice("colorFilter", kColorFilters);
    const auto step = o.pair("aeCompensationStep", 1, 1000);
    s.aeCompensationStep = NSCam::MRational(static_cast<MINT32>(step.first), static_cast<MINT32>(step.second));
    const auto range = o.pair("aeCompensationRange", -1000, 1000);
    if (range.first > range.second) Obj::fail(o.at("aeCompensationRange"), "the lowest step comes first");
    s.aeCompensationMin = static_cast<int>(range.first);
    s.aeCompensationMax = static_cast<int>(range.second);
    s.driverName = d.keep(o.has("driverName") ? o.text("driverName") : "");
    if (o.has("fourCell")) {
        Obj f(o.get("fourCell"), o.at("fourCell"));
        s.fourCell.pattern = f.choice("pattern", kPatterns) == 0 ? NSCamHW::FOUR_CELL_SENSOR_SW_REMOSAIC
                                                                 : NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC;
        s.fourCell.binnedSize = f.size("binnedSize");
        s.fourCell.fullSize = f.size("fullSize");
        f.done();
    }
    o.done();
    return s;
}

LogicalDevice readLogical(Obj& o, Device& d, const std::map<int, std::string>& sensorAt) {
    LogicalDevice l{};
    l.id = static_cast<int>(o.integer("id", 0, kMaxId));
    l.use = static_cast<LogicalUse>(o.choice("use", kUses));
    const json& ids = o.array("sensors");
    const std::string at = o.at("sensors");
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string item = at + "[" + std::to_string(i) + "]";
        const int id = static_cast<int>(Obj::integerOf(ids[i], item, 0, kMaxId));
        if (!sensorAt.count(id)) Obj::fail(item, "no sensor with id " + std::to_string(id));
        for (int seen : l.sensorIds)
            if (seen == id) Obj::fail(item, "sensor " + std::to_string(id) + " is named twice");
        l.sensorIds.push_back(id);
    }
    if (l.use == LogicalUse::Dual && l.sensorIds.size() != 2)
        Obj::fail(at, "a dual device has two sensors (main, second), got " + std::to_string(l.sensorIds.size()));
    if (l.use == LogicalUse::Zoom && l.sensorIds.size() < 2)
        Obj::fail(at, "a zoom device has two sensors or more, got " + std::to_string(l.sensorIds.size()));
    l.composition = d.keep(o.text("composition"));
    o.done();
    return l;
}

Device readDevice(const json& j) {
    Device d;
    Obj top(j, "");
    d.name = top.has("name") ? top.text("name") : "device";
    // Sensor and logical device ids are one space: the HAL looks both up by number.
    std::map<int, std::string> idAt, sensorAt;
    auto claim = [&](int id, const std::string& path) {
        auto it = idAt.find(id);
        if (it != idAt.end()) Obj::fail(path, "duplicate id " + std::to_string(id) + " (" + it->second + " has it)");
        idAt[id] = path;
    };
    const json& sensors = top.array("sensors");
    if (sensors.empty()) Obj::fail("sensors", "no sensor");
    std::map<SensorRole, std::string> roleAt;
    for (size_t i = 0; i < sensors.size(); ++i) {
        const std::string path = "sensors[" + std::to_string(i) + "]";
        Obj o(sensors[i], path);
        SimSensor s = readSensor(o, d);
        claim(s.id, path + ".id");
        sensorAt[s.id] = path;
        if (s.role != SensorRole::Other) {
            auto it = roleAt.find(s.role);
            if (it != roleAt.end())
                Obj::fail(path + ".role", std::string("a second \"") + roleText(s.role) + "\" sensor (" + it->second +
                                              " is one)");
            roleAt[s.role] = path;
        }
        d.sensors.push_back(s);
    }
    const json& logicals = top.array("logicalDevices");
    std::map<LogicalUse, std::string> useAt;
    for (size_t i = 0; i < logicals.size(); ++i) {
        const std::string path = "logicalDevices[" + std::to_string(i) + "]";
        Obj o(logicals[i], path);
        LogicalDevice l = readLogical(o, d, sensorAt);
        claim(l.id, path + ".id");
        auto it = useAt.find(l.use);
        if (it != useAt.end())
            Obj::fail(path + ".use", std::string("a second \"") + useText(l.use) + "\" device (" + it->second + " is one)");
        useAt[l.use] = path;
        d.logicals.push_back(l);
    }
    top.done();
    return d;
}

// A float as the shortest decimal that reads back as the same float.
double shortest(float v) {
    for (int digits = 1; digits < 10; ++digits) {
        std::ostringstream o;
        o.precision(digits);
        o << v;
        const double back = std::stod(o.str());
        if (static_cast<float>(back) == v) return back;
    }
    return v;
}

using ojson = nlohmann::ordered_json;
ojson sizeJson(const NSCam::MSize& s) { return {{"width", s.w}, {"height", s.h}}; }

}  // namespace

bool deviceFromJson(const nlohmann::json& j, Device* out, std::string* err) {
    try {
        *out = readDevice(j);
        return true;
    } catch (const Fault& f) {
        if (err) *err = f.what();
        return false;
    }
}

bool loadDeviceFile(const std::string& path, Device* out, std::string* err) {
    std::ifstream f(path);
    if (!f) {
        if (err) *err = path + ": cannot be read";
        return false;
    }
    json j = json::parse(f, nullptr, false);
    if (j.is_discarded()) {
        if (err) *err = path + ": not JSON";
        return false;
    }
    std::string why;
    if (!deviceFromJson(j, out, &why)) {
        if (err) *err = path + ": " + why;
        return false;
    }
    return true;
}

nlohmann::ordered_json deviceToJson(const Device& d) {
    ojson sensors = ojson::array();
    for (const SimSensor& s : d.sensors) {
        ojson j = {{"id", s.id},
                  {"name", s.name},
                  {"role", roleText(s.role)},
                  {"facing", kFacings[s.facing ? 1 : 0]},
                  {"activeArray", sizeJson(s.activeArray)},
                  {"basicZoomRatio", shortest(s.basicZoomRatio)},
                  {"cameraType", s.cameraType},
                  {"composition", s.cameraComposition},
                  {"colorFilter", kColorFilters[s.colorFilter & 3]},
                  {"aeCompensationStep", {s.aeCompensationStep.numerator, s.aeCompensationStep.denominator}},
                  {"aeCompensationRange", {s.aeCompensationMin, s.aeCompensationMax}}};
        if (s.driverName && *s.driverName) j["driverName"] = s.driverName;
        if (s.fourCell.pattern != NSCamHW::FOUR_CELL_SENSOR_NONE)
            j["fourCell"] = {{"pattern", s.fourCell.pattern == NSCamHW::FOUR_CELL_SENSOR_HW_REMOSAIC ? "hardware" : "software"},
                             {"binnedSize", sizeJson(s.fourCell.binnedSize)},
                             {"fullSize", sizeJson(s.fourCell.fullSize)}};
        sensors.push_back(j);
    }
    ojson logicals = ojson::array();
    for (const LogicalDevice& l : d.logicals)
        logicals.push_back({{"id", l.id}, {"use", useText(l.use)}, {"sensors", l.sensorIds}, {"composition", l.composition}});
    return {{"name", d.name}, {"sensors", sensors}, {"logicalDevices", logicals}};
}

std::string deviceText(const Device& d) { return deviceToJson(d).dump(2) + "\n"; }

std::string deviceHtml(const Device& d) {
    std::vector<std::vector<std::string>> sensors, logicals;
    for (const SimSensor& s : d.sensors) {
        std::string fourCell = "-";
        if (s.fourCell.pattern != NSCamHW::FOUR_CELL_SENSOR_NONE)
            fourCell = std::to_string(s.fourCell.binnedSize.w) + "x" + std::to_string(s.fourCell.binnedSize.h) + " / " +
                       std::to_string(s.fourCell.fullSize.w) + "x" + std::to_string(s.fourCell.fullSize.h);
        sensors.push_back({std::to_string(s.id), s.name, roleText(s.role), kFacings[s.facing ? 1 : 0],
                           std::to_string(s.activeArray.w) + "x" + std::to_string(s.activeArray.h),
                           ojson(shortest(s.basicZoomRatio)).dump(),
                           s.cameraType, s.cameraComposition, kColorFilters[s.colorFilter & 3],
                           std::to_string(s.aeCompensationStep.numerator) + "/" +
                               std::to_string(s.aeCompensationStep.denominator),
                           std::to_string(s.aeCompensationMin) + " to " + std::to_string(s.aeCompensationMax),
                           *s.driverName ? s.driverName : "-", fourCell});
    }
    for (const LogicalDevice& l : d.logicals) {
        std::string ids;
        for (int id : l.sensorIds) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        logicals.push_back({std::to_string(l.id), useText(l.use), ids, l.composition});
    }
    return "<p>" + htmlEscape(d.name) + " (camsim device prints it as a device file).</p>\n" +
           htmlTable({"id", "name", "role", "facing", "active array", "basic zoom", "camera type", "composition",
                      "colour filter", "AE step", "AE range", "driver name", "4-cell binned / full"},
                     sensors) +
           htmlTable({"logical id", "use", "sensors (HAL order)", "composition"}, logicals);
}

}  // namespace camsim
