#pragma once
// Plain file access for the per-user data folder and other real paths. Every call reports failure
// as a value (never an exception), with a message fit for the log.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv {

enum class [[nodiscard]] FileError : uint8_t {
    OK,
    NOT_FOUND,
    TOO_LARGE,
    FAILED,  // anything else: permissions, a folder where a file was expected, a full disk…
};

struct [[nodiscard]] FileStatus {
    FileError error = FileError::OK;
    std::string message;  // empty when ok()
    bool ok() const { return error == FileError::OK; }
};

struct [[nodiscard]] FileBytes {
    std::vector<uint8_t> bytes;
    FileStatus status;
    bool ok() const { return status.ok(); }
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
};

struct FolderEntry {
    std::string name;
    bool is_folder = false;
    uint64_t size = 0;  // bytes, for files
};

struct FolderListing {
    std::vector<FolderEntry> entries;  // sorted by name, so results do not depend on the file system
    FileStatus status;
    bool ok() const { return status.ok(); }
};

// The environment variable that replaces the per-user data folder (tests point it at a temporary one).
inline constexpr const char* USER_DATA_DIR_ENV = "QRV_USER_DATA_DIR";

// $QRV_USER_DATA_DIR, else $XDG_DATA_HOME/quorvel, else ~/.local/share/quorvel. The folder is made
// when missing; if that fails, the first write into it reports the reason.
std::filesystem::path user_data_dir();

// The temporary a file is written under before it replaces the real one: the name with ".next" added.
std::filesystem::path temp_path_for(const std::filesystem::path& path);

// Writes the bytes to `temp` (by default temp_path_for(path)), flushes them to the disk and renames
// the temporary over `path`, so a reader sees either the old file or the whole new one. On failure
// the temporary is removed and `path` is left as it was. The folder must exist.
FileStatus write_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
FileStatus write_atomically(const std::filesystem::path& path, std::string_view text);
FileStatus write_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            const std::filesystem::path& temp);

// The whole file, or TOO_LARGE without reading it when it holds more than max_bytes.
FileBytes read_file(const std::filesystem::path& path, size_t max_bytes);

FolderListing list_folder(const std::filesystem::path& path);
bool file_exists(const std::filesystem::path& path);
FileStatus make_folders(const std::filesystem::path& path);
// A file or an empty folder; NOT_FOUND when there is nothing to remove.
FileStatus remove_file(const std::filesystem::path& path);
// Replaces `to` when it is a file.
FileStatus rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// For a step whose failure the caller can only report (a stale file that stays behind): a warning
// with the failure's message; true when the step succeeded.
bool warn_on_failure(const FileStatus& status);

}  // namespace qrv
