/*
 * Checks the release server for a newer build, keeps the current offer and carries an update
 * through to its hand-over. install() wires up the services and start() fetches the manifest; from
 * then on poll(), hooked to the idle frame while work is pending, moves transfers and checksums
 * forward. open_update() picks the platform's path, which fetches the manifest again, downloads to
 * a partial file, verifies it and passes it to the launcher, the Android installer or the game
 * files. A failed step ends in finish(), which clears the shared state, and each change of status
 * or offer is announced through update_available.
 */
#include "game/shell/release_info.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/object_db.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/io/sha256_file_job.h"
#include "engine/net/http_client.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/desktop_android_bridge.h"
#include "engine/platform/desktop_process_control.h"
#include "engine/platform/desktop_system_bridge.h"
#include "engine/platform/desktop_web_page_bridge.h"
#include "engine/platform/process_control.h"
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/android_game_files.h"
#include "game/shell/coop.h"
#include "game/shell/game_content.h"

#ifndef QRV_RELEASE_HOST
#define QRV_RELEASE_HOST "releases.quorvel.example"
#endif

namespace qrv::shell {

namespace fs = std::filesystem;

namespace {

std::string progress_text(int percent) {
    // The text is UTF-8, two bytes for each Cyrillic letter: at 100% it takes 47 bytes and the
    // terminator, so 64 is enough, but a longer wording needs a new count.
    char text[64];
    std::snprintf(text, sizeof(text), "Скачиваем обновление… %d%%", percent);
    return text;
}

// Creates the file or empties it.
bool create_empty(const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return out.good();
}

// The build in "Quorvel-Android-<digits>.apk" (saturating), none for any other name.
std::optional<int64_t> apk_build(const std::string& name) {
    static const std::string PREFIX = "Quorvel-Android-", SUFFIX = ".apk";
    // The size test asks for at least one character between prefix and suffix, so
    // "Quorvel-Android-.apk" gives none while "Quorvel-Android-120.apk" gives 120.
    if (name.size() <= PREFIX.size() + SUFFIX.size() || name.compare(0, PREFIX.size(), PREFIX) != 0 ||
        name.compare(name.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) != 0) {
        return std::nullopt;
    }
    int64_t n = 0;
    for (size_t i = PREFIX.size(); i < name.size() - SUFFIX.size(); ++i) {
        char c = name[i];
        if (c < '0' || c > '9') return std::nullopt;
        // The limit leaves room for n * 10 + 9. Once reached, n stays at INT64_MAX for the
        // remaining digits, so an absurdly long number counts as a very high build instead of
        // wrapping to a negative one.
        n = n > (INT64_MAX - 9) / 10 ? INT64_MAX : n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

std::string default_release_server() {
    return std::string("https://") + QRV_RELEASE_HOST;
}

ReleaseInfo* ReleaseInfo::install(qrv::Game& game, ReleaseServicesOptions options) {
    qrv::Content* content = &GameContent::install(game, options.content_dir);
    // A reference into options, so the defaults filled in below are what ReleaseInfo receives when
    // p is moved. Bridges the caller supplied, as a test might, are kept.
    ReleasePlatform& p = options.platform;
    if (!p.system) p.system = std::make_shared<qrv::DesktopSystemBridge>();
    if (!p.android) p.android = std::make_shared<qrv::DesktopAndroidBridge>();
    if (!p.web) p.web = std::make_shared<qrv::DesktopWebPageBridge>();
    if (!p.http) p.http = std::make_shared<qrv::HttpClient>();
    if (!p.process)
        p.process =
            std::make_shared<qrv::DesktopProcessControl>([&game](int code) { game.tree().quit(code); });
    // Settled here because AndroidGameFiles needs the folder before the ReleaseInfo constructor
    // would fill in the same default.
    if (options.settings.user_data_dir.empty()) options.settings.user_data_dir = qrv::user_data_dir();
    AndroidGameFiles* files = game.set_service(
        std::make_unique<AndroidGameFiles>(p.system->os_kind(), options.settings.user_data_dir, content));
    ReleaseInfo* info = game.set_service(
        std::make_unique<ReleaseInfo>(std::move(p), std::move(options.settings), content, files));
    // Comes last, as start() already uses the content and game files handed to the constructor.
    info->start(game.tree());
    return info;
}

void ReleaseInfo::hook_session(qrv::Game& game, CoopOptions& options) {
    if (ReleaseInfo* info = game.service<ReleaseInfo>()) {
        const ReleasePlatform& p = info->platform();
        options.browser = p.web && p.web->in_browser();
        if (p.system) options.os = p.system->os_kind();
    }
    // Both callbacks look the service up on each call instead of holding a pointer to it; without
    // one the build is 0 and offers are dropped. They hold the game by reference, so it must
    // outlive the options.
    options.current_build = [&game]() -> int64_t {
        ReleaseInfo* info = game.service<ReleaseInfo>();
        return info ? info->current_build() : 0;
    };
    options.offer_update = [&game](const nlohmann::json& release) {
        if (ReleaseInfo* info = game.service<ReleaseInfo>()) info->offer_update(release);
    };
}

ReleaseInfo::ReleaseInfo(ReleasePlatform platform, ReleaseSettings settings, qrv::Content* content,
                         AndroidGameFiles* game_files)
    : platform_(std::move(platform)),
      settings_(std::move(settings)),
      content_(content),
      game_files_(game_files) {
    while (!settings_.server.empty() && settings_.server.back() == '/')
        settings_.server.pop_back();
    if (!qrv::HttpClient::address_allowed(settings_.server + "/")) {
        qrv::log_error("Release server \"%s\" refused: it must be an https:// address",
                       settings_.server.c_str());
    }
    if (settings_.executable_dir.empty())
        settings_.executable_dir = qrv::DesktopProcessControl::own_program().parent_path();
    if (settings_.user_data_dir.empty()) settings_.user_data_dir = qrv::user_data_dir();
    if (platform_.android) {
        // The deferred call can run after this object is gone. It therefore carries the id and
        // looks the object up again instead of capturing this.
        qrv::ObjectId self = get_instance_id();
        platform_.android->resumed.connect(this, [this, self] {
            if (!waiting_for_permission_) return;
            // After the current frame, as the resumed application settles first.
            if (tree_) {
                tree_->call_deferred([self] {
                    if (auto* info = qrv::ObjectDB::get_as<ReleaseInfo>(self)) info->after_resume();
                });
            } else {
                after_resume();
            }
        });
    }
}

ReleaseInfo::~ReleaseInfo() {
    // The tree may already be gone: its connection dies with this object's id. Transfers end here.
    if (check_fetch_) check_fetch_->cancel();
    if (update_fetch_) update_fetch_->cancel();
    if (download_) download_->transfer->cancel();
}

// Runs once; a second call changes nothing. Old update files are pruned before the build check, so
// that also happens on Android when no server check follows.
void ReleaseInfo::start(qrv::SceneTree& tree) {
    if (started_) return;
    started_ = true;
    tree_ = &tree;
    local_release_ = content_ ? ReleaseManifest::read_manifest(*content_, RELEASE_FILE) : std::nullopt;
    if (platform_.system && platform_.system->os_kind() == qrv::OsKind::ANDROID) {
        prune_updates(std::nullopt);
        // Stored without a signal; the check started below emits update_available when it ends.
        if (game_files_ && game_files_->reverted()) update_status_ = TEXT_REVERTED;
    }
    // A build without a packaged release never checks and is never offered anything.
    if (current_build() <= 0) return;
    check_fetch_ = fetch_manifest();
    if (!check_fetch_) {
        // A check that cannot start still ends as one without a result, so version_check_finished_
        // becomes true and listeners are told.
        finish_check(std::nullopt);
        return;
    }
    update_frame_hook();
}

// ---------------------------------------------------------------------------------------------
// Per-frame polling

void ReleaseInfo::update_frame_hook() {
    bool needed = check_fetch_ || update_fetch_ || download_ || verify_;
    if (!tree_) return;
    if (needed && frame_hook_ == 0) {
        frame_hook_ = tree_->idle_frame.connect(this, [this] { poll(); }).id;
    } else if (!needed && frame_hook_ != 0) {
        tree_->idle_frame.disconnect(qrv::Connection{frame_hook_});
        frame_hook_ = 0;
    }
}

void ReleaseInfo::poll() {
    if (check_fetch_ && check_fetch_->done()) {
        // Taken out of the member before the result is handled, so the check no longer counts as
        // pending while listeners run.
        std::shared_ptr<qrv::HttpTransfer> done = std::move(check_fetch_);
        check_fetch_.reset();
        finish_check(manifest_of(*done));
    }
    if (update_fetch_ && update_fetch_->done()) {
        std::shared_ptr<qrv::HttpTransfer> done = std::move(update_fetch_);
        update_fetch_.reset();
        // The path is read and cleared first, because the continuation may call finish() or start
        // the next stage, and both work on these same members.
        UpdatePath path = fetch_for_;
        fetch_for_ = UpdatePath::NONE;
        if (path == UpdatePath::LAUNCHER) continue_launcher(manifest_of(*done));
        if (path == UpdatePath::ANDROID) continue_android(manifest_of(*done));
    }
    // A download that ends in this call may set verify_, which is then polled in the same frame.
    if (download_) poll_download();
    if (verify_) poll_verify();
    update_frame_hook();
}

// Returns null when there is no HTTP client or the request does not start; both callers treat that
// as a failed fetch.
std::shared_ptr<qrv::HttpTransfer> ReleaseInfo::fetch_manifest() {
    if (!platform_.http) return nullptr;
    qrv::HttpRequest request;
    request.url = server_url(MANIFEST_PATH);
    request.timeout_seconds = settings_.manifest_timeout;
    request.max_body_bytes = MAX_MANIFEST_SIZE;
    request.ca_file = settings_.ca_file;
    return platform_.http->start(request);
}

std::optional<nlohmann::json> ReleaseInfo::manifest_of(const qrv::HttpTransfer& transfer) {
    // Only a whole answer with status 200 counts; a redirect or an error page gives nothing.
    if (!transfer.completed_with(200)) return std::nullopt;
    return ReleaseManifest::parse_manifest(transfer.body());
}

// ---------------------------------------------------------------------------------------------
// Offers

void ReleaseInfo::finish_check(const std::optional<nlohmann::json>& manifest) {
    std::optional<ReleaseRecord> release = manifest ? validated_release(*manifest) : std::nullopt;
    checked_server_build_ = release ? release->build : 0;
    version_check_finished_ = true;
    // offer_release() signals when it returns true. The emit below covers the other outcomes, so
    // each check ends in exactly one signal, even with no manifest or no newer build.
    if (release && release->build > current_build() && offer_release(*release, true)) return;
    update_available.emit();
}

// Returns true only when a different release goes on offer. With build 100 running and a hint of
// 130, a confirmed 120 still replaces the hint; once 120 is confirmed, another offer must be above
// 120 to replace it.
bool ReleaseInfo::offer_release(const ReleaseRecord& release, bool confirmed) {
    if (current_build() <= 0 || release.build <= current_build()) return false;
    if (latest_release_) {
        // The server's word replaces a relay's hint, whichever build the hint named.
        bool replaces_hint = confirmed && !offer_confirmed_;
        // The server names the build already hinted at: its record takes over and counts as
        // confirmed, but listeners see no new offer and a prepared APK stays valid.
        if (replaces_hint && release.build == latest_release_->build) {
            latest_release_ = release;
            offer_confirmed_ = true;
            return false;
        }
        if (!replaces_hint && release.build <= latest_release_->build) return false;
    }
    latest_release_ = release;
    offer_confirmed_ = confirmed;
    // A prepared APK and a pending permission belonged to the previous offer, so after_resume()
    // must not install them for this one.
    android_ready_build_ = 0;
    waiting_for_permission_ = false;
    update_available.emit();
    return true;
}

void ReleaseInfo::offer_update(const nlohmann::json& manifest) {
    if (std::optional<ReleaseRecord> release = validated_release(manifest)) offer_update(*release);
}

void ReleaseInfo::offer_update(const ReleaseRecord& release) {
    // An update under way goes by the server's manifest; a hint now could only disturb it.
    if (updating_) return;
    offer_release(release, false);
}

// Tells whether the server's release is now the one on offer. With build 100 running and a hint of
// 130, a server answer of 120 replaces the hint and gives true, while 100 withdraws it and gives
// false. A confirmed 130 is not lowered to 120.
bool ReleaseInfo::adopt_server_release(const ReleaseRecord& release) {
    if (latest_release_ && release.build < latest_release_->build) {
        if (offer_confirmed_) return false;
        if (release.build <= current_build()) {
            // The relay's hint is not backed by the server at all: it is withdrawn.
            qrv::log_warning("Release %" PRId64 " named by the relay is not on the release server",
                             latest_release_->build);
            latest_release_.reset();
            offer_confirmed_ = false;
            android_ready_build_ = 0;
            waiting_for_permission_ = false;
            return false;
        }
    }
    // The result is ignored because false also covers a build that is already on offer; the
    // comparison below decides.
    offer_release(release, true);
    return latest_release_ && latest_release_->build == release.build;
}

// The start-up check is separate from the update and may finish during a download, so the offer is
// compared again before a finished package is put to use.
bool ReleaseInfo::offer_moved(int64_t build) const {
    return !latest_release_ || latest_release_->build != build;
}

bool ReleaseInfo::uses_launcher() const {
    return platform_.system && platform_.system->os_kind() == qrv::OsKind::WINDOWS &&
           platform_.system->launcher_protocol();
}

// Without game files there is nowhere to stage a pack, so the whole APK is needed. Otherwise the
// installed client's revision decides.
bool ReleaseInfo::android_requires_apk(const ReleaseRecord& release) const {
    return !game_files_ || requires_android_client(release, game_files_->client_revision());
}

// ---------------------------------------------------------------------------------------------
// Update paths

void ReleaseInfo::open_update() {
    if (!latest_release_ || updating_) return;
    // Asked before the operating system: a page in a browser reloads, whatever system it runs on.
    if (platform_.web && platform_.web->in_browser()) {
        platform_.web->reload_page();
        return;
    }
    qrv::OsKind os = platform_.system ? platform_.system->os_kind() : qrv::build_os_kind();
    if (os == qrv::OsKind::ANDROID) {
        begin_update(UpdatePath::ANDROID);
    } else if (uses_launcher()) {
        begin_update(UpdatePath::LAUNCHER);
    } else if (platform_.system) {
        // Only opens the launcher's address. updating_ stays false, so the player can choose the
        // update again.
        platform_.system->open_with_handler(server_url(LAUNCHER_PATH));
    }
}

void ReleaseInfo::begin_update(UpdatePath path) {
    // Stays set until finish() clears it, which blocks a second update and ignores relay hints. A
    // completed hand-off or staged pack leaves it set while the process quits.
    updating_ = true;
    if (path == UpdatePath::ANDROID) waiting_for_permission_ = false;
    set_status(TEXT_CHECKING_SERVER);
    update_fetch_ = fetch_manifest();
    if (!update_fetch_) {
        finish(TEXT_NO_CURRENT_UPDATE);
        return;
    }
    fetch_for_ = path;
    update_frame_hook();
}

void ReleaseInfo::continue_launcher(const std::optional<nlohmann::json>& manifest) {
    std::optional<ReleaseRecord> release = manifest ? validated_release(*manifest) : std::nullopt;
    // Size and checksum are taken from this fresh server manifest, not from the offer, which may
    // be only a relay's hint.
    if (!release || !adopt_server_release(*release)) return finish(TEXT_NO_CURRENT_UPDATE);
    std::optional<PackageDetails> details = package_details(*manifest, WINDOWS_PACKAGE);
    if (!details) return finish(TEXT_NO_WINDOWS_PACKAGE);
    download(build_query(GAME_PACK_PATH, release->build), settings_.executable_dir / GAME_DOWNLOAD, *details,
             TEXT_GAME_FOLDER_DENIED, Then::HAND_OFF, release->build);
}

void ReleaseInfo::continue_android(const std::optional<nlohmann::json>& manifest) {
    std::optional<ReleaseRecord> release = manifest ? validated_release(*manifest) : std::nullopt;
    if (!release || !adopt_server_release(*release)) return finish(TEXT_NO_CURRENT_UPDATE);
    int64_t build = release->build;
    // The client is recent enough, so the game pack is enough and the system installer is not
    // needed.
    if (!android_requires_apk(*release)) return game_pack_path(*manifest, build);

    std::optional<PackageDetails> details = package_details(*manifest, ANDROID_PACKAGE);
    if (!details || !qrv::make_folders(updates_folder()).ok()) return browser_download(build);
    // Drops the APKs of other builds and any partial file before new space is needed.
    prune_updates(build);
    fs::path apk = android_apk_path(build);
    PackageDetails package = *details;
    // Captures by value, since it may run from the checksum callback, after the manifest and the
    // locals here are gone.
    auto fetch_apk = [this, package, build] {
        download(build_query(APK_PATH, build), updates_folder() / APK_PARTIAL, package, TEXT_APK_NO_SPACE,
                 Then::INSTALLER, build);
    };
    // An APK left by an earlier attempt, for instance one that stopped at the install permission,
    // is checked and used again instead of being downloaded a second time.
    if (!qrv::file_exists(apk)) return fetch_apk();
    set_status(TEXT_CHECKING_DOWNLOADED);
    verify_package(apk, package, [this, apk, build, fetch_apk](bool intact) {
        if (intact) return open_installer(apk, build, true);
        android_ready_build_ = 0;
        if (!qrv::remove_file(apk).ok()) return browser_download(build);
        fetch_apk();
    });
}

void ReleaseInfo::game_pack_path(const nlohmann::json& manifest, int64_t build) {
    // The pack comes from the same GAME_PACK_PATH the launcher path uses, so its size and checksum
    // are those of the WINDOWS_PACKAGE entry.
    std::optional<PackageDetails> details = package_details(manifest, WINDOWS_PACKAGE);
    if (!details || !game_files_ || !qrv::make_folders(game_files_->folder()).ok())
        return finish(TEXT_PACK_NOT_PREPARED);
    download(build_query(GAME_PACK_PATH, build), game_files_->folder() / GAME_PARTIAL, *details,
             TEXT_PACK_NO_SPACE, Then::GAME_PACK, build);
}

// ---------------------------------------------------------------------------------------------
// Downloading

void ReleaseInfo::download(const std::string& url, const fs::path& partial, const PackageDetails& details,
                           const char* file_error_text, Then then, int64_t build) {
    // Creating the file first shows a folder that cannot be written before any traffic, and lets
    // each caller give its own text for it.
    if (!create_empty(partial)) return finish(file_error_text);
    set_status(progress_text(0));
    std::shared_ptr<qrv::HttpTransfer> transfer;
    if (platform_.http) {
        qrv::HttpRequest request;
        request.url = url;
        request.timeout_seconds = settings_.download_timeout;
        // The manifest's size is the limit for the body, so the answer is not meant to outgrow the
        // announced package.
        request.max_body_bytes = uint64_t(details.size_bytes);
        request.body_file = partial;
        request.ca_file = settings_.ca_file;
        transfer = platform_.http->start(request);
    }
    if (!transfer) return finish(TEXT_DOWNLOAD_NOT_STARTED, partial);
    download_ = Download{std::move(transfer), partial, details, build, then};
    update_frame_hook();
}

int ReleaseInfo::download_percent(uint64_t received, int64_t size) {
    if (size <= 0) return 0;
    // Sizes stay below 2^30, so 100 × received cannot overflow for any received up to the size.
    uint64_t capped = std::min<uint64_t>(received, uint64_t(size));
    // 300 of 1000 bytes give 30 and 999 give 99, as the division rounds down; 1500 are capped to
    // 1000 and give 100.
    return int(std::min<uint64_t>(capped * 100 / uint64_t(size), 100));
}

void ReleaseInfo::poll_download() {
    if (!download_->transfer->done()) {
        std::string text = progress_text(
            download_percent(download_->transfer->bytes_received(), download_->details.size_bytes));
        // Polled every frame but announced only when the text changes, so listeners hear about
        // whole percents.
        if (text != update_status_) set_status(text);
        return;
    }
    // Moved out before the member is cleared: the steps below may call finish(), which would
    // otherwise cancel this same download. The callback keeps its own copy until the checksum is
    // done.
    Download d = std::move(*download_);
    download_.reset();
    if (!d.transfer->completed_with(200)) return finish(TEXT_DOWNLOAD_INTERRUPTED, d.partial);
    set_status(TEXT_CHECKING_PACKAGE);
    verify_package(d.partial, d.details, [this, d](bool intact) {
        if (!intact) return finish(TEXT_PACKAGE_CORRUPT, d.partial);
        switch (d.then) {
            case Then::HAND_OFF:
                return hand_off(d);
            case Then::INSTALLER:
                return install_downloaded_apk(d);
            case Then::GAME_PACK:
                return stage_game_pack(d);
        }
    });
}

// Calls `then` with whether size and checksum match. For a missing file or a wrong size that
// happens at once, inside this call; otherwise it comes from poll_verify() in a later poll, so
// callers must be ready for both.
void ReleaseInfo::verify_package(const fs::path& file, const PackageDetails& details,
                                 std::function<void(bool)> then) {
    // The size first, so a file of the wrong size is never read.
    std::error_code ec;
    bool sized = details.size_bytes > 0 && fs::is_regular_file(file, ec);
    if (sized) sized = fs::file_size(file, ec) == uintmax_t(details.size_bytes) && !ec;
    if (!sized) return then(false);
    std::string sha256 = details.sha256;
    // The digests are compared as text, so upper-case hex from the manifest is lowered first: "A3"
    // becomes "a3".
    for (char& c : sha256)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    verify_ = Verify{std::make_unique<qrv::Sha256FileJob>(file), std::move(sha256), std::move(then)};
    update_frame_hook();
}

void ReleaseInfo::poll_verify() {
    if (!verify_->job->done()) return;
    // Taken out first, since the callback may call finish(), which resets verify_, or start
    // another checksum. A job without a digest counts as a mismatch.
    Verify v = std::move(*verify_);
    verify_.reset();
    const std::optional<std::string>& digest = v.job->result();
    v.then(digest && *digest == v.sha256);
}

void ReleaseInfo::hand_off(const Download& d) {
    fs::path next = settings_.executable_dir / GAME_NEXT;
    // A hand-off the launcher never took is replaced, not a reason for this one to fail.
    if (qrv::file_exists(next) && !qrv::remove_file(next).ok())
        return finish(TEXT_GAME_FOLDER_SAVE_FAILED, d.partial);
    // The final name appears only after the checksum has matched, so the launcher does not find a
    // half-written file under it.
    if (!qrv::rename_file(d.partial, next).ok()) return finish(TEXT_GAME_FOLDER_SAVE_FAILED, d.partial);
    update_frame_hook();
    // Success skips finish(): the status stays as it is and the process leaves with UPDATE_EXIT
    // instead of 0.
    if (platform_.process) platform_.process->quit(UPDATE_EXIT);
}

void ReleaseInfo::install_downloaded_apk(const Download& d) {
    if (offer_moved(d.build)) return finish(TEXT_NEWER_AVAILABLE, d.partial);
    fs::path apk = android_apk_path(d.build);
    // The file gets its build's own name, under which continue_android() and after_resume() look
    // for it later.
    if (!qrv::rename_file(d.partial, apk).ok()) return finish(TEXT_APK_SAVE_FAILED, d.partial);
    open_installer(apk, d.build, true);
}

void ReleaseInfo::stage_game_pack(const Download& d) {
    if (offer_moved(d.build)) return finish(TEXT_NEWER_AVAILABLE, d.partial);
    // Size and checksum go along with the pack. After a refusal the file is deleted here; once
    // accepted, it is left to game_files_.
    if (!game_files_ || !game_files_->queue_pack(d.partial, d.build, d.details.size_bytes, d.details.sha256))
        return finish(TEXT_PACK_REFUSED, d.partial);
    set_status(TEXT_PACK_READY);
    update_frame_hook();
    if (platform_.process) {
        // Requested before quitting, so that the restart is already arranged when the process
        // ends.
        platform_.process->restart_on_exit();
        platform_.process->quit(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Android installer

void ReleaseInfo::open_installer(const fs::path& apk, int64_t build, bool settings_allowed) {
    qrv::AndroidBridge* android = platform_.android.get();
    if (!android || !android->available() || android->sdk_level() <= 0) return browser_download(build);
    std::error_code ec;
    std::string path = fs::absolute(apk, ec).string();
    std::optional<qrv::PackageArchiveInfo> info = android->package_archive_info(path);
    std::string package = android->package_name();
    // The archive must carry this application's own package name and a version code equal to the
    // build. For build 120 an APK with code 119 is deleted and not offered to the installer.
    if (!info || package.empty() || info->package_name != package || info->version_code != build) {
        android_ready_build_ = 0;
        return finish(TEXT_APK_MISMATCH, apk);
    }
    // Set before the permission test, as after_resume() needs it to go on once the player returns
    // from the settings.
    android_ready_build_ = build;
    if (android->sdk_level() >= qrv::AndroidBridge::SDK_INSTALL_PERMISSION &&
        !android->can_request_package_installs()) {
        // False when called from after_resume(): a player who comes back without granting the
        // permission gets the text, not the settings screen again.
        if (settings_allowed) {
            if (!android->open_settings_screen(qrv::AndroidBridge::MANAGE_UNKNOWN_APP_SOURCES,
                                               "package:" + package))
                return browser_download(build);
            waiting_for_permission_ = true;
        }
        return finish(TEXT_ALLOW_INSTALLS);
    }
    if (!android->open_file(path)) return browser_download(build);
    finish(TEXT_CONFIRM_INSTALL);
}

void ReleaseInfo::after_resume() {
    waiting_for_permission_ = false;
    int64_t build = android_ready_build_;
    // Everything is tested again, because the offer or the file may have changed while the
    // settings were open. A new offer sets android_ready_build_ to 0, which fails the first
    // comparison.
    if (latest_release_ && build == latest_release_->build && build > current_build() &&
        qrv::file_exists(android_apk_path(build))) {
        return open_installer(android_apk_path(build), build, false);
    }
    android_ready_build_ = 0;
    set_status(TEXT_DOWNLOAD_APK_AGAIN);
}

void ReleaseInfo::browser_download(int64_t build) {
    bool opened = platform_.system && platform_.system->open_with_handler(build_query(APK_PATH, build));
    finish(opened ? TEXT_BROWSER_DOWNLOAD : TEXT_BROWSER_DOWNLOAD_FAILED);
}

// Removes the partial download and outdated APKs; files whose names apk_build() does not recognise
// stay. With build 100 running and APKs 90, 120 and 130 present, no keep_build leaves 120 and 130,
// and a keep_build of 120 leaves only 120.
void ReleaseInfo::prune_updates(std::optional<int64_t> keep_build) {
    fs::path folder = updates_folder();
    if (qrv::file_exists(folder / APK_PARTIAL)) qrv::warn_on_failure(qrv::remove_file(folder / APK_PARTIAL));
    qrv::FolderListing listing = qrv::list_folder(folder);
    for (const qrv::FolderEntry& e : listing.entries) {
        if (e.is_folder) continue;
        std::optional<int64_t> build = apk_build(e.name);
        if (!build) continue;
        if (*build <= current_build() || (keep_build && *build != *keep_build))
            qrv::warn_on_failure(qrv::remove_file(folder / e.name));
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers

fs::path ReleaseInfo::updates_folder() const {
    return settings_.user_data_dir / UPDATES_FOLDER;
}

fs::path ReleaseInfo::android_apk_path(int64_t build) const {
    return updates_folder() / android_apk_name(build);
}

// The constructor strips the server's trailing slashes, so the path must bring its own leading
// one.
std::string ReleaseInfo::server_url(std::string_view path) const {
    return settings_.server + std::string(path);
}

std::string ReleaseInfo::build_query(const char* path, int64_t build) const {
    return server_url(path) + "?build=" + std::to_string(build);
}

// The common end of an update, for failures and for steps the player completes elsewhere. It
// leaves check_fetch_ alone, as the start-up check is not part of the update. Pass `partial` only
// for a file that should be deleted.
void ReleaseInfo::finish(const char* text, const fs::path& partial) {
    // A checksum still being worked out is of a file about to be dropped; its thread ends here.
    verify_.reset();
    if (download_) {
        // Cancelled before the file is removed below, as the transfer writes into it.
        download_->transfer->cancel();
        download_.reset();
    }
    if (update_fetch_) {
        update_fetch_->cancel();
        update_fetch_.reset();
        fetch_for_ = UpdatePath::NONE;
    }
    if (!partial.empty() && qrv::file_exists(partial)) qrv::warn_on_failure(qrv::remove_file(partial));
    updating_ = false;
    update_frame_hook();
    // Last, because it signals: listeners then see updating_ already false and can start another
    // update at once.
    set_status(text);
}

void ReleaseInfo::set_status(const std::string& text) {
    update_status_ = text;
    update_available.emit();
}

}  // namespace qrv::shell
