#pragma once
// Game packs on Android: a downloaded pack (the game's whole content as one zip) is mounted over the
// packaged content when the game starts, so a content update needs no new installer.
//
// The store is built before every other service and before the first screen, so all content comes
// from the pack it chooses. Every start with a pack is a trial until the main menu has come up and
// confirm_launch() is called; a start that never got that far makes the next one give that pack up
// for good and fall back to the previous pack, then to the packaged content. Two broken packs
// therefore end in the packaged content instead of taking turns forever.
//
// Records live in the folder "game_files" of the per-user data folder, each a JSON object written
// under its name with ".next" added and renamed over the record:
//   active.json    the confirmed pack, mounted at every start
//   previous.json  the confirmed pack before it, the fall-back
//   pending.json   a downloaded pack not tried yet
//   trying.json    the pack mounted at this start, not yet confirmed
// Packs are "game-<build>.pck" in the same folder. On other systems the store does nothing.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/platform/os_kind.h"

namespace qrv {
class Content;
}

namespace qrv::shell {

struct PackRecord {
    int64_t build = 0;
    int64_t android_client_revision = 0;  // the installed client the pack was staged for
    int64_t size_bytes = 0;
    std::string sha256;  // lower-case hexadecimal

    nlohmann::json to_json() const;
    bool operator==(const PackRecord&) const = default;
};

class AndroidGameFiles {
  public:
    static constexpr const char* FOLDER = "game_files";
    static constexpr const char* ACTIVE = "active.json";
    static constexpr const char* PREVIOUS = "previous.json";
    static constexpr const char* PENDING = "pending.json";
    static constexpr const char* TRYING = "trying.json";
    static constexpr size_t MAX_RECORD_SIZE = 4096;

    // On Android, reads the packaged "release.json" of `content` and chooses and mounts a pack into
    // it. Elsewhere, and for a client that names no revision, nothing is read, mounted or deleted.
    AndroidGameFiles(qrv::OsKind os, const std::filesystem::path& user_data_dir, qrv::Content* content);
    AndroidGameFiles(const AndroidGameFiles&) = delete;
    AndroidGameFiles& operator=(const AndroidGameFiles&) = delete;

    // "build" and "android_client_revision" of the packaged release, 0 when absent.
    int64_t client_build() const { return client_build_; }
    int64_t client_revision() const { return client_revision_; }
    // A pack had to be given up at this start (an interrupted trial, or one that failed to mount).
    bool reverted() const { return reverted_; }
    // The pack mounted at this start and not yet confirmed.
    const std::optional<PackRecord>& trial() const { return trial_; }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path record_path(const char* name) const { return folder_ / name; }
    std::filesystem::path pack_path(int64_t build) const { return folder_ / pack_name(build); }

    // Stages a downloaded, verified pack for the next start: refused unless the file begins with
    // the pack signature (the file then stays where it is); it becomes the pack of `build` and
    // "pending.json" names it.
    bool queue_pack(const std::filesystem::path& downloaded, int64_t build, int64_t size_bytes,
                    const std::string& sha256);
    // The main menu has come up: the trial becomes the active pack (the one it replaces becomes the
    // previous), and packs other than those two are deleted. Nothing happens unless the mounted
    // content really is the trial's release for this client.
    void confirm_launch();
    // Mounts the record's pack over the content after checking that it belongs to this client and
    // that the file has exactly the recorded size and SHA-256.
    bool mount(const PackRecord& record);
    // Deletes every "game-*.pck" of the folder except the packs of these two builds.
    void prune_packs(int64_t keep_build, int64_t backup_build);

    static std::string pack_name(int64_t build) { return "game-" + std::to_string(build) + ".pck"; }
    // The record as one JSON object, written under ".next" and renamed over the file.
    static bool write_record(const std::filesystem::path& file, const PackRecord& record);
    // None when the file cannot be opened, holds more than 4096 bytes or no JSON object. Numbers
    // may be integral reals; a member that is not a whole number in range reads as 0 (or "").
    static std::optional<PackRecord> read_record(const std::filesystem::path& file);
    // Deletes the record file when it is there.
    static void remove_record(const std::filesystem::path& file);

  private:
    void choose_pack();
    // Tries one record as this start's pack; false (and `reverted_`) when it cannot be used.
    bool try_record(const PackRecord& record, int64_t interrupted_build);
    int64_t build_of(const char* record) const;

    std::filesystem::path folder_;
    qrv::Content* content_ = nullptr;
    int64_t client_build_ = 0;
    int64_t client_revision_ = 0;
    bool reverted_ = false;
    std::optional<PackRecord> trial_;
};

}  // namespace qrv::shell
