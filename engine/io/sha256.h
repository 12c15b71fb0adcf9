#pragma once
// SHA-256 over OpenSSL's EVP interface, fed in pieces so a large file never sits in memory whole.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX, kept out of this header

namespace qrv {

class Sha256 {
  public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // False once anything failed (the digest is then not to be trusted).
    bool ok() const { return ok_; }
    void update(std::span<const uint8_t> bytes);
    void update(std::string_view text);
    // Ends the hash; the object starts over afterwards. Empty when the hash failed.
    std::optional<Digest> finish();

    static std::string to_hex(const Digest& d);  // lower-case, 64 digits
    static std::string hex_of(std::span<const uint8_t> bytes);
    static std::string hex_of(std::string_view text);
    // Empty when the file cannot be read whole, or `stop` was set while it was read (checked
    // between chunks of 64 KiB, so a long hash on another thread ends soon after).
    static std::optional<std::string> hex_of_file(const std::filesystem::path& path,
                                                  const std::atomic<bool>* stop = nullptr);

  private:
    void restart();

    ::evp_md_ctx_st* ctx_ = nullptr;
    bool ok_ = false;
};

}  // namespace qrv
