/*
 * Checks SHA-256 first against well-known digests and then against itself: the one-call hash of a
 * buffer is the reference for the same bytes fed in pieces, read from a file or hashed by a
 * background job. A missing file, a folder or a stop request must give nullopt, not the digest of
 * whatever was read.
 */
#include "engine/io/sha256.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "engine/io/sha256_file_job.h"
#include "io_fixtures.h"

using namespace qrv;
using qrv::test::TempDir;
using qrv::test::write_text;

TEST(Sha256, KnownVectors) {
    struct Case {
        std::string text;
        const char* want;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256::hex_of(c.text), c.want) << c.text.substr(0, 20);
}

TEST(Sha256, PiecesAndFilesMatchTheWhole) {
    std::string data;
    // The shifted term changes the pattern from one run of 256 bytes to the next, so neighbouring
    // runs differ.
    for (int i = 0; i < 200000; ++i)
        data += char(i * 7 + (i >> 8));
    const std::string whole = Sha256::hex_of(data);

    // Uneven pieces that straddle the 64-byte block size, then a second use of the same object.
    Sha256 h;
    size_t at = 0;
    // 1 and 63 together fill a block, 64 is a whole block by itself, and 65 leaves one byte
    // waiting for the next piece.
    for (size_t piece : {1u, 63u, 64u, 65u, 1000u}) {
        h.update(std::string_view(data).substr(at, piece));
        at += piece;
    }
    h.update(std::string_view(data).substr(at));
    std::optional<Sha256::Digest> d = h.finish();
    ASSERT_TRUE(d);
    EXPECT_EQ(Sha256::to_hex(*d), whole);
    // finish() must leave the hasher as new; any leftover state would change the digest of "abc".
    h.update("abc");
    EXPECT_EQ(Sha256::to_hex(*h.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    TempDir tmp;
    write_text(tmp / "pack.pck", data);  // larger than one read chunk
    EXPECT_EQ(Sha256::hex_of_file(tmp / "pack.pck"), whole);
    EXPECT_EQ(Sha256::hex_of_file(tmp / "missing.pck"), std::nullopt);
    EXPECT_EQ(Sha256::hex_of_file(tmp.path()), std::nullopt);
}

TEST(Sha256, FileJobHashesOnItsOwnThread) {
    std::string data;
    for (int i = 0; i < 300000; ++i)
        data += char(i * 13 + (i >> 9));
    TempDir tmp;
    write_text(tmp / "pack.pck", data);

    auto finished = [](const Sha256FileJob& job) {
        // A bound on waiting, not a timing check.
        for (int i = 0; i < 20000 && !job.done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return job.done();
    };
    // Hashing begins on construction, with no separate start call. Each result is read only after
    // done() has returned true.
    Sha256FileJob whole(tmp / "pack.pck"), missing(tmp / "missing.pck"), folder(tmp.path());
    ASSERT_TRUE(finished(whole) && finished(missing) && finished(folder));
    EXPECT_EQ(whole.result(), Sha256::hex_of(data));
    EXPECT_EQ(missing.result(), std::nullopt);
    EXPECT_EQ(folder.result(), std::nullopt);

    // A stop request ends the hash without a digest.
    std::atomic<bool> stop{true};
    // The flag is set before the call, so the outcome does not hinge on timing. The same file was
    // hashed above, so nullopt here comes from the stop.
    EXPECT_EQ(Sha256::hex_of_file(tmp / "pack.pck", &stop), std::nullopt);
}
