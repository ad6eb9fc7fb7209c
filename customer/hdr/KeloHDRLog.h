#pragma once
// Log settings shared by the units of the HDR provider.
#define KELO_LOG_TAG "KeloHDRProvider"
#define KELO_LOG_MODULE 0x0305
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
