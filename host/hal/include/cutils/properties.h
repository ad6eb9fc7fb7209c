#pragma once
// Android system properties.
#include <stdint.h>

#define PROPERTY_KEY_MAX 32
#define PROPERTY_VALUE_MAX 92

#ifdef __cplusplus
extern "C" {
#endif

// Copies the value (or the default when unset) into `value`, which holds
// PROPERTY_VALUE_MAX bytes; returns the length.
int property_get(const char* key, char* value, const char* default_value);
// Accepts 1/0, y/n, yes/no, true/false, on/off; anything else gives the default.
int8_t property_get_bool(const char* key, int8_t default_value);
// A value that does not parse completely, or is out of range, gives the default.
int32_t property_get_int32(const char* key, int32_t default_value);
int64_t property_get_int64(const char* key, int64_t default_value);
int property_set(const char* key, const char* value);

#ifdef __cplusplus
}
#endif
