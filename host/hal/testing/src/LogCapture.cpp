/*
 * Collects log lines in memory for as long as the object lives, by making itself the logger and
 * the log sink and keeping the output off stderr. Lines from both log paths end up in one list
 * under one mutex, which the queries lock as well.
 */
#include <camhal_testing/LogCapture.h>

namespace camhal {

using namespace NSCam::Utils::ULog;

// The old gates and logger are saved in the initializer list, before the body overwrites them.
LogCapture::LogCapture(int detailsLevel, uint32_t mask, int mode)
    : mSavedLevel(sDetailsLevel), mSavedMask(sNormalDetailsMask), mSavedMode(sMode), mSavedLogger(sULogger) {
    setGates(detailsLevel, mask, mode);
    sULogger = this;
    setLogSink(this);
    setLogToStderr(false);
}

LogCapture::~LogCapture() {
    // The sink must be detached before the object goes, or a later log line would reach a
    // destroyed capture.
    setLogSink(nullptr);
    setLogToStderr(true);
    sDetailsLevel = mSavedLevel;
    sNormalDetailsMask = mSavedMask;
    sMode = mSavedMode;
    sULogger = mSavedLogger;
}

void LogCapture::setGates(int detailsLevel, uint32_t mask, int mode) {
    sDetailsLevel = detailsLevel;
    sNormalDetailsMask = mask;
    sMode = mode;
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> g(mLock);
    return mLines;
}

// Counts lines, not hits: a line with the text twice adds 1. A null tag accepts lines of every
// tag.
size_t LogCapture::count(const std::string& needle, const char* tag) const {
    std::lock_guard<std::mutex> g(mLock);
    size_t n = 0;
    for (const auto& l : mLines)
        if ((!tag || l.tag == tag) && l.text.find(needle) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> g(mLock);
    mLines.clear();
}

void LogCapture::onAndroidLog(int prio, const char* tag, const char* text) {
    std::lock_guard<std::mutex> g(mLock);
    mLines.push_back({false, prio, 0, tag, text});
}

void LogCapture::onLog(uint32_t moduleId, const char* tag, int level, const char* text, size_t length) {
    std::lock_guard<std::mutex> g(mLock);
    mLines.push_back({true, level, moduleId, tag ? tag : "", std::string(text, length)});
}

}  // namespace camhal
