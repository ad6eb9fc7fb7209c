#pragma once
// Captures what the product logs, through both paths: the Android log and the
// unified logger. While it lives it sets the HAL's log gates (restored after).
#include <NSCam/Utils/ULog.h>
#include <camhal_testing/Host.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace camhal {

struct LogLine {
    bool unified;       // from the unified logger, else the Android log
    int priority;       // Android priority, or the unified logger's level
    uint32_t moduleId;  // unified logger only
    std::string tag;
    std::string text;
};

class LogCapture : public LogSink, public NSCam::Utils::ULog::ULogger {
public:
    // Default: everything passes, Android log only, nothing on stderr.
    explicit LogCapture(int detailsLevel = 6, uint32_t mask = 0xffffffffu, int mode = 0x1);
    ~LogCapture() override;

    void setGates(int detailsLevel, uint32_t mask, int mode);

    std::vector<LogLine> lines() const;
    // Lines whose text contains `needle` (and whose tag is `tag`, when given).
    size_t count(const std::string& needle, const char* tag = nullptr) const;
    bool contains(const std::string& needle, const char* tag = nullptr) const {
        return count(needle, tag) > 0;
    }
    void clear();

    void onAndroidLog(int prio, const char* tag, const char* text) override;
    void onLog(uint32_t moduleId, const char* tag, int level, const char* text, size_t length) override;

private:
    int mSavedLevel;
    uint32_t mSavedMask;
    int mSavedMode;
    NSCam::Utils::ULog::ULogger* mSavedLogger;
    mutable std::mutex mLock;
    std::vector<LogLine> mLines;
};

}  // namespace camhal
