#pragma once
// Runs an io_context until a condition holds or a generous deadline passes (a bound, not a timing
// check: every wait here ends as soon as the condition is met).
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>

namespace net_test {

inline bool pump_until(boost::asio::io_context& io, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace net_test
