#pragma once
// Log macros of the product. A source unit defines, before including this header:
//   KELO_LOG_TAG      its log tag, e.g. "StreamingProvider"
//   KELO_LOG_MODULE   the module id handed to the unified logger
//   KELO_LOG_FILTER   the bits of sNormalDetailsMask that its debug and info lines
//                     need (defaults to KELO_LOG_MODULE)
//   KELO_LOG_WITH_TID 1 for the capture providers, whose lines start "(%d)[%s] "
//                     with the kernel thread id; other units start "[%s] ".
// The gate is tested before any argument is evaluated or formatted.
#include <NSCam/Utils/ULog.h>
#include <android/log.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>

namespace kelo {

// True when a line of this priority and filter passes the HAL's gates.
inline bool logGate(int prio, uint32_t filter) {
    using namespace NSCam::Utils::ULog;
    switch (prio) {
        case ANDROID_LOG_ERROR:
        case ANDROID_LOG_FATAL:
            return true;
        case ANDROID_LOG_WARN:
            return sDetailsLevel >= 2;
        case ANDROID_LOG_INFO:
            return sDetailsLevel >= 3 && (sNormalDetailsMask & filter) == filter;
        case ANDROID_LOG_DEBUG:
            return sDetailsLevel >= 5 && (sNormalDetailsMask & filter) == filter;
        default:  // verbose
            return sDetailsLevel >= 6 && (sNormalDetailsMask & filter) == filter;
    }
}

// Writes one line that passed the gate: to the Android log when sMode has bit 0,
// and to the unified logger when sMode has bit 1 or 3. Lines longer than the
// logger's 1024-byte buffer are cut.
void logWrite(int prio, const char* tag, uint32_t moduleId, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void logWriteV(int prio, const char* tag, uint32_t moduleId, const char* fmt, va_list ap);

// Kernel thread id of the caller.
inline int tid() { return static_cast<int>(::gettid()); }

}  // namespace kelo

#ifndef KELO_LOG_FILTER
#define KELO_LOG_FILTER KELO_LOG_MODULE
#endif

#if defined(KELO_LOG_WITH_TID) && KELO_LOG_WITH_TID
#define KELO_LOG_PFX_ "(%d)[%s] "
#define KELO_LOG_PFX_ARGS_ ::kelo::tid(), __FUNCTION__
#else
#define KELO_LOG_PFX_ "[%s] "
#define KELO_LOG_PFX_ARGS_ __FUNCTION__
#endif

// A line without the function prefix.
#define KELO_LOG_RAW(prio, fmt, ...)                                                   \
    do {                                                                               \
        if (::kelo::logGate((prio), (KELO_LOG_FILTER)))                                \
            ::kelo::logWrite((prio), KELO_LOG_TAG, (KELO_LOG_MODULE), fmt, ##__VA_ARGS__); \
    } while (0)

#define KELO_LOG_(prio, fmt, ...) KELO_LOG_RAW(prio, KELO_LOG_PFX_ fmt, KELO_LOG_PFX_ARGS_, ##__VA_ARGS__)

#define MY_LOGV(fmt, ...) KELO_LOG_(ANDROID_LOG_VERBOSE, fmt, ##__VA_ARGS__)
#define MY_LOGD(fmt, ...) KELO_LOG_(ANDROID_LOG_DEBUG, fmt, ##__VA_ARGS__)
#define MY_LOGI(fmt, ...) KELO_LOG_(ANDROID_LOG_INFO, fmt, ##__VA_ARGS__)
#define MY_LOGW(fmt, ...) KELO_LOG_(ANDROID_LOG_WARN, fmt, ##__VA_ARGS__)
#define MY_LOGE(fmt, ...) \
    KELO_LOG_(ANDROID_LOG_ERROR, fmt " (%s){#%d:%s}", ##__VA_ARGS__, __FUNCTION__, __LINE__, __FILE__)
// Debug lines that a provider's own per-frame flag also gates.
#define MY_LOGD_IF(cond, fmt, ...)           \
    do {                                     \
        if (cond) MY_LOGD(fmt, ##__VA_ARGS__); \
    } while (0)
#define MY_LOGI_IF(cond, fmt, ...)           \
    do {                                     \
        if (cond) MY_LOGI(fmt, ##__VA_ARGS__); \
    } while (0)
// Lines a helper writes on behalf of an operation: "[%s]" names `fn`.
#if defined(KELO_LOG_WITH_TID) && KELO_LOG_WITH_TID
#define KELO_LOG_PFX_ARGS_AS_(fn) ::kelo::tid(), (fn)
#else
#define KELO_LOG_PFX_ARGS_AS_(fn) (fn)
#endif
#define MY_LOGD_AS(fn, fmt, ...) \
    KELO_LOG_RAW(ANDROID_LOG_DEBUG, KELO_LOG_PFX_ fmt, KELO_LOG_PFX_ARGS_AS_(fn), ##__VA_ARGS__)
#define MY_LOGE_AS(fn, fmt, ...)                                                                    \
    KELO_LOG_RAW(ANDROID_LOG_ERROR, KELO_LOG_PFX_ fmt " (%s){#%d:%s}", KELO_LOG_PFX_ARGS_AS_(fn), \
                 ##__VA_ARGS__, (fn), __LINE__, __FILE__)
// Operation entry and exit lines.
#define FUNCTION_IN MY_LOGD("%s +", __FUNCTION__)
#define FUNCTION_OUT MY_LOGD("%s -", __FUNCTION__)
