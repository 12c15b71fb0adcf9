/*
 * Chooses which downloaded pack, if any, is mounted over the packaged content, and keeps the
 * record files that let a failed start be noticed at the next one. The constructor reads the
 * client's own release, then settles an interrupted trial and tries the pending, active and
 * previous packs in that order. A mounted pack stays a trial until confirm_launch() turns its
 * record into the active one. Records change by renames and atomic writes, and their order decides
 * what a start cut off halfway leaves behind.
 */
#include "game/shell/android_game_files.h"

#include <cinttypes>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/platform/game_pack.h"
#include "engine/io/integral_value.h"
#include "game/shell/core/release_manifest.h"

namespace qrv::shell {

namespace fs = std::filesystem;

namespace {

// A missing or non-whole member reads as 0, and a size of 0 is then refused by mount().
int64_t whole(const nlohmann::json& record, const char* key) {
    return integral_value(json_member(record, key)).value_or(0);
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

nlohmann::json PackRecord::to_json() const {
    return {{"build", build},
            {"android_client_revision", android_client_revision},
            {"size_bytes", size_bytes},
            {"sha256", sha256}};
}

AndroidGameFiles::AndroidGameFiles(qrv::OsKind os, const fs::path& user_data_dir, qrv::Content* content)
    : folder_(user_data_dir / FOLDER), content_(content) {
    if (os != qrv::OsKind::ANDROID) return;
    // Must be read before a pack is mounted: confirm_launch() later reads the same name and
    // expects to find the pack's release there.
    if (content_) {
        if (std::optional<ReleaseRecord> packaged =
                ReleaseManifest::read_manifest(*content_, "release.json")) {
            client_build_ = packaged->build;
            client_revision_ = packaged->android_client_revision;
        }
    }
    // A client that names no revision takes no packs, and its folder is left alone.
    if (client_revision_ <= 0) return;
    choose_pack();
}

void AndroidGameFiles::choose_pack() {
    // A trial still recorded means the last start never reached the menu: that pack is given up for
    // good, so it cannot come back as the active or the previous pack at a later start.
    int64_t interrupted = 0;
    fs::path trying = record_path(TRYING);
    if (qrv::file_exists(trying)) {
        reverted_ = true;
        // An unreadable record leaves `interrupted` at 0, so neither the active nor the previous
        // pack is blamed.
        if (std::optional<PackRecord> r = read_record(trying)) interrupted = r->build;
        remove_record(trying);
        qrv::log_warning("The last start with game pack %" PRId64 " did not reach the menu; it is given up",
                         interrupted);
        if (interrupted > 0) {
            std::optional<PackRecord> active = read_record(record_path(ACTIVE));
            if (active && active->build == interrupted) {
                // The previous pack becomes the one to try.
                remove_record(record_path(ACTIVE));
                // Promoting the previous pack here lets the loop below try it as the active one.
                if (qrv::file_exists(record_path(PREVIOUS)))
                    qrv::warn_on_failure(qrv::rename_file(record_path(PREVIOUS), record_path(ACTIVE)));
            } else if (std::optional<PackRecord> previous = read_record(record_path(PREVIOUS));
                       previous && previous->build == interrupted) {
                remove_record(record_path(PREVIOUS));
            }
        }
    }

    std::optional<PackRecord> pending = read_record(record_path(PENDING));
    // A pending pack must be newer than both the client and the active pack: with client 10 and
    // active 12, build 12 is dropped and 13 is tried.
    if (pending && pending->build > client_build_ && pending->build > build_of(ACTIVE)) {
        // The rename comes before the mount, so a crash while mounting already leaves a trial
        // record, and the pack is no longer pending.
        if (qrv::rename_file(record_path(PENDING), trying).ok()) {
            if (mount(*pending)) {
                trial_ = pending;
                return;
            }
            reverted_ = true;
            remove_record(trying);
        }
    }
    // Reached when the pending pack was too old, unreadable or failed to mount; it is not offered
    // again.
    remove_record(record_path(PENDING));

    // The confirmed packs go through a trial too, newest first. Records no newer than the client
    // are passed over without counting as a reversion.
    for (const char* name : {ACTIVE, PREVIOUS}) {
        std::optional<PackRecord> record = read_record(record_path(name));
        if (!record || record->build <= client_build_) continue;
        if (try_record(*record, interrupted)) return;
    }

    // Nothing newer than the packaged content is usable (or a newer installer came): start clean.
    remove_record(record_path(ACTIVE));
    remove_record(record_path(PREVIOUS));
    // queue_pack() accepts no build below 1, so keeping build 0 twice matches no staged pack and
    // clears them all.
    prune_packs(0, 0);
}

bool AndroidGameFiles::try_record(const PackRecord& record, int64_t interrupted_build) {
    fs::path trying = record_path(TRYING);
    // The trial record is written before mounting, and a failed write stops the mount: without the
    // record, the next start could not tell that this one was interrupted. The build that was just
    // given up is refused before anything is written.
    if (record.build != interrupted_build && write_record(trying, record) && mount(record)) {
        trial_ = record;
        return true;
    }
    reverted_ = true;
    remove_record(trying);
    return false;
}

int64_t AndroidGameFiles::build_of(const char* name) const {
    std::optional<PackRecord> r = read_record(record_path(name));
    return r ? r->build : 0;
}

bool AndroidGameFiles::mount(const PackRecord& record) {
    if (!content_) return false;
    // The pack has to be newer than the packaged content and staged for this very client revision,
    // so packs left from before a client update do not mount.
    if (record.build <= client_build_ || record.build > ReleaseManifest::MAX_BUILD ||
        record.android_client_revision != client_revision_) {
        return false;
    }
    if (record.size_bytes < 1 || record.size_bytes > ReleaseManifest::MAX_PACKAGE_SIZE) return false;
    fs::path pack = pack_path(record.build);
    if (!ReleaseManifest::package_matches(pack, {record.size_bytes, record.sha256})) {
        qrv::log_warning("Game pack %" PRId64 " is missing, or its size or checksum is wrong", record.build);
        return false;
    }
    qrv::FileStatus mounted = content_->mount_pack(pack);
    if (!mounted.ok())
        qrv::log_warning("Cannot mount game pack %" PRId64 ": %s", record.build, mounted.message.c_str());
    return mounted.ok();
}

void AndroidGameFiles::confirm_launch() {
    if (!trial_) return;
    // Only content that really is the trial's release for this client counts as having come up.
    std::optional<ReleaseRecord> running =
        content_ ? ReleaseManifest::read_manifest(*content_, "release.json") : std::nullopt;
    // On a mismatch trying.json stays in place, so the next start treats the pack as interrupted
    // and gives it up.
    if (!running || running->build != trial_->build || running->android_client_revision != client_revision_) {
        qrv::log_warning("The mounted content is not game pack %" PRId64 "; it stays unconfirmed",
                         trial_->build);
        return;
    }
    std::optional<PackRecord> active = read_record(record_path(ACTIVE));
    std::optional<PackRecord> previous = read_record(record_path(PREVIOUS));
    int64_t active_build = active ? active->build : 0;
    // Only a newer trial pushes the active pack down: with client 10, active 12 and trial 13,
    // build 12 becomes the previous. Its record is saved before the rename below replaces
    // active.json, and if that save fails the trial stays unconfirmed.
    if (trial_->build > active_build && active_build > client_build_) {
        if (!write_record(record_path(PREVIOUS), *active)) return;
        previous = active;
    }
    // One rename both confirms the pack and removes the trial record, so no moment exists with the
    // pack confirmed and still on trial.
    if (!qrv::rename_file(record_path(TRYING), record_path(ACTIVE)).ok()) return;
    int64_t backup = previous ? previous->build : 0;
    // A fall-back must be older than the trial and newer than the client. If active 13 failed and
    // previous 11 came up, 11 would be its own fall-back, so the record goes.
    if (backup >= trial_->build || backup <= client_build_) {
        remove_record(record_path(PREVIOUS));
        backup = 0;
    }
    // Pruning waits until the records are settled, so it spares the packs they name.
    prune_packs(trial_->build, backup);
    trial_.reset();
}

bool AndroidGameFiles::queue_pack(const fs::path& downloaded, int64_t build, int64_t size_bytes,
                                  const std::string& sha256) {
    if (build < 1 || build > ReleaseManifest::MAX_BUILD) return false;
    if (!qrv::GamePack::has_signature(downloaded)) return false;
    // The pack is moved into place before pending.json names it, so the record does not point at a
    // file still to come.
    if (!qrv::rename_file(downloaded, pack_path(build)).ok()) return false;
    return write_record(record_path(PENDING), {build, client_revision_, size_bytes, lower_case(sha256)});
}

void AndroidGameFiles::prune_packs(int64_t keep_build, int64_t backup_build) {
    qrv::FolderListing listing = qrv::list_folder(folder_);
    const std::string keep = pack_name(keep_build), backup = pack_name(backup_build);
    for (const qrv::FolderEntry& e : listing.entries) {
        const std::string& n = e.name;
        // Nine characters are the prefix and suffix together, so the two cannot overlap in a
        // shorter name.
        bool pack = n.size() >= 9 && n.compare(0, 5, "game-") == 0 && n.compare(n.size() - 4, 4, ".pck") == 0;
        if (pack && !e.is_folder && n != keep && n != backup) qrv::warn_on_failure(qrv::remove_file(folder_ / n));
    }
}

bool AndroidGameFiles::write_record(const fs::path& file, const PackRecord& record) {
    qrv::FileStatus written = qrv::write_atomically(file, record.to_json().dump());
    if (!written.ok()) qrv::log_warning("Cannot write %s: %s", file.c_str(), written.message.c_str());
    return written.ok();
}

std::optional<PackRecord> AndroidGameFiles::read_record(const fs::path& file) {
    qrv::FileBytes bytes = qrv::read_file(file, MAX_RECORD_SIZE);
    if (!bytes.ok()) return std::nullopt;
    // With exceptions turned off, damaged text comes back as a discarded value and is treated like
    // a missing record.
    nlohmann::json value = nlohmann::json::parse(bytes.text(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    PackRecord record;
    record.build = whole(value, "build");
    record.android_client_revision = whole(value, "android_client_revision");
    record.size_bytes = whole(value, "size_bytes");
    const nlohmann::json& sha = json_member(value, "sha256");
    if (sha.is_string()) record.sha256 = sha.get<std::string>();
    return record;
}

void AndroidGameFiles::remove_record(const fs::path& file) {
    if (qrv::file_exists(file)) qrv::warn_on_failure(qrv::remove_file(file));
}

}  // namespace qrv::shell
