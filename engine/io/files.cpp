/*
 * Reads, writes, lists and removes real files through POSIX calls and std::filesystem, turning
 * errno or an error_code into a FileStatus whose message names the path. A write goes to a
 * temporary, is flushed and renamed over the target, then hands the parent folder to sync_folder.
 * A read gathers chunks under a byte cap and gives back either the whole file or no bytes. No
 * state is kept between calls.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/folder_sync.h"

namespace qrv {

namespace fs = std::filesystem;

namespace {

FileStatus failure(FileError e, std::string message) {
    return {e, std::move(message)};
}

// ENOTDIR counts as NOT_FOUND too: in "a.txt/b", where a.txt is a plain file, there can be no b.
FileStatus from_errno(int err, const std::string& what) {
    FileError e = (err == ENOENT || err == ENOTDIR) ? FileError::NOT_FOUND : FileError::FAILED;
    return failure(e, what + ": " + std::strerror(err));
}

FileStatus from_error_code(const std::error_code& ec, const std::string& what) {
    FileError e = (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
                      ? FileError::NOT_FOUND
                      : FileError::FAILED;
    return failure(e, what + ": " + ec.message());
}

// A variable set to the empty string counts as unset, so the caller falls through to its next
// choice.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

fs::path home_dir() {
    if (const char* h = env("HOME")) return h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // The passwd entry points into buf, so pw_dir must be copied into the returned path before buf
    // goes away.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

fs::path user_data_dir() {
    fs::path dir;
    if (const char* over = env(USER_DATA_DIR_ENV)) {
        dir = over;
    } else if (const char* xdg = env("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        // A relative XDG_DATA_HOME is invalid and must be ignored.
        dir = fs::path(xdg) / "quorvel";
    } else if (fs::path home = home_dir(); !home.empty()) {
        dir = home / ".local" / "share" / "quorvel";
    } else {
        // With neither an override nor a home, the data goes under the system's temporary folder.
        std::error_code ec;
        dir = fs::temp_directory_path(ec) / "quorvel";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path temp_path_for(const fs::path& path) {
    fs::path t = path;
    t += ".next";
    return t;
}

FileStatus write_atomically(const fs::path& path, std::span<const uint8_t> bytes, const fs::path& temp) {
    // O_TRUNC empties a temporary left by an interrupted run, so none of its old bytes can trail
    // the new ones.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return from_errno(errno, "cannot create " + temp.string());
    // The error number is passed in by value because close and unlink may overwrite errno before
    // the message is built.
    auto give_up = [&](int err, const std::string& what) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return from_errno(err, what);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before any byte was written; the same range is simply tried again.
            if (errno == EINTR) continue;
            return give_up(errno, "cannot write " + temp.string());
        }
        // write may take fewer bytes than offered: if it takes 4096 of 10000, the next call starts
        // at offset 4096 and offers 5904.
        done += size_t(n);
    }
    // The bytes must be on the disk before the rename. Otherwise a crash could leave the real name
    // pointing at an empty or partial file.
    if (::fsync(fd) != 0) return give_up(errno, "cannot flush " + temp.string());
    int closed = ::close(fd);
    // Marks the descriptor as gone so that give_up does not close it again; by then the number
    // could belong to a file opened by another thread.
    fd = -1;
    if (closed != 0) return give_up(errno, "cannot close " + temp.string());
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return give_up(errno, "cannot replace " + path.string() + " with " + temp.string());
    // The rename has already taken effect here, so the write counts as done whatever becomes of
    // the folder sync.
    sync_folder(path.parent_path());
    return {};
}

FileStatus write_atomically(const fs::path& path, std::span<const uint8_t> bytes) {
    return write_atomically(path, bytes, temp_path_for(path));
}

FileStatus write_atomically(const fs::path& path, std::string_view text) {
    return write_atomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

FileBytes read_file(const fs::path& path, size_t max_bytes) {
    FileBytes out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.status = from_errno(errno, "cannot open " + path.string());
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.status = from_errno(errno, "cannot read " + path.string());
        ::close(fd);
        return out;
    }
    // Opening a folder for reading succeeds, so it is caught here with a clear message and not by
    // a failing read.
    if (S_ISDIR(st.st_mode)) {
        out.status = failure(FileError::FAILED, "cannot read " + path.string() + ": it is a folder");
        ::close(fd);
        return out;
    }
    auto too_large = [&] {
        out.bytes.clear();
        out.status = failure(FileError::TOO_LARGE,
                             path.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
        ::close(fd);
        return out;
    };
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > max_bytes) return too_large();
    // The size is only a hint (the file may grow, or be a pipe): reading stops a chunk past the cap.
    if (S_ISREG(st.st_mode)) out.bytes.reserve(size_t(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the error are dropped, so a failed result never carries part of a
            // file.
            out.bytes.clear();
            out.status = from_errno(errno, "cannot read " + path.string());
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.bytes.insert(out.bytes.end(), chunk, chunk + n);
        // A file of exactly max_bytes passes. For a pipe with a cap of 100000, two full chunks
        // make 131072 bytes and reading stops there.
        if (out.bytes.size() > max_bytes) return too_large();
    }
    ::close(fd);
    return out;
}

FolderListing list_folder(const fs::path& path) {
    FolderListing out;
    std::error_code ec;
    fs::directory_iterator it(path, ec), end;
    if (ec) {
        out.status = from_error_code(ec, "cannot list " + path.string());
        return out;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        FolderEntry e;
        e.name = it->path().filename().string();
        // Trouble with one entry, such as a link to nothing, must not end the listing, so it has
        // its own error code and the entry gets size 0.
        std::error_code entry_ec;
        e.is_folder = it->is_directory(entry_ec);
        if (!e.is_folder) {
            uintmax_t size = it->file_size(entry_ec);
            e.size = entry_ec ? 0 : uint64_t(size);
        }
        out.entries.push_back(std::move(e));
    }
    // A failed increment turns the iterator into the end one, so the loop ends as if finished;
    // this check tells the two apart and drops the partial list.
    if (ec) {
        out.entries.clear();
        out.status = from_error_code(ec, "cannot list " + path.string());
        return out;
    }
    std::sort(out.entries.begin(), out.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

bool file_exists(const fs::path& path) {
    std::error_code ec;
    // An error while looking, such as a folder that may not be searched, also answers false.
    return fs::exists(path, ec);
}

FileStatus make_folders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return from_error_code(ec, "cannot create the folder " + path.string());
    return {};
}

FileStatus remove_file(const fs::path& path) {
    std::error_code ec;
    bool removed = fs::remove(path, ec);
    if (ec) return from_error_code(ec, "cannot remove " + path.string());
    // fs::remove reports a missing file as false with no error code, so that case is turned into
    // NOT_FOUND by hand.
    if (!removed)
        return failure(FileError::NOT_FOUND, "cannot remove " + path.string() + ": it does not exist");
    return {};
}

FileStatus rename_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return from_error_code(ec, "cannot rename " + from.string() + " to " + to.string());
    return {};
}

bool warn_on_failure(const FileStatus& status) {
    if (status.ok()) return true;
    // The message goes in as an argument, since a path within it may hold a percent sign.
    log_warning("%s", status.message.c_str());
    return false;
}

}  // namespace qrv
