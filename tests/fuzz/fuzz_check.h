// What a fuzz target does when an input breaks a promise of the code under test: it stops at once, so that
// the fuzzer keeps the input that did it.
#pragma once

#include <cstdlib>

namespace ringwell::fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace ringwell::fuzz
