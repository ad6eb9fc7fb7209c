// Android log and unified-logger globals on the host: lines go to stderr in
// logcat style, and to a sink that tests and the simulator can read.
#include <NSCam/Utils/ULog.h>
#include <android/log.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "../testing/include/camhal_testing/Host.h"

namespace NSCam {
namespace Utils {
namespace ULog {
int sDetailsLevel = 3;
uint32_t sNormalDetailsMask = 0xffffffffu;
int sMode = 0x1;
ULogger* sULogger = nullptr;
}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam

namespace camhal {
namespace {
// Guards the two settings below, and is held for the whole of each write.
std::mutex gSinkLock;
LogSink* gSink = nullptr;
bool gStderr = true;
}  // namespace

// Takes no ownership; null turns the sink off. As writes hold the same lock, no other thread is
// still inside the old sink once this returns.
void setLogSink(LogSink* sink) {
    std::lock_guard<std::mutex> g(gSinkLock);
    gSink = sink;
}
void setLogToStderr(bool on) {
    std::lock_guard<std::mutex> g(gSinkLock);
    gStderr = on;
}
}  // namespace camhal

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
    static const char kLetters[] = "??VDIWEFS";
    // Priorities 0 to 8 index the nine letters, so 4 gives I; others print as a question mark.
    char letter = (prio >= 0 && prio <= 8) ? kLetters[prio] : '?';
    std::lock_guard<std::mutex> g(camhal::gSinkLock);
    // Runs with gSinkLock held, which isn't recursive, so a sink must not log or call the setters
    // above from its callback.
    if (camhal::gSink) camhal::gSink->onAndroidLog(prio, tag ? tag : "", text ? text : "");
    if (camhal::gStderr) {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        struct tm tmv;
        localtime_r(&tv.tv_sec, &tmv);
        std::fprintf(stderr, "%02d-%02d %02d:%02d:%02d.%03ld %5d %5d %c %s: %s\n", tmv.tm_mon + 1,
                     tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, tv.tv_usec / 1000,
                     static_cast<int>(getpid()), static_cast<int>(gettid()), letter, tag ? tag : "",
                     text ? text : "");
    }
    return 1;
}

// Formats into a fixed buffer, which cuts a message to 4095 characters plus the terminator.
extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return __android_log_write(prio, tag, buf);
}
