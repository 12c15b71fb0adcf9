/*
 * Keeps a linked stack of captures that intercept log lines. Construction pushes a capture,
 * destruction unlinks it, and deliver stores each line in the innermost one only. One mutex guards
 * both the chain and the stored lines.
 */
#include "engine/core/log_capture.h"

#include <mutex>

namespace qrv {

namespace {

std::mutex& capture_mutex() {
    static std::mutex m;
    return m;
}

// Returns a reference so callers can relink the head; hold capture_mutex while using it.
LogCapture*& innermost() {
    static LogCapture* capture = nullptr;
    return capture;
}

}  // namespace

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard lock(capture_mutex());
    previous_ = innermost();
    innermost() = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(capture_mutex());
    // Captures are scoped, so the innermost one is normally the one ending; if not, unlink it anyway.
    LogCapture** link = &innermost();
    while (*link && *link != this)
        link = &(*link)->previous_;
    if (*link) *link = previous_;
}

bool LogCapture::deliver(LogLevel level, std::string_view text) {
    std::lock_guard lock(capture_mutex());
    LogCapture* capture = innermost();
    if (!capture) return false;
    capture->lines_.push_back({level, std::string(text)});
    // False tells log_line to print as well, which is how echo works.
    return !capture->echo_;
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(capture_mutex());
    return lines_;
}

size_t LogCapture::count(LogLevel level) const {
    std::lock_guard lock(capture_mutex());
    size_t n = 0;
    for (const Line& l : lines_)
        n += l.level == level ? 1 : 0;
    return n;
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(capture_mutex());
    for (const Line& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(capture_mutex());
    lines_.clear();
}

}  // namespace qrv
