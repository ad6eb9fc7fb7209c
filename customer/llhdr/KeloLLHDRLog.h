#pragma once
// Log settings shared by the units of the low-light HDR provider.
#define KELO_LOG_TAG "KeloLLHDRProvider"
#define KELO_LOG_MODULE 0x0306
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
