#pragma once
// Log settings of the night-shot provider's units.
#define KELO_LOG_TAG "SuperNightShotProvider"
#define KELO_LOG_MODULE 0x0601
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
