#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant inside a fuzz target: says which one and aborts, so that libFuzzer keeps the
// input as a crash and stops. Plain abort() keeps the check alive in every build type.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
