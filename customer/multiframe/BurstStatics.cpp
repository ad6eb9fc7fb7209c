// The sensor's static facts the members read on a burst's first frame, with
// the members' lines (the member's word where its lines carry one).
#include <NSCam/metadata/Tags.h>

#include <cstring>

#include "multiframe/BurstProvider.h"

#include "multiframe/BurstLog.h"

using namespace NSCam;

namespace kelo {
namespace mf {

// Reads the step first, then the range, independently of each other. A missing or wrongly typed
// entry is only logged, and the matching member keeps its former value.
void BurstProvider::readAECompensation(const IMetadata& st) {
    readAECompensationStep(st);
    IMetadata::IEntry range = st.entryFor(MTK_CONTROL_AE_COMPENSATION_RANGE);
    if (!range.isEmpty() && range.type() == TYPE_MINT32) {
        // The loop is bounded by both the two-element field and the entry's own count, so a range
        // with one item fills element 0 and leaves element 1 as it was.
        for (size_t k = 0; k < 2 && k < range.count(); ++k) {
            mAECompensationRange[k] = range.itemAt(k, Type2Type<MINT32>());
            MY_LOGD_AS("negotiate", "%s mAECompensationRange[%zu]: %d, count=%zu", mTraits.text, k, mAECompensationRange[k],
                    range.count());
        }
    } else {
        MY_LOGE_AS("negotiate", "%s !no static info: MTK_CONTROL_AE_COMPENSATION_RANGE", mTraits.text);
    }
}

// Turns the rational step into the float that evToCompensation divides by; 1/2 becomes 0.5. With a
// denominator below 1 mfExpCompStep keeps its former value.
void BurstProvider::readAECompensationStep(const IMetadata& st) {
    IMetadata::IEntry step = st.entryFor(MTK_CONTROL_AE_COMPENSATION_STEP);
    if (!step.isEmpty() && step.type() == TYPE_MRational) {
        // The rational is stored even when it can't be divided, because evToCompensation prints it
        // when it refuses an EV.
        mAECompensationStep = step.itemAt(0, Type2Type<MRational>());
        // A zero or negative step is kept out of the divisions (evToCompensation).
        if (mAECompensationStep.denominator >= 1)
            mfExpCompStep = static_cast<float>(mAECompensationStep.numerator) /
                            static_cast<float>(mAECompensationStep.denominator);
        MY_LOGD_AS("negotiate", "%s mAECompensationStep(%d/%d), mfExpCompStep: %f ", mTraits.text, mAECompensationStep.numerator,
                mAECompensationStep.denominator, static_cast<double>(mfExpCompStep));
    } else {
        MY_LOGE_AS("negotiate", "%s !no static info: MTK_CONTROL_AE_COMPENSATION_STEP", mTraits.text);
    }
}

// Here op is only the log tag of the calling operation. Without the static fact bayerFilter keeps
// its former value, so a caller can't tell from this method that the fact was missing.
void BurstProvider::readColorFilter(const kelo::SensorStatic& st, const char* op) {
    if (st.hasColorFilter) {
        bayerFilter = st.colorFilter;
        MY_LOGD_AS(op, "%s bayerFilter : %s(%d)", mTraits.text, bayerFilterTypeToStr(bayerFilter), bayerFilter);
    } else {
        MY_LOGE_AS(op, "%s !no static info: MTK_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT("
                       "ANDROID_SENSOR_INFO_COLOR_FILTER_ARRANGEMENT)",
                   mTraits.text);
    }
}

// The three facts are independent, and a missing one is logged and leaves its members alone.
// pipelineCameraId follows the facing, and buildCapturePlan picks the parameter block by it, so
// this must run before a plan that refreshes the block.
void BurstProvider::readSensorTexts(const kelo::SensorStatic& st, const char* op) {
    if (st.hasFacing) {
        cameraFacingShot = st.facing;
        MY_LOGD_AS(op, "cameraFacingShot : %d, mOpenId: %d", cameraFacingShot, mOpenId);
        pipelineCameraId = kelo::pipelineCameraIdForFacing(st.facing);
    } else {
        MY_LOGE_AS(op, "!no static info: MTK_SENSOR_INFO_FACING(ANDROID_LENS_FACING), mOpenId: %d", mOpenId);
    }
    // Each text is taken whole over its zeroed field: a shorter name leaves
    // nothing of a longer one.
    if (st.hasType) {
        // The size is that of the destination, so st.type has to hold at least as many bytes. The
        // log below bounds the text with a precision because a name that fills the field has no
        // terminator.
        std::memcpy(cameraTypeShot, st.type, sizeof(cameraTypeShot));
        MY_LOGD_AS(op, "cameraTypeShot: %.*s, count=%d", static_cast<int>(sizeof(cameraTypeShot)), cameraTypeShot,
                st.typeCount);
    } else {
        MY_LOGE_AS(op, "cameraTypeShot !no static info: COM_KELO_CHI_OVERRIDE_CAMERATYPE");
    }
    // Same rule as for the type: the copy takes the destination's full size, and the printed text
    // is bounded by it.
    if (st.hasComposition) {
        std::memcpy(cameraCompositionShot, st.composition, sizeof(cameraCompositionShot));
        MY_LOGD_AS(op, "cameraCompositionShot: %.*s, count=%d", static_cast<int>(sizeof(cameraCompositionShot)),
                cameraCompositionShot, st.compositionCount);
    } else {
        MY_LOGE_AS(op, "cameraCompositionShot !no static info: KELO_CAMERA_COMPOSITION");
    }
}

}  // namespace mf
}  // namespace kelo
