/*
 * Fixes the byte layout of the block passed to the algorithm library and gives a fresh block its
 * starting values. The number in a member's comment is its byte offset, and the static_asserts
 * after the struct check the size, the alignment and the start of every member, so a shifted field
 * stops the build instead of silently moving data. The constructor runs resetToDefaults, and
 * create goes through the constructor, so a new block starts from the same state either way.
 * Inputs and results share the one record, and many values exist twice, once for preview and once
 * for capture, so a writer has to pick the field of its own path.
 */
#pragma once
// The algorithm parameter block: the one record handed to every algorithm call.
//
// The layout is shared with the algorithm library, so every field position is
// pinned below. Padding between known positions is named mReserved_<offset>;
// fields that gain a name later take their bytes out of the padding around
// them (split the array, keep the offsets of everything else). The preview 3A
// group lies before realGain2 and between the capture gains after it.
//
// The record is 324496 bytes: it lives on the heap (CameraAlgoParams::create)
// or inside the algorithm library, never on a stack.
#include <NSCam/MTypes.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "kelo3rd/KeloAlgoRecords.h"

// Has to stay a plain standard-layout record: offsetof and the memset in resetToDefaults depend on
// it. A virtual function, for example, would put a hidden pointer at offset 0, move the members
// and be wiped by the reset.
struct CameraAlgoParams {

    // ---- 3A. Offsets 0..2139 hold the preview 3A group; its named fields go into mReserved_0.
    MUINT8 mReserved_0[2100];  // 0
    MFLOAT realGain;  // 2100: preview, ispGain * sensorGain
    MFLOAT luxIndexPreview;  // 2104
    MFLOAT adrcGainPreview;  // 2108
    // A fresh block holds 0 here, not 1.0, because resetToDefaults does not touch these two; the
    // code that fills the preview gains has to write the 1.0.
    MFLOAT previewGainFields[2];  // 2112: two further preview gains, 1.0 each
    MFLOAT safeGain;  // 2120
    // Four int32 from 2124 fill 16 bytes and end at 2139, right before realGain2 at 2140.
    MINT32 preview3AZero_2124[4];  // 2124: four further preview 3A values, 0
    MFLOAT realGain2;  // 2140: second real-gain field of the preview 3A group
    MFLOAT adrcGain2;  // 2144: second ADRC-gain field of the preview 3A group
    // The order in memory is red, blue, green. Copying an array in red, green, blue order over
    // these three would swap green and blue.
    MFLOAT awbRGainNorm;  // 2148
    MFLOAT awbBGainNorm;  // 2152
    MFLOAT awbGGainNorm;  // 2156
    MUINT8 mReserved_2160[4];  // 2160
    MFLOAT ispGainShort;  // 2164
    MUINT8 mReserved_2168[4];  // 2168
    MFLOAT sensorGainShort;  // 2172
    MFLOAT expoTimeShort;  // 2176
    MFLOAT ispGain;  // 2180
    MFLOAT sensorGain;  // 2184
    MFLOAT adrcGain;  // 2188
    // A float in milliseconds, while the preview exposure further down is kept as whole
    // milliseconds and as nanoseconds; check the unit before copying between them.
    MFLOAT exposureTime;  // 2192: milliseconds
    MFLOAT luxIndex;  // 2196
    MUINT8 mReserved_2200[4];  // 2200
    MFLOAT expIndex;  // 2204
    MINT32 preview3AZero_2208;  // 2208: a further preview 3A value, 0
    // Sensor gain comes before ISP gain here, the reverse of ispGain and sensorGain at 2180 and
    // 2184, so the pair cannot be copied as one run of bytes.
    MFLOAT prevSensorGain;  // 2212: the previous preview frame's sensorGain
    MFLOAT prevIspGain;  // 2216: the previous preview frame's ispGain
    MINT32 preview3AZero_2220[2];  // 2220: two further preview 3A values, 0
    MINT32 isoValue;  // 2228
    // The same exposure as exposureTimeNs in a coarser unit: 10 ms is 10 here and 10000000 there.
    // A fraction of a millisecond survives only in the nanosecond field.
    MINT32 exposureTimePreviewMs;  // 2232: preview exposure, milliseconds
    // Brings the next field from 2236 to 2240, a multiple of 8, as the 64-bit value needs.
    MUINT8 mReserved_2236[4];  // 2236
    MINT64 exposureTimeNs;  // 2240: preview exposure, nanoseconds
    MINT32 isLLSOn;  // 2248
    MINT32 preview3AZero_2252;  // 2252: a further preview 3A value, 0
    MUINT8 mReserved_2256[4];  // 2256
    // The capture gains run sensor, ISP, ADRC, whereas ispGain, sensorGain and adrcGain at 2180
    // run ISP, sensor, ADRC.
    MFLOAT sensorGainShot;  // 2260
    MFLOAT ispGainShot;  // 2264
    MFLOAT adrcGainShot;  // 2268
    MUINT8 mReserved_2272[56];  // 2272
    MINT32 afStatus;  // 2328
    MINT32 awbCct;  // 2332: kelvin, preview
    MINT32 awbShotCct;  // 2336: kelvin, capture
    MINT32 prevExposureTime;  // 2340: the previous preview frame's exposure, milliseconds
    // The name without a suffix is the capture value here; the preview one is
    // exposureTimePreviewMs.
    MINT32 exposureTimeMs;  // 2344: capture exposure, milliseconds
    MINT32 aeLock;  // 2348: preview

    // ---- Capture exposure (per-frame values of a multi-frame capture).
    MUINT8 mReserved_2352[24];  // 2352

    // ---- Camera identity.
    MINT32 activeArraySize[2];  // 2376: width, height (the capture providers read it here)
    MUINT8 mReserved_2384[8];  // 2384
    MINT32 cameraId;  // 2392
    // Since 0 means front, a fresh block already reads as a front camera. Preview code for a back
    // camera has to write the 1.
    MINT32 mCameraFacing;  // 2396: preview: 0 front, 1 back
    MINT32 cameraFacingShot;  // 2400
    // Holds 16 bytes including any terminator, so a text of up to 15 characters stays terminated.
    // After a reset it is the empty string.
    char cameraType[16];  // 2404
    char cameraTypeShot[16];  // 2420
    // The two composition texts take 65 bytes each, 2436 to 2500 and 2501 to 2565. The odd start
    // of the second is fine for char, and the two reserved bytes after it bring the next int32 to
    // 2568.
    char cameraComposition[65];  // 2436
    char cameraCompositionShot[65];  // 2501
    MUINT8 mReserved_2566[2];  // 2566
    MINT32 cameraSatRole;  // 2568
    MUINT8 mReserved_2572[4];  // 2572
    MINT32 jpegOrientation;  // 2576
    MINT32 orientation;  // 2580
    MINT32 isMirror;  // 2584
    MUINT8 mReserved_2588[36];  // 2588

    // ---- Faces.
    _tagKeloFaceInfo faceInfoPreview;  // 2624: preview faces
    // The plain name is the capture record and the suffixed one the preview record. Each takes 204
    // bytes (2624, 2828, 3032), so a change to the size of _tagKeloFaceInfo moves everything from
    // here on.
    _tagKeloFaceInfo faceInfo;  // 2828: capture faces
    MINT32 genders[10];  // 3032: preview result
    MUINT8 mReserved_3072[408];  // 3072

    // ---- Multi-camera zoom.
    MINT32 zoomMainSensorId;  // 3480
    MINT32 zoomParamA;  // 3484
    MINT32 zoomParamB;  // 3488
    MUINT8 mReserved_3492[196];  // 3492
    // The index is a position, not the role: roles 1, 2, 3 and 5 sit at 0, 1, 2 and 3. Using role
    // - 1 works for the first three, but role 5 would give 4, past the end of the array.
    SatCamParams satCamParams[4];  // 3688: camera roles 1, 2, 3, 5 in this order
    MFLOAT previewZoomRatio;  // 3784
    // Starts at 100 after a reset, while previewZoomRatio beside it starts at 0 and has to be
    // written.
    MINT32 previewZoomBase;  // 3788: 100
    MUINT8 mReserved_3792[16];  // 3792
    __tagKeloRect previewZoomRects[4];  // 3808: same role order
    MUINT8 mReserved_3872[128];  // 3872
    MFLOAT captureZoomRatio;  // 4000
    MINT32 captureZoomBase;  // 4004: 100
    MUINT8 mReserved_4008[16];  // 4008
    // A rectangle at index i belongs to the same camera role as satCamParams[i], so the two arrays
    // have to be filled with one index mapping.
    __tagKeloRect captureZoomRects[4];  // 4024: same role order
    MUINT8 mReserved_4088[128];  // 4088
    // Indexed by the camera's position in the zoom preview, not by role as the arrays above are.
    // An index taken from satCamParams must not be reused here without converting it.
    SatCameraInput satCameraInputs[4];  // 4216: record i for camera i of the zoom preview
    MUINT8 mReserved_6392[1140];  // 6392

    // ---- Beauty states.
    MINT32 portraitPreviewState;  // 7532
    MINT32 stylePreviewParams;  // 7536
    MINT32 genderPreviewType;  // 7540
    MINT32 beautyPreviewState;  // 7544
    // The four capture states repeat the order of the four preview states before them: portrait,
    // style, gender, beauty.
    MINT32 portraitShotState;  // 7548
    MINT32 styleShotParams;  // 7552
    MINT32 genderShotType;  // 7556
    MINT32 beautyShotState;  // 7560
    MUINT8 mReserved_7564[504];  // 7564
    MUINT8 shadingGainTable[3536];  // 8068

    // ---- ROI and beauty parameters.
    MUINT8 remosaicShot;  // 11604
    // Three bytes after the one-byte flag bring the int32 rectangle to 11608, a multiple of 4.
    MUINT8 mReserved_11605[3];  // 11605
    // Stores edges, not a size, so a region known by width and height has to be turned into right
    // and bottom before it is written.
    __tagKeloRect afRoi;  // 11608: left, top, right, bottom
    // Index 0 is preview and index 1 capture, unlike afRoi, which is a single rectangle. Writing a
    // capture region to index 0 would replace the preview one.
    __tagKeloRect aeRoi[2];  // 11624: preview, capture
    MINT32 zoomWoiRect[4];  // 11656: left, top, right, bottom
    MUINT8 mReserved_11672[40];  // 11672
    MINT32 beautyParams[22];  // 11712
    MINT32 beautyDeblacknevus;  // 11800
    MINT32 beautyAlgoType;  // 11804
    // Only element 0 starts at 50; the other nine start at 0.
    MINT32 makeupParams[10];  // 11808: the first defaults to 50
    MINT32 portraitStyle;  // 11848
    MINT32 MaleValue;  // 11852: defaults to 1
    MINT32 makeupTypeParams[8];  // 11856
    MINT32 makeupValueParams[8];  // 11888
    // Seven single bytes end at 11926, so the reserved run after them starts at the odd offset
    // 11927 and its 85 bytes lead up to 12012.
    MUINT8 bodyParams[7];  // 11920
    MUINT8 mReserved_11927[85];  // 11927
    MINT32 shotCropRegionValue;  // 12012: capture, KELO_CONTROL_CAPTURE_AUX_PARAM (one int32)
    MUINT8 mReserved_12016[8];  // 12016
    MFLOAT hdrGains[6];  // 12024
    MFLOAT hdrShutters[6];  // 12048
    MFLOAT supernsExpoInfoForCpu[4];  // 12072
    MUINT8 mReserved_12088[4352];  // 12088
    MUINT8 remosaicEeprom[8484];  // 16440

    // ---- Zoom, filter and scene.
    MFLOAT zoomRatio;  // 24924: capture
    // Here the suffixed name is preview and plain zoomRatio is capture. Both are 0 in a fresh
    // block, not 1.0, so a reader sees 0 until the ratio is written.
    MFLOAT zoomRatioPreview;  // 24928: preview
    MFLOAT platformZoomRatio;  // 24932
    MFLOAT mDigitalZoom;  // 24936
    MFLOAT filterIntensity;  // 24940
    MINT32 prvBokehLevel;  // 24944
    MINT32 shotRefocusLevel;  // 24948
    MINT32 filterType;  // 24952
    MINT32 filterMask;  // 24956
    MINT32 mVideoBeautyLevel;  // 24960
    MINT32 portraitLight;  // 24964
    MUINT8 mReserved_24968[60];  // 24968
    MINT32 portraitlightTypeShot;  // 25028
    MINT32 portraitStyleShot;  // 25032
    // Result fields lie among the inputs, and nothing in this record clears them between calls. A
    // block used again still shows the previous answer until it is overwritten or reset.
    MINT32 portraitState;  // 25036: result
    MINT32 bodyDetect;  // 25040: result
    // Brings 25044 to 25056, a multiple of 8, so the three 64-bit values that follow are aligned
    // and end at 25080.
    MUINT8 mReserved_25044[12];  // 25044
    MINT64 previewModeType;  // 25056: camera mode bits
    MINT64 shotMode;  // 25064
    MUINT64 previewdetect;  // 25072
    MINT32 sceneDetect;  // 25080
    MINT32 sceneType;  // 25084: result
    MINT32 histogram[3];  // 25088: result
    MINT32 sceneChanged;  // 25100
    // Starts at -1, so a written 0 can be told from a field that nobody has set.
    MINT32 aiSceneType;  // 25104: defaults to -1
    MINT32 aiSceneMode;  // 25108
    MINT32 isMarketScene;  // 25112
    MINT32 hdrState;  // 25116
    MUINT8 mReserved_25120[20];  // 25120
    MINT32 distortionFlag;  // 25140
    MUINT8 mReserved_25144[44];  // 25144
    MINT32 multiFrameCount;  // 25188
    MINT32 enRemosaic;  // 25192
    MUINT8 mReserved_25196[4];  // 25196
    MINT32 bayerFilter;  // 25200
    MINT32 sensorModeResult;  // 25204: preview result
    MINT32 framenumber;  // 25208
    // A result that starts at -1 like aiSceneType, so a 0 here was written after the last reset.
    MINT32 sceneModeAI;  // 25212: result; defaults to -1
    MINT32 AIAlgoDetect;  // 25216
    MINT32 aiResult;  // 25220: preview result
    MINT32 aiValues[3];  // 25224
    MINT32 dirtyAIResult;  // 25236: result
    MFLOAT awbLightSceneAI[3];  // 25240: result
    MUINT8 mReserved_25252[144];  // 25252
    MINT32 satShiftX;  // 25396
    MINT32 satShiftY;  // 25400
    MUINT8 mReserved_25404[8];  // 25404
    // A plain int32 array, but with the same edge order as the __tagKeloRect regions above.
    MINT32 satOutputCropRect[4];  // 25412: left, top, right, bottom
    MINT32 satCurrentCameraId;  // 25428
    MINT32 satRecommendMasterCamera;  // 25432
    MINT32 satCurrentMasterCameraId;  // 25436
    // A one-byte flag; the three reserved bytes after it keep flashStatus at 25444.
    MUINT8 satFrameFlag;  // 25440: cleared for every camera of a zoom preview frame
    MUINT8 mReserved_25441[3];  // 25441
    MINT32 flashStatus;  // 25444
    MINT64 requestId;  // 25448
    MUINT8 mReserved_25456[56];  // 25456
    MINT32 blackLevel[4];  // 25512
    // One slot with two readings: a value stored as the dump time is also what a reader of
    // currentMode gets, so the last writer decides for both.
    MUINT64 dumpTimestamp;  // 25528: also read as currentMode
    MUINT8 mReserved_25536[76];  // 25536
    MINT32 hdrFrameMode;  // 25612
    MUINT8 mReserved_25616[20];  // 25616
    MFLOAT shotTotalGain;  // 25636
    MUINT8 mReserved_25640[64];  // 25640
    // A 64-bit whole number of milliseconds, so it can carry no fraction; 25704 is 8 * 3213, which
    // keeps it aligned.
    MINT64 shotExposureMs;  // 25704
    MUINT8 mReserved_25712[404];  // 25712

    // ---- Modes.
    MFLOAT angles[2];  // 26116: default 360.0 each
    MINT32 currentUiMode;  // 26124
    MINT32 isRawnrCapture;  // 26128
    // The -1 default keeps "no result yet" apart from a result of 0.
    MINT32 dualEasyCalibResult;  // 26132: preview result; defaults to -1
    MINT32 modeZero;  // 26136
    MINT32 modeIndex;  // 26140: defaults to 1
    MUINT8 mReserved_26144[472];  // 26144
    MINT32 singleBlurPreviewLevel;  // 26616
    MINT32 singleBlurCaptureLevel;  // 26620
    MINT32 bokeh_facula;  // 26624
    // Three separate defaults, so resetToDefaults sets the elements one by one instead of filling
    // the array with one value.
    MINT32 modeValues[3];  // 26628: defaults -1, 6, 50

    // ---- Eye and crop.
    MINT32 eyedetectResult[9];  // 26640: preview result
    MINT32 eyeDetectEnable;  // 26676
    MINT32 eyeTrackId;  // 26680
    MINT32 faceIds[10];  // 26684
    // First of five crops of the same type, 16 bytes apart from 26724 to 26788. A change to the
    // size of KeloCropRect would move the four after this one and everything behind them.
    KeloCropRect cropRegion;  // 26724
    KeloCropRect p1YuvCrop;  // 26740
    KeloCropRect p1ScalerCrop;  // 26756
    KeloCropRect p1SensorCrop;  // 26772
    KeloCropRect p1ResizeCrop;  // 26788
    MINT32 eyeCropValues[3];  // 26804: default -1 each
    // A field named in this run has to split it so that the pieces still add up to 96708 bytes,
    // because 26816 + 96708 is where the capture tail starts.
    MUINT8 mReserved_26816[96708];  // 26816

    // ---- Capture tail.
    MINT32 pipelineCameraIdShot;  // 123524
    MUINT8 mReserved_123528[32];  // 123528
    MFLOAT facePose[3];  // 123560: preview result
    MINT32 stepBeauty;  // 123572
    MUINT8 mReserved_123576[4];  // 123576
    MINT32 isExtremeMode;  // 123580
    // Exactly 100 bytes may be cleared here. tailValues follows at 123684 with its -1 defaults,
    // and a longer clear would turn those into 0.
    MUINT8 nightShotReserved[100];  // 123584: cleared by the night-shot translation
    MINT32 tailValues[6];  // 123684: default -1 each
    // Starts at 1, so a block that was only zero-filled differs from a fresh one here; go through
    // resetToDefaults instead of a bare memset.
    MINT32 tailFlag;  // 123708: defaults to 1
    MFLOAT tailGain;  // 123712: defaults to 1.0
    // Fills the record to its end: 123716 + 200780 = 324496. A field added in the tail has to take
    // its bytes from this array or the total size changes.
    MUINT8 mReserved_123716[200780];  // 123716

    // A zero-filled block with the defaults below. Copying a whole block is
    // allowed (capture providers refresh theirs from the library's).
    CameraAlgoParams() { resetToDefaults(); }
    // Puts a used block back to the state of a new one, inputs, results and reserved bytes alike.
    // The clear has to come first, since it would wipe the defaults set after it. The trace's
    // writtenFields reports what differs from a fresh block, so changing a default here also
    // changes what counts as written.
    void resetToDefaults() {
        // sizeof(*this) covers the reserved bytes too, so no stray heap contents reach the library
        // through them. The cast to void* tells the compiler that a raw clear of a type with a
        // constructor is intended.
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        previewZoomBase = 100;
        captureZoomBase = 100;
        makeupParams[0] = 50;
        MaleValue = 1;
        aiSceneType = -1;
        sceneModeAI = -1;
        // Set as 360 rather than left at 0, so an untouched angle can be told from a written angle
        // of 0.
        angles[0] = 360.0f;
        angles[1] = 360.0f;
        dualEasyCalibResult = -1;
        modeIndex = 1;
        modeValues[0] = -1;
        modeValues[1] = 6;
        modeValues[2] = 50;
        // The loop variable has to be a reference; a copy would take the -1 and leave the array at
        // 0.
        for (MINT32& v : eyeCropValues) v = -1;
        for (MINT32& v : tailValues) v = -1;
        tailFlag = 1;
        tailGain = 1.0f;
    }
    // The only way to make a block in this library: on the heap.
    static std::unique_ptr<CameraAlgoParams> create() {
        // The caller owns the block, and it is freed with the pointer. A failed allocation throws,
        // so the result is not null.
        return std::unique_ptr<CameraAlgoParams>(new CameraAlgoParams());
    }
};

// The offset checks below see only where members start. This one also catches a wrong length of
// the last reserved array, which moves no other member.
static_assert(sizeof(CameraAlgoParams) == 324496, "CameraAlgoParams is 324496 bytes");
// The alignment comes from the 64-bit members. The size is a multiple of it, 8 * 40562 = 324496,
// so the compiler adds no bytes at the end.
static_assert(alignof(CameraAlgoParams) == 8, "64-bit fields are aligned");
// To name a field inside a reserved run, split the run and add a check for each new piece. An
// int32 at 2388, say, leaves mReserved_2384 with 4 bytes, and cameraId still has to pass at 2392.
static_assert(offsetof(CameraAlgoParams, mReserved_0) == 0, "padding");
static_assert(offsetof(CameraAlgoParams, realGain) == 2100, "realGain");
static_assert(offsetof(CameraAlgoParams, luxIndexPreview) == 2104, "luxIndexPreview");
static_assert(offsetof(CameraAlgoParams, adrcGainPreview) == 2108, "adrcGainPreview");
static_assert(offsetof(CameraAlgoParams, previewGainFields) == 2112, "previewGainFields");
static_assert(offsetof(CameraAlgoParams, safeGain) == 2120, "safeGain");
static_assert(offsetof(CameraAlgoParams, preview3AZero_2124) == 2124, "preview3AZero_2124");
// This fails if the run before it changes length: a fifth element in preview3AZero_2124 would put
// realGain2 at 2144.
static_assert(offsetof(CameraAlgoParams, realGain2) == 2140, "realGain2");
static_assert(offsetof(CameraAlgoParams, adrcGain2) == 2144, "adrcGain2");
static_assert(offsetof(CameraAlgoParams, awbRGainNorm) == 2148, "awbRGainNorm");
static_assert(offsetof(CameraAlgoParams, awbBGainNorm) == 2152, "awbBGainNorm");
static_assert(offsetof(CameraAlgoParams, awbGGainNorm) == 2156, "awbGGainNorm");
static_assert(offsetof(CameraAlgoParams, mReserved_2160) == 2160, "padding");
static_assert(offsetof(CameraAlgoParams, ispGainShort) == 2164, "ispGainShort");
static_assert(offsetof(CameraAlgoParams, mReserved_2168) == 2168, "padding");
static_assert(offsetof(CameraAlgoParams, sensorGainShort) == 2172, "sensorGainShort");
static_assert(offsetof(CameraAlgoParams, expoTimeShort) == 2176, "expoTimeShort");
static_assert(offsetof(CameraAlgoParams, ispGain) == 2180, "ispGain");
static_assert(offsetof(CameraAlgoParams, sensorGain) == 2184, "sensorGain");
static_assert(offsetof(CameraAlgoParams, adrcGain) == 2188, "adrcGain");
static_assert(offsetof(CameraAlgoParams, exposureTime) == 2192, "exposureTime");
static_assert(offsetof(CameraAlgoParams, luxIndex) == 2196, "luxIndex");
static_assert(offsetof(CameraAlgoParams, mReserved_2200) == 2200, "padding");
static_assert(offsetof(CameraAlgoParams, expIndex) == 2204, "expIndex");
static_assert(offsetof(CameraAlgoParams, preview3AZero_2208) == 2208, "preview3AZero_2208");
static_assert(offsetof(CameraAlgoParams, prevSensorGain) == 2212, "prevSensorGain");
static_assert(offsetof(CameraAlgoParams, prevIspGain) == 2216, "prevIspGain");
static_assert(offsetof(CameraAlgoParams, preview3AZero_2220) == 2220, "preview3AZero_2220");
static_assert(offsetof(CameraAlgoParams, isoValue) == 2228, "isoValue");
static_assert(offsetof(CameraAlgoParams, exposureTimePreviewMs) == 2232, "exposureTimePreviewMs");
static_assert(offsetof(CameraAlgoParams, mReserved_2236) == 2236, "padding");
// Here the compiler could hide a mistake: without mReserved_2236 it would insert four bytes itself
// and this check would still pass.
static_assert(offsetof(CameraAlgoParams, exposureTimeNs) == 2240, "exposureTimeNs");
static_assert(offsetof(CameraAlgoParams, isLLSOn) == 2248, "isLLSOn");
static_assert(offsetof(CameraAlgoParams, preview3AZero_2252) == 2252, "preview3AZero_2252");
static_assert(offsetof(CameraAlgoParams, mReserved_2256) == 2256, "padding");
static_assert(offsetof(CameraAlgoParams, sensorGainShot) == 2260, "sensorGainShot");
static_assert(offsetof(CameraAlgoParams, ispGainShot) == 2264, "ispGainShot");
static_assert(offsetof(CameraAlgoParams, adrcGainShot) == 2268, "adrcGainShot");
static_assert(offsetof(CameraAlgoParams, mReserved_2272) == 2272, "padding");
static_assert(offsetof(CameraAlgoParams, afStatus) == 2328, "afStatus");
static_assert(offsetof(CameraAlgoParams, awbCct) == 2332, "awbCct");
static_assert(offsetof(CameraAlgoParams, awbShotCct) == 2336, "awbShotCct");
static_assert(offsetof(CameraAlgoParams, prevExposureTime) == 2340, "prevExposureTime");
static_assert(offsetof(CameraAlgoParams, exposureTimeMs) == 2344, "exposureTimeMs");
static_assert(offsetof(CameraAlgoParams, aeLock) == 2348, "aeLock");
static_assert(offsetof(CameraAlgoParams, mReserved_2352) == 2352, "padding");
static_assert(offsetof(CameraAlgoParams, activeArraySize) == 2376, "activeArraySize");
static_assert(offsetof(CameraAlgoParams, mReserved_2384) == 2384, "padding");
static_assert(offsetof(CameraAlgoParams, cameraId) == 2392, "cameraId");
static_assert(offsetof(CameraAlgoParams, mCameraFacing) == 2396, "mCameraFacing");
static_assert(offsetof(CameraAlgoParams, cameraFacingShot) == 2400, "cameraFacingShot");
static_assert(offsetof(CameraAlgoParams, cameraType) == 2404, "cameraType");
static_assert(offsetof(CameraAlgoParams, cameraTypeShot) == 2420, "cameraTypeShot");
static_assert(offsetof(CameraAlgoParams, cameraComposition) == 2436, "cameraComposition");
static_assert(offsetof(CameraAlgoParams, cameraCompositionShot) == 2501, "cameraCompositionShot");
static_assert(offsetof(CameraAlgoParams, mReserved_2566) == 2566, "padding");
static_assert(offsetof(CameraAlgoParams, cameraSatRole) == 2568, "cameraSatRole");
static_assert(offsetof(CameraAlgoParams, mReserved_2572) == 2572, "padding");
static_assert(offsetof(CameraAlgoParams, jpegOrientation) == 2576, "jpegOrientation");
static_assert(offsetof(CameraAlgoParams, orientation) == 2580, "orientation");
static_assert(offsetof(CameraAlgoParams, isMirror) == 2584, "isMirror");
static_assert(offsetof(CameraAlgoParams, mReserved_2588) == 2588, "padding");
static_assert(offsetof(CameraAlgoParams, faceInfoPreview) == 2624, "faceInfoPreview");
static_assert(offsetof(CameraAlgoParams, faceInfo) == 2828, "faceInfo");
// Confirms the size of the face records as well: 2624 + 2 * 204 = 3032.
static_assert(offsetof(CameraAlgoParams, genders) == 3032, "genders");
static_assert(offsetof(CameraAlgoParams, mReserved_3072) == 3072, "padding");
static_assert(offsetof(CameraAlgoParams, zoomMainSensorId) == 3480, "zoomMainSensorId");
static_assert(offsetof(CameraAlgoParams, zoomParamA) == 3484, "zoomParamA");
static_assert(offsetof(CameraAlgoParams, zoomParamB) == 3488, "zoomParamB");
static_assert(offsetof(CameraAlgoParams, mReserved_3492) == 3492, "padding");
static_assert(offsetof(CameraAlgoParams, satCamParams) == 3688, "satCamParams");
// Holds only while a SatCamParams takes 24 bytes, as 3688 + 4 * 24 = 3784.
static_assert(offsetof(CameraAlgoParams, previewZoomRatio) == 3784, "previewZoomRatio");
static_assert(offsetof(CameraAlgoParams, previewZoomBase) == 3788, "previewZoomBase");
static_assert(offsetof(CameraAlgoParams, mReserved_3792) == 3792, "padding");
static_assert(offsetof(CameraAlgoParams, previewZoomRects) == 3808, "previewZoomRects");
static_assert(offsetof(CameraAlgoParams, mReserved_3872) == 3872, "padding");
static_assert(offsetof(CameraAlgoParams, captureZoomRatio) == 4000, "captureZoomRatio");
static_assert(offsetof(CameraAlgoParams, captureZoomBase) == 4004, "captureZoomBase");
static_assert(offsetof(CameraAlgoParams, mReserved_4008) == 4008, "padding");
static_assert(offsetof(CameraAlgoParams, captureZoomRects) == 4024, "captureZoomRects");
static_assert(offsetof(CameraAlgoParams, mReserved_4088) == 4088, "padding");
static_assert(offsetof(CameraAlgoParams, satCameraInputs) == 4216, "satCameraInputs");
// Pins SatCameraInput at 544 bytes: 4216 + 4 * 544 = 6392.
static_assert(offsetof(CameraAlgoParams, mReserved_6392) == 6392, "padding");
static_assert(offsetof(CameraAlgoParams, portraitPreviewState) == 7532, "portraitPreviewState");
static_assert(offsetof(CameraAlgoParams, stylePreviewParams) == 7536, "stylePreviewParams");
static_assert(offsetof(CameraAlgoParams, genderPreviewType) == 7540, "genderPreviewType");
static_assert(offsetof(CameraAlgoParams, beautyPreviewState) == 7544, "beautyPreviewState");
static_assert(offsetof(CameraAlgoParams, portraitShotState) == 7548, "portraitShotState");
static_assert(offsetof(CameraAlgoParams, styleShotParams) == 7552, "styleShotParams");
static_assert(offsetof(CameraAlgoParams, genderShotType) == 7556, "genderShotType");
static_assert(offsetof(CameraAlgoParams, beautyShotState) == 7560, "beautyShotState");
static_assert(offsetof(CameraAlgoParams, mReserved_7564) == 7564, "padding");
static_assert(offsetof(CameraAlgoParams, shadingGainTable) == 8068, "shadingGainTable");
static_assert(offsetof(CameraAlgoParams, remosaicShot) == 11604, "remosaicShot");
static_assert(offsetof(CameraAlgoParams, mReserved_11605) == 11605, "padding");
static_assert(offsetof(CameraAlgoParams, afRoi) == 11608, "afRoi");
static_assert(offsetof(CameraAlgoParams, aeRoi) == 11624, "aeRoi");
static_assert(offsetof(CameraAlgoParams, zoomWoiRect) == 11656, "zoomWoiRect");
static_assert(offsetof(CameraAlgoParams, mReserved_11672) == 11672, "padding");
static_assert(offsetof(CameraAlgoParams, beautyParams) == 11712, "beautyParams");
static_assert(offsetof(CameraAlgoParams, beautyDeblacknevus) == 11800, "beautyDeblacknevus");
static_assert(offsetof(CameraAlgoParams, beautyAlgoType) == 11804, "beautyAlgoType");
static_assert(offsetof(CameraAlgoParams, makeupParams) == 11808, "makeupParams");
static_assert(offsetof(CameraAlgoParams, portraitStyle) == 11848, "portraitStyle");
static_assert(offsetof(CameraAlgoParams, MaleValue) == 11852, "MaleValue");
static_assert(offsetof(CameraAlgoParams, makeupTypeParams) == 11856, "makeupTypeParams");
static_assert(offsetof(CameraAlgoParams, makeupValueParams) == 11888, "makeupValueParams");
static_assert(offsetof(CameraAlgoParams, bodyParams) == 11920, "bodyParams");
static_assert(offsetof(CameraAlgoParams, mReserved_11927) == 11927, "padding");
static_assert(offsetof(CameraAlgoParams, shotCropRegionValue) == 12012, "shotCropRegionValue");
static_assert(offsetof(CameraAlgoParams, mReserved_12016) == 12016, "padding");
static_assert(offsetof(CameraAlgoParams, hdrGains) == 12024, "hdrGains");
static_assert(offsetof(CameraAlgoParams, hdrShutters) == 12048, "hdrShutters");
static_assert(offsetof(CameraAlgoParams, supernsExpoInfoForCpu) == 12072, "supernsExpoInfoForCpu");
static_assert(offsetof(CameraAlgoParams, mReserved_12088) == 12088, "padding");
// Depends on the 4352 reserved bytes before it: 12088 + 4352 = 16440.
static_assert(offsetof(CameraAlgoParams, remosaicEeprom) == 16440, "remosaicEeprom");
static_assert(offsetof(CameraAlgoParams, zoomRatio) == 24924, "zoomRatio");
static_assert(offsetof(CameraAlgoParams, zoomRatioPreview) == 24928, "zoomRatioPreview");
static_assert(offsetof(CameraAlgoParams, platformZoomRatio) == 24932, "platformZoomRatio");
static_assert(offsetof(CameraAlgoParams, mDigitalZoom) == 24936, "mDigitalZoom");
static_assert(offsetof(CameraAlgoParams, filterIntensity) == 24940, "filterIntensity");
static_assert(offsetof(CameraAlgoParams, prvBokehLevel) == 24944, "prvBokehLevel");
static_assert(offsetof(CameraAlgoParams, shotRefocusLevel) == 24948, "shotRefocusLevel");
static_assert(offsetof(CameraAlgoParams, filterType) == 24952, "filterType");
static_assert(offsetof(CameraAlgoParams, filterMask) == 24956, "filterMask");
static_assert(offsetof(CameraAlgoParams, mVideoBeautyLevel) == 24960, "mVideoBeautyLevel");
static_assert(offsetof(CameraAlgoParams, portraitLight) == 24964, "portraitLight");
static_assert(offsetof(CameraAlgoParams, mReserved_24968) == 24968, "padding");
static_assert(offsetof(CameraAlgoParams, portraitlightTypeShot) == 25028, "portraitlightTypeShot");
static_assert(offsetof(CameraAlgoParams, portraitStyleShot) == 25032, "portraitStyleShot");
static_assert(offsetof(CameraAlgoParams, portraitState) == 25036, "portraitState");
static_assert(offsetof(CameraAlgoParams, bodyDetect) == 25040, "bodyDetect");
static_assert(offsetof(CameraAlgoParams, mReserved_25044) == 25044, "padding");
// The three 64-bit fields from here need a multiple of 8, and 25056 is 8 * 3132.
static_assert(offsetof(CameraAlgoParams, previewModeType) == 25056, "previewModeType");
static_assert(offsetof(CameraAlgoParams, shotMode) == 25064, "shotMode");
static_assert(offsetof(CameraAlgoParams, previewdetect) == 25072, "previewdetect");
static_assert(offsetof(CameraAlgoParams, sceneDetect) == 25080, "sceneDetect");
static_assert(offsetof(CameraAlgoParams, sceneType) == 25084, "sceneType");
static_assert(offsetof(CameraAlgoParams, histogram) == 25088, "histogram");
static_assert(offsetof(CameraAlgoParams, sceneChanged) == 25100, "sceneChanged");
static_assert(offsetof(CameraAlgoParams, aiSceneType) == 25104, "aiSceneType");
static_assert(offsetof(CameraAlgoParams, aiSceneMode) == 25108, "aiSceneMode");
static_assert(offsetof(CameraAlgoParams, isMarketScene) == 25112, "isMarketScene");
static_assert(offsetof(CameraAlgoParams, hdrState) == 25116, "hdrState");
static_assert(offsetof(CameraAlgoParams, mReserved_25120) == 25120, "padding");
static_assert(offsetof(CameraAlgoParams, distortionFlag) == 25140, "distortionFlag");
static_assert(offsetof(CameraAlgoParams, mReserved_25144) == 25144, "padding");
static_assert(offsetof(CameraAlgoParams, multiFrameCount) == 25188, "multiFrameCount");
static_assert(offsetof(CameraAlgoParams, enRemosaic) == 25192, "enRemosaic");
static_assert(offsetof(CameraAlgoParams, mReserved_25196) == 25196, "padding");
static_assert(offsetof(CameraAlgoParams, bayerFilter) == 25200, "bayerFilter");
static_assert(offsetof(CameraAlgoParams, sensorModeResult) == 25204, "sensorModeResult");
static_assert(offsetof(CameraAlgoParams, framenumber) == 25208, "framenumber");
static_assert(offsetof(CameraAlgoParams, sceneModeAI) == 25212, "sceneModeAI");
static_assert(offsetof(CameraAlgoParams, AIAlgoDetect) == 25216, "AIAlgoDetect");
static_assert(offsetof(CameraAlgoParams, aiResult) == 25220, "aiResult");
static_assert(offsetof(CameraAlgoParams, aiValues) == 25224, "aiValues");
static_assert(offsetof(CameraAlgoParams, dirtyAIResult) == 25236, "dirtyAIResult");
static_assert(offsetof(CameraAlgoParams, awbLightSceneAI) == 25240, "awbLightSceneAI");
static_assert(offsetof(CameraAlgoParams, mReserved_25252) == 25252, "padding");
static_assert(offsetof(CameraAlgoParams, satShiftX) == 25396, "satShiftX");
static_assert(offsetof(CameraAlgoParams, satShiftY) == 25400, "satShiftY");
static_assert(offsetof(CameraAlgoParams, mReserved_25404) == 25404, "padding");
static_assert(offsetof(CameraAlgoParams, satOutputCropRect) == 25412, "satOutputCropRect");
static_assert(offsetof(CameraAlgoParams, satCurrentCameraId) == 25428, "satCurrentCameraId");
static_assert(offsetof(CameraAlgoParams, satRecommendMasterCamera) == 25432, "satRecommendMasterCamera");
static_assert(offsetof(CameraAlgoParams, satCurrentMasterCameraId) == 25436, "satCurrentMasterCameraId");
static_assert(offsetof(CameraAlgoParams, satFrameFlag) == 25440, "satFrameFlag");
static_assert(offsetof(CameraAlgoParams, mReserved_25441) == 25441, "padding");
static_assert(offsetof(CameraAlgoParams, flashStatus) == 25444, "flashStatus");
static_assert(offsetof(CameraAlgoParams, requestId) == 25448, "requestId");
static_assert(offsetof(CameraAlgoParams, mReserved_25456) == 25456, "padding");
static_assert(offsetof(CameraAlgoParams, blackLevel) == 25512, "blackLevel");
static_assert(offsetof(CameraAlgoParams, dumpTimestamp) == 25528, "dumpTimestamp");
static_assert(offsetof(CameraAlgoParams, mReserved_25536) == 25536, "padding");
static_assert(offsetof(CameraAlgoParams, hdrFrameMode) == 25612, "hdrFrameMode");
static_assert(offsetof(CameraAlgoParams, mReserved_25616) == 25616, "padding");
static_assert(offsetof(CameraAlgoParams, shotTotalGain) == 25636, "shotTotalGain");
static_assert(offsetof(CameraAlgoParams, mReserved_25640) == 25640, "padding");
static_assert(offsetof(CameraAlgoParams, shotExposureMs) == 25704, "shotExposureMs");
static_assert(offsetof(CameraAlgoParams, mReserved_25712) == 25712, "padding");
static_assert(offsetof(CameraAlgoParams, angles) == 26116, "angles");
static_assert(offsetof(CameraAlgoParams, currentUiMode) == 26124, "currentUiMode");
static_assert(offsetof(CameraAlgoParams, isRawnrCapture) == 26128, "isRawnrCapture");
static_assert(offsetof(CameraAlgoParams, dualEasyCalibResult) == 26132, "dualEasyCalibResult");
static_assert(offsetof(CameraAlgoParams, modeZero) == 26136, "modeZero");
static_assert(offsetof(CameraAlgoParams, modeIndex) == 26140, "modeIndex");
static_assert(offsetof(CameraAlgoParams, mReserved_26144) == 26144, "padding");
static_assert(offsetof(CameraAlgoParams, singleBlurPreviewLevel) == 26616, "singleBlurPreviewLevel");
static_assert(offsetof(CameraAlgoParams, singleBlurCaptureLevel) == 26620, "singleBlurCaptureLevel");
static_assert(offsetof(CameraAlgoParams, bokeh_facula) == 26624, "bokeh_facula");
static_assert(offsetof(CameraAlgoParams, modeValues) == 26628, "modeValues");
static_assert(offsetof(CameraAlgoParams, eyedetectResult) == 26640, "eyedetectResult");
static_assert(offsetof(CameraAlgoParams, eyeDetectEnable) == 26676, "eyeDetectEnable");
static_assert(offsetof(CameraAlgoParams, eyeTrackId) == 26680, "eyeTrackId");
static_assert(offsetof(CameraAlgoParams, faceIds) == 26684, "faceIds");
static_assert(offsetof(CameraAlgoParams, cropRegion) == 26724, "cropRegion");
static_assert(offsetof(CameraAlgoParams, p1YuvCrop) == 26740, "p1YuvCrop");
static_assert(offsetof(CameraAlgoParams, p1ScalerCrop) == 26756, "p1ScalerCrop");
static_assert(offsetof(CameraAlgoParams, p1SensorCrop) == 26772, "p1SensorCrop");
static_assert(offsetof(CameraAlgoParams, p1ResizeCrop) == 26788, "p1ResizeCrop");
// Shows that the five crops still take 16 bytes each: 26724 + 5 * 16 = 26804.
static_assert(offsetof(CameraAlgoParams, eyeCropValues) == 26804, "eyeCropValues");
static_assert(offsetof(CameraAlgoParams, mReserved_26816) == 26816, "padding");
// The first check after the long reserved run, so a wrong split of mReserved_26816 shows up here
// if the pieces before it passed.
static_assert(offsetof(CameraAlgoParams, pipelineCameraIdShot) == 123524, "pipelineCameraIdShot");
static_assert(offsetof(CameraAlgoParams, mReserved_123528) == 123528, "padding");
static_assert(offsetof(CameraAlgoParams, facePose) == 123560, "facePose");
static_assert(offsetof(CameraAlgoParams, stepBeauty) == 123572, "stepBeauty");
static_assert(offsetof(CameraAlgoParams, mReserved_123576) == 123576, "padding");
static_assert(offsetof(CameraAlgoParams, isExtremeMode) == 123580, "isExtremeMode");
static_assert(offsetof(CameraAlgoParams, nightShotReserved) == 123584, "nightShotReserved");
static_assert(offsetof(CameraAlgoParams, tailValues) == 123684, "tailValues");
static_assert(offsetof(CameraAlgoParams, tailFlag) == 123708, "tailFlag");
static_assert(offsetof(CameraAlgoParams, tailGain) == 123712, "tailGain");
// Gives only the start of the last run; its length is covered by the size check at the top of this
// list.
static_assert(offsetof(CameraAlgoParams, mReserved_123716) == 123716, "padding");
