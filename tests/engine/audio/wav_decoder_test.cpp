/*
 * Builds small WAV files in memory, hands them to WavDecoder and checks either the decoded samples
 * or the text of the error. A WavLayout describes the file, fmt_chunk() and make_wav() turn it
 * into bytes, and the malformed cases then patch those bytes at fixed offsets or rebuild the file
 * from a changed layout. The last test writes files to a temporary folder and loads them through
 * Content.
 */
#include "engine/audio/wav_decoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/content.h"

using namespace qrv;

namespace {

using Bytes = std::vector<uint8_t>;

// RIFF numbers are little-endian, so the low byte goes first whatever the host's order: 0x1234
// becomes 34 12.
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void put_tag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(tag[i]));
}
// Overwrites four bytes in place and never grows the buffer, so at + 4 must not exceed its size.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// The defaults describe 16-bit mono PCM at 8000 Hz. Nothing here is validated, which lets a test
// ask for a file the decoder must refuse.
struct WavLayout {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    Bytes data;
    bool extensible = false;
    // Copied as it stands, so a chunk with an odd size must bring its own pad byte.
    Bytes extra_chunk_before_data;  // a whole chunk, header included
};

// Returns the chunk with its 8-byte header: 24 bytes in the plain form, 48 in the extensible one.
// Block alignment and byte rate are derived from the layout, so they agree with it: 16-bit stereo
// at 8000 Hz gives 4 and 32000.
Bytes fmt_chunk(const WavLayout& s) {
    Bytes b;
    b.reserve(48);
    put_tag(b, "fmt ");
    uint16_t align = uint16_t(s.channels * s.bits / 8);
    // The extensible body is the 16 plain bytes, a 2-byte extension size and the 22 bytes that
    // size announces.
    put32(b, s.extensible ? 40 : 16);
    // In the extensible form the tag is only a marker; the real format moves into the sub-format
    // further down.
    put16(b, s.extensible ? 0xFFFE : s.format);
    put16(b, s.channels);
    put32(b, s.rate);
    put32(b, s.rate * align);
    put16(b, align);
    put16(b, s.bits);
    if (s.extensible) {
        put16(b, 22);
        put16(b, s.bits);
        // The mask has one bit set for each channel: two bits in 3 for stereo, one in 4 for mono.
        put32(b, s.channels == 2 ? 3 : 4);
        put16(b, s.format);  // the sub-format GUID starts with the format tag
        const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), rest, rest + 14);
    }
    return b;
}

// Puts the chunks in the order format, extra, data. The body is built first because the RIFF size
// counts all that follows the 8-byte file header, "WAVE" included. Four mono 16-bit samples give a
// body of 4 + 24 + 8 + 8 = 44 bytes and a file of 52.
Bytes make_wav(const WavLayout& s) {
    Bytes body;
    body.reserve(64 + s.data.size() + s.extra_chunk_before_data.size());
    put_tag(body, "WAVE");
    Bytes fmt = fmt_chunk(s);
    body.insert(body.end(), fmt.begin(), fmt.end());
    body.insert(body.end(), s.extra_chunk_before_data.begin(), s.extra_chunk_before_data.end());
    put_tag(body, "data");
    put32(body, uint32_t(s.data.size()));
    body.insert(body.end(), s.data.begin(), s.data.end());
    // RIFF chunks start at even offsets. The pad byte is left out of the data size written above
    // but counts in the RIFF size.
    if (s.data.size() & 1) body.push_back(0);
    Bytes file;
    file.reserve(8 + body.size());
    put_tag(file, "RIFF");
    put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The cast keeps the two's complement bits: -1234 becomes 0xFB2E, stored as 2E FB.
Bytes pcm16(std::initializer_list<int16_t> samples) {
    Bytes b;
    for (int16_t s : samples)
        put16(b, uint16_t(s));
    return b;
}

// Offsets in a plain make_wav() file.
constexpr size_t RIFF_SIZE_AT = 4;
// The format chunk follows the 12-byte file header, so its size is at 16 and its body at 20; the
// 16-byte body ends where the data tag begins, at 36. An extensible header or an extra chunk would
// shift the data offsets.
constexpr size_t FMT_SIZE_AT = 16;
constexpr size_t CHANNELS_AT = 22;
constexpr size_t BYTE_RATE_AT = 28;
constexpr size_t BLOCK_ALIGN_AT = 32;
constexpr size_t DATA_TAG_AT = 36;
constexpr size_t DATA_SIZE_AT = 40;

}  // namespace

TEST(WavDecoder, DecodesPcmLayouts) {
    // 16-bit mono keeps its samples as they are.
    WavLayout mono;
    mono.data = pcm16({0, 32767, -32768, -1234});
    auto r = WavDecoder::decode(make_wav(mono));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.stream->get_channels(), 1);
    EXPECT_EQ(r.stream->get_sample_rate(), 8000);
    EXPECT_EQ(r.stream->get_frame_count(), 4);
    EXPECT_DOUBLE_EQ(r.stream->get_length(), 4.0 / 8000.0);
    EXPECT_EQ(r.stream->get_samples(), (std::vector<int16_t>{0, 32767, -32768, -1234}));

    // 8-bit is unsigned around 128 and widens to the full 16-bit range.
    WavLayout stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.rate = 11025;
    // Each byte becomes (v - 128) * 256, so 0 gives -32768, 255 gives 32512 and 129 gives 256.
    // Four bytes make two stereo frames.
    stereo8.data = {128, 0, 255, 129};
    r = WavDecoder::decode(make_wav(stereo8));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.stream->get_channels(), 2);
    EXPECT_EQ(r.stream->get_frame_count(), 2);
    EXPECT_EQ(r.stream->get_samples(), (std::vector<int16_t>{0, -32768, 32512, 256}));

    // The extensible header, and an odd-sized chunk before the data whose pad byte must be skipped.
    WavLayout ext;
    ext.extensible = true;
    ext.channels = 2;
    ext.data = pcm16({1, 2, 3, 4});
    // The size says 3 but the chunk fills 4 bytes. A decoder that skipped only 3 would read the
    // next tag one byte early.
    ext.extra_chunk_before_data = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    r = WavDecoder::decode(make_wav(ext));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.stream->get_samples(), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavDecoder, DropsATrailingPartialFrame) {
    WavLayout s;
    s.channels = 2;
    s.data = pcm16({10, 20, 30});  // one and a half stereo frames
    auto r = WavDecoder::decode(make_wav(s));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.stream->get_samples(), (std::vector<int16_t>{10, 20}));
}

TEST(WavDecoder, MalformedFilesFailCleanly) {
    WavLayout base;
    base.data = pcm16({1, 2, 3, 4});
    // mutate turns a good file into a bad one; error is a fragment that the message has to
    // contain, not the whole message.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> mutate;
        const char* error;
    };
    // Discards the bytes it is given and builds a new file, so the derived fields still agree and
    // just the wanted rule is broken. Patching the bit depth alone would also make the block
    // alignment wrong. change is captured by copy because the returned lambda outlives the
    // parameter.
    auto layout_case = [](std::function<void(WavLayout&)> change) {
        return [change](Bytes& b) {
            WavLayout s;
            s.data = pcm16({1, 2, 3, 4});
            change(s);
            b = make_wav(s);
        };
    };
    // The base file is 52 bytes long. Cutting 3 leaves 49 while the RIFF size still promises 52,
    // and 11 bytes is one short of the file header. With its format tag renamed, the data chunk
    // comes first, hence "before its format".
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "shorter than its header"},
        {"header only", [](Bytes& b) { b.resize(11); }, "shorter than its header"},
        {"not RIFF", [](Bytes& b) { std::memcpy(b.data(), "RIFX", 4); }, "not a RIFF/WAVE"},
        {"not WAVE", [](Bytes& b) { std::memcpy(b.data() + 8, "AVI ", 4); }, "not a RIFF/WAVE"},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 3); }, "cut short"},
        {"RIFF size huge", [](Bytes& b) { set32(b, RIFF_SIZE_AT, 0xFFFFFFF0u); }, "cut short"},
        {"RIFF size tiny", [](Bytes& b) { set32(b, RIFF_SIZE_AT, 2); }, "too small"},
        {"data size past end", [](Bytes& b) { set32(b, DATA_SIZE_AT, 0xFFFFFFFFu); }, "past the end"},
        {"fmt size past end", [](Bytes& b) { set32(b, FMT_SIZE_AT, 0x7FFFFFFFu); }, "past the end"},
        {"fmt too short", [](Bytes& b) { set32(b, FMT_SIZE_AT, 12); }, "shorter than 16"},
        {"no data chunk", [](Bytes& b) { std::memcpy(b.data() + DATA_TAG_AT, "junk", 4); }, "no data chunk"},
        {"no fmt chunk", [](Bytes& b) { std::memcpy(b.data() + 12, "junk", 4); }, "before its format"},
        {"three channels", [](Bytes& b) { b[CHANNELS_AT] = 3; }, "channel count"},
        {"zero channels", [](Bytes& b) { b[CHANNELS_AT] = 0; }, "channel count"},
        {"block align wrong", [](Bytes& b) { b[BLOCK_ALIGN_AT] = 4; }, "block alignment"},
        {"byte rate wrong", [](Bytes& b) { set32(b, BYTE_RATE_AT, 1); }, "byte rate"},
        {"float samples", layout_case([](WavLayout& s) { s.format = 3; }), "integer PCM"},
        {"extensible float", layout_case([](WavLayout& s) {
             // The outer tag stays 0xFFFE, so the decoder has to read the sub-format to notice the
             // float samples.
             s.format = 3;
             s.extensible = true;
         }),
         "integer PCM"},
        {"24-bit", layout_case([](WavLayout& s) { s.bits = 24; }), "8 or 16 bits"},
        {"rate zero", layout_case([](WavLayout& s) { s.rate = 0; }), "sample rate"},
        {"rate absurd", layout_case([](WavLayout& s) { s.rate = 10'000'000; }), "sample rate"},
        {"no samples", layout_case([](WavLayout& s) { s.data.clear(); }), "no samples"},
        {"partial frame only", layout_case([](WavLayout& s) {
             // One 16-bit sample is half a stereo frame. Once the partial frame is dropped,
             // nothing is left.
             s.channels = 2;
             s.data = pcm16({7});
         }),
         "no samples"},
        {"two fmt chunks", layout_case([](WavLayout& s) { s.extra_chunk_before_data = fmt_chunk(s); }),
         "two format"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh file, so no damage carries over to the next.
        Bytes b = make_wav(base);
        c.mutate(b);
        auto r = WavDecoder::decode(b);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(WavDecoder, LoadsContentFilesAndNamesFailures) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("qrv_wav_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "assets/qrv/sfx");
    // The stream is a temporary: it is flushed and closed at the end of the statement, before
    // anything loads the file.
    auto write = [&](const char* name, const Bytes& bytes) {
        std::ofstream(dir / "assets/qrv/sfx" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    WavLayout s;
    s.data = pcm16({5, 6});
    write("bolt.wav", make_wav(s));
    write("broken.wav", {'R', 'I', 'F', 'F'});
    {
        // The inner scope destroys content before the folder it has mounted is deleted.
        Content content;
        ASSERT_TRUE(content.mount_folder(dir).ok());
        auto r = WavDecoder::load(content, "assets/qrv/sfx/bolt.wav");
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.stream->get_path(), "assets/qrv/sfx/bolt.wav");
        EXPECT_EQ(r.stream->get_frame_count(), 2);
        // Three ways to fail: a file too short to decode, a file that does not exist, and a path
        // that leads out of the mounted folder.
        for (const char* path :
             {"assets/qrv/sfx/broken.wav", "assets/qrv/sfx/missing.wav", "../outside.wav"}) {
            r = WavDecoder::load(content, path);
            EXPECT_FALSE(r.ok()) << path;
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the path.
            EXPECT_EQ(r.error.rfind(std::string(path) + ": ", 0), 0u) << r.error;
        }
    }
    fs::remove_all(dir);
}
