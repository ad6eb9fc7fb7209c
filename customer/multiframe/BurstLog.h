#pragma once
// The burst frame's lines go out under the member's tag and module (its
// traits), with the capture providers' thread-id prefix.
#define KELO_LOG_TAG (mTraits.logTag)
#define KELO_LOG_MODULE (mTraits.logModule)
#define KELO_LOG_WITH_TID 1
#include "keloalgo/KeloLog.h"
