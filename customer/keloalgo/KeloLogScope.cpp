/*
 * Writes paired entry and exit lines around an operation, using smart pointers whose deleters log
 * instead of freeing memory. The make functions write the entry line and return the scope;
 * destroying it runs the deleter, which writes the exit line. Both lines go through
 * writeScopeLine(), which tests the log gate each time.
 */
#include "keloalgo/KeloLogScope.h"

#include "keloalgo/KeloLog.h"

namespace kelo {

const LogScopeSpec kCaptureFbScope = {"CaptureFBProvider", 0x800200a, 0x8002000,
                                      LogScopeSpec::Form::TidFuncName, "(%d)[%s] [%s] + ",
                                      "(%d)[%s] [%s] -", "create_scope_logger", "operator()"};
const LogScopeSpec kRemosaicScope = {"keloRemosaic", 0x1002002, 0x1002000,
                                     LogScopeSpec::Form::TidName, "(%d)[%s] + ", "(%d)[%s] -",
                                     nullptr, nullptr};
const LogScopeSpec kBokehScope = {"PipelinePlugin/ThirdPartyBokehProvider", 0x8002006, 0x8002000,
                                  LogScopeSpec::Form::Name, "[%s] +", "[%s] -", nullptr, nullptr};
const LogScopeSpec kDepthScope = {"PipelinePlugin/TPDepthProvider", 0x8002005, 0x8002000,
                                  LogScopeSpec::Form::Name, "[%s] +", "[%s] -", nullptr, nullptr};

// The form must match the spec's two format strings, since it decides which arguments are passed:
// TidFuncName supplies an int and two strings, Name a single string.
void writeScopeLine(const LogScopeSpec& style, bool exit, const char* name) {
    if (!logGate(ANDROID_LOG_DEBUG, style.filter)) return;
    const char* fmt = exit ? style.exitFmt : style.enterFmt;
    switch (style.form) {
        case LogScopeSpec::Form::TidFuncName:
            logWrite(ANDROID_LOG_DEBUG, style.tag, style.moduleId, fmt, tid(),
                     exit ? style.exitFunc : style.enterFunc, name);
            break;
        case LogScopeSpec::Form::TidName:
            logWrite(ANDROID_LOG_DEBUG, style.tag, style.moduleId, fmt, tid(), name);
            break;
        case LogScopeSpec::Form::Name:
            logWrite(ANDROID_LOG_DEBUG, style.tag, style.moduleId, fmt, name);
            break;
    }
}

// Copies share one exit line, written when the last of them is released.
SharedScope makeSharedScope(const LogScopeSpec& style, const char* name, bool enabled) {
    if (enabled) writeScopeLine(style, false, name);
    // The deleter keeps this pointer, not a copy, so the spec must outlive the scope.
    const LogScopeSpec* s = &style;
    return SharedScope(name, [s, enabled](const char* n) {
        if (enabled) writeScopeLine(*s, true, n);
    });
}

UniqueScope makeUniqueScope(const LogScopeSpec& style, const char* name, bool enabled) {
    if (enabled) writeScopeLine(style, false, name);
    const LogScopeSpec* s = &style;
    // unique_ptr skips its deleter for a null pointer, so a null name would get no exit line here.
    return UniqueScope(name, [s, enabled](const char* n) {
        if (enabled) writeScopeLine(*s, true, n);
    });
}

}  // namespace kelo
