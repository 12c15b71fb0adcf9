/*
 * Hashes through one OpenSSL digest context per object; ok_ carries a failure at any step forward
 * until finish() reports it and starts over.
 */
#include "engine/io/sha256.h"

#include <openssl/evp.h>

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
    // restart() sets ok_ anew, so the outcome has to be held in `good` first.
    restart();
    if (!good) return std::nullopt;
    return d;
}

}  // namespace qrv
