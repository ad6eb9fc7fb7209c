#pragma once
// Log settings shared by the units of the raw noise-reduction provider.
#define KELO_LOG_TAG "KeloRAWNRProvider"
#define KELO_LOG_MODULE 0x0307
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
