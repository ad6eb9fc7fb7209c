/*
 * Drives the zoom preview provider through a sweep of zoom ratios and reports what it decided on
 * each request. The calls go in order: begin negotiates and initialises the provider, frame builds
 * and processes one request, finish shuts the provider down and returns the report's HTML. Impl
 * carries the state between them, with one FrameRecord per request, from which finish picks
 * pictures and fills the table. The stereo feature mode is global: begin changes it, and finish
 * puts back the saved value.
 */
#include "ZoomPreviewSim.h"

#include <NSCam/IGenericContainer.h>
#include <NSCam/StereoSettingProvider.h>
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Handles.h>
#include <camhal_testing/ImageBuffers.h>
#include <camhal_testing/MetaBuilder.h>
#include <camhal_testing/ProviderDriver.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "Device.h"
#include "MultiCamScene.h"
#include "PngWriter.h"
#include "SceneInput.h"
#include <camhal_testing/Services.h>
#include "kelo3rd/keloalgointerfacefuncs.h"

namespace camsim {

using namespace NSCam;
using namespace NSCam::NSPipelinePlugin;

namespace {
constexpr int kW = 640, kH = 480;
// Goes both into the provider's selection and to the FOVA reader, so the two name the same
// configuration; change it for both or neither.
constexpr MINT64 kConfigTimestamp = 20261223;
// About 30 frames a second: request 3 is stamped 1000000000 + 3 * 33333333 = 1099999999.
constexpr MINT64 kFrameNs = 33333333;

// One request's outcome, copied out as values and text because the parameter block and the
// container move on with later requests. `out` is set for zoom-in requests only, the ones finish
// may show as pictures.
struct FrameRecord {
    float ratio;
    bool zoomIn;
    int policyMaster;
    std::string inputs;
    MERROR status;
    int recommend, current;
    int cropFromInput;
    std::string crop;
    std::string fova;
    std::shared_ptr<camhal::HostImageBuffer> out;
};

// All four values are passed whatever the format uses; printf ignores surplus arguments, so
// callers fill with 0. Conversions must be floating-point ones: an integer arrives as a double and
// is printed with %.0f.
std::string text(const char* fmt, double a, double b, double c, double d) {
    char buf[96];
    std::snprintf(buf, sizeof(buf), fmt, a, b, c, d);
    return buf;
}
}  // namespace

struct ZoomPreviewSim::Impl {
    std::unique_ptr<camhal::ProviderDriver<Join>> drv;
    std::vector<FrameRecord> frames;
    std::shared_ptr<IGenericContainer> fova;
    float widest = 1.0f;
    std::set<int> facesNoted;  // cameras whose block faces the report has
    MUINT32 savedMode = 0;
    int index = 0;
};

ZoomPreviewSim::ZoomPreviewSim() : mImpl(new Impl) {}
ZoomPreviewSim::~ZoomPreviewSim() = default;

// Call frame only after this has returned true. Each id must be one that sensor() knows, as its
// result is used without a null test.
bool ZoomPreviewSim::begin(const std::vector<int>& sensorIds, std::string* err) {
    Impl& m = *mImpl;
    // Read before the bit is added, so finish restores exactly what was there. The mode is set
    // ahead of the lookup and negotiation, which therefore run with it.
    m.savedMode = StereoSettingProvider::getStereoFeatureMode();
    StereoSettingProvider::setStereoFeatureMode(m.savedMode | 0x20);  // multi-camera zoom
    auto drv = camhal::ProviderDriver<Join>::fromRegistry("KELO_SAT_PREVIEW");
    if (!drv) {
        if (err) *err = "no KELO_SAT_PREVIEW provider registered";
        return false;
    }
    m.drv.reset(new camhal::ProviderDriver<Join>(drv));
    Join::Selection sel;
    sel.mSelStage = 0;
    sel.mMaxOutputSize = MSize(kW, kH);
    sel.mTimestamp = kConfigTimestamp;
    for (int id : sensorIds) sel.mSensorIdList.push_back(static_cast<MUINT32>(id));
    if (m.drv->negotiate(sel) != 0) {
        if (err) *err = "the zoom preview provider declined the configuration";
        return false;
    }
    m.drv->init();
    m.fova = IGenericContainerManager::getReader("camsim", kConfigTimestamp, 1);
    // A starting value above the expected ratios, lowered to the smallest basic ratio: cameras of
    // 0.6, 1 and 3 give 0.6. Every camera view is then drawn relative to that one field of view.
    m.widest = 10.0f;
    for (int id : sensorIds) m.widest = std::min(m.widest, sensor(id)->basicZoomRatio);
    return true;
}

// The order of `streaming` matters: its first camera becomes the Main1 input and its second Main2;
// further ones are not fed. `zoomIn` and `policyMaster` do not reach the provider, they only go
// into the record.
void ZoomPreviewSim::frame(float ratio, bool zoomIn, int policyMaster, const std::vector<int>& streaming) {
    Impl& m = *mImpl;
    if (!m.drv) return;
    const int idx = m.index++;
    const MINT64 ts = 1000000000 + idx * kFrameNs;
    auto req = std::make_shared<Join::Request>();
    IMetadata hal = camhal::MetaBuilder()
                        .rect(MTK_3A_PRV_CROP_REGION, MRect(0, 0, kW, kH))
                        .i64(MTK_P1NODE_FRAME_TIMESTAMP, ts)
                        .i32(MTK_PIPELINE_FRAME_NUMBER, idx)
                        .build();
    std::string inputs;
    // Holds a reference to each input image until the function returns, past the process call.
    std::vector<std::shared_ptr<camhal::HostImageBuffer>> keep;
    // A photograph's faces, detected on the first streaming camera's view.
    const Scene* photo = activeScene();
    // Published before process, under the first camera's id and the same timestamp the metadata
    // carries. The region is the one used to map block faces back below, so the coordinates agree.
    if (photo && !streaming.empty()) {
        const SimSensor* s = sensor(streaming[0]);
        const PictureRegion view = cameraViewRegion(*photo, kW, kH, s->basicZoomRatio, m.widest);
        camhal::publishFaces(s->id, ts, faceSpecs(*photo, view, kW, kH), faceArrays(*photo, view, kW, kH));
    }
    for (size_t i = 0; i < streaming.size() && i < 2; ++i) {
        const SimSensor* s = sensor(streaming[i]);
        auto img = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
        // The last argument differs for every input of the sweep: request 0 uses 1 and 2, request
        // 1 uses 8 and 9. It depends only on the request's index and the input's position, so a
        // repeated sweep passes the same values.
        drawCameraView(*img, s->basicZoomRatio, m.widest, static_cast<uint32_t>(idx * 7 + i + 1));
        keep.push_back(img);
        IMetadata dyn = camhal::MetaBuilder()
                            .i64(ANDROID_SENSOR_EXPOSURE_TIME, 20000000)
                            .i32(MTK_SENSOR_SENSITIVITY, 100 * (static_cast<int>(i) + 1))
                            .i64(ANDROID_SENSOR_TIMESTAMP, ts)
                            .f(MTK_LENS_FOCUS_DISTANCE, 1.0f)
                            .u8(MTK_CONTROL_AF_STATE, 2)
                            .build();
        JoinImageInfo_t& info = i == 0 ? req->mIBufferMain1Info : req->mIBufferMain2Info;
        info.mSensorId = s->id;
        info.mActiveArraySize[0] = s->activeArray.w;
        info.mActiveArraySize[1] = s->activeArray.h;
        // Elements 2 and 3 are the width and height; with the full active array and the full
        // frame, the input is described as uncropped.
        info.mISensorClip[2] = static_cast<float>(s->activeArray.w);
        info.mISensorClip[3] = static_cast<float>(s->activeArray.h);
        info.mIZoomRegion[2] = kW;
        info.mIZoomRegion[3] = kH;
        if (i == 0) {
            req->mIBufferMain1 = camhal::bufferHandle(img);
            req->mIMetadataHal1 = camhal::metadataHandle(hal);
            req->mIMetadataDynamic1 = camhal::metadataHandle(dyn);
        } else {
            req->mIBufferMain2 = camhal::bufferHandle(img);
            req->mIMetadataHal2 = camhal::metadataHandle(hal);
            req->mIMetadataDynamic2 = camhal::metadataHandle(dyn);
        }
        inputs += (inputs.empty() ? "" : ", ") + std::to_string(s->id);
    }
    auto out = camhal::allocImage(eImgFmt_NV21, MSize(kW, kH));
    req->mOBufferFull = camhal::bufferHandle(out);
    req->mIMetadataApp = camhal::metadataHandle(camhal::MetaBuilder().f(KELO_CONTROL_ZOOM_RATIO, ratio).build());
    req->mOMetadataApp = camhal::metadataHandle();
    req->mOMetadataHal = camhal::metadataHandle();

    FrameRecord r;
    r.ratio = ratio;
    r.zoomIn = zoomIn;
    r.policyMaster = policyMaster;
    r.inputs = inputs;
    r.status = m.drv->process(req);
    // Read after process, so the values are those left by this request. Without a block both
    // master columns show -1.
    const CameraAlgoParams* b = keloalgointerfacefuncs::getInstance()->ops->get_sat_params();
    r.recommend = b ? b->satRecommendMasterCamera : -1;
    // The faces the block carries for their camera, mapped back once per camera.
    for (size_t i = 0; photo && b && i < streaming.size() && i < 2; ++i) {
        const SimSensor* s = sensor(streaming[i]);
        const _tagKeloFaceInfo& fi = b->satCameraInputs[i].fdMetadata;
        // The count is tested before the insert, so a camera whose block has no faces yet is tried
        // again on later requests. Once noted, insert returns false and the camera is skipped.
        if (fi.faceNum <= 0 || !m.facesNoted.insert(s->id).second) continue;
        const std::vector<Box> boxes = blockFaceBoxes(fi);
        noteBlockFaces("KELO_SAT_PREVIEW (" + std::string(s->name) + ")", boxes,
                       cameraViewRegion(*photo, kW, kH, s->basicZoomRatio, m.widest), kW, kH);
    }
    r.current = b ? b->satCurrentMasterCameraId : -1;
    const JoinImageInfo_t& o = req->mOBufferFullInfo;
    r.cropFromInput = o.mOCropFromInput;
    r.crop = text("%.0f,%.0f %.0fx%.0f", o.mOCropRegion[0], o.mOCropRegion[1], o.mOCropRegion[2], o.mOCropRegion[3]);
    // The last record is the newest. An empty container leaves the text empty.
    std::vector<IGenericContainer::Data> recs = m.fova->query();
    if (!recs.empty())
        r.fova = text("recommend %.0f, current %.0f, shift %.0f,%.0f", recs.back().satRecommendMasterCamera,
                      recs.back().satCurrentMasterCameraId, recs.back().satShiftX, recs.back().satShiftY);
    if (zoomIn) r.out = out;
    m.frames.push_back(r);
}

// Returns an empty string when there is no driver, so a second call yields nothing. The provider
// is shut down and released before the mode is restored.
std::string ZoomPreviewSim::finish(SimContext& ctx) {
    Impl& m = *mImpl;
    if (!m.drv) return "";
    m.drv->uninit();
    m.drv.reset();
    StereoSettingProvider::setStereoFeatureMode(m.savedMode);

    // Pictures: the zoom-in outputs one frame before, at and after each change
    // of the algorithm's master.
    std::vector<size_t> picks;
    // Starts at 1 because each request is compared with the one before. Only changes seen on a
    // zoom-in request count.
    for (size_t i = 1; i < m.frames.size(); ++i) {
        if (!m.frames[i].zoomIn || m.frames[i].current == m.frames[i - 1].current) continue;
        // The test against picks.back() keeps the list ascending without duplicates when changes
        // lie close together: a change at 5 picks 4, 5 and 6, and another at 6 adds only 7.
        // Zoom-out neighbours are passed over since they have no image.
        for (size_t k = i - 1; k <= i + 1 && k < m.frames.size(); ++k)
            if (m.frames[k].zoomIn && (picks.empty() || picks.back() < k)) picks.push_back(k);
    }
    std::string pictures;
    for (size_t k : picks) {
        const FrameRecord& f = m.frames[k];
        char name[64];
        // The number is the request's index, the same as in the table's first column: request 7
        // becomes sat_frame_007.png. The name is relative to the output folder and doubles as the
        // image source, so the page has to lie in that folder.
        std::snprintf(name, sizeof(name), "zoom/sat_frame_%03zu.png", k);
        std::string err;
        if (f.out && writeYuvPng(ctx.outPath(name), *f.out, &err))
            pictures += "<figure style=\"display:inline-block;margin:4px\"><img src=\"" + std::string(name) +
                        "\" width=\"240\"><figcaption>" + text("%.2fx", f.ratio, 0, 0, 0) + ", master " +
                        std::to_string(f.current) + "</figcaption></figure>\n";
        else
            std::fprintf(stderr, "camsim zoom: %s: %s\n", name, err.c_str());
    }
    // Must keep the same order and number of columns as the rows below; htmlTable does not match
    // them up.
    std::vector<std::string> header = {"#",      "dir",   "ratio", "policy master", "inputs", "status",
                                       "recommend", "current", "crop from input", "output crop", "newest FOVA record"};
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < m.frames.size(); ++i) {
        const FrameRecord& f = m.frames[i];
        rows.push_back({std::to_string(i), f.zoomIn ? "in" : "out", text("%.2f", f.ratio, 0, 0, 0),
                        std::to_string(f.policyMaster), f.inputs, std::to_string(f.status), std::to_string(f.recommend),
                        std::to_string(f.current), std::to_string(f.cropFromInput), f.crop, f.fova});
    }
    std::string fovaText;
    for (const auto& d : m.fova->query())
        fovaText += "<li>" + text("recommend %.0f, current %.0f, shift %.0f,%.0f", d.satRecommendMasterCamera,
                                  d.satCurrentMasterCameraId, d.satShiftX, d.satShiftY) + "</li>";
    // The pictures and the list go in as ready markup, while htmlTable escapes its own cells.
    return "<p>The zoom preview provider on every request of the sweep: one scene seen through each streaming "
           "camera's field of view, merged by the algorithm stand-in from the master camera's crop of the zoom "
           "block. Pictures around each hand-over of the algorithm's master (zoom-in):</p>\n" +
           pictures + "<p>FOVA container after the sweep (capacity 3, oldest first):</p><ul>" + fovaText + "</ul>\n" +
           htmlTable(header, rows);
}

}  // namespace camsim
