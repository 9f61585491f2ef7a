#pragma once
// A fuzz target's own checks: a broken invariant aborts with the input that broke it.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace FuzzTypes {

inline void Check(bool condition, const char* what, const std::string& text) {
    if (condition) return;
    std::fprintf(stderr, "%s, after reading\n%s\n", what, text.c_str());
    std::abort();
}

}  // namespace FuzzTypes
