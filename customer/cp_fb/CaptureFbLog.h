#pragma once
// Log settings of the capture beauty provider's units.
#define KELO_LOG_TAG "CaptureFBProvider"
#define KELO_LOG_MODULE 0x800200a
#define KELO_LOG_FILTER 0x8002000
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
