#pragma once
// Host controls of the HAL's 3A, ISP and sensor list (the module factory).
//
// Replies are scripted per command: a standing reply answers every call, and
// replies queued with the *Once forms answer the next calls in order before
// the standing one. A command without a script returns 0 and writes nothing,
// so a record the caller zeroed stays zero. A new command needs no plumbing:
//
//   camhal::script3ACtrl(0x288, [](const camhal::CtrlCall& c) {
//       *reinterpret_cast<MINT32*>(c.arg1) = 1;  // what the command's caller reads
//       return 0;
//   });
//
// Every 3A and ISP object counts its creation under the user name it was
// created with and its destruction under the name given to destroyInstance;
// a destruction under another name is counted as misnamed.
#include <NS3Av3/IHal3A.h>
#include <NS3Av3/IHalISP.h>

#include <functional>
#include <string>
#include <vector>

namespace camhal {

enum class CtrlTarget { Hal3A, HalISP, HalSensor };

// One control call as the object received it. The pointers in arg1 / arg2 are
// valid only while the reply runs.
struct CtrlCall {
    CtrlTarget target;
    MINT32 sensorId;
    std::string user;  // the object's creation name
    MUINT32 cmd;
    MINTPTR arg1;
    MINTPTR arg2;
    int index;  // calls of this command on this target before this one
};
// Fills what the arguments point to; returns the command's status.
using CtrlReply = std::function<MINT32(const CtrlCall&)>;

// sensorId -1: any sensor. A reply for the call's own sensor wins over one for any.
void script3ACtrl(MUINT32 cmd, CtrlReply reply, MINT32 sensorId = -1);
void script3ACtrlOnce(MUINT32 cmd, CtrlReply reply, MINT32 sensorId = -1);
void scriptIspCtrl(MUINT32 cmd, CtrlReply reply, MINT32 sensorId = -1);
void scriptIspCtrlOnce(MUINT32 cmd, CtrlReply reply, MINT32 sensorId = -1);

// Ready-made replies for the commands the providers use.
namespace reply {
CtrlReply status(MINT32 status);
// E3ACtrl_GetKELOCustomEVSetting: count then up to 16 EVs into arg2; `mode`
// (when not null) receives the mode arg1 pointed to.
CtrlReply customEV(MINT32 count, std::vector<float> evs, MINT32* mode = nullptr);
// E3ACtrl_GetExposureParam: the record over the first 36 bytes of arg1.
CtrlReply exposure(const NS3Av3::CaptureParam_T& param);
// E3ACtrl_GetShadingGainTbl: up to 884 floats into arg2.
CtrlReply shadingTable(std::vector<float> table);
// E3ACtrl_GetDelayedFrameCount: the count into arg1.
CtrlReply delayedFrames(MUINT32 count);
// EISPCtrl_GetOBOffset: four offsets into arg1.
CtrlReply obOffset(MINT32 a, MINT32 b, MINT32 c, MINT32 d);
// Bytes written at a byte offset of what arg1 (or arg2) points to: for
// records whose fields are given by position (the delay-frame record, the
// EV-capture reply).
CtrlReply bytesAt(int arg, size_t offset, std::vector<unsigned char> bytes);
template <class T>
CtrlReply valueAt(int arg, size_t offset, T value) {
    std::vector<unsigned char> b(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = reinterpret_cast<const unsigned char*>(&value)[i];
    return bytesAt(arg, offset, std::move(b));
}
// E3ACtrl_GetEvCapture: the exposure time, AFE gain and ISP gain that
// `exposureFor(ev x 1000)` gives, into the reply record arg2 points to
// (NS3Av3::EvCaptureReply_T, 32 bytes; nothing else is written).
struct EvExposure {
    MUINT32 exposureTime = 0, afeGain = 0, ispGain = 0;
};
CtrlReply evCapture(std::function<EvExposure(MINT64 ev1000)> exposureFor);
// Runs each reply in turn; the last one's status.
CtrlReply all(std::vector<CtrlReply> replies);
}  // namespace reply

// Creation fails (null object) for the sensor, or for every sensor with -1.
void setHal3AAvailable(MINT32 sensorId, bool available);
void setHalISPAvailable(MINT32 sensorId, bool available);
// getMtkcamModuleFactory answers null for the module.
void setModuleAvailable(MUINT32 moduleId, bool available);

struct ObjectCounts {
    long created = 0;
    long destroyed = 0;
};
ObjectCounts hal3ACounts(const std::string& user);
ObjectCounts halISPCounts(const std::string& user);
long liveHal3AObjects();
long liveHalISPObjects();
long misnamedDestroys();
std::vector<CtrlCall> hal3ACalls();
std::vector<CtrlCall> halISPCalls();

// ---- sensor list: driver names per sensor (none unless set)
void setSensorDriverName(MINT32 sensorId, const std::string& name);
void clearSensorDriverName(MINT32 sensorId);
long sensorListQueries();

// ---- sensor objects (IHalSensorList::createSensor) and their commands.
// Every object counts its creation and destruction by user name, as the 3A's;
// a destruction under another name is counted as misnamed.
struct SensorCalibration {
    std::vector<unsigned char> bytes;  // written into the caller's buffer, never past its size
    size_t replySize = 0;              // the size the command reports back
    MINT status = 0;                   // the command's status
};
// The reply of SENSOR_CMD_GET_REMOSAIC_CALIBRATION for the sensor (none: the
// command returns 0, writes nothing and reports size 0).
void setSensorCalibration(MINT32 sensorId, const SensorCalibration& calibration);
// createSensor answers null for the sensor (or every sensor with -1).
void setHalSensorAvailable(MINT32 sensorId, bool available);
// The device index of a sensor (default: 1 << sensor id).
void setSensorDevIdx(MINT32 sensorId, MUINT32 devIdx);
struct SensorCommandCall {
    MINT32 sensorId;
    std::string user;
    MUINT32 devIdx;
    MUINTPTR cmd;
    MINT32 bufferType;  // what arg1 pointed to (calibration command)
    size_t sizeIn;      // what arg3 pointed to on the way in
};
std::vector<SensorCommandCall> sensorCommands();
ObjectCounts halSensorCounts(const std::string& user);
long liveHalSensorObjects();

// Forgets scripts, counts, calls, availability, driver names and calibrations; objects
// still alive stay valid and stay counted as live.
void resetHal3A();

}  // namespace camhal
