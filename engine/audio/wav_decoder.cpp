/*
 * Turns the bytes of a RIFF/WAVE file into an AudioStream of 16-bit samples. load reads a content
 * file and hands its bytes to decode, which checks the outer header and then walks the chunks in
 * file order. The format chunk must come first and fills a Format; the data chunk is converted by
 * it and ends the walk. A failure comes back as a null stream with a text, which load prefixes
 * with the path.
 */
#include "engine/audio/wav_decoder.h"

#include <cstring>
#include <vector>

#include "engine/io/content.h"

namespace qrv {

namespace {

constexpr uint16_t FORMAT_PCM = 0x0001;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// Puts the value together byte by byte, so the host's byte order and the alignment of p do not
// matter: bytes 0x10 0x27 give 0x2710. The caller checks beforehand that the bytes exist.
uint16_t read_u16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t read_u32(const uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would run
    // into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
bool tag_is(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

WavDecoder::Result fail(const char* why) {
    return {nullptr, why};
}

struct Format {
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    // Bytes per frame, that is, one sample for each channel.
    uint16_t block_align = 0;
    uint16_t bits = 0;
};

// Fills `out` from a "fmt " chunk body; returns an error text or null.
const char* parse_format(const uint8_t* body, uint32_t size, Format& out) {
    if (size < 16) return "WAV format chunk is shorter than 16 bytes";
    uint16_t tag = read_u16(body);
    out.channels = read_u16(body + 2);
    out.sample_rate = read_u32(body + 4);
    uint32_t byte_rate = read_u32(body + 8);
    out.block_align = read_u16(body + 12);
    out.bits = read_u16(body + 14);
    if (tag == FORMAT_EXTENSIBLE) {
        // cbSize(2) validBits(2) channelMask(4) subFormat GUID(16): the GUID's first two bytes are the
        // format.
        if (size < 40) return "WAV extensible format chunk is shorter than 40 bytes";
        // The extension has to hold 2 + 4 + 16 = 22 bytes for the GUID to be there.
        if (read_u16(body + 16) < 22) return "WAV extensible format has a short extension";
        tag = read_u16(body + 24);
    }
    if (tag != FORMAT_PCM) return "WAV data is not integer PCM";
    if (out.channels != 1 && out.channels != 2) return "WAV channel count is not 1 or 2";
    if (out.bits != 8 && out.bits != 16) return "WAV sample size is not 8 or 16 bits";
    if (out.sample_rate < uint32_t(AudioStream::MIN_SAMPLE_RATE) ||
        out.sample_rate > uint32_t(AudioStream::MAX_SAMPLE_RATE))
        return "WAV sample rate is out of range";
    // 16-bit stereo needs 2 * (16 / 8) = 4. Only 1, 2 or 4 can pass, so decode may divide by
    // block_align.
    if (out.block_align != out.channels * (out.bits / 8))
        return "WAV block alignment does not match the format";
    if (byte_rate != out.sample_rate * out.block_align) return "WAV byte rate does not match the format";
    return nullptr;
}

}  // namespace

WavDecoder::Result WavDecoder::decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) return fail("WAV file is shorter than its header");
    const uint8_t* base = bytes.data();
    if (!tag_is(base, "RIFF") || !tag_is(base + 8, "WAVE")) return fail("not a RIFF/WAVE file");
    // The RIFF size counts from byte 8; bytes after it (padding some tools append) are ignored.
    uint64_t riff_end = uint64_t(read_u32(base + 4)) + 8;
    if (riff_end > bytes.size()) return fail("WAV file is cut short");
    if (riff_end < 12) return fail("WAV RIFF size is too small");

    Format format;
    bool have_format = false;
    uint64_t at = 12;
    // A tail of fewer than 8 bytes cannot hold a chunk header and is ignored.
    while (at + 8 <= riff_end) {
        const uint8_t* head = base + at;
        uint64_t size = read_u32(head + 4);
        uint64_t body = at + 8;
        // The loop condition keeps body at or below riff_end, so this subtraction cannot wrap.
        if (size > riff_end - body) return fail("WAV chunk runs past the end of the file");
        if (tag_is(head, "fmt ")) {
            if (have_format) return fail("WAV file has two format chunks");
            if (const char* why = parse_format(base + body, uint32_t(size), format)) return fail(why);
            have_format = true;
        } else if (tag_is(head, "data")) {
            if (!have_format) return fail("WAV data comes before its format");
            uint64_t frames = size / format.block_align;  // a trailing partial frame is dropped
            if (frames == 0) return fail("WAV file holds no samples");
            std::vector<int16_t> samples(size_t(frames * format.channels));
            const uint8_t* src = base + body;
            if (format.bits == 16) {
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t(read_u16(src + 2 * i));
            } else {
                // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
                // and 255 becomes 32512.
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t((int(src[i]) - 128) * 256);
            }
            Result result{AudioStream::create(format.channels, int(format.sample_rate), std::move(samples)),
                          {}};
            if (!result.stream) return fail("WAV format was rejected");
            return result;
        }
        // A 5-byte chunk whose body starts at 20 puts the next header at 26. Unknown chunks are
        // skipped this way too.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return fail(have_format ? "WAV file has no data chunk" : "WAV file has no format chunk");
}

WavDecoder::Result WavDecoder::load(const Content& content, std::string_view path) {
    FileBytes file = content.read(path, MAX_FILE_BYTES);
    if (!file.ok()) return {nullptr, std::string(path) + ": " + file.status.message};
    Result r = decode(file.bytes);
    if (!r.ok()) {
        r.error = std::string(path) + ": " + r.error;
        return r;
    }
    r.stream->set_path(std::string(path));
    return r;
}

}  // namespace qrv
