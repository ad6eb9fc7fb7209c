#pragma once
// CAMHAL_ADDRESS_SANITIZER is defined in a build with the address sanitizer
// (clang or gcc), and its interface (poisoning, queries) is then included.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CAMHAL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(CAMHAL_ADDRESS_SANITIZER)
#define CAMHAL_ADDRESS_SANITIZER 1
#endif
#ifdef CAMHAL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif
