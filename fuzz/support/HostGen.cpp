#include "support/HostGen.h"

#include <camhal_testing/Hal3A.h>
#include <camhal_testing/Host.h>
#include <camhal_testing/MakerServices.h>
#include <camhal_testing/Services.h>
#include <kelo_standin/AlgoRecorder.h>

#include <limits>

#include "s_fb/FbServices.h"

namespace kfuzz {

namespace {
// The maker's services registered since the last reset. The preview beauty
// provider keeps the one it looked up process-wide; reset makes it forget
// them, so that an input starts as in a fresh process and ends holding what
// it started with (else libFuzzer runs it again, looking for a leak).
std::vector<android::sp<vendor::kelo::camera::IKeloCameraProvider>>& registered() {
    static std::vector<android::sp<vendor::kelo::camera::IKeloCameraProvider>> r;
    return r;
}

void registerService(int32_t level, bool failing) {
    auto s = camhal::registerKeloCameraProvider(level);
    if (failing) s->setFailing(true);
    registered().emplace_back(s);
}
}  // namespace

const std::vector<std::string>& deviceModels() {
    static const std::vector<std::string> models = {"QM3501R_ZN", "QM3502R_ZN", "QM3503R_ZN", "QM3504R_ZN",
                                                    "QM3505R_ZN", "QM3506R_ZN", "QM3507"};
    return models;
}

void HostGen::reset() {
    camhal::clearProperties();
    camhal::clearStaticMetadata();
    camhal::clearFaces();
    camhal::unregisterKeloCameraProvider();
    for (const auto& s : registered()) kelo::fb::dropKeloCameraProvider(s);
    registered().clear();
    camhal::clearNativeCameraProviders();
    // The 3A's and the algorithm library's scripts and records too: nothing
    // of one input reaches the next, and an input ends holding no more
    // memory than it started with (else libFuzzer runs it again, looking for
    // a leak).
    camhal::resetHal3A();
    kelostandin::reset();
}

void HostGen::properties(FuzzInput& in, const std::vector<PropertyChoice>& props) {
    for (const PropertyChoice& p : props) {
        switch (in.below(6)) {
            case 0:
                if (!p.usual.empty()) camhal::setProperty(p.name, p.usual);
                break;
            case 1: break;  // unset
            case 2: camhal::setProperty(p.name, "0"); break;
            case 3: camhal::setProperty(p.name, "1"); break;
            case 4: camhal::setProperty(p.name, std::to_string(in.i64(std::numeric_limits<int32_t>::max()))); break;
            default: {
                if (!p.known.empty() && in.flag()) {
                    camhal::setProperty(p.name, p.known[in.below(static_cast<uint32_t>(p.known.size()))]);
                    break;
                }
                std::vector<uint8_t> t = in.bytes(100);
                camhal::setProperty(p.name, std::string(t.begin(), t.end()));
                break;
            }
        }
    }
}

void HostGen::services(FuzzInput& in) {
    switch (in.below(4)) {
        case 1: registerService(in.i32(1), false); break;
        case 2: registerService(in.i32(0), true); break;
        case 3: registerService(in.i32(std::numeric_limits<int32_t>::min()), false); break;
        default: break;
    }
    switch (in.below(4)) {
        case 1: camhal::registerMakerProperty("persist.sys.camera.log", "yes"); break;
        case 2: {
            std::vector<uint8_t> t = in.bytes(120);
            camhal::registerMakerProperty("persist.sys.camera.log", std::string(t.begin(), t.end()));
            break;
        }
        case 3:
            camhal::registerNativeCameraProvider(android::sp<vendor::kelo::camera::INativeCameraProvider>(
                std::make_shared<camhal::FakeNativeCameraProvider>(nullptr)));
            break;
        default: break;
    }
}

void HostGen::staticMetadata(FuzzInput& in, const std::vector<std::pair<MINT32, MetaProfile>>& sensors) {
    for (const auto& s : sensors)
        if (!in.flag()) camhal::registerStaticMetadata(s.first, genMetadata(in, s.second));
}

void HostGen::faces(FuzzInput& in, const std::vector<MINT32>& sensors, MINT64 timestamp) {
    for (MINT32 id : sensors) {
        switch (in.below(4)) {
            case 1: {
                // Zero to twelve faces; an empty list is still published. With zero bytes a face
                // spans 100,100 to 300,300, but hostile edges may be reversed, as each is drawn
                // alone.
                std::vector<camhal::FaceSpec> f(in.below(13));
                for (auto& x : f) {
                    x.left = in.i32(100);
                    x.top = in.i32(100);
                    x.right = in.i32(300);
                    x.bottom = in.i32(300);
                    x.score = in.i32(90);
                    x.id = in.i32(1);
                }
                camhal::publishFaces(id, in.i64(timestamp), f);
                break;
            }
            case 2: camhal::publishFaceCount(id, in.i64(timestamp), in.i32(-1)); break;
            // One face with an empty rectangle and zero score.
            case 3: camhal::publishFaces(id, in.i64(timestamp), {{0, 0, 0, 0, 0, 0}}); break;
            default: break;
        }
    }
}

}  // namespace kfuzz
