// camsim zoom: sweeps the zoom ratio of the logical back camera in and out
// through the product's sensor-control policy, as the HAL would call it once
// per request, and reports the master, the streaming states and the crops.
#include <NSCam/pipeline/policy/SensorControl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"
#include "PlotCanvas.h"
#include "ProductLibrary.h"
#include "SceneInput.h"
#include "SimCommand.h"
#include "ZoomPreviewSim.h"

namespace {

using namespace NSCam::v3::pipeline::policy::sensorcontrol;

// Itanium-mangled name, used as the lookup key in runZoom. The trailing "Em" encodes a single
// unsigned long parameter, so a change to the function's namespace, class, name or parameter types
// changes the symbol and this string has to follow.
constexpr const char* kCreateInstance =
    "_ZN5NSCam2v38pipeline6policy13sensorcontrol21CustomerSensorControl14createInstanceEm";
using CreateFn = CustomerSensorControlFactory;

struct ZoomOptions {
    int steps = 40;      // requests per direction
    // Used twice in runSweep: as the length of the recommendation history and as the number of
    // streaming requests before a sensor counts as ready.
    int lag = 3;         // frames the HAL's recommendation and ready flags trail the zoom
    float maxRatio = 10.0f;
};
// File-wide because setupZoom binds the command-line options to these fields before runZoom and
// notes read them.
ZoomOptions gOptions;

// One request of the sweep.
struct Frame {
    int index;
    bool zoomIn;
    float ratio;
    bool ok;
    float effective;
    // The master fed into this request, i.e. the last one the policy named; -1 on the first
    // request.
    int currentMaster;
    // -1 until the history is longer than the lag.
    int recommend;
    // The master the policy answered, or -1 if no result was marked as master.
    int master;
    // Copies of the results, so a frame stays readable after the request's output object is gone.
    // A sensor without a result has no entry.
    std::map<int, SensorControlResult> results;
};

// The same sensors in two orders: sensorIds is what the policy is given, byRole is sorted by basic
// zoom ratio. A role is an index into byRole and into ratioList, not into sensorIds.
struct BackDevice {
    std::vector<int> sensorIds;                 // HAL order, wide first
    std::vector<int> byRole;                    // sensor id of role 0, 1, 2
    // One entry longer than byRole: role r covers the ratios from ratioList[r] up to, but not
    // including, ratioList[r + 1].
    std::vector<float> ratioList;               // basic ratios by role, then the maximum
    std::map<int, std::shared_ptr<SensorControlInfo>> info;
};

// Builds the static description of the back camera. Every id from logicalBackSensors has to be
// known to camsim::sensor, since its result is dereferenced unchecked both in the sort and in the
// loop.
BackDevice makeDevice(float maxRatio) {
    BackDevice d;
    d.sensorIds = camsim::logicalBackSensors();
    d.byRole = d.sensorIds;
    std::sort(d.byRole.begin(), d.byRole.end(),
              [](int a, int b) { return camsim::sensor(a)->basicZoomRatio < camsim::sensor(b)->basicZoomRatio; });
    for (size_t role = 0; role < d.byRole.size(); ++role) {
        const camsim::SimSensor* s = camsim::sensor(d.byRole[role]);
        // Shared objects: runSweep hands these same instances to the policy on every request and
        // rewrites their readyFlag in between.
        auto i = std::make_shared<SensorControlInfo>();
        i->activeSize = s->activeArray;
        i->minCropSize = NSCam::MSize(1280, 960);
        i->binValue = 1;
        i->enable = 1;
        i->cameraRole = static_cast<MUINT32>(role);
        i->basicZoomRatio = s->basicZoomRatio;
        d.info[s->id] = i;
        d.ratioList.push_back(s->basicZoomRatio);
    }
    // Closes the last role's interval. It has to lie above the largest basic ratio, or the list is
    // no longer ascending and that role gets no range.
    d.ratioList.push_back(maxRatio);
    return d;
}

// The sensor whose range holds the ratio: what the HAL's own zoom logic
// recommends once it has caught up.
int wantedSensor(const BackDevice& d, float ratio) {
    // The upper bound is exclusive, so a ratio on a break point belongs to the next role. With a
    // list of 0.6, 1, 2, 10, a ratio of 1.0 fails 1.0 < 1.0, passes 1.0 < 2.0 and gives role 1. A
    // ratio below the first entry gives role 0.
    for (size_t role = 0; role + 1 < d.ratioList.size(); ++role)
        if (ratio < d.ratioList[role + 1]) return d.byRole[role];
    // Reached at the maximum ratio itself, which no half-open interval holds; the last role takes
    // it.
    return d.byRole.back();
}

// Gives steps + 1 ratios spaced evenly in the logarithm, so each step zooms by the same factor,
// then rounded to two decimals. From 0.6 to 10 in 40 steps, entry 20 is the square root of 6,
// 2.449, rounded to 2.45. With many steps, neighbours at the low end can round to the same value.
// steps must not be 0, as it is the divisor.
std::vector<float> sweep(const BackDevice& d, int steps) {
    std::vector<float> in;
    const double lo = std::log(d.ratioList.front()), hi = std::log(d.ratioList.back());
    for (int i = 0; i <= steps; ++i)
        in.push_back(static_cast<float>(std::round(std::exp(lo + (hi - lo) * i / steps) * 100.0) / 100.0));
    // Pins the end to the exact maximum, whatever the rounding gave; notes finds the top of the
    // range by comparing with that value.
    in.back() = d.ratioList.back();
    return in;
}

// `perFrame` runs after each decision, while the zoom block holds its crops.
std::vector<Frame> runSweep(ISensorControl& policy, BackDevice& d, const ZoomOptions& opt,
                            const std::function<void(const Frame&)>& perFrame = {}) {
    std::vector<float> ratios = sweep(d, opt.steps);
    std::vector<float> order = ratios;
    // Starts one past the reversed end so the top ratio is requested once. 40 steps give 41
    // requests in and 40 out, 81 in all.
    order.insert(order.end(), ratios.rbegin() + 1, ratios.rend());

    std::vector<Frame> frames;
    std::deque<int> wanted;                      // recent wanted sensors, newest last
    std::map<int, int> streamedFor;              // consecutive streaming requests per sensor
    int previousMaster = -1;
    for (size_t f = 0; f < order.size(); ++f) {
        const float ratio = order[f];
        // The wanted sensor is pushed before the oldest is dropped, so the queue holds the current
        // request plus up to lag earlier ones and its front is exactly lag requests old.
        wanted.push_back(wantedSensor(d, ratio));
        if (static_cast<int>(wanted.size()) > opt.lag + 1) wanted.pop_front();

        SensorControlParamIn in;
        in.sensorIds = d.sensorIds;
        for (auto& kv : d.info) {
            // Reads the counts left by earlier requests, so it has to run before this request's
            // decision. With a lag of 3, a sensor that streams in requests 0 to 2 is ready in
            // request 3; with a lag of 0 every sensor is ready from the start.
            kv.second->readyFlag = streamedFor[kv.first] >= opt.lag ? 1 : 0;
            in.sensorInfoMap[kv.first] = kv.second;
        }
        const camsim::SimSensor* main = camsim::sensor(d.sensorIds.front());
        // The full active array of the first sensor in HAL order, whatever the ratio or the
        // current master.
        in.defaultCropRegion = NSCam::MRect(0, 0, main->activeArray.w, main->activeArray.h);
        in.zoomRatio = ratio;
        in.zoomRatioList = d.ratioList;
        in.currentMasterId = previousMaster;
        // With a lag of 3, requests 0 to 2 carry -1 and request 3 carries the sensor wanted at
        // request 0. With a lag of 0 the front is the current request's own sensor.
        in.mRecommandId = static_cast<int>(wanted.size()) > opt.lag ? wanted.front() : -1;

        SensorControlParamOut out;
        // The top ratio still counts as zoom-in: with 41 ratios, index 40 is in and index 41 is
        // the first one out.
        Frame fr{static_cast<int>(f), f < ratios.size(), ratio, false, 0.f, in.currentMasterId, in.mRecommandId, -1, {}};
        // The return value is recorded for the table, but the results are read whether or not it
        // is true.
        fr.ok = policy.doDecision(out, in);
        fr.effective = out.zoomRatio;
        for (int id : d.sensorIds) {
            auto it = out.resultMap.find(id);
            // A sensor without a result gets no entry in the frame, and its streaming count stays
            // as it was.
            if (it == out.resultMap.end() || !it->second) continue;
            fr.results[id] = *it->second;
            // Should several results be marked as master, the last one in HAL order is kept.
            if (it->second->isMaster) fr.master = id;
            // Any state other than streaming resets the count, so a sensor has to stream for the
            // whole lag again before it is reported ready.
            streamedFor[id] = it->second->status == E_SENSOR_STATUS_STREAMING ? streamedFor[id] + 1 : 0;
        }
        // A request without a master leaves the previous one in place as the current master of the
        // next request.
        if (fr.master >= 0) previousMaster = fr.master;
        frames.push_back(fr);
        // The reference points into the vector and holds for this call; a later push_back may move
        // the frames.
        if (perFrame) perFrame(frames.back());
    }
    return frames;
}

std::string rectText(const NSCam::MRect& r) {
    char b[64];
    std::snprintf(b, sizeof(b), "%d,%d %dx%d", r.p.x, r.p.y, r.s.w, r.s.h);
    return b;
}

// fmt must contain one conversion for a double. Text beyond 31 characters is cut off by snprintf.
std::string num(double v, const char* fmt = "%.2f") {
    char b[32];
    std::snprintf(b, sizeof(b), fmt, v);
    return b;
}

const char* statusText(int s) { return s == 2 ? "stream" : s == 1 ? "standby" : "-"; }

// A sensor's short name on the master panel's levels.
std::string roleLabel(const camsim::SimSensor& s) {
    switch (s.role) {
        case camsim::SensorRole::Wide: return "W";
        case camsim::SensorRole::UltraWide: return "UW";
        case camsim::SensorRole::Tele: return "T";
        default: return "S" + std::to_string(s.id);
    }
}

// Chart: x is the zoom ratio on a log axis. Top panel: the master's role per
// request, zoom-in above zoom-out. Bottom panel: each sensor's preview crop
// width as a share of its active width, drawn while the sensor streams. Each
// panel has its title, the x axis its own, and the legend under them names
// every line: the master going up and going down, and each sensor's curve.
bool writePlot(const std::string& path, const BackDevice& d, const std::vector<Frame>& frames, std::string* err) {
    // Vertical layout in pixels: the master panel starts at 34, the crop panel covers 254 to 533,
    // the axis labels sit at 542, the axis title at 560 and the two legend rows at 584 and 606. A
    // change to any panel height moves everything below it, so H = 640 has to be checked too.
    const int W = 960, H = 640, left = 50, right = 20, top = 34;
    const int masterH = 180, gap = 40, cropH = 280;
    camsim::PlotCanvas c(W, H);
    const camsim::Rgb grid{220, 220, 220}, axis{60, 60, 60}, inColour{30, 90, 200}, outColour{220, 60, 40};
    // Indexed by role modulo 3 below, so a fourth sensor would share the first one's colour.
    const camsim::Rgb roleColour[] = {{0, 150, 90}, {30, 90, 200}, {200, 120, 0}};
    const double lo = std::log(d.ratioList.front()), hi = std::log(d.ratioList.back());
    const int plotW = W - left - right;
    // Maps the logarithm of the ratio onto the plot's columns, from left to left + plotW - 1. For
    // a range of 0.6 to 10, ratio 1.0 lies 18.2% along the axis and lands on column 211. The first
    // and last ratio must differ, or this divides by zero.
    auto xOf = [&](float r) { return left + static_cast<int>((std::log(r) - lo) / (hi - lo) * (plotW - 1)); };
    auto roleOf = [&](int id) {
        for (size_t i = 0; i < d.byRole.size(); ++i)
            if (d.byRole[i] == id) return static_cast<int>(i);
        return -1;
    };
    const int cropTop = top + masterH + gap;

    for (float r : {0.6f, 0.8f, 1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f}) {
        // xOf does not clamp, so a ratio outside the range would be drawn outside the panel.
        if (r < d.ratioList.front() || r > d.ratioList.back()) continue;
        c.line(xOf(r), top, xOf(r), top + masterH - 1, grid);
        c.line(xOf(r), cropTop, xOf(r), cropTop + cropH - 1, grid);
    }
    for (float b : d.ratioList) {  // break points in darker grey
        c.line(xOf(b), top, xOf(b), top + masterH - 1, {150, 150, 150});
        c.line(xOf(b), cropTop, xOf(b), cropTop + cropH - 1, {150, 150, 150});
    }
    c.frame(left, top, plotW, masterH, axis);
    c.frame(left, cropTop, plotW, cropH, axis);
    for (int q = 1; q < 4; ++q) c.line(left, cropTop + cropH * q / 4, left + plotW - 1, cropTop + cropH * q / 4, grid);
    for (int q = 0; q <= 4; ++q) {
        const std::string l = std::to_string(q * 25) + "%";
        // Uses the same scale as the crop curves: 0% is the panel's bottom row, 533, and 100% its
        // top row, 254. The label starts 5 pixels above its level.
        c.text(left - 6 - camsim::PlotCanvas::textWidth(l), cropTop + cropH - 1 - (cropH - 1) * q / 4 - 5, l, axis);
    }
    for (float r : {0.6f, 1.0f, 2.0f, 5.0f, 10.0f}) {
        if (r < d.ratioList.front() || r > d.ratioList.back()) continue;
        char b[16];
        std::snprintf(b, sizeof(b), r < 1.0f ? "%.1fx" : "%.0fx", r);
        c.text(xOf(r) - camsim::PlotCanvas::textWidth(b) / 2, cropTop + cropH + 8, b, axis);
    }

    // Master role levels: role 0 at the bottom of the panel.
    const int roles = static_cast<int>(d.byRole.size());
    // Splits the panel into equal bands and takes the middle of the role's band. With three roles
    // a band is 60 high, so role 0 is centred at 183, with the zoom-in line at 175 and the
    // zoom-out line at 191; the offset keeps the two from covering each other.
    auto yOfRole = [&](int role, bool zoomIn) {
        const int band = masterH / roles;
        return top + masterH - 1 - band * role - band / 2 + (zoomIn ? -8 : 8);
    };
    for (int role = 0; role < roles; ++role) {
        const std::string l = roleLabel(*camsim::sensor(d.byRole[role]));
        // The zoom-in line is 8 above the band's middle, so adding 3 starts the label 5 above the
        // middle, like the percent labels.
        c.text(left - 6 - camsim::PlotCanvas::textWidth(l), yOfRole(role, true) + 3, l, axis);
    }
    c.text(left, top - 16, "MASTER SENSOR OF EACH REQUEST", axis);
    c.text(left, cropTop - 16, "PREVIEW CROP WIDTH / ACTIVE ARRAY WIDTH, ZOOMING IN (LARGE DOT: MASTER)", axis);
    const std::string xTitle = "ZOOM RATIO (LOG SCALE)";
    c.text(left + (plotW - camsim::PlotCanvas::textWidth(xTitle)) / 2, cropTop + cropH + 26, xTitle, axis);
    // Legend: a swatch of each line's colour and what the line is.
    int lx = left, ly = cropTop + cropH + 50;
    // Advances lx past the swatch and the text, so entries follow each other on the row. The
    // caller moves to a new row by changing ly and lx, which are captured by reference.
    auto entry = [&](camsim::Rgb col, const std::string& what) {
        c.line(lx, ly + 4, lx + 24, ly + 4, col, 2);
        c.point(lx + 12, ly + 4, col, 2);
        lx += 32 + c.text(lx + 32, ly, what, axis) + 24;
    };
    entry(inColour, "MASTER, ZOOM GOING UP");
    entry(outColour, "MASTER, ZOOM GOING DOWN");
    ly += 22;
    lx = left + c.text(left, ly, "CROP CURVES:", axis) + 16;
    for (int role = 0; role < roles; ++role) {
        const camsim::SimSensor* s = camsim::sensor(d.byRole[role]);
        entry(roleColour[role % 3], "SENSOR " + std::to_string(s->id) + " " + s->name);
    }
    for (bool zoomIn : {true, false}) {
        // A negative px means there is no previous point yet. It is reset per direction, so the
        // two sweeps are not joined.
        int px = -1, py = -1;
        for (const Frame& f : frames) {
            if (f.zoomIn != zoomIn || f.master < 0) continue;
            const int x = xOf(f.ratio), y = yOfRole(roleOf(f.master), zoomIn);
            const camsim::Rgb col = zoomIn ? inColour : outColour;
            if (px >= 0) {
                // Drawn as steps: along the old level to the new ratio, then vertically to the new
                // level, so a hand-over appears at the request that made it.
                c.line(px, py, x, py, col, 2);
                c.line(x, py, x, y, col, 2);
            }
            c.point(x, y, col, 2);
            px = x;
            py = y;
        }
    }

    // Crop widths.
    for (int id : d.sensorIds) {
        const int role = roleOf(id);
        // Held as a double so that the share below is not an integer division.
        const double active = d.info.at(id)->activeSize.w;
        int px = -1, py = -1;
        for (const Frame& f : frames) {
            if (!f.zoomIn) continue;
            auto it = f.results.find(id);
            if (it == f.results.end() || it->second.status != E_SENSOR_STATUS_STREAMING) {
                // Breaks the curve, so no line bridges the requests in which the sensor was not
                // streaming.
                px = -1;
                continue;
            }
            // Clamped so a crop wider than the active array stays inside the panel. A crop of half
            // the width gives 0.5 and is drawn at row 533 - 139 = 394.
            const double share = std::min(1.0, it->second.previewCrop.s.w / active);
            const int x = xOf(f.ratio), y = cropTop + cropH - 1 - static_cast<int>(share * (cropH - 1));
            if (px >= 0) c.line(px, py, x, y, roleColour[role % 3], 2);
            c.point(x, y, roleColour[role % 3], it->second.isMaster ? 4 : 2);
            px = x;
            py = y;
        }
    }
    return c.savePng(path, err);
}

// What a reader of the table should not miss: requests whose master does not
// stream (the states are decided from the ratio before the hand-over keeps an
// old master), and requests at the top of the range, where the ratio lies in
// no sensor's interval and the policy answers sensor id 0.
std::string notes(const std::vector<Frame>& frames) {
    std::string standby, top;
    for (const Frame& f : frames) {
        // A frame without a master looks up -1, finds no result and adds nothing to the standby
        // list.
        auto it = f.results.find(f.master);
        const std::string at = num(f.ratio) + (f.zoomIn ? " in" : " out");
        if (it != f.results.end() && it->second.status != E_SENSOR_STATUS_STREAMING)
            standby += (standby.empty() ? "" : ", ") + at + " (sensor " + std::to_string(f.master) + ")";
        if (f.ratio >= gOptions.maxRatio) top += (top.empty() ? "" : ", ") + at + " (sensor " + std::to_string(f.master) + ")";
    }
    std::string h;
    if (!standby.empty())
        h += "<p>Master held on standby (states follow the ratio, the hand-over keeps the old master): " +
             camsim::htmlEscape(standby) + ".</p>\n";
    if (!top.empty())
        h += "<p>Master at the top of the range, where no interval holds the ratio and sensor id 0 is answered: " +
             camsim::htmlEscape(top) + ".</p>\n";
    return h;
}

// Returns 2 if no suitable logical camera is available and 1 if the policy cannot be obtained or
// an output file cannot be written.
int runZoom(camsim::SimContext& ctx) {
    const camsim::LogicalDevice* back = camsim::needLogical("zoom", camsim::LogicalUse::Zoom);
    if (!back) return 2;
    auto create = camsim::productFunction<CreateFn>(kCreateInstance);
    if (!create) {
        std::fprintf(stderr, "camsim zoom: the product has no CustomerSensorControl::createInstance\n");
        return 1;
    }
    // The HAL holds the policy by its interface; so does the simulator.
    std::shared_ptr<ISensorControl> policy = asSensorControl(create(0));
    if (!policy) {
        std::fprintf(stderr, "camsim zoom: createInstance gave no policy\n");
        return 1;
    }
    BackDevice d = makeDevice(gOptions.maxRatio);
    SensorControlParamInit init;
    init.deviceId = back->id;
    init.sensorIds = d.sensorIds;
    // Runs before the first decision, with the same sensor ids the requests carry; the matching
    // uninit follows the whole sweep.
    policy->init(init);
    camsim::ZoomPreviewSim preview;
    std::string previewErr;
    // A failed preview is not fatal: the sweep, the table and the chart go on, and just the
    // preview section is left out.
    const bool withPreview = preview.begin(d.sensorIds, &previewErr);
    if (!withPreview) std::fprintf(stderr, "camsim zoom: no zoom preview: %s\n", previewErr.c_str());
    std::vector<Frame> frames = runSweep(*policy, d, gOptions, [&](const Frame& f) {
        if (!withPreview) return;
        std::vector<int> streaming;
        // Walks the HAL order rather than the result map, which is sorted by id, so the streaming
        // list keeps the device's order.
        for (int id : d.sensorIds) {
            auto it = f.results.find(id);
            if (it != f.results.end() && it->second.status == E_SENSOR_STATUS_STREAMING) streaming.push_back(id);
        }
        preview.frame(f.ratio, f.zoomIn, f.master, streaming);
    });
    policy->uninit();

    // The rows below are filled by position: these eight columns first, then three per sensor in
    // HAL order. A new column has to be added in both places.
    std::vector<std::string> header = {"#", "dir", "ratio", "effective", "ok", "current", "recommend", "master"};
    for (int id : d.sensorIds) {
        const std::string n = std::to_string(id);
        header.push_back("s" + n + " status");
        header.push_back("s" + n + " preview");
        header.push_back("s" + n + " capture");
    }
    std::vector<std::vector<std::string>> rows;
    std::string text;
    for (const std::string& h : header) text += h + "\t";
    // Turns the last tab into the line end. The text cannot be empty here because of the fixed
    // columns.
    text.back() = '\n';
    for (const Frame& f : frames) {
        std::vector<std::string> row = {std::to_string(f.index), f.zoomIn ? "in" : "out", num(f.ratio),
                                        num(f.effective), f.ok ? "true" : "false", std::to_string(f.currentMaster),
                                        std::to_string(f.recommend), std::to_string(f.master)};
        for (int id : d.sensorIds) {
            auto it = f.results.find(id);
            if (it == f.results.end()) {
                // Fills all three of the sensor's columns so that the later sensors stay under
                // their headings.
                row.insert(row.end(), {"-", "-", "-"});
                continue;
            }
            row.push_back(statusText(it->second.status));
            row.push_back(rectText(it->second.previewCrop));
            row.push_back(rectText(it->second.captureCrop));
        }
        for (const std::string& cell : row) text += cell + "\t";
        text.back() = '\n';
        // The row is moved away, so its cells have to be added to the text before this.
        rows.push_back(std::move(row));
    }
    const std::string tablePath = ctx.outPath("zoom/zoom_sweep.tsv");
    if (!camsim::writeTextFile(tablePath, text)) {
        std::fprintf(stderr, "camsim zoom: cannot write %s\n", tablePath.c_str());
        return 1;
    }
    std::string err;
    if (!writePlot(ctx.outPath("zoom/zoom_sweep.png"), d, frames, &err)) {
        std::fprintf(stderr, "camsim zoom: %s\n", err.c_str());
        return 1;
    }

    std::string sensorsText;
    for (size_t role = 0; role < d.byRole.size(); ++role) {
        const camsim::SimSensor* s = camsim::sensor(d.byRole[role]);
        sensorsText += "sensor " + std::to_string(s->id) + " " + s->name + " (role " + std::to_string(role) +
                       ", basic ratio " + num(s->basicZoomRatio) + ")" + (role + 1 < d.byRole.size() ? "; " : "");
    }
    // The image path in this HTML repeats the one given to writePlot, so the two have to change
    // together.
    std::string html = "<p>" + camsim::htmlEscape(sensorsText) + ". The zoom goes from " + num(d.ratioList.front()) +
                       " to " + num(d.ratioList.back()) + " and back in " + std::to_string(frames.size()) +
                       " requests; the HAL's recommendation and ready flags trail by " + std::to_string(gOptions.lag) +
                       " requests, and each request's master is fed back as the current master.</p>\n"
                       "<p><img src=\"zoom/zoom_sweep.png\" style=\"max-width:90%\"></p>\n"
                       "<p>Top: master's role against the zoom ratio (log axis; grey lines at the break "
                       "points). Bottom: preview crop width as a share of the active width while a sensor streams "
                       "on the zoom-in; large dots mark the master. The legend under the chart names each line.</p>\n" +
                       notes(frames) + camsim::htmlTable(header, rows) +
                       "<p>Table as text: zoom/zoom_sweep.tsv</p>\n";
    ctx.addSection("Multi-camera zoom: master hand-over and crops", html);
    if (withPreview) ctx.addSection("Multi-camera zoom preview", preview.finish(ctx));
    std::printf("camsim zoom: %zu requests, table %s\n", frames.size(), tablePath.c_str());
    return 0;
}

// The fields' initial values become the defaults shown in the help. maxRatio has no option and
// keeps its initial value.
void setupZoom(CLI::App& app) {
    // The lower limit also keeps the step count off zero, which sweep divides by.
    app.add_option("--steps", gOptions.steps, "requests per sweep direction")->capture_default_str()->check(
        CLI::Range(2, 1000));
    // 0 is allowed and means no delay: the recommendation follows the current ratio and every
    // sensor is ready at once.
    app.add_option("--lag", gOptions.lag, "requests the recommendation and ready flags trail the zoom")
        ->capture_default_str()
        ->check(CLI::Range(0, 50));
    camsim::addSceneOptions(app);
}

}  // namespace

CAMSIM_COMMAND("zoom", "sweep the zoom ratio of the back camera through the sensor-control policy", 20, setupZoom,
               runZoom);
