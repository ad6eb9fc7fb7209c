// The metadata accessors (null, count, index and type rules, log gates), the
// parameter block's defaults and layout, rectangle conversion and the face
// result accessors.
#include <NSCam/metadata/Tags.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/LogCapture.h>
#include <camhal_testing/MetaBuilder.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kelo3rd/CameraAlgoParams.h"
#include "keloalgo/FaceResult.h"
#include "keloalgo/KeloMetadata.h"

namespace {

using NSCam::IMetadata;

// Catches a reader that logs on a null container, logs a missing tag below
// detail level 6, touches `out` on failure, or reads an entry of another type.
TEST(TryGetMetadata, NullMissingWrongTypeAndPresent) {
    IMetadata meta = camhal::MetaBuilder()
                         .i32(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 5)
                         .i64(KELO_CONTROL_PREVIEW_DETECT, 1LL << 40)
                         .f(KELO_CONTROL_ZOOM_RATIO, 2.5f)
                         .u8(MTK_SENSOR_INFO_FACING, 1)
                         .rect(MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, NSCam::MRect(1, 2, 3, 4))
                         .build();
    unsigned long misuse = camhal::metadataMisuseCount();
    {
        camhal::LogCapture cap(6);
        MINT32 v = 77;
        EXPECT_FALSE(kelo::tryGetMetadata<MINT32>(nullptr, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, v));
        EXPECT_TRUE(cap.lines().empty());
        EXPECT_FALSE(kelo::tryGetMetadata<MINT32>(&meta, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, v));
        EXPECT_EQ(v, 77);
        EXPECT_TRUE(cap.contains("[tryGetMetadata] no metadata tag in pMetadata"));
        // Another type than stored: refused, out untouched.
        EXPECT_FALSE(kelo::tryGetMetadata<MINT32>(&meta, KELO_CONTROL_ZOOM_RATIO, v));
        EXPECT_EQ(v, 77);
    }
    {
        camhal::LogCapture cap(5);
        MINT32 v = 0;
        EXPECT_FALSE(kelo::tryGetMetadata<MINT32>(&meta, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, v));
        EXPECT_FALSE(cap.contains("no metadata"));
    }
    MINT32 i = 0;
    MINT64 l = 0;
    MFLOAT f = 0;
    MUINT8 u = 0;
    NSCam::MRect r;
    EXPECT_TRUE(kelo::tryGetMetadata<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, i));
    EXPECT_TRUE(kelo::tryGetMetadata<MINT64>(&meta, KELO_CONTROL_PREVIEW_DETECT, l));
    EXPECT_TRUE(kelo::tryGetMetadata<MFLOAT>(&meta, KELO_CONTROL_ZOOM_RATIO, f));
    EXPECT_TRUE(kelo::tryGetMetadata<MUINT8>(&meta, MTK_SENSOR_INFO_FACING, u));
    EXPECT_TRUE(kelo::tryGetMetadata<NSCam::MRect>(&meta, MTK_SENSOR_INFO_ACTIVE_ARRAY_REGION, r));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(l, 1LL << 40);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(r, NSCam::MRect(1, 2, 3, 4));
    EXPECT_EQ(camhal::metadataMisuseCount(), misuse);
}

// Catches partial copies of an entry whose item count differs from the ask.
TEST(EntryAccess, ArrayCountIndexAndNull) {
    IMetadata meta =
        camhal::MetaBuilder().add<MINT32>(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, {1, 2, 3})
            .i32(MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, 9)
            .build();
    MINT32 out[3] = {-1, -1, -1};
    EXPECT_EQ(kelo::GET_ENTRY_ARRAY<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, out, 2), 0);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(kelo::GET_ENTRY_ARRAY<MINT32>(&meta, MTK_STREAMING_FEATURE_HFPS_MODE, out, 3), 0);
    EXPECT_EQ(kelo::GET_ENTRY_ARRAY<MINT32>(nullptr, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, out, 3), 0);
    EXPECT_EQ(kelo::GET_ENTRY_ARRAY<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, out, 3), 1);
    EXPECT_EQ(out[2], 3);

    MINT32 v = 0;
    EXPECT_TRUE(kelo::getEntry<MINT32>(&meta, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, v, 0));
    EXPECT_EQ(v, 9);
    v = 4;
    EXPECT_FALSE(kelo::getEntry<MINT32>(&meta, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, v, 1));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(kelo::getEntry<MINT32>(nullptr, MTK_CONTROL_CAPTURE_HIGH_QUALITY_YUV, v, 0));
    EXPECT_TRUE(kelo::getEntry<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, v, 2));
    EXPECT_EQ(v, 3);
}

// Catches a writer that reports success on a null container or a type the
// tag table refuses.
TEST(EntryAccess, SetEntry) {
    EXPECT_EQ(kelo::setEntry<MINT32>(nullptr, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 1), -22);
    IMetadata meta;
    EXPECT_EQ(kelo::setEntry<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 3), 0);
    EXPECT_EQ(kelo::setEntry<MINT32>(&meta, MTK_CONTROL_CAPTURE_SINGLE_YUV_NR, 4), 0);
    EXPECT_EQ(meta.entryFor(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR).count(), 1u);
    EXPECT_EQ(meta.entryFor(MTK_CONTROL_CAPTURE_SINGLE_YUV_NR).itemAt<MINT32>(0), 4);
    EXPECT_EQ(kelo::setEntry<MUINT8>(&meta, MTK_SENSOR_INFO_FACING, 1), 0);
    IMetadata::Memory blob;
    blob.append("abc", 3);
    EXPECT_EQ(kelo::setEntry<IMetadata::Memory>(&meta, KELO_CAPTURE_PARAM, blob), 0);
    IMetadata::Memory back;
    EXPECT_TRUE(kelo::getEntry<IMetadata::Memory>(&meta, KELO_CAPTURE_PARAM, back, 0));
    EXPECT_EQ(back, blob);
    // The tag table says MUINT8 for the facing tag.
    EXPECT_LT(kelo::setEntry<MINT32>(&meta, MTK_SENSOR_INFO_FACING, 1), 0);
}

// Catches missing defaults of a new block and a block reset that keeps old values.
TEST(CameraAlgoParams, DefaultsOfANewBlock) {
    auto p = CameraAlgoParams::create();
    EXPECT_EQ(p->MaleValue, 1);
    EXPECT_EQ(p->aiSceneType, -1);
    EXPECT_EQ(p->sceneModeAI, -1);
    EXPECT_EQ(p->angles[0], 360.0f);
    EXPECT_EQ(p->angles[1], 360.0f);
    EXPECT_EQ(p->makeupParams[0], 50);
    EXPECT_EQ(p->makeupParams[1], 0);
    EXPECT_EQ(p->previewZoomBase, 100);
    EXPECT_EQ(p->captureZoomBase, 100);
    EXPECT_EQ(p->dualEasyCalibResult, -1);
    EXPECT_EQ(p->modeIndex, 1);
    EXPECT_EQ(p->tailGain, 1.0f);
    EXPECT_EQ(p->shotMode, 0);
    EXPECT_EQ(p->faceInfo.faceNum, 0);
    EXPECT_EQ(p->cameraTypeShot[0], 0);
    p->shotMode = 5;
    p->MaleValue = 0;
    auto copy = std::make_unique<CameraAlgoParams>(*p);
    EXPECT_EQ(copy->shotMode, 5);
    p->resetToDefaults();
    EXPECT_EQ(p->shotMode, 0);
    EXPECT_EQ(p->MaleValue, 1);
}

// Catches a field the preview provider writes by name that the capture
// providers then read from another position of the library's block.
TEST(CameraAlgoParams, FieldsSharedByNameAndByPosition) {
    auto p = CameraAlgoParams::create();
    p->activeArraySize[0] = 4000;
    p->activeArraySize[1] = 3000;
    p->shotCropRegionValue = 77;
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(p.get());
    auto at = [&](size_t off) {
        MINT32 v;
        std::memcpy(&v, raw + off, sizeof(v));
        return v;
    };
    EXPECT_EQ(at(2376), 4000);
    EXPECT_EQ(at(2380), 3000);
    EXPECT_EQ(at(12012), 77);
}

// Catches an off-by-one in the inclusive rectangle.
TEST(KeloRecords, RectangleFromTheHalRectangle) {
    __tagKeloRect r = kelo::toKeloRect(NSCam::MRect(10, 20, 100, 50));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 109);
    EXPECT_EQ(r.bottom, 69);
}

// Catches face reads outside the record and counts not clamped to 0..10.
TEST(FaceResult, AccessorsFollowTheLayout) {
    auto info = std::make_unique<NSCam::MTKFDContainerInfo>();
    kelo::prepareFaceQuery(*info);
    EXPECT_EQ(kelo::faceSensorId(*info), -1);
    unsigned char* raw = reinterpret_cast<unsigned char*>(info.get());
    auto put = [&](size_t off, MINT32 v) { std::memcpy(raw + off, &v, 4); };
    put(0, 12);
    put(48 * 2 + 4, 30);   // face 2 left
    put(48 * 2 + 16, 90);  // face 2 bottom
    put(48 * 2 + 20, 88);  // face 2 score
    put(48 * 2 + 24, 5);   // face 2 id
    put(1064 + 60 * 3 + 4 * 2, 44);
    put(3432, 2);
    EXPECT_EQ(kelo::faceCountRaw(*info), 12);
    EXPECT_EQ(kelo::faceCount(*info), 10);
    EXPECT_EQ(kelo::faceRect(*info, 2).left, 30);
    EXPECT_EQ(kelo::faceRect(*info, 2).bottom, 90);
    EXPECT_EQ(kelo::faceScore(*info, 2), 88);
    EXPECT_EQ(kelo::faceId(*info, 2), 5);
    EXPECT_EQ(kelo::faceArrayValue(*info, 3, 2), 44);
    EXPECT_EQ(kelo::faceSensorId(*info), 2);
    EXPECT_EQ(kelo::faceRect(*info, 15).left, 0);
    EXPECT_EQ(kelo::faceArrayValue(*info, 25, 0), 0);
    put(0, -3);
    EXPECT_EQ(kelo::faceCount(*info), 0);
}

}  // namespace
