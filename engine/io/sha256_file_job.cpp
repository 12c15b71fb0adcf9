/*
 * Runs Sha256::hex_of_file on a thread that fills result_ and then publishes it through done_.
 */
#include "engine/io/sha256_file_job.h"

#include <system_error>

#include "engine/core/log.h"
#include "engine/io/sha256.h"

namespace qrv {

Sha256FileJob::Sha256FileJob(std::filesystem::path file) : file_(std::move(file)) {
    try {
        thread_ = std::thread([this] {
            std::optional<std::string> hex = Sha256::hex_of_file(file_, &stop_);
            if (!stop_.load(std::memory_order_relaxed)) result_ = std::move(hex);
            // Pairs with the acquire in done(): whoever reads true also sees result_ complete.
            done_.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        log_error("Cannot start the checksum of %s: %s", file_.string().c_str(), e.what());
        // No thread exists to set this, and a polling owner would wait forever.
        done_.store(true, std::memory_order_release);
    }
}

Sha256FileJob::~Sha256FileJob() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

}  // namespace qrv
