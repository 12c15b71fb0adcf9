#include "engine/io/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

namespace qrv {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    restart();
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(ctx_);
}

void Sha256::restart() {
    ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
}

void Sha256::update(std::span<const uint8_t> bytes) {
    if (ok_ && !bytes.empty()) ok_ = EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) == 1;
}

void Sha256::update(std::string_view text) {
    update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<Sha256::Digest> Sha256::finish() {
    Digest d{};
    unsigned int len = 0;
    bool good = ok_ && EVP_DigestFinal_ex(ctx_, d.data(), &len) == 1 && len == d.size();
    restart();
    if (!good) return std::nullopt;
    return d;
}

std::string Sha256::to_hex(const Digest& d) {
    static const char* DIGITS = "0123456789abcdef";
    std::string s;
    s.reserve(64);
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
        if (stop && stop->load(std::memory_order_relaxed)) {
            ::close(fd);
            return std::nullopt;
        }
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        h.update(std::span(chunk, size_t(n)));
    }
    ::close(fd);
    std::optional<Digest> d = h.finish();
    if (!d) return std::nullopt;
    return to_hex(*d);
}

}  // namespace qrv
