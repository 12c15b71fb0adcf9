#include "engine/io/content.h"

#include <physfs.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace qrv {

namespace fs = std::filesystem;

namespace {

// PhysicsFS state is global to the process, so its bookkeeping is too: how many Contents are alive
// (the library is started with the first and stopped with the last), whether it was already running
// before (then it is someone else's to stop), and how many Contents hold each mount.
struct Library {
    std::mutex lock;
    int users = 0;
    bool started_here = false;
    std::map<std::string, int> mount_holders;
};

// Never destroyed: a Content kept in some other static may end after this file's statics at exit,
// and its destructor still needs the bookkeeping (the library itself lives as long as the process).
Library& library() {
    static Library& lib = *new Library;
    return lib;
}

std::string last_error() {
    PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    const char* text = PHYSFS_getErrorByCode(code);
    return text ? text : "unknown error";
}

FileStatus failure(FileError e, std::string message) {
    return {e, std::move(message)};
}

// The string PhysicsFS knows a mount by; unmounting needs the very same one. Canonical, so that
// "content", "content/." and a link to it are one mount.
std::string mount_key(const fs::path& p) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(p, ec);
    if (ec) canon = fs::absolute(p, ec).lexically_normal();
    std::string key = canon.string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

}  // namespace

Content::Content() {
    Library& lib = library();
    std::lock_guard guard(lib.lock);
    if (lib.users == 0 && !PHYSFS_isInit()) {
#if defined(__EMSCRIPTEN__)
        // PhysicsFS finds its base folder from the program's path, which a browser does not have.
        if (!PHYSFS_init("/quorvel")) return;
#else
        if (!PHYSFS_init(nullptr)) return;
#endif
        lib.started_here = true;
    }
    ++lib.users;
    ready_ = true;
}

Content::~Content() {
    if (!ready_) return;
    // A mount that cannot be let go (a file in it still open) is dropped from the list all the
    // same, so that this loop ends.
    while (!mounts_.empty())
        if (!warn_on_failure(unmount(mounts_.back()))) mounts_.pop_back();
    Library& lib = library();
    std::lock_guard guard(lib.lock);
    if (--lib.users == 0 && lib.started_here) {
        PHYSFS_deinit();
        lib.started_here = false;
        lib.mount_holders.clear();
    }
}

FileStatus Content::mount(const fs::path& where, bool append) {
    if (!ready_) return failure(FileError::FAILED, "the content library did not start");
    std::string key = mount_key(where);
    if (std::find(mounts_.begin(), mounts_.end(), key) != mounts_.end())
        return failure(FileError::FAILED, key + " is already mounted");
    std::error_code ec;
    if (!fs::exists(key, ec))
        return failure(FileError::NOT_FOUND, "cannot mount " + key + ": it does not exist");
    Library& lib = library();
    std::lock_guard guard(lib.lock);
    int& holders = lib.mount_holders[key];
    // Already mounted by another Content: PhysicsFS keeps it where it is, and so do we.
    if (holders == 0 && !PHYSFS_mount(key.c_str(), nullptr, append ? 1 : 0)) {
        lib.mount_holders.erase(key);
        return failure(FileError::FAILED, "cannot mount " + key + ": " + last_error());
    }
    ++holders;
    mounts_.push_back(key);
    return {};
}

FileStatus Content::mount_folder(const fs::path& folder) {
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return failure(FileError::FAILED, "cannot mount " + folder.string() + ": it is not a folder");
    return mount(folder, true);
}

FileStatus Content::mount_pack(const fs::path& pack) {
    std::error_code ec;
    if (fs::is_directory(pack, ec))
        return failure(FileError::FAILED, "cannot mount " + pack.string() + ": a pack is a file");
    return mount(pack, false);
}

FileStatus Content::unmount(const fs::path& folder_or_pack) {
    std::string key = mount_key(folder_or_pack);
    auto it = std::find(mounts_.begin(), mounts_.end(), key);
    if (it == mounts_.end()) return failure(FileError::NOT_FOUND, key + " is not mounted here");
    Library& lib = library();
    std::lock_guard guard(lib.lock);
    auto held = lib.mount_holders.find(key);
    if (held != lib.mount_holders.end() && --held->second == 0) {
        lib.mount_holders.erase(held);
        // Fails only while a file in it is open; none stays open past a call here.
        if (!PHYSFS_unmount(key.c_str())) {
            lib.mount_holders[key] = 1;
            return failure(FileError::FAILED, "cannot unmount " + key + ": " + last_error());
        }
    }
    mounts_.erase(it);
    return {};
}

bool Content::exists(std::string_view path) const {
    return ready_ && PHYSFS_exists(std::string(path).c_str()) != 0;
}

bool Content::is_folder(std::string_view path) const {
    if (!ready_) return false;
    PHYSFS_Stat st;
    return PHYSFS_stat(std::string(path).c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

FileBytes Content::read(std::string_view path, size_t max_bytes) const {
    FileBytes out;
    std::string vpath = std::string(path);
    if (!ready_) {
        out.status = failure(FileError::FAILED, "the content library did not start");
        return out;
    }
    // A folder opens like a file in a mounted folder; it is refused here, as it holds no bytes.
    if (is_folder(vpath)) {
        out.status = failure(FileError::FAILED, "cannot read " + vpath + ": it is a folder");
        return out;
    }
    PHYSFS_File* f = PHYSFS_openRead(vpath.c_str());
    if (!f) {
        PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        const char* text = PHYSFS_getErrorByCode(code);
        out.status = failure(code == PHYSFS_ERR_NOT_FOUND ? FileError::NOT_FOUND : FileError::FAILED,
                             "cannot open " + vpath + ": " + (text ? text : "unknown error"));
        return out;
    }
    PHYSFS_sint64 length = PHYSFS_fileLength(f);
    auto too_large = [&] {
        out.bytes.clear();
        out.status =
            failure(FileError::TOO_LARGE, vpath + " is larger than " + std::to_string(max_bytes) + " bytes");
        PHYSFS_close(f);
        return out;
    };
    if (length >= 0 && uint64_t(length) > max_bytes) return too_large();
    if (length > 0) out.bytes.reserve(size_t(length));
    uint8_t chunk[65536];
    for (;;) {
        PHYSFS_sint64 n = PHYSFS_readBytes(f, chunk, sizeof(chunk));
        if (n < 0) {
            out.bytes.clear();
            out.status = failure(FileError::FAILED, "cannot read " + vpath + ": " + last_error());
            PHYSFS_close(f);
            return out;
        }
        if (n == 0) break;
        out.bytes.insert(out.bytes.end(), chunk, chunk + n);
        if (out.bytes.size() > max_bytes) return too_large();
        if (size_t(n) < sizeof(chunk) && PHYSFS_eof(f)) break;
    }
    PHYSFS_close(f);
    return out;
}

std::vector<std::string> Content::list(std::string_view folder) const {
    std::vector<std::string> names;
    if (!ready_) return names;
    char** found = PHYSFS_enumerateFiles(std::string(folder).c_str());
    if (!found) return names;
    for (char** p = found; *p; ++p)
        names.emplace_back(*p);
    PHYSFS_freeList(found);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string Content::source_of(std::string_view path) const {
    if (!ready_) return {};
    const char* dir = PHYSFS_getRealDir(std::string(path).c_str());
    return dir ? dir : std::string();
}

fs::path Content::default_content_dir() {
    if (const char* over = std::getenv(CONTENT_DIR_ENV); over && *over) return over;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec) / "content";
    fs::path packaged = exe.parent_path() / "content";
    if (fs::is_directory(packaged, ec)) return packaged;
    return exe.parent_path().parent_path() / "content";
}

}  // namespace qrv
