#pragma once
// Log settings shared by the units of the super-resolution zoom provider.
#define KELO_LOG_TAG "SupersrzoomProvider"
#define KELO_LOG_MODULE 0x0506
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
