#pragma once
// Operator warnings of the scene layer (English, to stderr). Kept behind one function so the whole
// folder moves to the engine log in one place.
#include <cstdarg>
#include <cstdio>

namespace qrv {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
scene_warning(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::fputs("WARNING: ", stderr);
    std::vfprintf(stderr, fmt, args);
    std::fputc('\n', stderr);
    va_end(args);
}

}  // namespace qrv
