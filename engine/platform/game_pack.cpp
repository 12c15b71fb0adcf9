/*
 * Packs a folder into one ZIP archive and recognises a pack by its first four bytes. Building
 * lists and sorts the files, writes each one's header and data to a temporary file, then adds the
 * central directory and the end record. Offsets noted while writing link the directory to the
 * entries. The target path is touched only by the closing rename, so a failure before that leaves
 * an earlier pack as it was.
 */
#include "engine/platform/game_pack.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/io/sha256.h"

namespace qrv {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint16_t VERSION = 20;  // 2.0: deflate, folders
constexpr uint16_t UTF8_NAMES = 1u << 11;
constexpr uint16_t STORED = 0;
constexpr uint16_t DEFLATED = 8;
constexpr uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the format's first day
// The format stores the entry count and the name length in 16 bits each.
constexpr size_t MAX_ENTRIES = 0xffff;
constexpr size_t MAX_NAME = 0xffff;

struct Entry {
    std::string name;
    fs::path file;
};

// What the central directory repeats about an entry, plus the position of its local header. Kept
// until all data is written.
struct Written {
    std::string name;
    uint16_t method = STORED;
    uint32_t crc = 0;
    uint32_t compressed = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// ZIP numbers are little-endian whatever the host, so the low byte goes first: 20 becomes 14 00 in
// hex.
void put16(std::string& out, uint16_t v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}

FileStatus failed(std::string message) {
    return {FileError::FAILED, std::move(message)};
}

// Raw deflate of the whole buffer; empty when it would not be smaller than the input.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& in) {
    if (in.empty()) return {};
    z_stream z{};
    // Negative window bits give deflate data without the zlib header and trailer, which is the
    // form ZIP entries hold.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete.
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t produced = size_t(z.total_out);
    deflateEnd(&z);
    // An equal size counts as no gain too; the caller takes an empty result as the sign to store
    // the file as is.
    if (rc != Z_STREAM_END || produced >= in.size()) return {};
    out.resize(produced);
    return out;
}

// Owns the output file and counts the bytes written, which is where entry offsets come from. Check
// is_open before writing, since write uses the handle directly.
class PackFile {
  public:
    explicit PackFile(const fs::path& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~PackFile() {
        if (file_) std::fclose(file_);
    }
    bool is_open() const { return file_ != nullptr; }
    uint64_t size() const { return size_; }
    bool write(const void* data, size_t n) {
        // An empty vector's data pointer may be null, so nothing is passed on to fwrite.
        if (n == 0) return true;
        if (std::fwrite(data, 1, n, file_) != n) return false;
        size_ += n;
        return true;
    }
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    bool close() {
        if (!file_) return true;
        // fflush moves stdio's buffer to the system before fsync asks for it to reach the disk.
        bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
        // fclose stands first in the expression so that it runs even when flushing failed.
        // Clearing the handle afterwards keeps the destructor from closing it again.
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        return ok;
    }

  private:
    std::FILE* file_;
    uint64_t size_ = 0;
};

}  // namespace

bool GamePack::has_signature(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<uint8_t, 4> head{};
    size_t got = 0;
    // One read may return fewer bytes than asked or be interrupted, so it repeats. A file shorter
    // than four bytes ends the loop early and fails the comparison.
    while (got < head.size()) {
        ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    return got == head.size() && head == SIGNATURE;
}

GamePack::Built GamePack::build(const fs::path& folder, const fs::path& pack) {
    Built result;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        result.status = {FileError::NOT_FOUND, folder.string() + " is not a folder"};
        return result;
    }

    std::vector<Entry> entries;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
    // An error while advancing ends the loop and is reported after it.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        // Hidden entries are build stamps and editors' files, not content.
        if (e.path().filename().string().front() == '.') {
            // Skipping the entry alone would still let the walk descend into the hidden folder.
            if (e.is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // Tested before the kind of entry, because is_directory and is_regular_file follow links
        // and would describe the target instead.
        if (e.is_symlink(ec)) {
            result.status = failed("refusing the link " + e.path().string());
            return result;
        }
        // Folders get no entry of their own: their names live on in the paths of their files, and
        // an empty folder leaves no trace.
        if (e.is_directory(ec)) continue;
        if (!e.is_regular_file(ec)) {
            result.status = failed("refusing " + e.path().string() + ": not a plain file");
            return result;
        }
        // Names are relative to the folder and use forward slashes: art/a.png for the file a.png
        // in its subfolder art.
        std::string name = e.path().lexically_relative(folder).generic_string();
        if (name.empty() || name.size() > MAX_NAME) {
            result.status = failed("cannot store the name of " + e.path().string());
            return result;
        }
        entries.push_back({std::move(name), e.path()});
    }
    if (ec) {
        result.status = failed("cannot list " + folder.string() + ": " + ec.message());
        return result;
    }
    if (entries.empty()) {
        result.status = failed(folder.string() + " holds no files");
        return result;
    }
    if (entries.size() > MAX_ENTRIES) {
        result.status = failed("more than 65535 files in " + folder.string());
        return result;
    }
    // Directory order varies between file systems. Sorting, together with the fixed date and time,
    // keeps the pack's bytes from depending on it.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    fs::path temp = temp_path_for(pack);
    PackFile out(temp);
    if (!out.is_open()) {
        result.status = failed("cannot create " + temp.string());
        return result;
    }
    // For failures after the temporary file exists: closes it, then removes it, so no partial pack
    // stays behind.
    auto give_up = [&](std::string message) {
        out.close();
        fs::remove(temp, ec);
        result.status = failed(std::move(message));
        return result;
    };

    std::vector<Written> written;
    written.reserve(entries.size());
    for (const Entry& entry : entries) {
        FileBytes bytes = read_file(entry.file, size_t(MAX_PACK_SIZE));
        if (!bytes.ok()) return give_up(bytes.status.message);
        std::vector<uint8_t> packed = deflated(bytes.bytes);
        Written w;
        w.name = entry.name;
        w.method = packed.empty() ? STORED : DEFLATED;
        // The checksum covers the original bytes, whichever method is used to store them.
        w.crc = uint32_t(crc32(0L, bytes.bytes.data(), uInt(bytes.bytes.size())));
        w.size = uint32_t(bytes.bytes.size());
        w.compressed = uint32_t(packed.empty() ? bytes.bytes.size() : packed.size());
        // Taken before the header is written, because the directory must point at the header, not
        // at the data behind it.
        w.offset = uint32_t(out.size());

        std::string head;
        put32(head, 0x04034b50);
        put16(head, VERSION);
        put16(head, UTF8_NAMES);
        put16(head, w.method);
        put16(head, 0);  // time
        put16(head, DOS_DATE);
        put32(head, w.crc);
        put32(head, w.compressed);
        put32(head, w.size);
        put16(head, uint16_t(w.name.size()));
        put16(head, 0);  // no extra field
        head += w.name;
        const std::vector<uint8_t>& data = packed.empty() ? bytes.bytes : packed;
        if (!out.write(head) || !out.write(data.data(), data.size()))
            return give_up("cannot write " + temp.string());
        // Checking after each entry keeps the next offset well within its 32-bit field.
        if (out.size() > MAX_PACK_SIZE) return give_up("the pack would exceed 512 MiB");
        written.push_back(std::move(w));
    }

    // Built in memory first, since the end record needs its exact size.
    std::string central;
    for (const Written& w : written) {
        put32(central, CENTRAL_SIGNATURE);
        put16(central, VERSION);  // made by
        put16(central, VERSION);  // needed
        put16(central, UTF8_NAMES);
        put16(central, w.method);
        put16(central, 0);
        put16(central, DOS_DATE);
        put32(central, w.crc);
        put32(central, w.compressed);
        put32(central, w.size);
        put16(central, uint16_t(w.name.size()));
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, w.offset);
        central += w.name;
    }
    // Read before the directory is written, so it marks where the directory starts.
    uint64_t central_at = out.size();
    std::string tail;
    put32(tail, END_SIGNATURE);
    put16(tail, 0);
    put16(tail, 0);
    // Written twice: entries on this disk and entries in total, which are equal in a single-part
    // archive.
    put16(tail, uint16_t(written.size()));
    put16(tail, uint16_t(written.size()));
    put32(tail, uint32_t(central.size()));
    put32(tail, uint32_t(central_at));
    put16(tail, 0);  // no comment
    if (!out.write(central) || !out.write(tail)) return give_up("cannot write " + temp.string());
    if (out.size() > MAX_PACK_SIZE) return give_up("the pack would exceed 512 MiB");
    uint64_t size = out.size();
    // Closing syncs the data, so it has to succeed before the rename puts the file under its final
    // name.
    if (!out.close()) return give_up("cannot write " + temp.string());
    FileStatus renamed = rename_file(temp, pack);
    if (!renamed.ok()) {
        fs::remove(temp, ec);
        result.status = renamed;
        return result;
    }
    // Hashes the pack as read back under its final name. A failure here is reported, but the new
    // pack is already in place.
    std::optional<std::string> sha = Sha256::hex_of_file(pack);
    if (!sha) {
        result.status = failed("cannot read back " + pack.string());
        return result;
    }
    result.size_bytes = size;
    result.sha256 = *sha;
    result.files = written.size();
    return result;
}

}  // namespace qrv
