#pragma once
// The game's read-only content: the packaged content folder, with game packs (zip files) mounted
// over it so that their files replace the packaged ones. Paths are virtual and '/'-separated
// ("assets/qrv/uk/..."); ".." and other escapes out of the mounted trees are refused.
//
// Reads go through PhysicsFS, which keeps a single search path in library-wide state: it has no
// handle per search path, so there is one mount table per process, shared by every Content. Each
// Content counts the mounts it asked for and removes them when it ends; a folder or pack mounted by
// two Contents stays until both have let go. Code that runs several games in one process must give
// them the same content (the normal case) or accept that each sees the others' packs.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/files.h"

namespace qrv {

class Content {
  public:
    static constexpr size_t DEFAULT_MAX_READ = size_t(64) << 20;
    // The environment variable that names the content folder instead of the build's.
    static constexpr const char* CONTENT_DIR_ENV = "QRV_CONTENT_DIR";

    Content();
    ~Content();
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    // False when PhysicsFS could not start; every read then fails.
    bool ready() const { return ready_; }

    // Appended: the lowest priority, below everything mounted before.
    FileStatus mount_folder(const std::filesystem::path& folder);
    // Prepended: the pack's files replace those of everything mounted before.
    FileStatus mount_pack(const std::filesystem::path& pack);
    FileStatus unmount(const std::filesystem::path& folder_or_pack);
    // What this Content mounted, in the order it asked.
    const std::vector<std::string>& mounts() const { return mounts_; }

    bool exists(std::string_view path) const;
    bool is_folder(std::string_view path) const;
    FileBytes read(std::string_view path, size_t max_bytes = DEFAULT_MAX_READ) const;
    // Names directly inside a virtual folder, merged over all mounts and sorted; empty when missing.
    std::vector<std::string> list(std::string_view folder) const;
    // The mounted folder or pack the file is read from, empty when no mount has it.
    std::string source_of(std::string_view path) const;

    // $QRV_CONTENT_DIR; else "content" in the executable's folder when there is one (a packaged
    // game); else the build's: "content" beside that folder (build/<cfg>/bin/../content, where
    // the forge writes, and the same from build/<cfg>/tests).
    static std::filesystem::path default_content_dir();

  private:
    FileStatus mount(const std::filesystem::path& where, bool append);

    bool ready_ = false;
    std::vector<std::string> mounts_;
};

}  // namespace qrv
