#pragma once
// Log settings of the remosaic provider's unit.
#define KELO_LOG_TAG "keloRemosaic"
#define KELO_LOG_MODULE 0x1002002
#define KELO_LOG_FILTER 0x1002000
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
#include "keloalgo/KeloLogScope.h"

// Every operation keeps one of these for its duration: "(tid)[name] + " now,
// "(tid)[name] -" when it returns.
#define REMOSAIC_SCOPE() const ::kelo::SharedScope remosaicScope_ = ::kelo::makeSharedScope(::kelo::kRemosaicScope, __FUNCTION__)
