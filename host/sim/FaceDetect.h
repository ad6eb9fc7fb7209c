#pragma once
// Faces of a photograph from the system's dlib: its frontal face detector and
// its 68-point landmark model, run on a copy no larger than kDetectSide.
#include <string>
#include <vector>

#include "RawPicture.h"
#include "SceneFit.h"

namespace camsim {

struct Point2 {
    double x = 0, y = 0;
};

struct DetectedFace {
    Box box;                      // picture pixels
    double confidence = 0;        // the detector's own (0 at its threshold)
    int score = 0;                // 1..100, as the HAL's face records carry it
    std::vector<Point2> landmarks;  // the 68 points, picture pixels; empty without the model
};

// Longest side of the copy the detector runs on.
constexpr int kDetectSide = 1024;

// The landmark model Debian's libdlib-data installs.
const char* landmarkModelPath();

// Loads the detector and the landmark model once per process (the model is
// large: its loading is timed apart from detection). False with one line in
// `err` when the model cannot be loaded.
bool loadFaceModels(std::string* err);

// Faces of `pic`, largest first. False with one line in `err` when the
// landmark model cannot be loaded.
bool detectFaces(const RgbImage& pic, std::vector<DetectedFace>& faces, std::string* err);

}  // namespace camsim
