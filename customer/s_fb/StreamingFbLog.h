#pragma once
// Log settings shared by the units of the preview beauty provider.
#define KELO_LOG_TAG "StreamingProvider"
#define KELO_LOG_MODULE 0x0301
#include "keloalgo/KeloLog.h"

// Lines of the node stages that the provider's per-frame detail flag gates,
// whatever their level.
#define FB_LOGD(fmt, ...) MY_LOGD_IF(mdebuglog, fmt, ##__VA_ARGS__)
#define FB_LOGI(fmt, ...) MY_LOGI_IF(mdebuglog, fmt, ##__VA_ARGS__)
#define FB_LOGW(fmt, ...)                   \
    do {                                    \
        if (mdebuglog) MY_LOGW(fmt, ##__VA_ARGS__); \
    } while (0)
#define FB_LOGE(fmt, ...)                   \
    do {                                    \
        if (mdebuglog) MY_LOGE(fmt, ##__VA_ARGS__); \
    } while (0)
