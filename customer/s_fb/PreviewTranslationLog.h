#pragma once
// Log settings of the shared preview translation: the provider's own tag and
// module, chosen at run time by its variant, and the per-frame detail flag,
// which gates every line of the translation whatever its level. Used only
// inside PreviewTranslation's members.
#define KELO_LOG_TAG (mVariant.tag)
#define KELO_LOG_MODULE (mVariant.module)
#include "keloalgo/KeloLog.h"

#define FB_LOGD(fmt, ...) MY_LOGD_IF(mdebuglog, "%s" fmt, mVariant.textPfx, ##__VA_ARGS__)
#define FB_LOGI(fmt, ...) MY_LOGI_IF(mdebuglog, "%s" fmt, mVariant.textPfx, ##__VA_ARGS__)
#define FB_LOGW(fmt, ...)                                                 \
    do {                                                                  \
        if (mdebuglog) MY_LOGW("%s" fmt, mVariant.textPfx, ##__VA_ARGS__); \
    } while (0)
#define FB_LOGE(fmt, ...)                                                 \
    do {                                                                  \
        if (mdebuglog) MY_LOGE("%s" fmt, mVariant.textPfx, ##__VA_ARGS__); \
    } while (0)
