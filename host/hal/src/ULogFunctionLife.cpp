/*
 * Logs a '+' line when a FunctionLife is built and a '-' line when it is destroyed, deciding once
 * in the constructor so that a later change of mode or level doesn't split the pair.
 */
#include <NSCam/Utils/ULog.h>

#include <cstdio>

namespace NSCam {
namespace Utils {
namespace ULog {
namespace {
void line(uint32_t module, const char* tag, const char* name, char mark) {
    if (!sULogger) return;
    char buf[256];
    int n = std::snprintf(buf, sizeof(buf), "[%s] %c", name ? name : "", mark);
    if (n < 0) return;
    // snprintf returns the uncut length: a 300-character name gives n = 304, but buf holds 255
    // characters, so len is clamped.
    size_t len = static_cast<size_t>(n) < sizeof(buf) ? static_cast<size_t>(n) : sizeof(buf) - 1;
    sULogger->onLog(module, tag, 5, buf, len);
}
}  // namespace

FunctionLife::FunctionLife(uint32_t moduleId, const char* tag, const char* name)
    : mModule(moduleId), mTag(tag), mName(name),
      mOn((sMode & 0xA) != 0 && sDetailsLevel >= 5 && (sNormalDetailsMask & moduleId) == moduleId) {
    if (mOn) line(mModule, mTag, mName, '+');
}

FunctionLife::~FunctionLife() {
    if (mOn) line(mModule, mTag, mName, '-');
}

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam
