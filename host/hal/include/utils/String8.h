/*
 * Wraps a std::string behind Android's String8 interface. A null C string counts as empty text
 * when constructing or assigning, and appends nothing. Formatted text takes one path: appendFormat
 * packs its arguments into a va_list and hands them to appendFormatV.
 */
#pragma once
// Android's 8-bit string, the part the platform's callers use.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace android {

class String8 {
public:
    String8() = default;
    String8(const char* s) : mStr(s ? s : "") {}
    String8(const char* s, size_t n) : mStr(s ? std::string(s, n) : std::string()) {}

    const char* c_str() const { return mStr.c_str(); }
    const char* string() const { return mStr.c_str(); }
    size_t size() const { return mStr.size(); }
    size_t length() const { return mStr.size(); }
    bool isEmpty() const { return mStr.empty(); }
    void clear() { mStr.clear(); }

    int setTo(const char* s) {
        mStr = s ? s : "";
        return 0;
    }
    int append(const char* s) {
        if (s) mStr += s;
        return 0;
    }
    // Appends printf-style text; returns 0, or -1 when the format fails.
    int appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, fmt);
        int r = appendFormatV(fmt, ap);
        va_end(ap);
        return r;
    }
    int appendFormatV(const char* fmt, va_list ap) {
        // Measuring consumes a va_list, so it runs on a copy and leaves ap intact for the writing
        // pass.
        va_list cp;
        va_copy(cp, ap);
        int n = std::vsnprintf(nullptr, 0, fmt, cp);
        va_end(cp);
        if (n < 0) return -1;
        size_t old = mStr.size();
        // The extra byte holds vsnprintf's terminator and is cut off again below: appending "42"
        // to "ab" resizes to 5, then to 4.
        mStr.resize(old + static_cast<size_t>(n) + 1);
        std::vsnprintf(&mStr[old], static_cast<size_t>(n) + 1, fmt, ap);
        mStr.resize(old + static_cast<size_t>(n));
        return 0;
    }

    bool operator==(const String8& o) const { return mStr == o.mStr; }
    bool operator!=(const String8& o) const { return mStr != o.mStr; }

private:
    std::string mStr;
};

}  // namespace android
