// Runs camera requests through three stages that a derived provider supplies, and keeps the state
// its nodes share across the process. A provider is constructed, sets its id and calls Initialize,
// which may add it to the capture count; the destructor takes it out again by the same id.
// ProcessRequest then calls the stages in a fixed order, holding a process-wide mutex for capture
// ids. Library results travel the other way: static callbacks recover the node from userData and
// store into its atomics, except the depth descriptor, which goes into a process-wide one. The
// remaining static helpers work only on their arguments or the clock.
#define KELO_LOG_TAG "keloalgonode"
#define KELO_LOG_MODULE 0x8002001
#define KELO_LOG_FILTER 0x8002000
#include "keloalgo/ChiKeloAlgoNode.h"

#include <cutils/properties.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>
#include <vendor/kelo/INativeCameraProvider.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "keloalgo/KeloLog.h"
#include "kelo3rd/keloalgointerfacefuncs.h"

pthread_mutex_t g_shot_process_Lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int32_t> gAlgoNodeLogLevel{0};
std::atomic<int32_t> gDualDepthFd{0};

namespace {

// The shot count and the release of the capture instances at zero are one
// step, so that a node built while the last one goes never finds its
// instances released under it.
std::mutex gShotCountLock;
// Read and written only under gShotCountLock. Despite the name it counts every id in
// kShotCountMask, not just NODE_INSTANCE_ID_SHOT_YUV.
int32_t gShotYUVNodeCount = 0;

// Bit n stands for id 101 + n. 0x80D has bits 0, 2, 3 and 11 set, which gives 101, 103, 104 and
// 112.
constexpr uint32_t kShotCountMask = 0x80D;
// The counted ids plus bits 4 and 6, so 105 and 107 are serialised with the captures but do not
// keep the library's shot instances alive.
constexpr uint32_t kCaptureLockMask = 0x85D;

// The unsigned subtraction makes ids below 101 wrap to huge values, so one upper bound rejects
// both sides: 100 becomes 0xFFFFFFFF and fails, 112 becomes 11 and passes. The bound must be
// tested before the shift, because shifting a 32-bit value by 32 or more is undefined. An id above
// 112 needs a larger bound as well as a mask bit.
bool inSet(int32_t id, uint32_t mask) {
    uint32_t bit = static_cast<uint32_t>(id) - 101u;
    return bit <= 11u && ((mask >> bit) & 1u) != 0;
}

ChiKeloAlgoNode* nodeOf(void* userData) { return static_cast<ChiKeloAlgoNode*>(userData); }

constexpr const char* kMakerLogProperty = "persist.sys.camera.log";

}  // namespace

bool ChiKeloAlgoNode::isShotCounted(int32_t id) { return inSet(id, kShotCountMask); }
bool ChiKeloAlgoNode::takesCaptureLock(int32_t id) { return inSet(id, kCaptureLockMask); }

// A snapshot: the count may change as soon as the lock is released, so nothing should be decided
// from it that has to hold later.
int32_t ChiKeloAlgoNode::shotNodeCount() {
    std::lock_guard<std::mutex> g(gShotCountLock);
    return gShotYUVNodeCount;
}

// The callback table is filled by position, so its order must match the fields of
// KeloAlgoCallbacks. The last entry is this node, which the library hands back as userData; it is
// valid only while the node lives.
ChiKeloAlgoNode::ChiKeloAlgoNode()
    : mAlgoCallbacks{onTofCommandUpdate,        onTofEngineResultCallback, onTofDirtyStatus,
                     onRebuildStateCallback,    onRebuildProgressCallback, onDualEasyCalibCallback,
                     onDualEasyCalibRectUpdate, onTofDiffuserDetect,       onDualDepthCallback,
                     nullptr,                   this} {
    // The two atomic arrays have no initialisers in the class, so they get their start values
    // here, before a callback or reader can see them. Relaxed order is enough while the node is
    // still being built.
    for (auto& v : mTofResultValues) v.store(0.0f, std::memory_order_relaxed);
    for (auto& v : mDualEasyCalibRect) v.store(0, std::memory_order_relaxed);
    // Entry 0 starts at -1, unlike the other eight, and keeps that until a callback delivers at
    // least one value.
    mDualEasyCalibRect[0].store(-1, std::memory_order_relaxed);

    int32_t mtk_log_level = property_get_int32("persist.vendor.mtk.camera.log_level", -1);
    char control_logd[PROPERTY_VALUE_MAX] = {0};
    {
        using vendor::kelo::camera::IKeloDevice;
        using vendor::kelo::camera::INativeCameraProvider;
        // The lookup may yield null, for instance when the service is not registered. Construction
        // goes on regardless; the property then counts as not set and the level ends up 0.
        android::sp<INativeCameraProvider> mNativeCameraProvider =
            INativeCameraProvider::tryGetService("default");
        MY_LOGD("mNativeCameraProvider.get() %p", static_cast<void*>(mNativeCameraProvider.get()));
        android::sp<IKeloDevice> mKeloDevice;
        if (mNativeCameraProvider) {
            mKeloDevice = mNativeCameraProvider->getKeloDevice();
            MY_LOGD("get service success! mKeloDevice %p mNativeCameraProvider %p",
                    static_cast<void*>(mKeloDevice.get()),
                    static_cast<void*>(mNativeCameraProvider.get()));
        } else {
            MY_LOGE("get service error!");
        }
        if (mKeloDevice) {
            // The lambda writes a local buffer by reference and the buffer is read right after
            // this block, so the code relies on the callback having run before getProperty
            // returns.
            mKeloDevice->getProperty(kMakerLogProperty, [&](const std::string& value) {
                MY_LOGE("mKeloDevice get property name(%s),value(%s)\n", kMakerLogProperty,
                        value.c_str());
                // A longer value is cut to leave room for the terminator, which strcmp below
                // depends on.
                size_t n = std::min(value.size(), sizeof(control_logd) - 1);
                std::memcpy(control_logd, value.data(), n);
                control_logd[n] = '\0';
            });
        }
        // Both service pointers go here; the node keeps no reference.
    }
    int32_t level = 0;
    // Only the exact value "yes" switches logging on. A platform level of 2 or lower, including
    // the default -1 when the property is missing, gives 3; a platform level of 4 gives 2. Any
    // other maker value leaves 0.
    if (std::strcmp(control_logd, "yes") == 0) level = mtk_log_level <= 2 ? 3 : 2;
    // The level belongs to the process, not the node: each node constructed reads the properties
    // again and overwrites what the previous one set, here and in the library.
    gAlgoNodeLogLevel.store(level);
    keloalgointerfacefuncs::getInstance()->ops->set_log_level(level);
    MY_LOGI("[%s] gAlgoNodeLogLevel: %d, mtk_log_level: %d, control_logd: %s", __FUNCTION__, level,
            mtk_log_level, control_logd);
}

// Counting cannot happen in the constructor, where m_nodeInstanceId is still 0. Call this once per
// node and leave the id unchanged afterwards: a second call counts the node twice, and the
// destructor looks at the id again to decide whether to count down.
void ChiKeloAlgoNode::Initialize() {
    int32_t count;
    {
        std::lock_guard<std::mutex> g(gShotCountLock);
        if (isShotCounted(m_nodeInstanceId)) ++gShotYUVNodeCount;
        count = gShotYUVNodeCount;
    }
    MY_LOGI("[%s] m_nodeInstanceId: %s, gShotYUVNodeCount: %d", __FUNCTION__,
            nodeInstanceIdToStr(m_nodeInstanceId), count);
}

ChiKeloAlgoNode::~ChiKeloAlgoNode() {
    const KeloAlgoOps* ops = keloalgointerfacefuncs::getInstance()->ops;
    {
        std::lock_guard<std::mutex> g(gShotCountLock);
        // The clamp keeps the count from going negative when a node with a counted id is destroyed
        // without having been initialised.
        if (isShotCounted(m_nodeInstanceId) && --gShotYUVNodeCount < 0) gShotYUVNodeCount = 0;
        MY_LOGI("[%s] m_nodeInstanceId: %s, gShotYUVNodeCount: %d  pipelineCameraId: %d",
                __FUNCTION__, nodeInstanceIdToStr(m_nodeInstanceId), gShotYUVNodeCount,
                pipelineCameraId);
        // Tested for every node, counted or not: destroying a preview node while no capture node
        // lives also runs the four releases. They stay inside the lock so that Initialize on
        // another thread waits until they are finished.
        if (gShotYUVNodeCount == 0)
            for (int i = 0; i < 4; ++i) ops->release_shot_instance(i);
    }
    ops->node_destroyed();
}

void ChiKeloAlgoNode::ProcessRequest(void* request, void* callback) {
    // Decided once, so that lock and unlock match even if a stage were to change m_nodeInstanceId.
    const bool locked = takesCaptureLock(m_nodeInstanceId);
    if (locked) {
        // Logged before the lock is taken, so the time between this line and the stages' own
        // output includes the wait for another capture.
        MY_LOGE("capture ProcessRequest E m_nodeInstanceId:%s !!! g_shot_process_Lock: %p",
                nodeInstanceIdToStr(m_nodeInstanceId), static_cast<void*>(&g_shot_process_Lock));
        // The mutex is of the default, non-recursive kind: a stage of a capture node must not call
        // ProcessRequest of another capture node on the same thread.
        pthread_mutex_lock(&g_shot_process_Lock);
    }
    // A stage that throws ends only itself: the next stages still run and the
    // lock is released.
    auto stage = [&](int (ChiKeloAlgoNode::*fn)(void*, void*), const char* name) {
        // The stages' return values are dropped. Catching here also keeps an exception from
        // skipping the unlock, which would block every later capture.
        try {
            (this->*fn)(request, callback);
        } catch (...) {
            MY_LOGE("%s threw; going on with the next stage", name);
        }
    };
    stage(&ChiKeloAlgoNode::updateParameters, "updateParameters");
    stage(&ChiKeloAlgoNode::processFrame, "processFrame");
    stage(&ChiKeloAlgoNode::updateMetaData, "updateMetaData");
    if (locked) {
        pthread_mutex_unlock(&g_shot_process_Lock);
        MY_LOGE("capture ProcessRequest X m_nodeInstanceId:%s !!! g_shot_process_Lock: %p",
                nodeInstanceIdToStr(m_nodeInstanceId), static_cast<void*>(&g_shot_process_Lock));
    }
}

// Returns string literals, so the caller never frees them. Ids without a name, including the
// initial 0, read "undefine".
const char* ChiKeloAlgoNode::nodeInstanceIdToStr(int id) {
    switch (id) {
        case NODE_INSTANCE_ID_MEMCPY: return "NODE_INSTANCE_ID_MEMCPY";
        case NODE_INSTANCE_ID_PREVIEW: return "NODE_INSTANCE_ID_PREVIEW";
        case NODE_INSTANCE_ID_SHOT_YUV: return "NODE_INSTANCE_ID_SHOT_YUV";
        case NODE_INSTANCE_ID_RTB_PREVIEW: return "NODE_INSTANCE_ID_RTB_PREVIEW";
        case NODE_INSTANCE_ID_RTB_SHOT: return "NODE_INSTANCE_ID_RTB_SHOT";
        case NODE_INSTANCE_ID_SHOT_RAW: return "NODE_INSTANCE_ID_SHOT_RAW";
        case NODE_INSTANCE_ID_WATERMARK: return "NODE_INSTANCE_ID_WATERMARK";
        case NODE_INSTANCE_ID_VOLTE_VIDEO: return "NODE_INSTANCE_ID_VOLTE_VIDEO";
        case NODE_INSTANCE_ID_REMOSAIC: return "NODE_INSTANCE_ID_REMOSAIC";
        case NODE_INSTANCE_ID_SAT: return "NODE_INSTANCE_ID_SAT";
        case NODE_INSTANCE_ID_RTB_SHOT_DEPTH: return "NODE_INSTANCE_ID_RTB_SHOT_DEPTH";
        default: return "undefine";
    }
}

// Plane by plane while both buffers have one; a plane with no address or no
// stride is skipped. Equal strides: one block of the smaller size. Otherwise
// row by row: the rows both sizes hold, the bytes both strides hold. Nothing
// is read or written past either plane's size.
void ChiKeloAlgoNode::copyImage(const NSCam::IImageBuffer* src, NSCam::IImageBuffer* dst) {
    if (!src || !dst) return;
    const size_t planes = std::min(src->getPlaneCount(), dst->getPlaneCount());
    for (size_t p = 0; p < planes; ++p) {
        auto* s = reinterpret_cast<const uint8_t*>(src->getBufVA(p));
        auto* d = reinterpret_cast<uint8_t*>(dst->getBufVA(p));
        const size_t ss = src->getBufStridesInBytes(p), ds = dst->getBufStridesInBytes(p);
        // Identical addresses are skipped because there is nothing to copy and memcpy does not
        // allow overlapping ranges. A zero stride would divide by zero in the row count below.
        if (!s || !d || ss == 0 || ds == 0 || s == d) continue;
        const size_t sz = src->getBufSizeInBytes(p), dz = dst->getBufSizeInBytes(p);
        if (ss == ds) {
            std::memcpy(d, s, std::min(sz, dz));
            continue;
        }
        // For example, a source with stride 128 and size 12800 holds 100 rows, and a target with
        // stride 100 and size 9000 holds 90; 90 rows of 100 bytes are copied. The division rounds
        // down, so a partial last row is left out.
        const size_t rows = std::min(dz / ds, sz / ss);
        const size_t bytes = std::min(ss, ds);
        for (size_t r = 0; r < rows; ++r) std::memcpy(d + r * ds, s + r * ss, bytes);
    }
}

namespace {
// Float clamp before the integer conversion: no out-of-range or NaN casts.
int clampToInt(float v, int lo, int hi) {
    if (!(v >= static_cast<float>(lo))) return lo;  // NaN too
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}
}  // namespace

// Rows top, top+1, bottom-2, bottom-1 get `len` bytes from `left`; the rows
// between get two bytes at left and at left+len-3 (for a two-column rectangle
// that is one column left of it). Every byte stays inside plane 0's rows and
// columns; a rectangle under 2 rows or 2 columns gets nothing.
void ChiKeloAlgoNode::drawMask(NSCam::IImageBuffer* img, float x, float y, float x1, float y1) {
    if (!img) return;
    auto* base = reinterpret_cast<uint8_t*>(img->getBufVA(0));
    if (!base) return;
    const int w = img->getImgSize().w, h = img->getImgSize().h;
    const size_t stride = img->getBufStridesInBytes(0);
    const size_t size = img->getBufSizeInBytes(0);
    if (w <= 0 || h <= 0 || stride == 0) return;
    // Rows and columns that plane 0 really holds.
    const int rowsHeld = static_cast<int>(std::min<size_t>(static_cast<size_t>(h), size / stride));
    const int colsHeld = static_cast<int>(std::min<size_t>(static_cast<size_t>(w), stride));
    // Bottom is fixed first and then serves as the upper limit for top, so the height is never
    // negative; a rectangle with y1 above y collapses to height 0 and is dropped below.
    const int bottom = std::min(clampToInt(y1, 0, h), rowsHeld);
    const int top = clampToInt(y, 0, bottom);
    const int left = clampToInt(x, 0, colsHeld);
    const int len = std::min(clampToInt(x1 - x, 0, w), colsHeld - left);
    if (len < 2 || bottom - top < 2) return;
    auto row = [&](int r) { return base + static_cast<size_t>(r) * stride; };
    // The column check is needed for narrow rectangles: with left 0 and len 2, left + len - 3 is
    // -1 and would land before the row.
    auto put = [&](int r, int c) {
        if (c >= 0 && c < colsHeld) row(r)[c] = 0x80;
    };
    // The minimum height of 2 keeps all four rows inside the rectangle. At height 2 or 3 some of
    // them coincide and are simply written twice, and up to height 4 the loop below has no rows
    // left.
    for (int r : {top, top + 1, bottom - 2, bottom - 1}) std::memset(row(r) + left, 0x80, len);
    for (int r = top + 2; r < bottom - 2; ++r) {
        put(r, left);
        put(r, left + 1);
        put(r, left + len - 3);
        put(r, left + len - 2);
    }
}

// Widened to 64 bits before the multiplication, so the product does not overflow where time_t is
// 32 bits. The wall clock can be set back, so the difference of two readings may be negative.
int64_t ChiKeloAlgoNode::getCurTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + static_cast<int64_t>(tv.tv_usec) / 1000;
}

const char* ChiKeloAlgoNode::bayerFilterTypeToStr(int type) {
    switch (type) {
        case 0: return "BAYER_RGGB";
        case 1: return "BAYER_GRBG";
        case 2: return "BAYER_GBRG";
        case 3: return "BAYER_BGGR";
        default: return "undefine";
    }
}

const char* ChiKeloAlgoNode::sensorFormatOrderToStr(int order) {
    switch (order) {
        case 0: return "SENSOR_FORMAT_ORDER_RAW_B";
        case 1: return "SENSOR_FORMAT_ORDER_RAW_Gb";
        case 2: return "SENSOR_FORMAT_ORDER_RAW_Gr";
        case 3: return "SENSOR_FORMAT_ORDER_RAW_R";
        default: return "undefine";
    }
}

// Maps a filter pattern to the order named after its first pixel, which is 3 - type for 0 to 3:
// type 0, BAYER_RGGB, gives 3, SENSOR_FORMAT_ORDER_RAW_R. An unknown type gives 0, the same as
// BAYER_BGGR, so callers cannot tell the two apart.
int ChiKeloAlgoNode::convertBayerFilter2SensorFormatOrder(int type) {
    switch (type) {
        case 0: return 3;
        case 1: return 2;
        case 2: return 1;
        default: return 0;
    }
}

// ---- callbacks of the algorithm library

void ChiKeloAlgoNode::onTofCommandUpdate(void* userData, int commandType, int value) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    MY_LOGD("onTofCommandUpdate userData:%p, commandType:%d, value:%d", userData, commandType, value);
    // Only command type 0 carries a value that is kept; other types are just logged.
    if (commandType == 0) n->mTofCommandValue.store(value);
}

void ChiKeloAlgoNode::onTofEngineResultCallback(void* userData, int mode, int result,
                                                const std::vector<double>* values) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    const size_t count = values ? values->size() : 0;
    MY_LOGD("onTofEngineResultCallback userData:%p, mode:%d, result:%d, count:%zu", userData, mode,
            result, count);
    // The result is stored before the values and each store is separate, so a reader may pair a
    // new result with older values.
    n->mTofEngineResult.store(static_cast<float>(result));
    // At most 14 values fit. A shorter vector leaves the remaining entries at their earlier
    // values, and a null one updates the result alone.
    const size_t keep = std::min<size_t>(14, count);
    for (size_t i = 0; i < keep; ++i) n->mTofResultValues[i].store(static_cast<float>((*values)[i]));
}

void ChiKeloAlgoNode::onTofDirtyStatus(void* userData, int status) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    n->mTofDirtyStatus.store(status);
    MY_LOGD("onTofDirtyStatus mTofDirtyStatus:%d", status);
}

void ChiKeloAlgoNode::onRebuildStateCallback(void* userData, int state) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    n->mRebuildState.store(state);
    MY_LOGD("onRebuildStateCallback mRebuildState:%d", state);
}

void ChiKeloAlgoNode::onRebuildProgressCallback(void* userData, int value) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    // The progress value is kept in mBodyDetect; look there, not for a field named after the
    // callback.
    n->mBodyDetect.store(value);
    MY_LOGD("onRebuildProgressCallback mBodyDetect:%d", value);
}

void ChiKeloAlgoNode::onDualEasyCalibCallback(void* userData, int result) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    n->mDualEasyCalibResult.store(result);
    MY_LOGD("onDualEasyCalibCallback mDualEasyCalibResult:%d", result);
}

void ChiKeloAlgoNode::onDualEasyCalibRectUpdate(void* userData, const std::vector<int>* values) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n || !values) return;
    // Same rule as for the engine values: entries past the ninth are ignored, and entries the
    // vector does not reach keep what they had.
    const size_t keep = std::min<size_t>(9, values->size());
    for (size_t i = 0; i < keep; ++i) n->mDualEasyCalibRect[i].store((*values)[i]);
}

void ChiKeloAlgoNode::onTofDiffuserDetect(void* userData, int value) {
    ChiKeloAlgoNode* n = nodeOf(userData);
    if (!n) return;
    n->mDiffuserValue.store(value);
    MY_LOGD("onTofDiffuserDetect mDiffuserValue:%d", value);
}

// The old duplicate is swapped out and closed in one step, so two callbacks
// racing each close what they took and exactly one duplicate stays open.
void ChiKeloAlgoNode::onDualDepthCallback(void* userData, int fd, int size) {
    // The node is only checked for null. The descriptor is shared by the whole process, so the
    // last callback wins whichever node it was meant for.
    if (!nodeOf(userData)) return;
    MY_LOGD("onDualDepthCallback userData:%p, fd:%d size:%d", userData, fd, size);
    // At least 1: 0 means "none held".
    int dupFd = fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 1) : -1;
    if (dupFd < 0) {
        MY_LOGE("cannot duplicate depth fd %d", fd);
        dupFd = 0;
    }
    // A failed duplication still swaps in 0, so the previous descriptor is given up and not kept
    // as a stale one. A number read from gDualDepthFd is therefore good only until the next
    // callback.
    int32_t old = gDualDepthFd.exchange(dupFd);
    if (old >= 1) close(old);
}
