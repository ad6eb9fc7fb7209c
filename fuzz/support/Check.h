/*
 * Prints a failed condition and its message to stderr, then aborts, in every build, as it does not
 * depend on NDEBUG.
 */
#pragma once
// A broken rule stops the run: libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

// The condition is evaluated once; the arguments after it must start with a printf format. The
// do/while makes it one statement.
#define FUZZ_CHECK(cond, ...)                                                        \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s: ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                       \
            std::fprintf(stderr, "\n");                                              \
            std::abort();                                                            \
        }                                                                            \
    } while (0)
