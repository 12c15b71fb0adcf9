#pragma once
// The renderer's warnings go through the engine log; this header only bridges the time before the
// log lands in every branch.
#if __has_include("engine/core/log.h")
#include "engine/core/log.h"
#else
#include <cstdarg>
#include <cstdio>

namespace qrv {
inline void log_vprint(const char* level, const char* fmt, va_list args) {
    std::fprintf(stderr, "%s: ", level);
    std::vfprintf(stderr, fmt, args);
    std::fputc('\n', stderr);
}
inline void log_warning(const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    log_vprint("WARNING", fmt, a);
    va_end(a);
}
inline void log_error(const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    log_vprint("ERROR", fmt, a);
    va_end(a);
}
inline void log_info(const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    log_vprint("INFO", fmt, a);
    va_end(a);
}
}  // namespace qrv
#endif
