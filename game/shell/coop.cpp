/*
 * Runs a session from start to end: solo and training rounds open a level directly, while begin()
 * connects to a relay, asks to host or join and opens the level once a valid match reply arrives.
 * Starts call reset() before filling in the session fields, since it clears most of them and
 * switches polling off. From then on poll() drives the network work: the io context, the relay
 * hosted here, discovery answers and the current socket. Failed attempts meet in attempt_failed(),
 * which chooses between the local network, another candidate and giving up; finish() resets the
 * session and leaves a running online or training level.
 */
#include "game/shell/coop.h"

#include <algorithm>
#include <boost/algorithm/string/trim.hpp>
#include <boost/asio/io_context.hpp>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/net/codec.h"
#include "engine/net/udp_socket.h"
#include "engine/net/websocket_peer.h"
#include "engine/render/window.h"
#include "engine/scene/game.h"
#include "game/shell/coop_node.h"
#include "engine/io/integral_value.h"
#include "game/shell/core/lan_discovery.h"

// The public relay's host is a setting of the build; the placeholder never resolves, so a build
// without one falls back to the local network at once.
#ifndef QRV_PUBLIC_RELAY_HOST
#define QRV_PUBLIC_RELAY_HOST "relay.quorvel.invalid"
#endif

namespace qrv::shell {

namespace {

using nlohmann::json;

// A hostile local network could otherwise keep a joiner busy with answers forever.
constexpr size_t MAX_CANDIDATES = 32;
// Counts the addresses accepted during one search. They stay listed after being tried, unlike the
// waiting candidates, so this list needs a limit of its own.
constexpr size_t MAX_TAKEN = 1024;
// Bounds the work of one poll; datagrams beyond it are left for the next call.
constexpr int MAX_DATAGRAMS_PER_FRAME = 64;

std::filesystem::path settings_path(const CoopOptions& options) {
    if (!options.settings_file.empty()) return options.settings_file;
    return user_data_dir() / Settings::FILE_NAME;
}

// The callback looks the audio server up at each call, so a missing service is simply skipped. It
// holds a bare pointer to the game and must not be called after the game is gone.
std::function<void(double)> volume_to_master_bus(Game& game) {
    Game* g = &game;
    return [g](double linear) {
        if (AudioServer* audio = g->service<AudioServer>())
            audio->set_bus_volume_linear(AudioServer::MASTER_BUS, float(linear));
    };
}

// Returns null when the connection cannot even be started, which connect_to() treats as a failed
// attempt. The peer works on `io`, so it has to be released before that context.
std::unique_ptr<MessagePeer> open_websocket(boost::asio::io_context& io, std::string_view url,
                                            const std::string& ca_file) {
    WebSocketPeer::Limits limits;
    limits.inbound_message_max = Relay::RECEIVE_BUFFER;
    limits.outbound_bytes_max = Relay::SEND_BUFFER;
    limits.max_queued_messages = Relay::MAX_QUEUED_FRAMES;
    // A relay that closes but never lets the connection go must not hold the attempt or the match:
    // the closing handshake gets the same time as the opening one.
    limits.handshake_timeout = std::chrono::milliseconds(int64_t(Coop::CONNECT_SECONDS * 1000.0));
    auto peer = std::make_unique<WebSocketPeer>(io, limits);
    WebSocketPeer::TlsOptions tls;
    tls.ca_file = ca_file;
    NetError error = peer->connect_to_url(url, tls);
    if (error != NetError::OK) {
        log_warning("Cannot connect to %.*s: %s", int(url.size()), url.data(), net_error_name(error));
        return nullptr;
    }
    return peer;
}

bool is_campaign_map(std::string_view map) {
    return std::find(Relay::CAMPAIGN_MAPS.begin(), Relay::CAMPAIGN_MAPS.end(), map) !=
           Relay::CAMPAIGN_MAPS.end();
}

bool is_mode(std::string_view mode) {
    return mode == Relay::COOP_MODE || mode == Relay::PVP_MODE || mode == Relay::FIELD_MODE;
}

// A caller's loadout outside the table would index past the weapon list in every level.
int checked_loadout(int loadout) {
    if (Relay::valid_role(loadout)) return loadout;
    log_warning("Loadout %d does not exist; the gunner's is taken instead", loadout);
    return 0;
}

}  // namespace

std::string_view Coop::public_relay_host() {
    return QRV_PUBLIC_RELAY_HOST;
}

std::string Coop::public_relay_url() {
    return "wss://" + std::string(public_relay_host()) + std::string(PUBLIC_RELAY_PATH);
}

// ---------------------------------------------------------------------------------------------
// Life

Coop* Coop::install(Game& game, CoopOptions options) {
    // The service is registered before its node enters the tree, so Coop::of() already works for
    // code that runs on entering. The tree owns the node; this object keeps its id and looks the
    // node up again whenever it needs it.
    Coop* coop = game.set_service<Coop>(std::make_unique<Coop>(game, std::move(options)));
    auto node = std::make_unique<CoopNode>(*coop);
    coop->node_ = node->get_instance_id();
    game.tree().get_root()->add_child(std::move(node));
    return coop;
}

Coop* Coop::of(const SceneTree* tree) {
    if (!tree || !tree->game()) return nullptr;
    return tree->game()->service<Coop>();
}

Coop* Coop::of(const Node* node) {
    return node ? of(node->get_tree()) : nullptr;
}

// Members are initialised in the order of their declaration. game_settings has to come before
// options_, because it reads `options` before the move, and lan_relay_port_ has to come after
// options_, because it reads the moved result.
Coop::Coop(Game& game, CoopOptions options)
    : game_settings(settings_path(options), volume_to_master_bus(game)),
      game_(game),
      options_(std::move(options)),
      io_(std::make_unique<boost::asio::io_context>()),
      lan_relay_port_(options_.lan_relay_port) {}

// The socket, relay and discovery were built on io_, so they go while it still exists. The node
// holds a reference to this object and is detached before it is removed. If the parent does not
// hand over ownership, the node is queued for deletion instead.
Coop::~Coop() {
    drop_socket();
    lan_relay_.reset();
    discovery_.reset();
    if (auto* node = ObjectDB::get_as<CoopNode>(node_)) {
        node->detach();
        if (Node* parent = node->get_parent()) {
            if (std::unique_ptr<Node> owned = parent->remove_child(node)) {
                owned.reset();
            } else {
                node->queue_free();
            }
        }
    }
}

Node* Coop::get_node() const {
    return ObjectDB::get_as<CoopNode>(node_);
}

// Entering the tree again does not repeat the set-up. The window flag is set before the one
// attempt to fit, whatever its outcome, but the readout flag is set only once the hook has
// returned a node, so an empty result is asked for again at the next entry.
void Coop::on_node_entered(CoopNode& node) {
    node_ = node.get_instance_id();
    if (!window_fitted_) {
        window_fitted_ = true;
        fit_window();
    }
    if (!readout_added_ && options_.make_fps_readout) {
        // The FPS readout: built by the hook the game installs, fed with the one settings store.
        if (std::unique_ptr<Node> readout = options_.make_fps_readout(game_settings)) {
            node.add_child(std::move(readout));
            readout_added_ = true;
        }
    }
}

// Leaves the window alone when the settings decline its present state or when the display reports
// no usable area.
void Coop::fit_window() {
    Window* window = options_.window ? options_.window : game_.service<Window>();
    if (!window) return;
    Settings::WindowState state;
    state.os = options_.os;
    state.browser = options_.browser;
    state.headless = window->is_offscreen();
    state.fullscreen = window->is_fullscreen();
    state.maximized = window->is_maximized();
    state.minimized = window->is_minimized();
    if (!Settings::fits_window(state)) return;
    Rect2i usable = window->get_usable_display_bounds();
    if (!usable.has_area()) return;
    Rect2i fitted = Settings::fit_desktop_window(usable);
    window->set_size(fitted.size);
    window->set_position(fitted.position);
}

// The one time source for deadlines, pings and the hosted relay. A clock given in the options must
// count in seconds too, because the timeouts are added to its value.
double Coop::now() const {
    return options_.clock ? options_.clock() : game_.tree().get_clock_seconds();
}

// Polling is the processing flag of the node; without a node this does nothing and is_polling()
// reports false.
void Coop::set_polling(bool on) {
    if (auto* node = ObjectDB::get_as<CoopNode>(node_)) node->set_process(on);
}

bool Coop::is_polling() const {
    auto* node = ObjectDB::get_as<CoopNode>(node_);
    return node && node->is_processing();
}

uint16_t Coop::get_discovery_port() const {
    return discovery_ ? discovery_->get_local_port() : 0;
}

// ---------------------------------------------------------------------------------------------
// Starts

void Coop::start_solo(int loadout, std::string_view start_map) {
    loadout = checked_loadout(loadout);
    reset();
    mode = std::string(Relay::COOP_MODE);
    role = loadout;
    squad_weapons = {loadout};
    int own_class = Relay::role_class(loadout);
    // Adds the basic loadouts 0, 1 and 2 in that order, leaving out those of the player's own
    // class and stopping at ROOM_SIZE. The player's loadout stays at index 0, matching the seat
    // that reset() has set.
    for (int basic : {0, 1, 2}) {
        if (squad_weapons.size() >= size_t(Relay::ROOM_SIZE)) break;
        if (Relay::role_class(basic) != own_class) squad_weapons.push_back(basic);
    }
    load_campaign_map(start_map);
}

void Coop::load_campaign_map(std::string_view map) {
    // A name that matches none of the cases below opens BATTLE, but the text is stored as given.
    campaign_map = std::string(map);
    std::string_view scene = BATTLE;
    if (map == Relay::FLANDERS_MAP) {
        scene = FLANDERS;
    } else if (map == Relay::PORT_INFANTRY_MAP) {
        scene = PORT_INFANTRY;
    } else if (map == Relay::FLANDERS_INFANTRY_MAP) {
        scene = FLANDERS_INFANTRY;
    }
    open_gameplay(scene);
}

void Coop::open_gameplay(std::string_view scene, bool pixel_camera) {
    // The pixel camera variant goes by another id: GAMEPLAY_SCENES, a slash and the base name of
    // the scene.
    std::string id = pixel_camera
                         ? std::string(GAMEPLAY_SCENES) + "/" + std::string(scene_ids::base_name(scene))
                         : std::string(scene);
    game_.tree().change_scene_to(id);
}

void Coop::start_field_solo(int loadout, int scenario, int companions, std::string_view return_scene,
                            bool framed) {
    // Checked before reset(), so an unknown trial number leaves the present session untouched.
    const std::optional<Rules::Scenario> trial = Rules::scenario_of(scenario);
    if (!trial) {
        log_warning("Trial %d does not exist; nothing is started", scenario);
        return;
    }
    loadout = checked_loadout(loadout);
    reset();
    mode = std::string(Relay::FIELD_MODE);
    role = loadout;
    field_companions = std::clamp(companions, 1, 2);
    field_return = return_scene.empty() ? std::string(MENU) : std::string(return_scene);
    squad_weapons = Relay::fill_squad({loadout});
    // Room for the player and the companions: one companion gives 2 entries, two give 3, and a
    // request for 5 is clamped to two.
    squad_weapons.resize(size_t(field_companions) + 1);
    load_field_round(Rules::index(*trial), framed);
}

// Used by solo starts and by relay matches. It sets field_scenario before opening the scene and
// leaves the squad and seats as the caller prepared them.
void Coop::load_field_round(int scenario, bool framed) {
    const std::optional<Rules::Scenario> trial = Rules::scenario_of(scenario);
    if (!trial) {
        log_warning("Trial %d does not exist; nothing is opened", scenario);
        return;
    }
    field_scenario = *trial;
    std::string_view scene = FIELD_BATTLE;
    if (*trial == Rules::REAR_LIFE) {
        scene = REAR_LIFE;
    } else if (*trial == Rules::ZOMBIE_ATTACK) {
        scene = ZOMBIE_ATTACK;
    } else if (*trial == Rules::ARTILLERY_LANDSCAPE) {
        scene = ARTILLERY_LANDSCAPE;
    }
    open_gameplay(scene, framed);
}

void Coop::start_pvp_training(int loadout, int side) {
    loadout = checked_loadout(loadout);
    side = side == 1 ? 1 : 0;
    reset();
    mode = std::string(Relay::PVP_MODE);
    training = true;
    role = loadout;
    team = side;
    // Seats 0 and 1 are on the player's side and seats 2 and 3 oppose them, so side 1 gives {1, 1,
    // 0, 0}. The teammate takes loadout 1 if the player's class is 0, and loadout 0 otherwise; the
    // opponents take 0 and 1.
    teams = {side, side, 1 - side, 1 - side};
    squad_weapons = {loadout, Relay::role_class(loadout) == 0 ? 1 : 0, 0, 1};
    open_gameplay(PVP_ARENA);
}

void Coop::begin(std::string_view request, int loadout, bool lan_only, std::string_view match_mode, int side,
                 std::string_view start_map) {
    // Request and mode are both checked before reset(), so a wrong text cannot end a session that
    // is running.
    if (request != "host" && request != "join") {
        log_warning("Unknown lobby request \"%.*s\"", int(request.size()), request.data());
        return;
    }
    if (!is_mode(match_mode)) {
        log_warning("Unknown match mode \"%.*s\"", int(match_mode.size()), match_mode.data());
        return;
    }
    loadout = checked_loadout(loadout);
    reset();
    action = std::string(request);
    role = loadout;
    mode = std::string(match_mode);
    team = side == 1 ? 1 : 0;
    // Every request carries the map, and a text the relay does not know would only be refused.
    campaign_map = is_campaign_map(start_map) ? std::string(start_map) : std::string(Relay::PORT_MAP);
    busy = true;
    // Has to follow reset(), which switches polling off; without it neither the connection nor its
    // deadline would be looked at.
    set_polling(true);

    // An address from the environment takes the place of the public relay and also rules out the
    // fallback to the local network. A value of spaces alone counts as unset. With lan_only the
    // address is not used, and host_lan() or join_lan() sets the route itself.
    const char* env =
        options_.getenv ? options_.getenv(COOP_URL_ENV.data()) : std::getenv(COOP_URL_ENV.data());
    std::string url = boost::algorithm::trim_copy(std::string(env ? env : ""));
    connection_.set_route(url.empty() && !lan_only && !options_.browser ? CoopConnection::Route::PUBLIC_THEN_LAN
                                                                        : CoopConnection::Route::PUBLIC);
    if (lan_only) {
        if (action == "host") {
            host_lan();
        } else {
            join_lan();
        }
        return;
    }
    update_status(CONNECTING_TEXT);
    // May fail at once and enter attempt_failed() from inside this call, so the action, mode and
    // route must be settled by now.
    connect_to(url.empty() ? public_relay_url() : url);
}

// ---------------------------------------------------------------------------------------------
// Other operations

bool Coop::can_start_room() const {
    // Only the host may start, and only over an open connection. In a PvP room the relay's own
    // flag decides; in the other modes two waiting players are enough.
    if (!busy || action != "host" || !socket_ || socket_->get_ready_state() != MessagePeer::State::OPEN)
        return false;
    return pvp() ? can_fill_pvp : waiting_count >= 2;
}

void Coop::start_room() {
    // A start that could not go out leaves the room waiting, open to another try.
    if (can_start_room() && !send_control("start"))
        log_warning("The start of the room could not be sent to the relay; the room still waits");
}

void Coop::send(PacketKind kind, const Variant& payload) {
    send_frame(kind, [&](std::vector<uint8_t>& frame) { encode_into(payload, frame); });
}

void Coop::send_encoded(PacketKind kind, std::span<const uint8_t> payload) {
    send_frame(kind, [&](std::vector<uint8_t>& frame) { frame.insert(frame.end(), payload.begin(), payload.end()); });
}

// Builds one kind byte followed by the payload, which the callback appends straight into the
// frame. An INPUT_PACKET or SNAPSHOT_PACKET is given up when the backlog is above MAX_BACKLOG or
// the send fails; other kinds go on to make room in the queue. The failure path can call finish(),
// so a caller must expect the session to be reset on return.
void Coop::send_frame(PacketKind kind, const std::function<void(std::vector<uint8_t>&)>& write_payload) {
    if (!socket_ || socket_->get_ready_state() != MessagePeer::State::OPEN) return;
    // The relay drops every other kind anyway.
    if (!packet_kind_of(uint8_t(kind))) return;
    bool may_drop = kind == Relay::INPUT_PACKET || kind == Relay::SNAPSHOT_PACKET;
    if (may_drop && socket_->get_outbound_buffered_amount() > Relay::MAX_BACKLOG) return;
    auto frame = std::make_shared<std::vector<uint8_t>>();
    frame->push_back(uint8_t(kind));
    write_payload(*frame);
    if (frame->size() > Relay::MAX_FRAME) return;
    NetError error = socket_->send(frame, false);
    if (error == NetError::OK || may_drop) return;
    // Readiness, requests and advances must never vanish: they make room by taking back the oldest
    // queued input or snapshot. A connection that still cannot take them (nothing of the kind is
    // queued) ends the match as a lost connection would.
    while (error == NetError::QUEUE_FULL && socket_->drop_oldest_queued(Relay::is_droppable_frame))
        error = socket_->send(frame, false);
    if (error == NetError::OK) return;
    // Before a match there is no level to leave, so the frame is dropped and the attempt goes on.
    if (online) finish(CONNECTION_LOST_TEXT);
}

void Coop::cancel() {
    reset();
    update_status("");
}

void Coop::leave_battle() {
    cancel();
    game_.tree().change_scene_to(MENU);
}

void Coop::finish(std::string_view message) {
    // Read before reset(), which clears both flags; afterwards the question whether a level must
    // be left could not be answered. The message is set after it for the same reason, because
    // reset() empties the status.
    bool playing = online || training;
    reset();
    update_status(message);
    if (playing) leave_level_now();
}

void Coop::leave_level_now() {
    SceneTree& tree = game_.tree();
    if (Node* level = tree.get_current_scene()) {
        // The level leaves the tree now but is freed only at the next flush point, after whatever
        // callback of its own called us has returned.
        if (std::unique_ptr<Node> owned = tree.get_root()->remove_child(level)) {
            // A lambda that holds a unique_ptr cannot be copied, so ownership moves to a
            // shared_ptr. The body is empty because the capture does the work: the level is
            // destroyed together with the last copy of the callable.
            std::shared_ptr<Node> keep(std::move(owned));
            tree.call_deferred([keep] {});
        } else {
            level->queue_free();
        }
    }
    tree.change_scene_to(MENU);
}

void Coop::update_status(std::string_view message) {
    status = std::string(message);
    status_changed.emit(status);
}

// Brings the session back to its idle state without emitting status_changed; callers that want the
// change shown use update_status() afterwards. The action, mode, role, team and field choices
// survive, so starts overwrite those they need.
void Coop::reset() {
    set_polling(false);
    drop_socket();
    connected_url_.clear();
    lan_relay_.reset();
    discovery_.reset();
    candidates_.clear();
    taken_.clear();
    // A start has to choose its route after reset(), or the choice is lost here.
    connection_.set_route(CoopConnection::Route::PUBLIC);

    busy = false;
    campaign_map = std::string(Relay::PORT_MAP);
    online = false;
    training = false;
    authority = false;
    seat = 0;
    teams.clear();
    human_count = 1;
    waiting_count = 0;
    can_fill_pvp = false;
    // The default squad is built from the role's class, limited to 1: class 0 stays 0, while
    // classes 1 and 2 both give 1.
    squad_weapons = Relay::fill_squad({std::min(Relay::role_class(role), 1)});
    epoch = 1;
    fresh_campaign = true;
    status.clear();
}

// ---------------------------------------------------------------------------------------------
// Connection

void Coop::drop_socket() {
    if (socket_) {
        socket_->close_now();
        socket_.reset();
    }
    // Raised even when there was no socket. poll_socket() compares it to notice that a message
    // handler has dropped or replaced the connection it was reading.
    ++generation_;
    connection_.drop();
}

void Coop::connect_to(const std::string& url) {
    drop_socket();
    connected_url_ = url;
    // Set before the socket is opened, because a null socket leads straight into attempt_failed(),
    // which may set a deadline of its own that must not be overwritten.
    connection_.set_deadline(now() + CONNECT_SECONDS);
    socket_ =
        options_.connect ? options_.connect(*io_, url) : open_websocket(*io_, url, options_.tls_ca_file);
    if (!socket_) attempt_failed();
}

void Coop::attempt_failed() {
    // The first matching case wins: change to the local network if the route still allows it, keep
    // a local joiner searching, or give up with the text for the mode.
    if (connection_.lan_fallback_allowed()) {
        if (action == "host") {
            host_lan();
        } else {
            join_lan();
        }
        return;
    }
    if (connection_.on_lan() && action == "join") {
        drop_socket();
        // With no socket left, poll() takes over: it tries the waiting candidates and ends the
        // search once there are none and this time has passed.
        connection_.set_deadline(now() + LAN_RETRY_SECONDS);
        return;
    }
    finish(pvp() ? PVP_UNREACHABLE_TEXT : COOP_UNREACHABLE_TEXT);
}

void Coop::host_lan() {
    connection_.set_route(CoopConnection::Route::LAN);
    update_status(LAN_HOSTING_TEXT);
    drop_socket();
    lan_relay_.reset();
    auto relay = std::make_unique<Relay>(*io_, [this] {
        // The relay counts in whole milliseconds, so 12.3456 seconds become 12345. A reading that
        // is not finite becomes 0, because converting it to an integer is undefined.
        double seconds = now();
        return std::isfinite(seconds) ? int64_t(std::floor(seconds * 1000.0)) : int64_t(0);
    });
    relay->set_discovery_port(options_.lan_discovery_port);
    // Another game on this machine may host already: its relay then takes our request.
    if (relay->listen(options_.lan_relay_port, "*", true) == NetError::OK) {
        // The port is read back from the relay, since the one asked for may differ from the one in
        // use, as when 0 lets the system choose.
        lan_relay_port_ = relay->get_listening_port();
        lan_relay_ = std::move(relay);
    } else {
        log_info("Port %u is taken; joining the relay that already listens there",
                 unsigned(options_.lan_relay_port));
    }
    // The host joins its own relay as an ordinary client, so it passes through the same waiting
    // and matched replies as the other players.
    connect_to("ws://" + std::string(LOOPBACK) + ":" + std::to_string(lan_relay_port_));
}

void Coop::join_lan() {
    connection_.set_route(CoopConnection::Route::LAN);
    update_status(LAN_SEARCH_TEXT);
    drop_socket();
    discovery_ = std::make_unique<UDPSocket>(*io_);
    // Discovery is a help, not a condition: a failed bind, broadcast or query is logged at most,
    // and the attempt on this machine still follows. Port 0 takes any free port, to which the
    // answers come back.
    if (discovery_->bind(0, "*") == NetError::OK) {
        if (NetError broadcast = discovery_->set_broadcast_enabled(true); broadcast != NetError::OK)
            log_info("Local network broadcast refused: %s", net_error_name(broadcast));
        std::string query = LanDiscovery::query_text(mode, team);
        NetError sent =
            discovery_->send_to(std::span(reinterpret_cast<const uint8_t*>(query.data()), query.size()),
                                options_.lan_broadcast_address, options_.lan_discovery_port);
        if (sent != NetError::OK) log_info("Local network query not sent: %s", net_error_name(sent));
    } else {
        discovery_.reset();
    }
    // A relay on this machine is tried first; the answers of the others arrive meanwhile.
    connect_to("ws://" + std::string(LOOPBACK) + ":" + std::to_string(lan_relay_port_));
}

void Coop::read_discovery_answers() {
    UDPSocket::Datagram datagram;
    for (int i = 0; i < MAX_DATAGRAMS_PER_FRAME && discovery_ && discovery_->receive(datagram); ++i) {
        std::string_view text(reinterpret_cast<const char*>(datagram.data.data()), datagram.data.size());
        std::optional<std::string> address = LanDiscovery::candidate_address(text, datagram.address);
        // An address stays in taken_ after its attempt, so a relay that answers twice is not tried
        // twice.
        if (!address || std::find(taken_.begin(), taken_.end(), *address) != taken_.end()) continue;
        // Goes on instead of leaving the loop, so that surplus answers are still read out of the
        // socket's queue.
        if (taken_.size() >= MAX_TAKEN || candidates_.size() >= MAX_CANDIDATES) continue;
        taken_.push_back(*address);
        candidates_.push_back(*address);
    }
}

void Coop::poll() {
    // An io_context that has run out of work is stopped, and its poll() returns at once until
    // restart() is called.
    if (io_->stopped()) io_->restart();
    io_->poll();
    if (lan_relay_) lan_relay_->step();
    if (discovery_) read_discovery_answers();
    if (socket_) {
        poll_socket();
    } else if (busy && connection_.on_lan() && action == "join") {
        // Candidates are tried in order of arrival, one at a time. The deadline counts only when
        // the list is empty, so an answer that is already here is tried even if the time is up.
        if (!candidates_.empty()) {
            std::string next = candidates_.front();
            candidates_.erase(candidates_.begin());
            connect_to(next);
        } else if (connection_.past_deadline(now())) {
            finish(NO_ROOMS_TEXT);
        }
    }
}

// Advances the current connection by one frame: wait for it to open, send the request and pings,
// read the messages, then judge closure and overdue replies. Handlers called from here may drop
// the socket, so it is checked again after them.
void Coop::poll_socket() {
    const uint64_t generation = generation_;
    const double t = now();
    MessagePeer::State state = socket_->get_ready_state();
    if (state == MessagePeer::State::CONNECTING) {
        if (connection_.past_deadline(t)) attempt_failed();
        return;
    }
    if (state == MessagePeer::State::OPEN) {
        if (connection_.request_due()) {
            if (!send_control(action)) {
                attempt_failed();
                return;
            }
            // The reply gets its own full time limit from now, however long the opening took.
            connection_.request_sent(t + CONNECT_SECONDS);
        }
        // A ping that could not go out is tried again on the next frame.
        if (t >= next_ping_ && send_control("ping")) next_ping_ = t + PING_SECONDS;
    }
    PeerMessage message;
    // The generation is compared first, so messages meant for the old connection's session are not
    // read from a new one that a handler has just opened.
    while (generation == generation_ && socket_ && socket_->take_message(message)) {
        if (message.text) {
            handle_control(message.bytes());
        } else {
            handle_frame(message.bytes());
        }
    }
    if (generation != generation_ || !socket_) return;
    // The state is read afresh after the messages, so a reason sent just before closing, such as
    // "left", is handled before the closure is taken as a lost connection.
    if (socket_->get_ready_state() == MessagePeer::State::CLOSED) {
        if (online) {
            finish(CONNECTION_LOST_TEXT);
        } else {
            attempt_failed();
        }
        return;
    }
    // Checked after reading, so that a reply that came with this frame still counts.
    if (connection_.reply_overdue(t)) attempt_failed();
}

bool Coop::send_control(std::string_view type) {
    if (!socket_) return false;
    int64_t build = options_.current_build ? std::max<int64_t>(0, options_.current_build()) : 0;
    // Requests, starts and pings all carry the full description of the session; they differ in
    // "type".
    json message = {
        {"type", type},
        {"version", Relay::VERSION},
        {"role", role},
        {"mode", mode},
        {"team", team},
        {"pvp_bots", true},
        {"pvp_rules", Relay::PVP_RULES},
        {"field_rules", Relay::FIELD_RULES},
        {"expanded_loadouts", true},
        {"release_build", build},
        {"map", campaign_map},
        {"field", Rules::index(field_scenario)},
    };
    // The replace handler puts a substitute character where a string is not valid UTF-8; the
    // default handler would throw.
    std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // The relay closes a connection whose control message is longer.
    if (text.size() > Relay::MAX_CONTROL_MESSAGE) {
        log_warning("Control message \"%.*s\" too long (%zu bytes); not sent", int(type.size()), type.data(),
                    text.size());
        return false;
    }
    return socket_->send_text(text) == NetError::OK;
}

// ---------------------------------------------------------------------------------------------
// Relay messages

void Coop::handle_control(std::span<const uint8_t> bytes) {
    // With exceptions turned off, a text that is not JSON gives a discarded value, which is no
    // object and is ignored by the next line.
    json message = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!message.is_object()) return;
    const Relay::Reply reply = Relay::read_reply(message);
    // A reply of another version is ignored before it can count as an answer, so the attempt is
    // left to its deadline.
    if (reply.version != Relay::VERSION) return;
    // A pong shows that the line works but says nothing about the request, so it must not end the
    // wait for a reply.
    if (reply.type != "pong") connection_.answered();

    if (reply.type == "waiting" || reply.type == "matched" || reply.type == "empty") {
        // These belong to the attempt; once matched a stray one must not end the match.
        if (online) return;
        if (reply.mode != mode) {
            finish(WRONG_MODE_TEXT);
            return;
        }
        if (reply.type == "waiting") {
            handle_waiting(reply);
        } else if (reply.type == "matched") {
            handle_matched(reply);
        } else {
            handle_empty();
        }
    } else if (reply.type == "left") {
        finish(MEMBER_LEFT_TEXT);
    } else if (reply.type == "update_required") {
        if (options_.offer_update) options_.offer_update(reply.release);
        finish("");
    } else if (reply.type == "incompatible") {
        finish(VERSION_MISMATCH_TEXT);
    }
}

void Coop::handle_waiting(const Relay::Reply& reply) {
    if (!reply.count) return;
    // Clamped while still 64 bits wide, so a huge count cannot change its value in the cast; 0
    // becomes 1 and anything above the room becomes its size.
    waiting_count = int(std::clamp(*reply.count, int64_t(1), int64_t(room_size())));
    can_fill_pvp = pvp() && reply.can_start_duo;

    std::string text;
    // In a waiting reply `teams` holds two head counts, one for each side; in a matched reply it
    // holds one side for each seat.
    if (pvp() && reply.teams && reply.teams->size() == 2) {
        auto side = [](int64_t count) { return std::to_string(std::clamp(count, int64_t(0), int64_t(Relay::TEAM_SIZE))); };
        text = "Британцы " + side((*reply.teams)[0]) + "/2   ·   Немцы " + side((*reply.teams)[1]) + "/2";
    } else {
        text = std::string(connection_.on_lan() ? LAN_NAME : INTERNET_NAME) + " · В отряде " +
               std::to_string(waiting_count) + "/" + std::to_string(Relay::ROOM_SIZE);
    }
    update_status(text);
}

// Checks the reply piece by piece in local variables and takes it over only when it all fits. A
// reply that fails a check is ignored, and the attempt goes on as before.
void Coop::handle_matched(const Relay::Reply& reply) {
    const int size = room_size();
    if (reply.role != role) return;

    // There is an entry for each place in the room, including those that no human takes.
    if (!reply.weapons || reply.weapons->size() != size_t(size)) return;
    std::vector<int> weapons;
    for (int64_t entry : *reply.weapons) {
        std::optional<int> loadout = Relay::loadout_of(entry);
        if (!loadout) return;
        weapons.push_back(*loadout);
    }

    const std::optional<int64_t> count = reply.count;
    // A PvP match has either 2 or 4 humans; with 3 the sides could not be equal.
    if (!count || *count < 2 || *count > size || (pvp() && *count == 3)) return;
    const std::optional<int64_t> own_seat = reply.seat;
    // Humans hold the lowest seats, so with a count of 2 the own seat must be 0 or 1.
    if (!own_seat || *own_seat < 0 || *own_seat >= *count) return;
    if (weapons[size_t(*own_seat)] != role) return;

    std::string map(Relay::PORT_MAP);
    if (mode == Relay::COOP_MODE) {
        map = reply.map;
        if (!is_campaign_map(map)) return;
    }

    std::vector<int> sides;
    if (pvp()) {
        if (!reply.teams || reply.teams->size() != size_t(Relay::PVP_SIZE)) return;
        int german = 0;
        for (int64_t side : *reply.teams) {
            if (side != 0 && side != 1) return;
            sides.push_back(int(side));
            german += int(side);
        }
        // Sides are 0 or 1, so the sum is the number of seats on side 1: {0, 1, 0, 1} gives 2.
        // Requiring TEAM_SIZE keeps the teams even.
        if (german != Relay::TEAM_SIZE) return;
        if (sides[size_t(*own_seat)] != team) return;
        // Two humans in a PvP match must face each other, so seats 0 and 1 may not share a side.
        if (*count == 2 && sides[0] == sides[1]) return;
    }

    std::optional<Rules::Scenario> field;
    if (mode == Relay::FIELD_MODE) {
        field = reply.field ? Rules::scenario_of(*reply.field) : std::nullopt;
        if (!field) return;
        field_scenario = *field;
    }

    // Everything is accepted from here on. The fields are filled before a scene is opened, so that
    // the level finds its seat, squad and sides in place.
    squad_weapons = std::move(weapons);
    if (pvp()) teams = std::move(sides);
    seat = int(*own_seat);
    human_count = int(*count);
    online = true;
    // Seat 0 alone holds authority, so exactly one player in the room has it.
    authority = seat == 0;
    busy = false;
    // The search is over, but a relay hosted here must stay, because the match runs through it.
    discovery_.reset();

    if (pvp()) {
        open_gameplay(PVP_ARENA);
    } else if (field) {
        load_field_round(Rules::index(*field));
    } else {
        load_campaign_map(map);
    }
}

void Coop::handle_empty() {
    // No room on this relay need not be the end: the search can move to the local network or, for
    // a local joiner, to the next candidate.
    if (connection_.lan_fallback_allowed() || (connection_.on_lan() && action == "join")) {
        attempt_failed();
        return;
    }
    finish(pvp() ? NO_SIDE_PLACE_TEXT : NO_ROOMS_TEXT);
}

void Coop::handle_frame(std::span<const uint8_t> frame) {
    // A received frame has two leading bytes, the kind and a number passed on to listeners, while
    // a sent one has only the kind. More than 2 bytes are needed so that both can be read and a
    // payload is left to decode.
    if (!online || frame.size() <= 2 || frame.size() > MAX_RECEIVED_FRAME) return;
    std::optional<PacketKind> kind = packet_kind_of(frame[0]);
    if (!kind) return;
    DecodeResult decoded = decode(frame.subspan(2));
    // A payload that cannot be decoded costs this frame only; the match goes on.
    if (!decoded.ok()) return;
    packet_received.emit(*kind, decoded.value, int(frame[1]));
}

}  // namespace qrv::shell
