// The parts of Sha256 that do not depend on the hashing library: hex text and whole files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "engine/io/sha256.h"

namespace qrv {

std::string Sha256::to_hex(const Digest& d) {
    static const char* DIGITS = "0123456789abcdef";
    std::string s;
    s.reserve(64);
    // High four bits first, so the byte 0xa5 becomes "a5" and 0x07 keeps its zero as "07".
    for (uint8_t b : d) {
        s += DIGITS[b >> 4];
        s += DIGITS[b & 15];
    }
    return s;
}

std::string Sha256::hex_of(std::span<const uint8_t> bytes) {
    Sha256 h;
    h.update(bytes);
    std::optional<Digest> d = h.finish();
    // A failed hash gives an empty text, which no digest can equal since each has 64 digits.
    return d ? to_hex(*d) : std::string();
}

std::string Sha256::hex_of(std::string_view text) {
    return hex_of(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> Sha256::hex_of_file(const std::filesystem::path& path,
                                               const std::atomic<bool>* stop) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Sha256 h;
    uint8_t chunk[65536];
    for (;;) {
        // Also tested before the first read, so a stop set early ends the call without reading
        // anything.
        if (stop && stop->load(std::memory_order_relaxed)) {
            ::close(fd);
            return std::nullopt;
        }
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0) {
            // A signal interrupted the read before any data arrived; going round again passes the
            // stop check too.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A read may return less than a full chunk, so only the n bytes it filled are hashed.
        h.update(std::span(chunk, size_t(n)));
    }
    ::close(fd);
    std::optional<Digest> d = h.finish();
    if (!d) return std::nullopt;
    return to_hex(*d);
}

}  // namespace qrv
