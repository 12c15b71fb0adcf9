/*
 * Turns printf-style calls into single log lines. Each severity function passes its arguments
 * through a shared formatter to log_line, which offers the text to the active capture and writes
 * to stderr unless the capture keeps it.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/core/log_capture.h"

namespace qrv {

namespace {

std::string format_message(const char* fmt, va_list args) {
    char small[512];
    va_list copy;
    // The first vsnprintf consumes its argument list, so it gets a copy and `args` stays usable
    // for a second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (n < 0) return fmt;  // a broken format still says something
    // vsnprintf returns the full length without the terminator; 511 characters still fit, 512 need
    // the larger buffer.
    if (size_t(n) < sizeof(small)) return std::string(small, size_t(n));
    // The extra byte holds the terminator and is trimmed afterwards.
    std::string out(size_t(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(size_t(n));
    return out;
}

void log_formatted(LogLevel level, const char* fmt, va_list args) {
    log_line(level, format_message(fmt, args));
}

}  // namespace

const char* log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::INFO:
            return "INFO";
        case LogLevel::WARNING:
            return "WARNING";
        case LogLevel::ERROR:
            return "ERROR";
    }
    return "?";
}

void log_line(LogLevel level, std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (LogCapture::deliver(level, text)) return;
    // One fprintf per line keeps lines from different threads whole.
    if (level == LogLevel::INFO) {
        // The precision bounds the read, as a string_view need not end in a null.
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    } else {
        std::fprintf(stderr, "%s: %.*s\n", log_level_name(level), int(text.size()), text.data());
    }
}

void log_info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    log_formatted(LogLevel::INFO, fmt, args);
    va_end(args);
}

void log_warning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    log_formatted(LogLevel::WARNING, fmt, args);
    va_end(args);
}

void log_error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    log_formatted(LogLevel::ERROR, fmt, args);
    va_end(args);
}

}  // namespace qrv
