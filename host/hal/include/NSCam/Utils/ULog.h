#pragma once
// The HAL's unified logger: the globals that gate every log line and the sink
// that receives formatted lines.
#include <cstddef>
#include <cstdint>

namespace NSCam {
namespace Utils {
namespace ULog {

// Receives a formatted line with its module id and level (5 debug, 3 info,
// 2 warning, 1 error).
class ULogger {
public:
    virtual ~ULogger() = default;
    virtual void onLog(uint32_t moduleId, const char* tag, int level, const char* text,
                       size_t length) = 0;
};

extern int sDetailsLevel;          // detail level: 5 debug, 3 info, 2 warning
extern uint32_t sNormalDetailsMask; // module bits allowed for debug and info
extern int sMode;                   // bit 0 Android log; bit 1 or 3 unified logger
extern ULogger* sULogger;

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam
