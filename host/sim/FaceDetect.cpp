/*
 * Finds faces on a reduced copy of the picture and maps the results back to picture pixels. The
 * models live in one process-wide holder that detection fills on first use, so loading beforehand
 * only moves the cost. One scale factor ties the steps together: it sizes the copy, picks the
 * picture pixels averaged into each copy pixel, and divides the boxes and landmarks on the way
 * out.
 */
#include "FaceDetect.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

namespace camsim {

const char* landmarkModelPath() { return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat"; }

namespace {
struct Models {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
};
// Null until a load has succeeded completely; that is how later calls know whether to load.
std::unique_ptr<Models>& models() {
    static std::unique_ptr<Models> m;
    return m;
}
}  // namespace

bool loadFaceModels(std::string* err) {
    if (models()) return true;
    if (!std::ifstream(landmarkModelPath())) {
        if (err) *err = std::string("the face landmark model ") + landmarkModelPath() + " is missing (libdlib-data)";
        return false;
    }
    // Filled locally and moved into the holder last, so a failed read leaves the holder null and
    // the next call tries again.
    auto m = std::make_unique<Models>();
    m->detector = dlib::get_frontal_face_detector();
    try {
        dlib::deserialize(landmarkModelPath()) >> m->predictor;
    } catch (const std::exception& e) {
        if (err) *err = std::string("cannot load the face landmark model ") + landmarkModelPath() + ": " + e.what();
        return false;
    }
    models() = std::move(m);
    return true;
}

bool detectFaces(const RgbImage& pic, std::vector<DetectedFace>& faces, std::string* err) {
    faces.clear();
    if (!loadFaceModels(err)) return false;
    dlib::frontal_face_detector& detector = models()->detector;
    dlib::shape_predictor& predictor = models()->predictor;

    // Never enlarges. A 4000 x 3000 picture gets scale 0.256 and a 1024 x 768 copy; the floor of 1
    // below keeps a very thin picture from losing a whole dimension.
    const double scale = std::min(1.0, double(kDetectSide) / std::max(pic.width, pic.height));
    const long w = std::max(1L, std::lround(pic.width * scale)), h = std::max(1L, std::lround(pic.height * scale));
    dlib::array2d<dlib::rgb_pixel> img(h, w);
    const PictureRegion all{0, 0, double(pic.width), double(pic.height)};
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            // Area mean of the picture pixels under the copy's pixel.
            const double x0 = all.x + x / scale, y0 = all.y + y / scale, x1 = x0 + 1 / scale, y1 = y0 + 1 / scale;
            // Pixels partly covered count in full: at scale 0.256, x = 1 spans 3.91 to 7.81 and
            // averages columns 3 to 7. At scale 1 this is a plain copy.
            int ix0 = int(x0), ix1 = std::min(pic.width, std::max(ix0 + 1, int(std::ceil(x1))));
            int iy0 = int(y0), iy1 = std::min(pic.height, std::max(iy0 + 1, int(std::ceil(y1))));
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int yy = iy0; yy < iy1; ++yy)
                for (int xx = ix0; xx < ix1; ++xx, ++n)
                    for (int c = 0; c < 3; ++c) sum[c] += pic.rgb[(size_t(yy) * pic.width + xx) * 3 + c];
            img[y][x] = dlib::rgb_pixel(static_cast<unsigned char>(sum[0] / n), static_cast<unsigned char>(sum[1] / n),
                                        static_cast<unsigned char>(sum[2] / n));
        }
    std::vector<dlib::rect_detection> found;
    detector(img, found, 0.0);
    for (const dlib::rect_detection& d : found) {
        DetectedFace f;
        // dlib's right and bottom are inclusive, so the 1 makes them exclusive edges before
        // scaling. Boxes are not clipped to the picture.
        f.box = {d.rect.left() / scale, d.rect.top() / scale, (d.rect.right() + 1) / scale, (d.rect.bottom() + 1) / scale};
        f.confidence = d.detection_confidence;
        // Confidence 0 maps to 60, 1 to 80, and 2 or more to 100.
        f.score = std::max(1, std::min(100, static_cast<int>(std::lround(60 + 20 * d.detection_confidence))));
        dlib::full_object_detection shape = predictor(img, d.rect);
        // The half moves each point to the centre of its copy pixel: 100 at scale 0.256 becomes
        // about 392.6.
        for (unsigned long i = 0; i < shape.num_parts(); ++i)
            f.landmarks.push_back({(shape.part(i).x() + 0.5) / scale, (shape.part(i).y() + 0.5) / scale});
        faces.push_back(f);
    }
    // By box area; faces of equal area come in no fixed order.
    std::sort(faces.begin(), faces.end(), [](const DetectedFace& a, const DetectedFace& b) {
        return (a.box.right - a.box.left) * (a.box.bottom - a.box.top) >
               (b.box.right - b.box.left) * (b.box.bottom - b.box.top);
    });
    return true;
}

}  // namespace camsim
