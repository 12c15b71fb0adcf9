#pragma once
// The session: the player's choices, the squad, the own seat, the round counter and everything
// online. It opens every gameplay scene, owns the connection to the relay (public or on the local
// network), the discovery socket and the in-game relay, and reports one status text for the menu.
//
// One per Game, in the Game's service slot (Coop::of(tree) finds it); its node "Coop" under the
// tree's root does the per-frame polling, which is on only while an online attempt or match runs.
// All of it runs on the main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/net/message_peer.h"
#include "engine/platform/os_kind.h"
#include "game/shell/coop_connection.h"
#include "game/shell/core/relay.h"
#include "game/shell/scene_ids.h"
#include "game/shell/settings.h"

namespace boost::asio {
class io_context;
}

namespace qrv {
class Game;
class Node;
class SceneTree;
class UDPSocket;
class Window;
}  // namespace qrv

namespace qrv::shell {

class CoopNode;

struct CoopOptions {
    // The settings file; empty: "game_settings.cfg" in the per-user data folder.
    std::filesystem::path settings_file;
    // Seconds of a monotonic clock for the connection's deadlines and pings; empty: the tree's clock.
    std::function<double()> clock;
    // Starts one connection to a relay address; null when it cannot even be started. Empty: a
    // WebSocket peer with the wire's buffer sizes.
    std::function<std::unique_ptr<MessagePeer>(boost::asio::io_context&, std::string_view url)> connect;
    // Reads an environment variable (null when unset); empty: the process environment.
    std::function<const char*(const char*)> getenv;
    // Trusted certificates for the secure public relay; empty: the system's trust store.
    std::string tls_ca_file;
    // The browser build has no local-network play.
    bool browser = false;
    // The system the game runs on (the desktop window is fitted on a desktop only).
    OsKind os = build_os_kind();

    // Local network. The defaults are the wire's; tests move them onto free ports and may aim the
    // query at an address where the loopback network delivers it.
    std::string lan_broadcast_address = "255.255.255.255";
    uint16_t lan_discovery_port = Relay::DISCOVERY_PORT;
    // 0: a free port the system picks when hosting (tests read it back with get_lan_relay_port).
    uint16_t lan_relay_port = Relay::PORT;

    // The installed release's build (0 when none) and the update offer for the relay's
    // "update_required"; both belong to the release information service.
    std::function<int64_t()> current_build;
    std::function<void(const nlohmann::json& release)> offer_update;

    // The desktop window to fit at start; null: the Game's Window service, if any.
    Window* window = nullptr;
    // Builds the FPS readout that the session adds under its node, reading the settings store.
    std::function<std::unique_ptr<Node>(Settings&)> make_fps_readout;
};

// The match as the session holds it (plain members; "kept" survive a reset). Coop is one, so a
// screen or a level takes its own copy in one assignment.
struct CoopMatch {
    int role = 0;                                        // chosen loadout (German PvP side: the class); kept
    std::array<int, 4> british_loadouts = {0, 1, 2, 3};  // per class; kept
    std::string mode = std::string(Relay::COOP_MODE);    // kept
    int team = 0;                                        // chosen PvP side; kept
    std::string campaign_map = std::string(Relay::PORT_MAP);
    Rules::Scenario field_scenario = Rules::MASS_ASSAULT;     // kept
    int field_companions = 2;                                 // 1 or 2; kept
    std::string field_return = std::string(scene_ids::MENU);  // kept
    std::vector<int> teams;                                   // side per seat in PvP
    int seat = 0;
    std::vector<int> squad_weapons = {0, 0, 1};
    int human_count = 1;
    bool online = false;
    bool training = false;
    bool authority = false;
    bool busy = false;
    int64_t epoch = 1;
    bool fresh_campaign = true;
    std::string status;
    std::string action;  // "host" or "join"; kept
    int waiting_count = 0;
    bool can_fill_pvp = false;

    bool pvp() const { return mode == Relay::PVP_MODE; }
};

class Coop : public Object, public CoopMatch {
  public:
    // ---- Scenes ----
    static constexpr std::string_view MENU = scene_ids::MENU;
    static constexpr std::string_view BATTLE = scene_ids::DEPOT_ENTRY;
    static constexpr std::string_view FLANDERS = scene_ids::FLANDERS_BATTLE;
    static constexpr std::string_view PORT_INFANTRY = scene_ids::PORT_INFANTRY;
    static constexpr std::string_view FLANDERS_INFANTRY = scene_ids::FLANDERS_INFANTRY;
    static constexpr std::string_view FIELD_BATTLE = scene_ids::FIELD_BATTLE;
    static constexpr std::string_view REAR_LIFE = scene_ids::REAR_LIFE;
    static constexpr std::string_view ZOMBIE_ATTACK = scene_ids::ZOMBIE_ATTACK;
    static constexpr std::string_view ARTILLERY_LANDSCAPE = scene_ids::ARTILLERY_LANDSCAPE;
    static constexpr std::string_view PVP_ARENA = scene_ids::PVP_ARENA;
    static constexpr std::string_view GAMEPLAY_SCENES = scene_ids::FRAME_FOLDER;

    // ---- Connection ----
    static constexpr double CONNECT_SECONDS = 3.5;  // to open, and again to the first reply
    static constexpr double PING_SECONDS = 4.0;
    static constexpr double LAN_RETRY_SECONDS = 1.1;  // after a failed local attempt
    static constexpr std::string_view PUBLIC_RELAY_PATH = "/pellidor-coop/";
    static constexpr std::string_view COOP_URL_ENV = "PELLIDOR_COOP_URL";
    static constexpr std::string_view LOOPBACK = "127.0.0.1";
    // A received game frame: kind, seat, then at least one byte of payload.
    static constexpr size_t MAX_RECEIVED_FRAME = Relay::MAX_FRAME + 1;

    // ---- Status texts ----
    static constexpr std::string_view CONNECTING_TEXT = "Подключение к серверу…";
    static constexpr std::string_view LAN_HOSTING_TEXT = "Открываю сессию в локальной сети…";
    static constexpr std::string_view LAN_SEARCH_TEXT = "Поиск в локальной сети…";
    static constexpr std::string_view INTERNET_NAME = "Интернет";
    static constexpr std::string_view LAN_NAME = "Локальная сеть";
    static constexpr std::string_view NO_ROOMS_TEXT = "Свободных сессий нет.";
    static constexpr std::string_view NO_SIDE_PLACE_TEXT = "Нет свободных мест за эту сторону.";
    static constexpr std::string_view COOP_UNREACHABLE_TEXT = "Сервер коопа недоступен. Можно сыграть с ИИ.";
    static constexpr std::string_view PVP_UNREACHABLE_TEXT = "Сервер PvP недоступен.";
    static constexpr std::string_view WRONG_MODE_TEXT = "Сервер не поддерживает выбранный режим.";
    static constexpr std::string_view CONNECTION_LOST_TEXT = "Соединение прервалось.";
    static constexpr std::string_view MEMBER_LEFT_TEXT = "Игрок вышел из сессии.";
    static constexpr std::string_view VERSION_MISMATCH_TEXT = "Версии игры не совпадают.";

    // The host of the public relay, a setting of the build (QRV_PUBLIC_RELAY_HOST).
    static std::string_view public_relay_host();
    // "wss://<host>/pellidor-coop/".
    static std::string public_relay_url();

    // Creates the session of `game`: the settings store (with the volume applied to the audio
    // server's master bus when the game has one, so that service comes first), the socket
    // machinery and the node "Coop" under the tree's root, and puts it into the game's service slot.
    static Coop* install(Game& game, CoopOptions options = {});
    // The session of the game that owns `tree`, or null.
    static Coop* of(const SceneTree* tree);
    static Coop* of(const Node* node);

    Coop(Game& game, CoopOptions options);
    ~Coop() override;
    Coop(const Coop&) = delete;
    Coop& operator=(const Coop&) = delete;

    // ---- The match: the members of CoopMatch, plain and public ----
    Settings game_settings;

    // ---- Signals ----
    Signal<const std::string&> status_changed;
    // One game frame from the relay: kind, payload, sender seat.
    Signal<PacketKind, const Variant&, int> packet_received;

    // ---- Starts ----
    void start_solo(int loadout, std::string_view start_map = Relay::PORT_MAP);
    void load_campaign_map(std::string_view map);
    // With pixel_camera the scene opens inside its frame, otherwise on its own; after this frame.
    void open_gameplay(std::string_view scene, bool pixel_camera = true);
    void start_field_solo(int loadout, int scenario, int companions, std::string_view return_scene = MENU,
                          bool framed = true);
    void load_field_round(int scenario, bool framed = true);
    void start_pvp_training(int loadout, int side);
    void begin(std::string_view request, int loadout, bool lan_only = false,
               std::string_view match_mode = Relay::COOP_MODE, int side = 0,
               std::string_view start_map = Relay::PORT_MAP);

    // ---- Other operations ----
    bool can_start_room() const;
    void start_room();
    void send(PacketKind kind, const Variant& payload);
    // A payload already encoded (as `encode` would write it).
    void send_encoded(PacketKind kind, std::span<const uint8_t> payload);
    void cancel();
    void leave_battle();
    void finish(std::string_view message);
    void update_status(std::string_view message);
    void reset();

    // ---- Looking in (menus, tests) ----
    bool is_polling() const;
    bool has_socket() const { return socket_ != nullptr; }
    MessagePeer* get_socket() const { return socket_.get(); }
    bool is_on_lan() const { return connection_.on_lan(); }
    bool is_lan_fallback_allowed() const { return connection_.lan_fallback_allowed(); }
    Relay* get_lan_relay() const { return lan_relay_.get(); }
    bool has_discovery_socket() const { return discovery_ != nullptr; }
    uint16_t get_discovery_port() const;
    // The LAN relay's port: the one set, or the one a relay hosted on port 0 got.
    uint16_t get_lan_relay_port() const { return lan_relay_port_; }
    const std::vector<std::string>& get_candidates() const { return candidates_; }
    const std::string& get_connected_url() const { return connected_url_; }
    Node* get_node() const;
    Game& get_game() const { return game_; }
    boost::asio::io_context& get_io() { return *io_; }

    // The per-frame work of the session's node.
    void poll();
    // Called by the session's node when it enters the tree.
    void on_node_entered(CoopNode& node);

  private:
    double now() const;
    void set_polling(bool on);
    void drop_socket();
    void connect_to(const std::string& url);
    void attempt_failed();
    void host_lan();
    void join_lan();
    void read_discovery_answers();
    void poll_socket();
    [[nodiscard]] bool send_control(std::string_view type);
    void send_frame(PacketKind kind, const std::function<void(std::vector<uint8_t>&)>& write_payload);
    void handle_control(std::span<const uint8_t> bytes);
    void handle_waiting(const Relay::Reply& reply);
    void handle_matched(const Relay::Reply& reply);
    void handle_empty();
    void handle_frame(std::span<const uint8_t> frame);
    void leave_level_now();
    void fit_window();
    int room_size() const { return pvp() ? Relay::PVP_SIZE : Relay::ROOM_SIZE; }

    Game& game_;
    CoopOptions options_;
    // Declared before every socket so that it outlives them.
    std::unique_ptr<boost::asio::io_context> io_;
    ObjectId node_;
    bool window_fitted_ = false;
    uint16_t lan_relay_port_ = 0;
    bool readout_added_ = false;

    std::unique_ptr<MessagePeer> socket_;
    std::string connected_url_;
    // Bumped whenever the socket is replaced or dropped, so a loop over its messages can tell that
    // a handler ended the attempt.
    uint64_t generation_ = 0;
    CoopConnection connection_;
    // Not reset between connections: the first ping of the process goes with the first request.
    double next_ping_ = -1.0e300;

    std::unique_ptr<Relay> lan_relay_;
    std::unique_ptr<UDPSocket> discovery_;
    std::vector<std::string> candidates_;  // waiting to be tried, in order of arrival
    std::vector<std::string> taken_;       // every address ever taken as a candidate
};

}  // namespace qrv::shell
