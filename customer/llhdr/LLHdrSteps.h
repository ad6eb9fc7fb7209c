#pragma once
// The low-light HDR member's own steps, apart from the burst frame it runs
// in: the selection rule, each frame's exposure record (from the 3A's EV
// capture) sent with the frame and read back from its input HAL metadata,
// and the short frame's fields of the parameter block.
#include <NS3Av3/IHal3A.h>
#include <NSCam/IMetadata.h>
#include <NSCam/NSPipelinePlugin/PipelinePlugin.h>

#include <cstddef>

#include "kelo3rd/CameraAlgoParams.h"
#include "kelo3rd/KeloAlgoRecords.h"

namespace kelo {
namespace llhdr {

constexpr MINT32 kCameraModeLlhdr = 0x40000;  // CAMERA_MODE_LLHDR
constexpr int kMaxFrames = 7;                 // EV entries and the one batch 0..6
constexpr int kShortFrame = 6;                // its record gives the short exposure fields
constexpr MUINT8 kSceneModeHdr = 18;          // ANDROID_CONTROL_SCENE_MODE_HDR
constexpr MINT32 kRawCaptureType = 2;
constexpr MINT64 kShotMode = 0x40000;
// Bytes of a frame's exposure record sent as KELO_CAPTURE_PARAM: the
// CaptureParam_T part, without the LTM flag.
constexpr size_t kCaptureParamBytes = sizeof(NS3Av3::CaptureParam_T);

// The mode bit or the forcing switch (1) select the provider; logged.
bool selected(MINT32 currentMode, MINT32 enable);

// The member's part of a frame's extra settings: HAL KELO_CAPTURE_PARAM (the
// record's 36 bytes), HAL_PRIVATE_IMAGE_FORMAT 0x2213, raw capture type 2;
// app scene mode HDR; the selection's field at 372 set to 1.
void addFrameSettings(NSCam::NSPipelinePlugin::MultiFrame::Selection& sel, NSCam::IMetadata* app,
                      NSCam::IMetadata* hal, const NS3Av3::CaptureParam_T& record);

// The record read back from a frame's input HAL metadata. Only an entry of
// at least 36 bytes is taken; otherwise (no metadata, no entry, a shorter
// one) the values are 0, with an error line when the metadata exists.
struct ReadBack {
    bool found = false;
    NS3Av3::CaptureParam_T record{};
};
ReadBack readCaptureParam(const NSCam::IMetadata* hal, int index);

// Frame 6: the short exposure fields from its record.
void writeShortFrameFields(CameraAlgoParams* params, const NS3Av3::CaptureParam_T& record);

// The app values every frame reads: the dump timestamp (0), the camera mode
// (0) and the JPEG orientation (270), defaults without app metadata.
struct AppValues {
    MUINT64 dumpTimestamp = 0;
    MINT32 currentMode = 0;
    MINT32 orientation = 270;
};
AppValues readAppValues(const NSCam::IMetadata* app);


}  // namespace llhdr
}  // namespace kelo
