#pragma once
// Host-only controls of the platform stand-in. Tests and the simulator use
// them; the product never does.
#include <string>

namespace camhal {

// ---- properties
void clearProperties();
void setProperty(const std::string& key, const std::string& value);
// Lines "key=value"; blank lines and lines starting with '#' are skipped.
// Returns false (and sets nothing) when the file cannot be read or a line is malformed;
// `error` then says which.
bool loadPropertiesFile(const std::string& path, std::string* error = nullptr);

// ---- logging
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void onAndroidLog(int prio, const char* tag, const char* text) = 0;
};
void setLogSink(LogSink* sink);
void setLogToStderr(bool on);

// ---- metadata
// Reads or writes that did not match an entry's items (wrong type, past the end).
unsigned long metadataMisuseCount();

}  // namespace camhal
