#pragma once
// The operator log: short English lines for whoever runs the program (a player's console, a relay's
// operator). Everything goes to stderr unless a LogCapture is active (tests assert on warnings).
#include <string>
#include <string_view>

namespace qrv {

enum class LogLevel { INFO, WARNING, ERROR };

// printf-style. A single trailing newline in the message is dropped; each call writes one line.
void log_info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes an already formatted message (no printf interpretation of `text`).
void log_line(LogLevel level, std::string_view text);

// "INFO", "WARNING", "ERROR".
const char* log_level_name(LogLevel level);

}  // namespace qrv
