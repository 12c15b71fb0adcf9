#pragma once
// Test hook: while an instance lives, log lines are collected here instead of (or as well as) stderr.
// Captures nest; the innermost one receives the lines. Safe to use while other threads log.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace qrv {

class LogCapture {
  public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    // With echo on, captured lines still reach stderr.
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    size_t count(LogLevel level) const;
    // True when some line of that level contains `fragment`.
    bool contains(LogLevel level, std::string_view fragment) const;
    void clear();

  private:
    friend void log_line(LogLevel level, std::string_view text);
    // Hands a line to the innermost capture; true when it must not also go to stderr.
    static bool deliver(LogLevel level, std::string_view text);

    LogCapture* previous_ = nullptr;
    bool echo_;
    std::vector<Line> lines_;
};

}  // namespace qrv
