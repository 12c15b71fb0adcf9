#pragma once
// The relay: the shared tables of modes, maps, loadouts and seats (class-level, used by every peer,
// so every copy of the game and the relay hold identical numbers), and the relay server itself (an
// instance), which groups WebSocket connections into rooms, starts them and forwards game frames
// between the host and the other members, inserting the sender's seat. It never looks inside a
// payload. Everything runs in step(), once per frame, on the caller's thread.
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/message_peer.h"
#include "engine/io/integral_value.h"
#include "game/shell/core/release_manifest.h"
#include "game/shell/core/rules.h"
#include "game/shell/core/weapon_ids.h"

namespace boost::asio {
class io_context;
}

namespace qrv {
class TCPServer;
class UDPSocket;
}  // namespace qrv

namespace qrv::shell {

// The kind byte that opens every game frame.
enum class PacketKind : uint8_t {
    INPUT = 1,
    SNAPSHOT = 2,
    READY = 3,
    REQUEST = 4,
    ADVANCE = 5,
};

// The kind a frame's first byte names; none for any other byte.
constexpr std::optional<PacketKind> packet_kind_of(uint8_t byte) {
    if (byte < uint8_t(PacketKind::INPUT) || byte > uint8_t(PacketKind::ADVANCE)) return std::nullopt;
    return PacketKind(byte);
}

namespace relay_tables {
inline constexpr std::array<int, 2> GUNNER_LOADOUTS = {0, 4};
inline constexpr std::array<int, 8> RIFLEMAN_LOADOUTS = {1, 5, 6, 7, 8, 9, 10, 11};
inline constexpr std::array<int, 2> MEDIC_LOADOUTS = {2, 12};
inline constexpr std::array<int, 1> UNARMED_LOADOUTS = {3};
}  // namespace relay_tables

class Relay {
  public:
    // ---- Match modes ----
    static constexpr std::string_view COOP_MODE = "coop";
    static constexpr std::string_view PVP_MODE = "pvp";
    static constexpr std::string_view FIELD_MODE = "fields";

    // ---- Campaign maps ----
    static constexpr std::string_view PORT_MAP = "port";
    static constexpr std::string_view FLANDERS_MAP = "flanders";
    static constexpr std::string_view PORT_INFANTRY_MAP = "port_infantry";
    static constexpr std::string_view FLANDERS_INFANTRY_MAP = "flanders_infantry";
    static constexpr std::array<std::string_view, 4> CAMPAIGN_MAPS = {
        PORT_MAP, FLANDERS_MAP, PORT_INFANTRY_MAP, FLANDERS_INFANTRY_MAP};
    static constexpr std::array<std::string_view, 4> CAMPAIGN_TITLES = {
        "Порт", "Поля Фландрии", "Порт · новые бойцы", "Фландрия · новые бойцы"};

    // ---- Loadouts: an id indexes BRITISH_WEAPONS; its class is the BRITISH_LOADOUTS row holding it ----
    static constexpr std::array<WeaponId, 13> LOADOUT_WEAPONS = {
        WeaponId::LEWIS,   WeaponId::ENFIELD_SCOPED, WeaponId::WEBLEY,          WeaponId::UNARMED,
        WeaponId::MG08,    WeaponId::ENFIELD,        WeaponId::ENFIELD_BAYONET, WeaponId::ENFIELD_SCOPED_BAYONET,
        WeaponId::MAUSER,  WeaponId::MAUSER_SCOPED,  WeaponId::MAUSER_BAYONET,  WeaponId::MAUSER_SCOPED_BAYONET,
        WeaponId::CAPTURED_WOOD,
    };
    static constexpr std::array<std::string_view, 13> BRITISH_WEAPONS = weapon_names(LOADOUT_WEAPONS);
    static constexpr std::array<std::span<const int>, 4> BRITISH_LOADOUTS = {
        relay_tables::GUNNER_LOADOUTS, relay_tables::RIFLEMAN_LOADOUTS, relay_tables::MEDIC_LOADOUTS,
        relay_tables::UNARMED_LOADOUTS};
    static constexpr int MEDIC_ROLE = 2;
    static constexpr int UNARMED_ROLE = 3;

    // ---- Seats ----
    static constexpr int ROOM_SIZE = 3;
    static constexpr int TEAM_SIZE = 2;
    static constexpr int PVP_SIZE = TEAM_SIZE * 2;

    // ---- Wire ----
    static constexpr int VERSION = 2;
    static constexpr int PVP_RULES = 2;
    static constexpr int FIELD_RULES = 2;
    static constexpr size_t MAX_FRAME = 131072;
    static constexpr size_t MAX_BACKLOG = 196608;
    static constexpr uint16_t PORT = 9040;
    static constexpr PacketKind INPUT_PACKET = PacketKind::INPUT;
    static constexpr PacketKind SNAPSHOT_PACKET = PacketKind::SNAPSHOT;
    static constexpr PacketKind READY_PACKET = PacketKind::READY;
    static constexpr PacketKind REQUEST_PACKET = PacketKind::REQUEST;
    static constexpr PacketKind ADVANCE_PACKET = PacketKind::ADVANCE;
    // Socket sizes on both sides of the wire.
    static constexpr size_t RECEIVE_BUFFER = MAX_FRAME + 1024;
    static constexpr size_t SEND_BUFFER = MAX_BACKLOG + MAX_FRAME;
    static constexpr size_t MAX_QUEUED_FRAMES = 64;
    // A queued game frame that may be dropped to make room for one that must arrive: input and
    // snapshots, which are resent anyway (readiness, requests and advances never are).
    static bool is_droppable_frame(const std::vector<uint8_t>& frame, bool text) {
        if (text || frame.empty()) return false;
        std::optional<PacketKind> kind = packet_kind_of(frame[0]);
        return kind == INPUT_PACKET || kind == SNAPSHOT_PACKET;
    }

    // ---- Local-network discovery ----
    static constexpr uint16_t DISCOVERY_PORT = 9041;
    static constexpr std::string_view DISCOVER = "PELLIDOR_FIND_2";
    static constexpr std::string_view OFFER = "PELLIDOR_ROOM_2";
    static constexpr int MAX_DISCOVERY_ANSWERS = 16;  // datagrams handled per step

    // ---- Limits of the server ----
    static constexpr size_t MAX_CONNECTIONS = 64;
    static constexpr size_t MAX_CONTROL_MESSAGE = 256;
    static constexpr size_t MAX_CLIENT_FRAME = 256;
    static constexpr int64_t SILENCE_MS = 18000;
    static constexpr int64_t RATE_WINDOW_MS = 1000;
    static constexpr int MAX_FRAMES_PER_WINDOW = 100;

    using FieldRules = Rules;

    // ---- Table functions ----

    // The loadout id a value names: an integer, or a real with an integral value, from 0 to 12.
    template <class T>
    static std::optional<int> loadout_of(const T& value) {
        std::optional<int64_t> v = integral_value(value);
        if (!v || *v < 0 || *v >= int64_t(BRITISH_WEAPONS.size())) return std::nullopt;
        return int(*v);
    }
    template <class T>
    static bool valid_role(const T& value) {
        return loadout_of(value).has_value();
    }
    // The class of a loadout id: the first BRITISH_LOADOUTS row holding it, 0 when none does.
    static int role_class(int64_t loadout);
    // The squad filled up to ROOM_SIZE seats: a Lewis gunner (0) while some seat so far is a
    // rifleman, otherwise a scoped rifleman (1). Three or more seats come back unchanged.
    static std::vector<int> fill_squad(std::vector<int> loadouts);

    // ---- The server ----

    // Milliseconds from a monotonic clock; injectable so that time limits can be tested.
    using Clock = std::function<int64_t()>;

    struct Room;

    struct Connection {
        std::unique_ptr<qrv::MessagePeer> socket;
        int role = -1;
        bool expanded_loadouts = false;
        bool host = false;
        int seat = -1;
        int team = -1;
        bool pvp_bots = false;
        int64_t release_build = 0;
        Room* room = nullptr;
        int64_t last_seen = 0;
        int frames_in_window = 0;
        int64_t window_start = 0;
        bool removed = false;
    };

    struct Room {
        std::vector<Connection*> members;  // in order of arrival; the index is the seat
        bool started = false;
        std::string mode = std::string(COOP_MODE);
        std::string campaign_map = std::string(PORT_MAP);
        Rules::Scenario field_scenario = Rules::MASS_ASSAULT;

        bool pvp() const { return mode == PVP_MODE; }
        size_t full_size() const { return pvp() ? size_t(PVP_SIZE) : size_t(ROOM_SIZE); }
        int team_count(int side) const;
        bool accepts(std::string_view mode, int side) const;
        bool can_start_duo() const;
    };

    explicit Relay(boost::asio::io_context& io, Clock clock = {});
    // Closes every connection at once without telling anyone.
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The release manifest that outdated clients are measured against; empty: no update gate.
    void set_release_file(std::string path) { release_file_ = std::move(path); }
    const std::string& get_release_file() const { return release_file_; }
    // The UDP port discovery queries are heard on (DISCOVERY_PORT; 0 takes any free port).
    void set_discovery_port(uint16_t port) { discovery_port_ = port; }

    // Opens the WebSocket listener. With `announce`, discovery answers are on when the discovery port
    // can be bound on every interface.
    qrv::NetError listen(uint16_t port, std::string_view address, bool announce = false);
    uint16_t get_listening_port() const;
    bool is_announcing() const { return announcing_; }
    uint16_t get_discovery_port() const;

    // The per-frame step: runs the network's ready handlers, then accepts, polls every connection and
    // answers discovery queries.
    void step();
    // The same step for a loop that runs the io_context itself: every ready handler has already run.
    void step_after_io();
    // Takes one new connection whose handshake has been started; closes it at once when the relay is
    // full. The TCP listener feeds it; tests feed it their own peers.
    bool accept_peer(std::unique_ptr<qrv::MessagePeer> peer);
    void start_room(Room& room);
    void remove_connection(Connection& connection);
    // Every connection loses its room and is closed at once (no "left"); listener and discovery stop.
    void shutdown();

    size_t get_connection_count() const { return connections_.size(); }
    std::vector<const Room*> get_waiting_rooms() const;

    // A "host" or "join" request read once, by the rules of REQUEST_FIELDS: a key that is absent
    // takes its default, a value of the wrong kind or out of range its "bad" value, which the checks
    // of the request then refuse.
    struct Request {
        int64_t release_build = 0;  // 0: none, or not a build number
        std::string mode;           // "" when not a text
        int64_t role = -1;          // -1: not a loadout
        int64_t team = -1;          // -1 when absent, -2 when not -1, 0 or 1
        int64_t pvp_rules = -1;     // PVP_RULES, or -1
        int64_t field_rules = -1;   // FIELD_RULES, or -1
        std::string map;            // "" when not a text
        int64_t field = 0;          // -1: not a trial
        bool expanded_loadouts = false;
        bool pvp_bots = false;
    };
    static Request read_request(const nlohmann::json& message);

    // A reply of the relay to a session ("waiting", "matched", "empty", "left", …) read once by the
    // rules of REPLY_FIELDS. Numbers that are absent or not whole come back as none, lists as none
    // unless every entry is a whole number; what a value must be for its message is the session's
    // check.
    static constexpr int64_t MAX_REPLY_LIST = 16;
    struct Reply {
        std::optional<int64_t> version;
        std::string type;
        std::string mode;  // COOP_MODE when absent, "" when not a text
        std::optional<int64_t> count;
        bool can_start_duo = false;
        std::optional<std::vector<int64_t>> teams;    // "waiting": the sides' counts; "matched": each seat's side
        std::optional<std::vector<int64_t>> weapons;  // "matched": the loadout of every seat
        std::optional<int64_t> role;
        std::optional<int64_t> seat;
        std::string map;              // PORT_MAP when absent, "" when not a text
        std::optional<int64_t> field;  // a trial: none when absent or not one
        nlohmann::json release;       // "update_required": the release offered, as sent
    };
    static Reply read_reply(const nlohmann::json& message);

  private:
    void poll_connection(Connection& connection, int64_t now);
    void handle_control(Connection& connection, std::span<const uint8_t> text);
    void handle_request(Connection& connection, const nlohmann::json& message, bool host);
    void host_room(Connection& connection, const nlohmann::json& message);
    void join_room(Connection& connection, const nlohmann::json& message);
    void request_start(Room& room);
    void forward(Connection& sender, qrv::PeerMessage&& message);
    void answer_discovery();

    std::optional<ReleaseRecord> current_release() const;
    bool gate_fires(int64_t release_build, const std::optional<ReleaseRecord>& release) const;
    bool room_current(Room& room);
    void dissolve(Room& room);

    void send_control(Connection& connection, nlohmann::json message);
    void send_simple(Connection& connection, std::string_view type);
    void send_waiting(Room& room);
    void send_update_required(Connection& connection, const ReleaseRecord& release);

    boost::asio::io_context& io_;
    Clock clock_;
    std::string release_file_;
    uint16_t discovery_port_ = DISCOVERY_PORT;
    std::unique_ptr<qrv::TCPServer> server_;
    std::unique_ptr<qrv::UDPSocket> discovery_;
    bool announcing_ = false;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Removed during a step; freed at its end, so that pointers held by the step stay valid.
    std::vector<std::unique_ptr<Connection>> graveyard_;
    // Every room, in order of opening; the waiting rooms are those not started.
    std::list<std::unique_ptr<Room>> rooms_;
    // The connections a step goes through, kept between steps so that a step allocates nothing.
    std::vector<Connection*> step_connections_;
    bool stepping_ = false;
};

}  // namespace qrv::shell
