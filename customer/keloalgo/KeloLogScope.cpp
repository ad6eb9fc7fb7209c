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

void writeScopeLine(const LogScopeSpec& spec, bool exit, const char* name) {
    if (!logGate(ANDROID_LOG_DEBUG, spec.filter)) return;
    const char* fmt = exit ? spec.exitFmt : spec.enterFmt;
    switch (spec.form) {
        case LogScopeSpec::Form::TidFuncName:
            logWrite(ANDROID_LOG_DEBUG, spec.tag, spec.moduleId, fmt, tid(),
                     exit ? spec.exitFunc : spec.enterFunc, name);
            break;
        case LogScopeSpec::Form::TidName:
            logWrite(ANDROID_LOG_DEBUG, spec.tag, spec.moduleId, fmt, tid(), name);
            break;
        case LogScopeSpec::Form::Name:
            logWrite(ANDROID_LOG_DEBUG, spec.tag, spec.moduleId, fmt, name);
            break;
    }
}

SharedScope makeSharedScope(const LogScopeSpec& spec, const char* name, bool enabled) {
    if (enabled) writeScopeLine(spec, false, name);
    const LogScopeSpec* s = &spec;
    return SharedScope(name, [s, enabled](const char* n) {
        if (enabled) writeScopeLine(*s, true, n);
    });
}

UniqueScope makeUniqueScope(const LogScopeSpec& spec, const char* name, bool enabled) {
    if (enabled) writeScopeLine(spec, false, name);
    const LogScopeSpec* s = &spec;
    return UniqueScope(name, [s, enabled](const char* n) {
        if (enabled) writeScopeLine(*s, true, n);
    });
}

}  // namespace kelo
