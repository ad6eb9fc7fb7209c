#pragma once
// Log scopes: an object that writes an entry line when an operation starts and
// an exit line when it ends. Every unit that wants one instantiates this one
// mechanism with its own tag, module, filter and texts.
#include <cstdint>
#include <functional>
#include <memory>

namespace kelo {

struct LogScopeSpec {
    enum class Form {
        TidFuncName,  // "(%d)[%s] [%s] ..." : thread id, function text, operation name
        TidName,      // "(%d)[%s] ..."      : thread id, operation name
        Name,         // "[%s] ..."          : operation name
    };
    const char* tag;
    uint32_t moduleId;
    uint32_t filter;  // all of these bits of sNormalDetailsMask
    Form form;
    const char* enterFmt;
    const char* exitFmt;
    const char* enterFunc;  // TidFuncName only
    const char* exitFunc;   // TidFuncName only
};

// The scopes of the capture providers.
extern const LogScopeSpec kCaptureFbScope;   // enabled by a property, see the unit
extern const LogScopeSpec kRemosaicScope;
extern const LogScopeSpec kBokehScope;
extern const LogScopeSpec kDepthScope;

using SharedScope = std::shared_ptr<const char>;
using UniqueScope = std::unique_ptr<const char, std::function<void(const char*)>>;

// Writes the entry or exit line when the detail level is at least 5 and all
// filter bits are set (the caller adds its own condition through `enabled`).
void writeScopeLine(const LogScopeSpec& style, bool exit, const char* name);

// `name` must outlive the scope (a string literal in practice). `enabled` is
// the unit's extra condition, decided once at creation.
SharedScope makeSharedScope(const LogScopeSpec& style, const char* name, bool enabled = true);
UniqueScope makeUniqueScope(const LogScopeSpec& style, const char* name, bool enabled = true);

}  // namespace kelo
