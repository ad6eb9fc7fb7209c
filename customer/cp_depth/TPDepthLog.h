#pragma once
// Log settings shared by the units of the depth provider.
#define KELO_LOG_TAG "PipelinePlugin/TPDepthProvider"
#define KELO_LOG_MODULE 0x8002005
#define KELO_LOG_FILTER 0x8002000
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
