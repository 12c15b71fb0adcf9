#pragma once
// The SHA-256 of one file, worked out on a thread of its own so that a file of hundreds of
// megabytes never holds up a frame. The owner polls done() (from any one thread) and then reads the
// result; dropping the job stops the hash at the next chunk and waits for its thread.
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace qrv {

class Sha256FileJob {
  public:
    // Starts at once.
    explicit Sha256FileJob(std::filesystem::path file);
    ~Sha256FileJob();
    Sha256FileJob(const Sha256FileJob&) = delete;
    Sha256FileJob& operator=(const Sha256FileJob&) = delete;

    bool done() const { return done_.load(std::memory_order_acquire); }
    // The lower-case hexadecimal digest once done(); none while running, when the file could not be
    // read whole, when the thread could not be started, or after cancel().
    const std::optional<std::string>& result() const { return done() ? result_ : NONE; }
    // Stops the hash soon; the result is then none.
    void cancel() { stop_.store(true, std::memory_order_relaxed); }

  private:
    static inline const std::optional<std::string> NONE;

    const std::filesystem::path file_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::optional<std::string> result_;  // written by the thread before done_ is set
    std::thread thread_;
};

}  // namespace qrv
