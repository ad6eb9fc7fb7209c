#pragma once
// The HDR member's own steps, apart from the burst frame it runs in: the
// selection rule, the per-frame capture settings and dummy frames it asks the
// HAL for, and its parameter translation (faces, gains and shutters, the
// last frame's fields).
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {
namespace hdr {

constexpr MINT32 kCameraModeHdr = 0x2;  // CAMERA_MODE_HDR
constexpr int kMaxFrames = 6;           // hdrGains / hdrShutters / EV entries
constexpr MUINT8 kSceneModeHdr = 18;    // ANDROID_CONTROL_SCENE_MODE_HDR
constexpr MINT32 kRawCaptureType = 3;
constexpr MINT64 kShotMode = 2;

// The app controls that decide an HDR capture, with their defaults.
struct Controls {
    MINT32 hdrState = 0;
    MINT32 currentMode = 0;
    MINT32 flicker = 1;
};
Controls readControls(const NSCam::IMetadata* control);

// HDR state 1, the HDR mode bit or the forcing switch (1) select HDR; logged.
bool selected(const Controls& c, MINT32 enable);

// The HDR member's part of a frame's extra capture settings (the frame adds
// the shared flags): app, the frame's AE compensation (none when `aeExpComp`
// is null) and the HDR scene mode; HAL, raw capture type 3.
void addFrameSettings(NSCam::IMetadata* app, NSCam::IMetadata* hal, const MINT32* aeExpComp);

// Dummy frames after the burst: empty dummy app and HAL metadata on every
// frame; on the last one the selection announces `delayedFrames` dummy frames
// (at most 255) and the dummy HAL metadata carries KELO_HDR_DUMMY_FRAME = 1.
void attachDummyFrames(NSCam::NSPipelinePlugin::MultiFrame::Selection& sel, MUINT32 delayedFrames,
                       bool lastFrame);

// Gain from the sensor's ISO: v = iso / 100, min(v, 64) * (v / 64 above 64).
float gainFromSensitivity(MINT32 iso);

// A frame's gain and shutter (ms) from its dynamic metadata; 1.0 and 33.0
// without one. Logs the 3A gains it finds.
struct FrameExposure {
    float gain = 1.0f;
    float shutterMs = 33.0f;
};
FrameExposure frameExposure(const NSCam::IMetadata* dynamic, int index, int count);

// The faces of the burst, taken on frame 0: the app metadata's face
// rectangles (at most 10); without any, on the two devices that need it, the
// newest face result within [p1 - tolerance, p1] of the face container.
_tagKeloFaceInfo burstFaces(const NSCam::IMetadata* app, const NSCam::IMetadata* hal,
                            MINT32 fdTolerance);
// The device model reads "QM3503R_ZN" or "QM3504R_ZN".
bool facesFromContainerOnThisDevice();

// The last frame's fields of the block: shot mode, camera type "Master",
// facing -1, JPEG orientation (270 without one), the four states and the dump
// timestamp (0 without app metadata).
void writeLastFrameFields(CameraAlgoParams* params, const NSCam::IMetadata* app);

// The gains and shutters of a burst, indexed by frame.
struct BurstExposures {
    float gains[kMaxFrames] = {};
    float shutters[kMaxFrames] = {};
};

// The member's parameter translation of frame `index` of `count`:
//   frame 0: entries the burst does not reach are zeroed, then the faces;
//   the last frame (also of a burst of one): the last-frame fields;
//   every frame: its gain and shutter (an index past the six entries is
//   logged and stored nowhere), hdrFrameMode;
//   the last frame: all six gains and shutters into the block.
void translateFrame(CameraAlgoParams* params, BurstExposures& burst, int index, int count,
                    const NSCam::IMetadata* app, const NSCam::IMetadata* hal, const NSCam::IMetadata* dynamic,
                    MINT32 fdTolerance);

// End of the burst: the 3A of the sensor (user "HDR provider") is told with
// command 0x200 and destroyed under the same name; without a 3A, an error line.
void notifyBurstDone(MINT32 sensorId);

// 4 for a burst of 3 frames, else 0.
inline MINT32 frameModeFor(int count) { return count == 3 ? 4 : 0; }

}  // namespace hdr
}  // namespace kelo
