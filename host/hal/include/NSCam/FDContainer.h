#pragma once
// The HAL's face-detection result, as its face container hands it out.
#include <NSCam/MTypes.h>
#include <utils/StrongPointer.h>

#include <cstddef>
#include <vector>

namespace NSCam {

// One detected face. Entries follow the count, 48 bytes each.
struct MTKFDFaceEntry {
    MINT32 rect[4];  // left, top, right, bottom
    MINT32 score;
    MINT32 id;
    MINT32 reserved[6];
};
static_assert(sizeof(MTKFDFaceEntry) == 48, "face entry is 48 bytes");

enum { MTKFD_MAX_FACES = 15, MTKFD_FACE_ARRAYS = 25 };

struct MTKFDContainerInfo {
    MINT32 number_of_faces;                         // 0
    MTKFDFaceEntry faces[MTKFD_MAX_FACES];          // 4 + 48 * i
    MUINT8 mReserved_724[340];
    MINT32 faceArrays[MTKFD_FACE_ARRAYS][MTKFD_MAX_FACES];  // 1064 + 60 * k, element i for face i
    MUINT8 mReserved_2564[868];
    MINT32 sensorId;                                // 3432: preset to -1 before a query
    MINT32 mReserved_3436;
};
static_assert(sizeof(MTKFDContainerInfo) == 3440, "MTKFDContainerInfo is 3440 bytes");
static_assert(offsetof(MTKFDContainerInfo, faces) + offsetof(MTKFDFaceEntry, rect) == 4, "face 0 rect");
static_assert(offsetof(MTKFDContainerInfo, faces) + offsetof(MTKFDFaceEntry, score) == 20, "face 0 score");
static_assert(offsetof(MTKFDContainerInfo, faces) + offsetof(MTKFDFaceEntry, id) == 24, "face 0 id");
static_assert(offsetof(MTKFDContainerInfo, faceArrays) == 1064, "per-face arrays");
static_assert(offsetof(MTKFDContainerInfo, sensorId) == 3432, "sensor id");

// The HAL's face-result container: the face node adds results per sensor with
// their timestamps; readers ask for the latest result of a sensor.
class IFDContainer {
public:
    enum eFDContainer_Opt : int {
        eFDContainer_Opt_Read = 1,
        eFDContainer_Opt_Write = 2,
        eFDContainer_Opt_RW = 3,
    };
    virtual ~IFDContainer() = default;
    // A container view for `userId`; never null.
    static android::sp<IFDContainer> createInstance(const char* userId, eFDContainer_Opt opt);

    // The newest result of `sensorId` into `out` (and its timestamp); false,
    // with `out` untouched, when the sensor has none.
    virtual bool queryLatest(MINT32 sensorId, MTKFDContainerInfo& out, MINT64* timestamp = nullptr) = 0;
    // The results whose timestamps lie in [tsStart, tsEnd], oldest first,
    // held for the caller until queryUnlock; empty when there are none.
    virtual std::vector<MTKFDContainerInfo*> queryLock(const MINT64& tsStart, const MINT64& tsEnd) = 0;
    // Gives back what one queryLock returned.
    virtual bool queryUnlock(const std::vector<MTKFDContainerInfo*>& data) = 0;
    // Writers only: stores a result of the sensor `info.sensorId` names.
    virtual bool add(MINT64 timestamp, const MTKFDContainerInfo& info) = 0;
    // Writers only: forgets every result.
    virtual void clear() = 0;
};

}  // namespace NSCam
