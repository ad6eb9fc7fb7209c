#pragma once
// Log settings shared by the units of the multi-camera zoom preview provider.
#define KELO_LOG_TAG "MtkCam/Plugin_S_SAT"
#define KELO_LOG_MODULE 0x0303
#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloLogScope.h"

// The HAL's function-life scope of this unit: an enter and an exit line.
extern const ::kelo::LogScopeSpec kSatFuncLifeScope;
#define SAT_FUNCTION_LIFE(name) \
    ::kelo::UniqueScope satFunctionLife_ = ::kelo::makeUniqueScope(kSatFuncLifeScope, name)
