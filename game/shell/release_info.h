#pragma once
// The release service: knows which release is installed ("release.json" at the content root), asks
// the release server at start whether a newer one exists, offers it, and carries an update out the
// way of each platform:
//   browser   the hosting page reloads itself;
//   desktop   with the launcher protocol (Windows), a verified game pack is left as "game.next.pck"
//             beside the executable and the game exits with UPDATE_EXIT; elsewhere the launcher's
//             download address is opened;
//   Android   a verified game pack is staged with AndroidGameFiles and the game restarts, or a
//             verified installer package is handed to the system installer (after the player
//             allowed installs from this source, when the system asks for that).
//
// Downloaded code is accepted only exactly as the release server describes it: the server is reached
// over https with certificate and host-name verification, redirects are never followed, and every
// package must have the size and SHA-256 of the server's manifest. An offer that only a relay made
// ("update_required") is a hint: every path that installs fetches the server's manifest again and
// goes by that, and a hint the server does not back never stands in the way of a real offer.
//
// One per game, in the Game's service slots. Everything it talks to is injected; it runs on the main
// thread, and downloads run on the HTTP client's worker, polled once per frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "game/shell/core/release_manifest.h"

namespace qrv {
class AndroidBridge;
class Content;
class Game;
class HttpClient;
class HttpTransfer;
class ProcessControl;
class SceneTree;
class Sha256FileJob;
class SystemBridge;
class WebPageBridge;
}  // namespace qrv

namespace qrv::shell {

class AndroidGameFiles;
struct CoopOptions;

// "https://" and the release server's host, a setting of the build.
std::string default_release_server();

// The platform pieces the service uses. Shared, so tests keep their fakes and other services can
// use the same bridges. Any may be null: what needs it then fails the way a missing platform does.
struct ReleasePlatform {
    std::shared_ptr<qrv::SystemBridge> system;
    std::shared_ptr<qrv::AndroidBridge> android;
    std::shared_ptr<qrv::WebPageBridge> web;
    std::shared_ptr<qrv::ProcessControl> process;
    std::shared_ptr<qrv::HttpClient> http;
};

struct ReleaseSettings {
    // The release server's origin, without a trailing '/'. Must be https (plain http only reaches
    // a loopback address, for tests).
    std::string server = default_release_server();
    // Where "game.download" and "game.next.pck" go; empty: the executable's folder.
    std::filesystem::path executable_dir;
    // The per-user data folder; empty: qrv::user_data_dir().
    std::filesystem::path user_data_dir;
    // Roots to trust instead of the system's store (tests with their own CA); empty: the system's.
    std::filesystem::path ca_file;
    double manifest_timeout = 4.0;
    double download_timeout = 300.0;
};

// How install() builds the release services of a game. Everything left empty is the real thing.
struct ReleaseServicesOptions {
    // The packaged content folder, mounted into the game's content when the game has none yet;
    // empty: qrv::Content::default_content_dir().
    std::filesystem::path content_dir;
    // Null bridges become the desktop ones; a null HTTP client becomes one new client; a null
    // process control becomes a desktop one whose quit ends the game's main loop.
    ReleasePlatform platform;
    ReleaseSettings settings;
};

class ReleaseInfo : public qrv::Object {
  public:
    static constexpr size_t MAX_MANIFEST_SIZE = ReleaseManifest::MAX_MANIFEST_SIZE;
    static constexpr int64_t MAX_PACKAGE_SIZE = ReleaseManifest::MAX_PACKAGE_SIZE;
    static constexpr int UPDATE_EXIT = 47;

    static constexpr const char* RELEASE_FILE = "release.json";
    static constexpr const char* MANIFEST_PATH = "/pellidor/version.json";
    static constexpr const char* GAME_PACK_PATH = "/pellidor/game.pck";
    static constexpr const char* APK_PATH = "/pellidor/Quorvel-Android.apk";
    static constexpr const char* LAUNCHER_PATH = "/pellidor/Quorvel.exe";
    static constexpr const char* WINDOWS_PACKAGE = "windows_package";
    static constexpr const char* ANDROID_PACKAGE = "android_package";
    static constexpr const char* GAME_DOWNLOAD = "game.download";
    static constexpr const char* GAME_NEXT = "game.next.pck";
    static constexpr const char* UPDATES_FOLDER = "android_updates";
    static constexpr const char* APK_PARTIAL = "update.part";
    static constexpr const char* GAME_PARTIAL = "game.part";

    // Status texts, shown by the main menu as they are.
    static constexpr const char* TEXT_REVERTED =
        "Восстановлена предыдущая версия. Можно скачать обновление снова.";
    static constexpr const char* TEXT_CHECKING_SERVER = "Проверяем версию на сервере…";
    static constexpr const char* TEXT_NO_CURRENT_UPDATE =
        "Не удалось получить актуальное обновление. Попробуйте ещё раз.";
    static constexpr const char* TEXT_NO_WINDOWS_PACKAGE = "На сервере нет проверенного пакета для Windows.";
    static constexpr const char* TEXT_GAME_FOLDER_DENIED =
        "Нет доступа к папке игры. Перенесите её в папку с правом записи.";
    static constexpr const char* TEXT_GAME_FOLDER_SAVE_FAILED =
        "Не удалось сохранить обновление в папке игры.";
    static constexpr const char* TEXT_CHECKING_DOWNLOADED = "Проверяем скачанное обновление…";
    static constexpr const char* TEXT_APK_NO_SPACE =
        "Не удалось сохранить обновление. Проверьте свободное место и попробуйте ещё раз.";
    static constexpr const char* TEXT_NEWER_AVAILABLE =
        "Доступна более новая версия. Нажмите «Обновить» снова.";
    static constexpr const char* TEXT_APK_SAVE_FAILED = "Не удалось сохранить скачанный APK.";
    static constexpr const char* TEXT_PACK_NOT_PREPARED =
        "Не удалось подготовить игровые файлы к обновлению.";
    static constexpr const char* TEXT_PACK_NO_SPACE =
        "Не удалось сохранить игровые файлы. Проверьте свободное место.";
    static constexpr const char* TEXT_PACK_REFUSED =
        "Не удалось подготовить игровые файлы. Текущая версия сохранена.";
    static constexpr const char* TEXT_PACK_READY = "Игровые файлы скачаны. Перезапускаем игру…";
    static constexpr const char* TEXT_APK_MISMATCH =
        "APK не соответствует пакету или версии игры. Попробуйте скачать обновление ещё раз.";
    static constexpr const char* TEXT_ALLOW_INSTALLS =
        "Разрешите установку из этого источника и вернитесь в игру.";
    static constexpr const char* TEXT_CONFIRM_INSTALL =
        "Обновление скачано. Подтвердите установку в Android.";
    static constexpr const char* TEXT_DOWNLOAD_APK_AGAIN = "Нажмите «Обновить», чтобы скачать APK ещё раз.";
    static constexpr const char* TEXT_BROWSER_DOWNLOAD =
        "Скачайте APK в браузере и откройте его, чтобы обновить игру.";
    static constexpr const char* TEXT_BROWSER_DOWNLOAD_FAILED =
        "Не удалось открыть скачивание APK. Попробуйте ещё раз.";
    static constexpr const char* TEXT_DOWNLOAD_NOT_STARTED =
        "Не удалось начать скачивание. Попробуйте ещё раз.";
    static constexpr const char* TEXT_DOWNLOAD_INTERRUPTED = "Скачивание прервалось. Попробуйте ещё раз.";
    static constexpr const char* TEXT_CHECKING_PACKAGE = "Проверяем загруженный пакет…";
    static constexpr const char* TEXT_PACKAGE_CORRUPT =
        "Пакет изменился или повреждён. Попробуйте скачать его ещё раз.";

    // `content` gives "release.json"; `game_files` is the game-pack store (null: none, so every
    // Android update needs an installer package). Neither is owned; both outlive the service.
    ReleaseInfo(ReleasePlatform platform, ReleaseSettings settings, qrv::Content* content,
                AndroidGameFiles* game_files);
    ~ReleaseInfo() override;
    ReleaseInfo(const ReleaseInfo&) = delete;
    ReleaseInfo& operator=(const ReleaseInfo&) = delete;

    // Builds the release services into the game's service slots the way the program runs them, in
    // the order they need: the game's content (qrv::Content), then the game-pack store, which mounts
    // a pack before anything of the content is read, then this service, which it starts.
    static ReleaseInfo* install(qrv::Game& game, ReleaseServicesOptions options = {});
    // Points the session's release hooks (the build it reports to a relay, the offer that a relay's
    // "update_required" makes) at the game's release service, looked up at every call, and tells the
    // session what the release's platform is: a page in a browser, and which system.
    static void hook_session(qrv::Game& game, CoopOptions& options);

    // The service enters the game: reads the installed release, tidies the installer downloads on
    // Android and, for a release build (build above 0), starts the check for an update. The tree
    // runs the per-frame polling while a request is under way. Once only.
    void start(qrv::SceneTree& tree);

    // The start-up check ended without an offer, a new release is offered, or the status changed.
    qrv::Signal<> update_available;

    // --- state, read by the main menu ---
    const std::optional<ReleaseRecord>& local_release() const { return local_release_; }
    const std::optional<ReleaseRecord>& latest_release() const { return latest_release_; }
    // The offer comes from the release server itself, not only from a relay's hint.
    bool offer_confirmed() const { return latest_release_.has_value() && offer_confirmed_; }
    int64_t checked_server_build() const { return checked_server_build_; }
    bool version_check_finished() const { return version_check_finished_; }
    bool updating() const { return updating_; }
    const std::string& update_status() const { return update_status_; }
    int64_t android_ready_build() const { return android_ready_build_; }
    bool waiting_for_permission() const { return waiting_for_permission_; }

    int64_t current_build() const { return local_release_ ? local_release_->build : 0; }
    const ReleasePlatform& platform() const { return platform_; }

    // A release heard of elsewhere (the relay's "update_required"): offered when it is valid and
    // newer than both the installed build and the offer, and no update is under way. It stays a
    // hint until the server's manifest backs it.
    void offer_update(const nlohmann::json& manifest);
    void offer_update(const ReleaseRecord& release);
    // Starts the update of the running platform; nothing without an offer or while updating.
    void open_update();

    // Windows, with the launcher protocol variable set to exactly "1".
    bool uses_launcher() const;
    // The release needs a new installer package: there is no game-pack store, or the installed
    // client revision does not fit the release.
    bool android_requires_apk(const ReleaseRecord& release) const;

    // --- class-level functions, shared with the relay ---
    template <class T>
    static int64_t build_number(const T& value) {
        return ReleaseManifest::build_number(value);
    }
    static std::optional<ReleaseRecord> validated_release(const nlohmann::json& value) {
        return ReleaseManifest::validated_release(value);
    }
    static std::optional<ReleaseRecord> read_manifest(const std::string& path) {
        return ReleaseManifest::read_manifest(path);
    }
    static std::optional<PackageDetails> package_details(const nlohmann::json& manifest,
                                                         std::string_view prefix) {
        return ReleaseManifest::package_details(manifest, prefix);
    }
    static bool package_matches(const std::filesystem::path& file, const PackageDetails& details) {
        return ReleaseManifest::package_matches(file, details);
    }
    static bool requires_android_client(const ReleaseRecord& release, int64_t installed_revision) {
        return ReleaseManifest::requires_android_client(release, installed_revision);
    }
    static std::string android_apk_name(int64_t build) {
        return "Quorvel-Android-" + std::to_string(build) + ".apk";
    }
    // The installer package file of that build, in the updates folder.
    std::filesystem::path android_apk_path(int64_t build) const;
    // 100 × received / size, truncated and clamped to 0..100.
    static int download_percent(uint64_t received, int64_t size);
    // The server's address for a path (and query).
    std::string server_url(std::string_view path) const;

  private:
    enum class UpdatePath : uint8_t { NONE, LAUNCHER, ANDROID };
    enum class Then : uint8_t { HAND_OFF, INSTALLER, GAME_PACK };
    struct Download {
        std::shared_ptr<qrv::HttpTransfer> transfer;
        std::filesystem::path partial;
        PackageDetails details;
        int64_t build = 0;
        Then then = Then::HAND_OFF;
    };

    void poll();
    void update_frame_hook();
    std::shared_ptr<qrv::HttpTransfer> fetch_manifest();
    static std::optional<nlohmann::json> manifest_of(const qrv::HttpTransfer& transfer);

    void finish_check(const std::optional<nlohmann::json>& manifest);
    // Returns whether the offer changed (update_available was emitted).
    bool offer_release(const ReleaseRecord& release, bool confirmed);
    // Takes the server's release as the offer for an update under way; false when it cannot be.
    bool adopt_server_release(const ReleaseRecord& release);

    void begin_update(UpdatePath path);
    void continue_launcher(const std::optional<nlohmann::json>& manifest);
    void continue_android(const std::optional<nlohmann::json>& manifest);
    void game_pack_path(const nlohmann::json& manifest, int64_t build);
    void download(const std::string& url, const std::filesystem::path& partial, const PackageDetails& details,
                  const char* file_error_text, Then then, int64_t build);
    void poll_download();
    // Calls `then` with whether the file has the package's size and SHA-256. The size is compared
    // at once; the checksum is worked out on a thread of its own and `then` runs from a later frame.
    void verify_package(const std::filesystem::path& file, const PackageDetails& details,
                        std::function<void(bool)> then);
    void poll_verify();
    void hand_off(const Download& d);
    void install_downloaded_apk(const Download& d);
    void stage_game_pack(const Download& d);
    void open_installer(const std::filesystem::path& apk, int64_t build, bool settings_allowed);
    void browser_download(int64_t build);
    void after_resume();
    void prune_updates(std::optional<int64_t> keep_build);
    bool offer_moved(int64_t build) const;
    std::filesystem::path updates_folder() const;
    std::string build_query(const char* path, int64_t build) const;

    void finish(const char* text, const std::filesystem::path& partial = {});
    void set_status(const std::string& text);

    ReleasePlatform platform_;
    ReleaseSettings settings_;
    qrv::Content* content_ = nullptr;
    AndroidGameFiles* game_files_ = nullptr;
    qrv::SceneTree* tree_ = nullptr;
    uint64_t frame_hook_ = 0;  // the tree's idle_frame connection while polling

    std::optional<ReleaseRecord> local_release_;
    std::optional<ReleaseRecord> latest_release_;
    bool offer_confirmed_ = false;
    int64_t checked_server_build_ = 0;
    bool version_check_finished_ = false;
    bool updating_ = false;
    std::string update_status_;
    int64_t android_ready_build_ = 0;
    bool waiting_for_permission_ = false;
    bool started_ = false;

    std::shared_ptr<qrv::HttpTransfer> check_fetch_;
    std::shared_ptr<qrv::HttpTransfer> update_fetch_;
    UpdatePath fetch_for_ = UpdatePath::NONE;
    std::optional<Download> download_;
    struct Verify {
        std::unique_ptr<qrv::Sha256FileJob> job;
        std::string sha256;  // lower case
        std::function<void(bool)> then;
    };
    std::optional<Verify> verify_;
};

}  // namespace qrv::shell
