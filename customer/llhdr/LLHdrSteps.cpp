/*
 * Holds the stateless steps behind the low-light HDR provider: the selection rule, the settings
 * sent with a frame, and their translation on return. addFrameSettings and readCaptureParam form a
 * pair that passes an exposure record through HAL metadata as raw bytes, so tag, size and record
 * layout must agree on both sides. writeShortFrameFields then scales such a record for the
 * algorithm's block.
 */
#include "llhdr/LLHdrSteps.h"

#include <NSCam/ImageFormat.h>
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "keloalgo/KeloMetadata.h"
#include "llhdr/KeloLLHDRLog.h"

using namespace NSCam;
using NS3Av3::CaptureParam_T;

namespace kelo {
namespace llhdr {

bool selected(MINT32 currentMode, MINT32 enable) {
    bool on = enable == 1 || (currentMode & kCameraModeLlhdr) != 0;
    // Going through MUINT32 avoids sign extension: a mode of -1 prints as 0xffffffff, not as
    // sixteen f digits.
    unsigned long mode = static_cast<MUINT32>(currentMode);
    unsigned long bit = static_cast<MUINT32>(kCameraModeLlhdr);
    if (on)
        MY_LOGD_AS("negotiate", "LLHDR need to execute LLHDR: m_enable=%d, currentmode:0x%lx, CAMERA_MODE_LLHDR=0x%lx", enable, mode,
                bit);
    else
        MY_LOGD_AS("negotiate", "LLHDR No need to execute LLHDR: m_enable=%d, currentmode:0x%lx, CAMERA_MODE_LLHDR=0x%lx", enable,
                mode, bit);
    return on;
}

void addFrameSettings(NSPipelinePlugin::MultiFrame::Selection& sel, IMetadata* app, IMetadata* hal,
                      const CaptureParam_T& record) {
    if (hal) {
        IMetadata::Memory mem;
        mem.append(&record, kCaptureParamBytes);
        setEntry<IMetadata::Memory>(hal, KELO_CAPTURE_PARAM, mem);
        // Must name the same format as kRawFormat, which negotiate requires for the buffers.
        setEntry<MINT32>(hal, HAL_PRIVATE_IMAGE_FORMAT, eImgFmt_BAYER16_UNPAK);
        setEntry<MINT32>(hal, MTK_KELO_RAW_CAPTURE_TYPE, kRawCaptureType);
        MY_LOGD_AS("negotiate", "Set MTK_KELO_RAW_CAPTURE_TYPE to 2!");
    }
    if (app) setEntry<MUINT8>(app, ANDROID_CONTROL_SCENE_MODE, kSceneModeHdr);
    sel.mField372 = 1;
}

ReadBack readCaptureParam(const IMetadata* hal, int index) {
    ReadBack rb;
    IMetadata::Memory mem;
    if (!hal) return rb;
    if (!getEntry<IMetadata::Memory>(hal, KELO_CAPTURE_PARAM, mem, 0)) {
        MY_LOGE_AS("updateParameters", "LLHDR RequestID:%d no KELO_CAPTURE_PARAM in the HAL metadata: exposure values 0", index);
        return rb;
    }
    // A longer block is accepted and its tail ignored; a shorter one would make the copy below
    // read past its end.
    if (mem.size() < kCaptureParamBytes) {
        MY_LOGE_AS("updateParameters", "LLHDR RequestID:%d KELO_CAPTURE_PARAM holds %zu bytes, %zu needed: exposure values 0", index,
                mem.size(), kCaptureParamBytes);
        return rb;
    }
    std::memcpy(&rb.record, mem.array(), kCaptureParamBytes);
    rb.found = true;
    return rb;
}

void writeShortFrameFields(CameraAlgoParams* params, const CaptureParam_T& record) {
    // Float division keeps fractions: u4IspGain 8192 gives 2.0, u4AfeGain 1536 gives 1.5 and
    // u4Eposuretime 30500 gives 30.5. The values are logged before the null test, so they show up
    // even without a block.
    float isp = static_cast<float>(record.u4IspGain) / 4096.0f;
    float sensor = static_cast<float>(record.u4AfeGain) / 1024.0f;
    float expo = static_cast<float>(record.u4Eposuretime) / 1000.0f;
    MY_LOGD_AS("updateParameters", "LLHDR sensorGainShort: %f, expoTimeShort: %f, ispGainShort: %f", sensor, expo, isp);
    if (!params) return;
    params->ispGainShort = isp;
    params->sensorGainShort = sensor;
    params->expoTimeShort = expo;
}

}  // namespace llhdr
}  // namespace kelo
