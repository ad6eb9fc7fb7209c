/*
 * Formats a log line and delivers it to the Android log, the unified logger, or both, as sMode
 * selects. logWrite() only wraps its arguments for logWriteV(), which formats once per destination
 * because their length limits differ. Neither tests logGate(), so callers do that first.
 */
#include "keloalgo/KeloLog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kelo {
namespace {

int ulogLevel(int prio) {
    switch (prio) {
        case ANDROID_LOG_ERROR:
        case ANDROID_LOG_FATAL:
            return 1;
        case ANDROID_LOG_WARN:
            return 2;
        case ANDROID_LOG_INFO:
            return 3;
        case ANDROID_LOG_DEBUG:
            return 5;
        default:
            return 6;
    }
}

}  // namespace

void logWriteV(int prio, const char* tag, uint32_t moduleId, const char* fmt, va_list ap) {
    using namespace NSCam::Utils::ULog;
    // Read once, so both destinations are chosen from the same value.
    const int mode = sMode;
    if (mode & 0x1) {
        va_list cp;
        // vsnprintf consumes its list, and ap may be needed again for the long line and for the
        // second destination, so each pass works on a fresh copy.
        va_copy(cp, ap);
        char line[1024];
        int n = std::vsnprintf(line, sizeof(line), fmt, cp);
        va_end(cp);
        if (n >= static_cast<int>(sizeof(line))) {
            // The Android log takes longer lines than the unified logger. Logging
            // never throws: without memory the line goes out cut.
            std::unique_ptr<char[]> longLine(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
            if (longLine) {
                va_copy(cp, ap);
                std::vsnprintf(longLine.get(), static_cast<size_t>(n) + 1, fmt, cp);
                va_end(cp);
            }
            __android_log_write(prio, tag, longLine ? longLine.get() : line);
        } else if (n >= 0) {
            __android_log_write(prio, tag, line);
        }
    }
    // 0xA covers bits 1 and 3; either is enough, but a logger must also be registered.
    if ((mode & 0xA) && sULogger) {
        char buf[1024];
        std::memset(buf, 0, sizeof(buf));
        va_list cp;
        va_copy(cp, ap);
        int n = std::vsnprintf(buf, sizeof(buf), fmt, cp);
        va_end(cp);
        buf[sizeof(buf) - 1] = '\0';
        if (n >= 0) {
            // vsnprintf reports the untruncated length; never hand more than the buffer holds.
            size_t len = static_cast<size_t>(n) < sizeof(buf) - 1 ? static_cast<size_t>(n) : sizeof(buf) - 1;
            // len leaves out the terminator: a 2000-character line is passed as 1023.
            sULogger->onLog(moduleId, tag, ulogLevel(prio), buf, len);
        }
    }
}

void logWrite(int prio, const char* tag, uint32_t moduleId, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    logWriteV(prio, tag, moduleId, fmt, ap);
    va_end(ap);
}

}  // namespace kelo
