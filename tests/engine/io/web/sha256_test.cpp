// The web build's own SHA-256 (no OpenSSL in a browser), built here for the desktop and checked
// against OpenSSL over every padding boundary and many ways of feeding the same bytes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/io/sha256.h"

namespace {

std::string openssl_hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
    qrv::Sha256::Digest d{};
    std::copy(digest, digest + 32, d.begin());
    return qrv::Sha256::to_hex(d);
}

TEST(WebSha256, KnownTexts) {
    EXPECT_EQ(qrv::Sha256::hex_of(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qrv::Sha256::hex_of(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(qrv::Sha256::hex_of(std::string_view("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Every length around the 55/56/64-byte padding edges and several blocks, each fed whole and in
// random pieces, matches OpenSSL; the hasher starts over after each finish.
TEST(WebSha256, MatchesOpenSslForEveryLengthAndPiecing) {
    std::mt19937 random(7);
    qrv::Sha256 h;
    for (size_t length : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65543}) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes) b = uint8_t(random());
        const std::string expected = openssl_hex(bytes);
        for (int round = 0; round < 4; ++round) {
            size_t at = 0;
            while (at < length) {
                size_t piece = round == 0 ? length : std::min<size_t>(length - at, 1 + random() % 97);
                h.update(std::span(bytes.data() + at, piece));
                at += piece;
            }
            std::optional<qrv::Sha256::Digest> d = h.finish();
            ASSERT_TRUE(d);
            EXPECT_EQ(qrv::Sha256::to_hex(*d), expected) << "length " << length << ", round " << round;
        }
    }
}

}  // namespace
