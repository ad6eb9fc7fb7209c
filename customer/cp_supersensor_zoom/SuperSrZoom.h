#pragma once
// The super-resolution zoom provider: for a zoomed still capture in the
// clear-zoom mode it asks the HAL for six full-size NV21 frames, collects
// them, and hands all six to the capture algorithm after the last one. When
// the algorithm fails, the first input frame is delivered as the output.
//
// The collection and completion protocol (process, abort, uninit, the
// release of every held buffer and the one outcome per request) is the burst
// frame's; this unit adds the property, the negotiation, the translation and
// the frame stage with its one algorithm call.
#include <pthread.h>

#include "keloalgo/KeloExport.h"
#include "multiframe/BurstProvider.h"

// Serialises init, uninit and process of every instance.
extern KELO_EXPORT pthread_mutex_t zoomprocesslock;

class SuperSensorZoom : public kelo::mf::BurstProvider {
public:
    static constexpr MINT32 CAMERA_MODE_CLEARZOOM = 0x1000000;
    static constexpr MUINT8 kBurstFrames = 6;

    SuperSensorZoom();

    const Property& property() override;
    MERROR negotiate(Selection& sel) override;

    // Node stages; `request` is the frame's Request, `callback` its
    // RequestCallback (may be null).
    int updateMetaData(void* request, void* callback) override;
    int updateParameters(void* request, void* callback) override;
    int processFrame(void* request, void* callback) override;

    // For the tests: what the burst holds.
    int32_t openId() const { return mOpenId; }
    const CameraAlgoParams* params() const { return mParams; }
    const VImageInfo2List& inputImages() const { return mInputImages; }
    const NSCam::IImageBuffer* firstInput() const { return mFirstInput; }
    const NSCam::IImageBuffer* output() const { return m_pOImgBuffer; }

protected:
    // The one algorithm pass runs in processFrame; the frame's batch hook is
    // not used.
    kelo::mf::BatchRange batchAt(int index, int count) const override;
    int inputRecordFormat() const override { return 1; }
    int outputRecordFormat() const override { return 1; }
    void dumpPrefix(const Request& r, bool input, const char* dir, char* out, size_t n) const override;
    mode_t dumpDirMode() const override;
};
