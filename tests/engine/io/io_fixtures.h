/*
 * Gives tests real files and a controlled environment without outside tools. The zip writer builds
 * the whole archive in memory, using crc32 for each entry, and hands it to write_text, which also
 * creates the parent folders. Everything is header-only, hence the inline functions.
 */
#pragma once
// Small helpers for the file tests: a temporary folder that cleans up after itself, an environment
// variable set for one scope, and a writer of stored (uncompressed) zip archives.
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace qrv::test {

// Changes the variable for the whole process and puts the earlier state back on destruction.
// Several in one scope unwind in reverse order, so nested changes to one name also restore
// correctly.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, because the setenv or unsetenv below may invalidate the pointer from
        // getenv.
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive this object, as a string literal does.
    const char* name_;
    // Empty optional means the variable was not set, which differs from being set to "".
    std::optional<std::string> old_;
};

// Replaces any old content. The stream is a temporary, so the file is flushed and closed before
// the function returns.
inline void write_text(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so check existence separately where that
// matters.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The usual reflected CRC-32 that zip requires. The table is built on the first call; empty data
// gives 0xffffffff ^ 0xffffffff = 0.
inline uint32_t crc32(const std::string& data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    // Unsigned, so that bytes from 0x80 up are not sign-extended.
    for (unsigned char b : data)
        c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A zip archive with every entry stored as is: local headers, then the central directory.
inline void write_stored_zip(const std::filesystem::path& p,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    // Zip fields are little-endian: 0x04034b50 goes out as 50 4b 03 04, whatever the host's byte
    // order.
    auto u16 = [](std::string& s, uint16_t v) {
        s += char(v & 0xff);
        s += char(v >> 8);
    };
    auto u32 = [&](std::string& s, uint32_t v) {
        u16(s, uint16_t(v & 0xffff));
        u16(s, uint16_t(v >> 16));
    };
    const uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    for (const auto& [name, data] : entries) {
        // offset is taken before the local header is appended, because the central record must
        // point at that header's first byte.
        uint32_t offset = uint32_t(out.size()), crc = crc32(data), size = uint32_t(data.size());
        u32(out, 0x04034b50);
        u16(out, 20);  // version needed
        u16(out, 0);   // flags
        u16(out, 0);   // stored
        u16(out, 0);   // time
        u16(out, DOS_DATE);
        u32(out, crc);
        // Compressed and uncompressed size, equal because the data is stored as is.
        u32(out, size);
        u32(out, size);
        u16(out, uint16_t(name.size()));
        u16(out, 0);
        out += name;
        out += data;

        u32(central, 0x02014b50);
        u16(central, 20);  // made by
        u16(central, 20);  // needed
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, DOS_DATE);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, uint16_t(name.size()));
        u16(central, 0);  // extra
        u16(central, 0);  // comment
        u16(central, 0);  // disk
        u16(central, 0);  // internal attributes
        u32(central, 0);  // external attributes
        u32(central, offset);
        central += name;
    }
    // Read before the directory is appended; afterwards out.size() would give its end, not its
    // start.
    uint32_t central_at = uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, uint16_t(entries.size()));
    u16(out, uint16_t(entries.size()));
    u32(out, uint32_t(central.size()));
    u32(out, central_at);
    u16(out, 0);
    write_text(p, out);
}

}  // namespace qrv::test
