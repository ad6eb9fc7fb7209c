// The trace's decoding of the parameter block. Catches a field read from the
// wrong bytes or as the wrong type, a face list read past its count, a text
// read past its field, and a written field missed (or a default reported as
// written), which would make the report and `camsim diff` show the wrong thing.
#include <gtest/gtest.h>

#include <cstring>

#include "trace/BlockFields.h"

namespace {

using camsim::trace::writtenFields;
using nlohmann::json;

TEST(BlockFields, TableCoversTheRecordInDeclarationOrder) {
    const auto& r = camsim::trace::cameraAlgoParamsFields();
    ASSERT_EQ(r.size, sizeof(CameraAlgoParams));
    ASSERT_GT(r.count, 100u);
    size_t end = 0;
    for (size_t i = 0; i < r.count; ++i) {
        EXPECT_GE(r.fields[i].offset, end) << r.fields[i].name;
        end = r.fields[i].offset + r.fields[i].size;
    }
    EXPECT_EQ(end, sizeof(CameraAlgoParams));
}

TEST(BlockFields, AFreshBlockHasNothingWritten) {
    auto b = CameraAlgoParams::create();
    EXPECT_EQ(writtenFields(*b), json::object());
}

TEST(BlockFields, WrittenFieldsDecodedByType) {
    auto b = CameraAlgoParams::create();
    b->realGain = 2.5f;
    b->exposureTimeNs = 33333333;
    b->beautyParams[1] = 40;
    b->afRoi = __tagKeloRect{10, 20, 30, 40};
    b->cropRegion = KeloCropRect{4000, 2250, 0, 375};
    b->satCamParams[2].activeWidth = 4000;
    b->shotMode = 0x80000;
    b->shadingGainTable[7] = 1;
    b->MaleValue = 0;  // a default overwritten
    std::memcpy(b->cameraType, "wide", 5);
    json w = writtenFields(*b);
    const json expected = {{"realGain", 2.5},
                           {"exposureTimeNs", 33333333},
                           {"beautyParams", {0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                           {"afRoi", {10, 20, 30, 40}},
                           {"cropRegion", {4000, 2250, 0, 375}},
                           {"satCamParams[2].activeWidth", 4000},
                           {"shotMode", 0x80000},
                           {"MaleValue", 0},
                           {"cameraType", "wide"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(w[it.key()], it.value()) << it.key();
    // The large table is summarised, and shows that one byte is set.
    ASSERT_TRUE(w.contains("shadingGainTable"));
    EXPECT_NE(w["shadingGainTable"].get<std::string>().find("3536 bytes, 1 non-zero"), std::string::npos);
    EXPECT_EQ(w.size(), expected.size() + 1) << w.dump();
}

TEST(BlockFields, FacesAndTextsStayInsideTheirFields) {
    struct Case {
        int faceNum;
        size_t rectsShown;
    };
    for (const Case& c : {Case{2, 2}, Case{0, 0}, Case{-3, 0}, Case{99, 10}}) {
        auto b = CameraAlgoParams::create();
        b->faceInfo.faceNum = c.faceNum;
        for (int i = 0; i < KELO_MAX_FACES; ++i) b->faceInfo.rect[i] = __tagKeloRect{i, i, i + 9, i + 9};
        // A text without its terminator ends at its field.
        std::memset(b->cameraTypeShot, 'x', sizeof(b->cameraTypeShot));
        b->cameraCompositionShot[0] = 'y';
        json w = writtenFields(*b);
        EXPECT_EQ(w["faceInfo.rects"].size(), c.rectsShown) << c.faceNum;
        if (c.rectsShown > 1) {
            EXPECT_EQ(w["faceInfo.rects"][1], json({1, 1, 10, 10}));
        }
        EXPECT_EQ(w["cameraTypeShot"], std::string(sizeof(b->cameraTypeShot), 'x'));
    }
}

}  // namespace
