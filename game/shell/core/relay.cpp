/*
 * Matches players into rooms and passes game frames between a room's host and its guests. step()
 * lets the network handlers run, takes in new connections, polls those with news or too long a
 * silence, and answers discovery queries. Text messages go to handle_control, which places a
 * connection in a room or starts the room; binary ones go to forward, which acts once the room has
 * started. connections_ owns the connections and rooms_ the rooms, linked by plain pointers, so a
 * connection leaves through remove_connection, which delays its destruction until a running step
 * ends.
 */
#include "game/shell/core/relay.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "engine/core/log.h"
#include "engine/net/tcp_server.h"
#include "engine/net/udp_socket.h"
#include "engine/net/websocket_peer.h"
#include "game/shell/core/field_rules.h"
#include "game/shell/core/lan_discovery.h"

namespace qrv::shell {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Tables

int Relay::role_class(int64_t loadout) {
    // The row index is the class. A loadout found in no row counts as class 0, so an unknown id is
    // not reported.
    for (size_t row = 0; row < BRITISH_LOADOUTS.size(); ++row) {
        for (int id : BRITISH_LOADOUTS[row]) {
            if (id == loadout) return int(row);
        }
    }
    return 0;
}

std::vector<int> Relay::fill_squad(std::vector<int> loadouts) {
    while (loadouts.size() < size_t(ROOM_SIZE)) {
        // Looked up again on each pass, so a loadout just added counts for the next place: 1 while
        // nobody is of class 1, otherwise 0. A list that is already full comes back unchanged.
        bool has_rifleman =
            std::any_of(loadouts.begin(), loadouts.end(), [](int id) { return role_class(id) == 1; });
        loadouts.push_back(has_rifleman ? 0 : 1);
    }
    return loadouts;
}

// ---------------------------------------------------------------------------------------------
// Rooms

int Relay::Room::team_count(int side) const {
    return int(std::count_if(members.begin(), members.end(),
                             [side](const Connection* c) { return c->team == side; }));
}

// The side matters only in PvP, where a side takes at most TEAM_SIZE members. Whether the room has
// started or is full as a whole is left to the caller.
bool Relay::Room::accepts(std::string_view requested_mode, int side) const {
    if (mode != requested_mode) return false;
    if (pvp()) return team_count(side) < TEAM_SIZE;
    return true;
}

// Two humans on opposite sides who both agreed to bots. It does not look at `started`, so
// start_room can still ask it after marking the room.
bool Relay::Room::can_start_duo() const {
    return pvp() && members.size() == 2 && members[0]->team != members[1]->team && members[0]->pvp_bots &&
           members[1]->pvp_bots;
}

// ---------------------------------------------------------------------------------------------
// Server

namespace {

int64_t steady_milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<int64_t> member_integer(const json& message, const char* key) {
    return integral_value(json_member(message, key));
}

}  // namespace

Relay::Relay(boost::asio::io_context& io, Clock clock) : io_(io), clock_(std::move(clock)) {
    // Only differences between readings are used, for silence and rate windows, so the default is
    // a steady clock that changes of the system time do not move.
    if (!clock_) clock_ = steady_milliseconds;
}

Relay::~Relay() {
    shutdown();
}

namespace {

using Request = Relay::Request;
using Reply = Relay::Reply;
using RequestField = FieldRule<Request>;
using ReplyField = FieldRule<Reply>;

// The fallback values are chosen to fail the checks in handle_request. A PvP request without a
// team reads as -1 and one with team 5 as -2, and both are refused because only 0 and 1 pass. The
// two rules numbers have a range of one value, so a different number reads as -1. A bad
// release_build becomes 0, which merely keeps the update gate quiet.
const RequestField REQUEST_FIELDS[] = {
    RequestField::integer_field("release_build", &Request::release_build, 1, ReleaseManifest::MAX_BUILD, 0, 0),
    RequestField::text_field("mode", &Request::mode, Relay::COOP_MODE),
    RequestField::integer_field("role", &Request::role, 0, int64_t(Relay::BRITISH_WEAPONS.size()) - 1, -1, -1),
    RequestField::integer_field("team", &Request::team, -1, 1, -1, -2),
    RequestField::integer_field("pvp_rules", &Request::pvp_rules, Relay::PVP_RULES, Relay::PVP_RULES, -1, -1),
    RequestField::integer_field("field_rules", &Request::field_rules, Relay::FIELD_RULES, Relay::FIELD_RULES, -1,
                                -1),
    RequestField::text_field("map", &Request::map, Relay::PORT_MAP),
    RequestField::integer_field("field", &Request::field, 0, Rules::SCENARIO_COUNT - 1, 0, -1),
    RequestField::flag_field("expanded_loadouts", &Request::expanded_loadouts),
    RequestField::flag_field("pvp_bots", &Request::pvp_bots),
};

const ReplyField REPLY_FIELDS[] = {
    ReplyField::maybe_integer_field("version", &Reply::version),
    ReplyField::text_field("type", &Reply::type),
    ReplyField::text_field("mode", &Reply::mode, Relay::COOP_MODE),
    ReplyField::maybe_integer_field("count", &Reply::count),
    ReplyField::flag_field("can_start_duo", &Reply::can_start_duo),
    ReplyField::integer_list_field("teams", &Reply::teams, Relay::MAX_REPLY_LIST),
    ReplyField::integer_list_field("weapons", &Reply::weapons, Relay::MAX_REPLY_LIST),
    ReplyField::maybe_integer_field("role", &Reply::role),
    ReplyField::maybe_integer_field("seat", &Reply::seat),
    ReplyField::text_field("map", &Reply::map, Relay::PORT_MAP),
    ReplyField::maybe_integer_field("field", &Reply::field, 0, Rules::SCENARIO_COUNT - 1),
    ReplyField::raw_field("release", &Reply::release),
};

}  // namespace

Relay::Request Relay::read_request(const json& message) {
    return read_fields<Request>(message, REQUEST_FIELDS);
}

Relay::Reply Relay::read_reply(const json& message) {
    return read_fields<Reply>(message, REPLY_FIELDS);
}

qrv::NetError Relay::listen(uint16_t port, std::string_view address, bool announce) {
    // A relay that is already listening keeps its server; the second call changes nothing.
    if (server_ && server_->is_listening()) return qrv::NetError::UNAVAILABLE;
    server_ = std::make_unique<qrv::TCPServer>(io_);
    qrv::NetError error = server_->listen(port, address);
    if (error != qrv::NetError::OK) {
        server_.reset();
        return error;
    }
    announcing_ = false;
    // Discovery is an extra: when its port cannot be bound, the relay still listens and reports
    // OK, but answers no queries.
    if (announce) {
        discovery_ = std::make_unique<qrv::UDPSocket>(io_);
        if (discovery_->bind(discovery_port_, "*") == qrv::NetError::OK) {
            announcing_ = true;
        } else {
            discovery_.reset();
        }
    }
    return qrv::NetError::OK;
}

uint16_t Relay::get_listening_port() const {
    return server_ ? server_->get_local_port() : 0;
}

uint16_t Relay::get_discovery_port() const {
    return discovery_ ? discovery_->get_local_port() : 0;
}

std::vector<const Relay::Room*> Relay::get_waiting_rooms() const {
    std::vector<const Room*> out;
    for (const auto& room : rooms_) {
        if (!room->started) out.push_back(room.get());
    }
    return out;
}

// Takes ownership of the peer in every case. At the connection limit the peer is closed and
// destroyed, and false is returned.
bool Relay::accept_peer(std::unique_ptr<qrv::MessagePeer> peer) {
    if (!peer) return false;
    if (connections_.size() >= MAX_CONNECTIONS) {
        peer->close_now();
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(peer);
    // Silence is counted from acceptance and renewed only by received messages, so the opening
    // handshake has to fit into SILENCE_MS as well.
    int64_t now = clock_();
    connection->last_seen = now;
    connection->window_start = now;
    connections_.push_back(std::move(connection));
    return true;
}

void Relay::step() {
    // Handlers only move bytes into the peers' queues; everything else happens below.
    if (io_.stopped()) io_.restart();
    // poll() runs the handlers that are ready and returns without waiting. A stopped context would
    // run none, hence the restart before it.
    io_.poll();
    step_after_io();
}

void Relay::step_after_io() {
    // While this is set, remove_connection parks removed connections in graveyard_ instead of
    // destroying them, because the loops below and their callees still hold pointers to them.
    stepping_ = true;
    if (server_) {
        while (std::optional<boost::asio::ip::tcp::socket> socket = server_->take_connection()) {
            // Checked before a WebSocket peer is built for the socket. accept_peer repeats the
            // check for peers that are handed to it directly.
            if (connections_.size() >= MAX_CONNECTIONS) {
                boost::system::error_code ignored;
                socket->close(ignored);
                continue;
            }
            qrv::WebSocketPeer::Limits limits;
            limits.inbound_message_max = RECEIVE_BUFFER;
            // One byte over the wire's send buffer: a receiver whose backlog is at the limit must still
            // take the largest forwarded frame, which carries the inserted seat.
            limits.outbound_bytes_max = SEND_BUFFER + 1;
            limits.max_queued_messages = MAX_QUEUED_FRAMES;
            auto peer = std::make_unique<qrv::WebSocketPeer>(io_, limits);
            if (peer->accept_stream(std::move(*socket)) == qrv::NetError::OK) accept_peer(std::move(peer));
        }
    }

    // One reading of the clock serves the whole step. A connection is looked at when its peer marks
    // news or its silence runs out; the others have nothing to take. Most steps (after a finished
    // write, say) find none, and then nothing more is done.
    int64_t now = clock_();
    auto due = [now](const Connection& c) {
        return c.socket->has_activity() || now - c.last_seen > SILENCE_MS;
    };
    if (std::any_of(connections_.begin(), connections_.end(), [&due](const auto& c) { return due(*c); })) {
        // Polling may remove connections: go through the list as it was.
        std::vector<Connection*>& snapshot = step_connections_;
        // The list is a member so that its storage is reused from step to step.
        snapshot.clear();
        for (const auto& connection : connections_)
            snapshot.push_back(connection.get());
        for (Connection* connection : snapshot) {
            // An earlier connection's messages may have removed this one. Its object still exists
            // in graveyard_, so the flag can be read, but it must not be polled again.
            if (!connection->removed && due(*connection)) poll_connection(*connection, now);
        }
    }

    if (announcing_) answer_discovery();
    stepping_ = false;
    // No pointer from the snapshot is used past this point, so the connections removed during the
    // step can now be destroyed.
    graveyard_.clear();
}

void Relay::poll_connection(Connection& c, int64_t now) {
    // Cleared before the messages are taken, so that news marked while they are handled is kept
    // for the next step.
    c.socket->clear_activity();
    qrv::MessagePeer::State state = c.socket->get_ready_state();
    if (state == qrv::MessagePeer::State::CLOSED || now - c.last_seen > SILENCE_MS) {
        remove_connection(c);
        return;
    }
    // A peer still in its handshake has nothing to read yet; the silence limit above applies to it
    // all the same.
    if (state != qrv::MessagePeer::State::OPEN) return;
    if (now - c.window_start >= RATE_WINDOW_MS) {
        // A connection is looked at only when something arrived, so the windows that would have begun
        // in between are counted out here: the one `now` falls in begins a whole number of windows
        // after the last, as if the connection had been looked at all along.
        c.window_start = now - (now - c.window_start) % RATE_WINDOW_MS;
        c.frames_in_window = 0;
    }
    qrv::PeerMessage message;
    while (!c.removed && c.socket->take_message(message)) {
        c.frames_in_window += 1;
        // Text and binary messages share one count, and the first one over the limit ends the
        // connection unhandled. Refusing empty messages here is what lets forward read the first
        // byte without a check.
        if (message.empty() || message.size() > MAX_FRAME || c.frames_in_window > MAX_FRAMES_PER_WINDOW) {
            remove_connection(c);
            return;
        }
        c.last_seen = now;
        if (message.text) {
            if (message.size() > MAX_CONTROL_MESSAGE) {
                remove_connection(c);
                return;
            }
            handle_control(c, message.bytes());
        } else {
            // The message is handed over whole so that forward can reuse its buffer; the next
            // take_message fills it anew.
            forward(c, std::move(message));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Control messages

void Relay::handle_control(Connection& c, std::span<const uint8_t> text) {
    // Parsing without exceptions turns malformed text into a discarded value, which is no object
    // and so gets the same answer as a missing or different version. The connection stays open
    // after that answer.
    json message = json::parse(text.begin(), text.end(), nullptr, false);
    if (!message.is_object() || member_integer(message, "version") != VERSION) {
        send_simple(c, "incompatible");
        return;
    }
    const json& type_value = json_member(message, "type");
    // The view points into `message` and stays valid because `message` lives until the function
    // returns. A type that is no text becomes empty, which matches none of the types below.
    std::string_view type = type_value.is_string()
                                ? std::string_view(type_value.get_ref<const std::string&>())
                                : std::string_view();
    if (type == "ping") {
        // A release may appear while a player waits in a room. The ping then brings the update
        // notice in place of the pong; once the match has started, pings are simply answered.
        if (c.room && !c.room->started && c.release_build > 0) {
            std::optional<ReleaseRecord> release = current_release();
            if (gate_fires(c.release_build, release)) {
                send_update_required(c, *release);
                return;
            }
        }
        send_simple(c, "pong");
        return;
    }
    if (c.room) {
        // Only the host's early start is acted on from inside a room; anything else is ignored.
        if (type == "start" && !c.room->started && !c.room->members.empty() && c.room->members[0] == &c) {
            request_start(*c.room);
        }
        return;
    }
    if (type != "host" && type != "join") {
        send_simple(c, "incompatible");
        return;
    }
    handle_request(c, message, type == "host");
}

void Relay::handle_request(Connection& c, const json& message, bool host) {
    const Request r = read_request(message);
    // An outdated client is told so before anything else and placed nowhere.
    std::optional<ReleaseRecord> release = current_release();
    if (gate_fires(r.release_build, release)) {
        send_update_required(c, *release);
        return;
    }

    const std::string& mode = r.mode;
    bool pvp = mode == PVP_MODE;
    bool fields = mode == FIELD_MODE;
    bool coop = mode == COOP_MODE;
    const int team = int(r.team);
    // The checks gather into one flag, and the connection is not touched until all have passed, so
    // a refused request leaves its earlier values as they were.
    bool valid = r.role >= 0 && (coop || pvp || fields);
    if (pvp && r.pvp_rules != PVP_RULES) valid = false;
    if (fields && r.field_rules != FIELD_RULES) valid = false;
    if (pvp && team != 0 && team != 1) valid = false;
    // Loadouts above UNARMED_ROLE need the expanded_loadouts flag and are closed to PvP side 1
    // even with it.
    if (valid && r.role > UNARMED_ROLE && (!r.expanded_loadouts || (pvp && team == 1))) valid = false;
    const std::string& map = r.map;
    // Only a hosting request has its map checked. A joiner's map is not used: it plays on the map
    // of the room it lands in.
    if (valid && coop && host &&
        std::find(CAMPAIGN_MAPS.begin(), CAMPAIGN_MAPS.end(), map) == CAMPAIGN_MAPS.end()) {
        valid = false;
    }
    // The rule above keeps it in range; -1 (not a trial) names no scenario.
    const std::optional<Rules::Scenario> field = Rules::scenario_of(r.field);
    if (valid && fields && !field) valid = false;
    if (!valid) {
        send_simple(c, "incompatible");
        return;
    }

    c.role = int(r.role);
    c.expanded_loadouts = r.expanded_loadouts;
    // Outside PvP the side is stored as -1 whatever the request said, and that is what the
    // "matched" message later lists for each member.
    c.team = pvp ? team : -1;
    c.pvp_bots = r.pvp_bots;
    c.release_build = r.release_build;
    c.seat = -1;

    if (host) {
        auto room = std::make_unique<Room>();
        room->mode = mode;
        if (coop) room->campaign_map = map;
        if (fields) room->field_scenario = *field;
        // The host is the first member and stays so: guests are appended behind it, and when it
        // leaves the whole room is dissolved. Other methods rely on members[0] for this.
        room->members.push_back(&c);
        c.host = true;
        c.room = room.get();
        rooms_.push_back(std::move(room));
        send_waiting(*c.room);
        return;
    }

    c.host = false;
    // Rooms are tried in the order they were opened, and the first one that passes every test is
    // taken.
    for (const auto& candidate : rooms_) {
        Room& room = *candidate;
        if (room.started || room.members.empty() || room.members.size() >= room.full_size()) continue;
        const Connection& room_host = *room.members[0];
        if (room_host.expanded_loadouts != c.expanded_loadouts) continue;
        // Different scenarios may share a room unless either is standalone. The joiner then plays
        // the room's scenario, since start_room sends that one and not the joiner's wish.
        if (fields && room.field_scenario != *field &&
            (Rules::standalone_scenario(*field) || Rules::standalone_scenario(room.field_scenario))) {
            continue;
        }
        if (!room.accepts(mode, c.team)) continue;
        // A host whose socket is closing is still listed until it is polled. Joining it would end
        // in a dissolved room a moment later.
        if (room_host.socket->get_ready_state() != qrv::MessagePeer::State::OPEN) continue;
        // Asked last because it also sends update notices to outdated members. The newcomer passed
        // the same gate at the top of the function.
        if (!room_current(room)) continue;
        room.members.push_back(&c);
        c.room = &room;
        if (room.members.size() >= room.full_size()) {
            start_room(room);
        } else {
            send_waiting(room);
        }
        return;
    }
    // The connection stays open without a room, so the client may send another request on it.
    json empty = {{"type", "empty"}, {"mode", mode}};
    send_control(c, std::move(empty));
}

void Relay::request_start(Room& room) {
    // A PvP room starts early only as a duo; the other modes need two members. If someone in the
    // room is outdated, the start is dropped after that member has been told.
    bool can_start = room.can_start_duo() || (!room.pvp() && room.members.size() >= 2);
    if (can_start && room_current(room)) start_room(room);
}

void Relay::start_room(Room& room) {
    if (room.started) return;
    room.started = true;
    std::vector<int> loadouts;
    std::vector<int> sides;
    for (size_t seat = 0; seat < room.members.size(); ++seat) {
        Connection& member = *room.members[seat];
        // Seats follow the order of joining, which gives the host seat 0. The seat is also the
        // index into the weapons and teams lists.
        member.seat = int(seat);
        loadouts.push_back(member.role);
        sides.push_back(member.team);
    }
    // Additions go behind the humans, so the human seats keep their own loadouts.
    std::vector<int> weapons = room.pvp() ? loadouts : fill_squad(loadouts);
    std::vector<int> teams = sides;
    if (room.can_start_duo()) {
        // One bot per human, on that human's side, carrying what complements the human's class.
        for (size_t i = 0; i < loadouts.size(); ++i) {
            // For humans of class 0 on side 0 and class 1 on side 1, the bots get loadouts 1 and
            // 0, and teams becomes 0, 1, 0, 1. The bots thus take seats 2 and 3.
            weapons.push_back(role_class(loadouts[i]) == 0 ? 1 : 0);
            teams.push_back(sides[i]);
        }
    }
    // "count" holds the humans only, so entries of "weapons" beyond it belong to bots. The loop
    // can walk the member list directly because send_control may close a socket but does not
    // remove a connection.
    for (Connection* member : room.members) {
        json matched = {
            {"type", "matched"},        {"seat", member->seat},
            {"weapons", weapons},       {"count", room.members.size()},
            {"mode", room.mode},        {"teams", teams},
            {"map", room.campaign_map}, {"field", Rules::index(room.field_scenario)},
        };
        send_control(*member, std::move(matched));
    }
}

// ---------------------------------------------------------------------------------------------
// Update gate

std::optional<ReleaseRecord> Relay::current_release() const {
    // Without a release file there is no release to compare with, and the update gate stays open
    // for everyone.
    if (release_file_.empty()) return std::nullopt;
    return ReleaseManifest::read_manifest(release_file_);
}

bool Relay::gate_fires(int64_t release_build, const std::optional<ReleaseRecord>& release) const {
    // Build 0 means the client named none, and it is let through. Build 7 is stopped by release 8,
    // while build 8 is not. A true result also means that `release` holds a record, which callers
    // depend on when they dereference it.
    return release_build != 0 && release && release->build > release_build;
}

bool Relay::room_current(Room& room) {
    std::optional<ReleaseRecord> release = current_release();
    bool current = true;
    // The loop does not stop at the first outdated member, so that each of them gets the notice.
    for (Connection* member : room.members) {
        if (gate_fires(member->release_build, release)) {
            send_update_required(*member, *release);
            current = false;
        }
    }
    return current;
}

// ---------------------------------------------------------------------------------------------
// Game frames

void Relay::forward(Connection& sender, qrv::PeerMessage&& message) {
    Room* room = sender.room;
    if (!room || !room->started || room->members.empty()) return;
    std::span<const uint8_t> frame = message.bytes();
    // Copied out now because `frame` points into the message's storage, which is moved and
    // overwritten below.
    const uint8_t kind_byte = frame[0];
    std::optional<PacketKind> kind = packet_kind_of(kind_byte);
    if (!kind) return;
    bool from_host = room->members[0] == &sender;
    // Traffic runs in fixed directions: snapshots and advances from the host, input, readiness and
    // requests to it. A frame of the wrong kind is ignored without ending the connection.
    if (from_host) {
        if (kind != SNAPSHOT_PACKET && kind != ADVANCE_PACKET) return;
    } else {
        if (kind != INPUT_PACKET && kind != READY_PACKET && kind != REQUEST_PACKET) return;
        if (frame.size() > MAX_CLIENT_FRAME) return;
    }
    // The outgoing frame is the kind, the sender's seat, then the rest unchanged: written over the
    // received one where a spare byte precedes it, so a snapshot is never copied.
    std::vector<uint8_t> out;
    if (message.offset >= 1) {
        size_t size = frame.size();
        out = std::move(message.storage);
        // For a 10-byte frame at offset 4, three bytes are erased, which leaves one spare byte and
        // then the frame. After the resize to 11 the kind goes into the spare byte, and the seat
        // later overwrites the kind's old place.
        if (message.offset > 1) out.erase(out.begin(), out.begin() + std::ptrdiff_t(message.offset - 1));
        out.resize(size + 1);
        out[0] = kind_byte;
    } else {
        out.reserve(frame.size() + 1);
        out.push_back(kind_byte);
        out.push_back(0);
        out.insert(out.end(), frame.begin() + 1, frame.end());
    }
    // The seat comes from the relay's own record of the sender, not from anything in the frame.
    out[1] = uint8_t(sender.seat);
    // All receivers share this one buffer, so a host's frame is not copied for each guest.
    qrv::SharedBytes shared = std::make_shared<const std::vector<uint8_t>>(std::move(out));
    bool may_skip = kind == INPUT_PACKET || kind == SNAPSHOT_PACKET;

    // Copied: removing a receiver dissolves the room and empties its member list.
    std::vector<Connection*> receivers;
    if (from_host) {
        for (Connection* member : room->members) {
            if (member != &sender) receivers.push_back(member);
        }
    } else {
        receivers.push_back(room->members[0]);
    }
    for (Connection* receiver : receivers) {
        // A full frame queue is a backlog too: input and snapshots are resent anyway, but readiness,
        // requests and advances must never vanish. They make room by taking back the oldest queued
        // input or snapshot; a receiver that still cannot take them is dropped.
        qrv::MessagePeer& socket = *receiver->socket;
        bool delivered = false;
        // A repeated pass happens only after one droppable frame was taken from the queue. The
        // loop ends when the frame is sent, when an error other than a full queue occurs, or when
        // nothing droppable is left.
        for (;;) {
            const bool backlogged = socket.get_outbound_buffered_amount() > MAX_BACKLOG;
            if (!backlogged) {
                const qrv::NetError error = socket.send(shared, false);
                delivered = error == qrv::NetError::OK;
                if (delivered || error != qrv::NetError::QUEUE_FULL) break;
            }
            if (may_skip || !socket.drop_oldest_queued(is_droppable_frame)) break;
        }
        if (delivered || may_skip) continue;
        remove_connection(*receiver);
        // Removing a receiver has dissolved the started room and told the others, so there is
        // nobody left to deliver to.
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Removal

void Relay::remove_connection(Connection& c) {
    if (c.removed) return;
    c.removed = true;
    c.socket->close_now();
    auto it =
        std::find_if(connections_.begin(), connections_.end(), [&c](const auto& p) { return p.get() == &c; });
    // Holds the connection alive after it leaves the list, because `c` is still used below.
    // Outside a step it is destroyed before this function returns, and the caller's reference is
    // then dead.
    std::unique_ptr<Connection> owned;
    if (it != connections_.end()) {
        owned = std::move(*it);
        connections_.erase(it);
    }
    if (Room* room = c.room) {
        c.room = nullptr;
        bool was_host = !room->members.empty() && room->members[0] == &c;
        room->members.erase(std::remove(room->members.begin(), room->members.end(), &c), room->members.end());
        // A guest leaving a waiting room only changes the count for the rest. The loss of the
        // host, or of anyone during a match, ends the room for all.
        if (was_host || room->started) {
            dissolve(*room);
        } else {
            send_waiting(*room);
        }
    }
    if (owned) graveyard_.push_back(std::move(owned));
    if (!stepping_) graveyard_.clear();
}

void Relay::dissolve(Room& room) {
    // The list is moved out first because remove_if destroys the room; `room` must not be used
    // after that. The members stay connected and may ask for a new room.
    std::vector<Connection*> members = std::move(room.members);
    room.members.clear();
    rooms_.remove_if([&room](const auto& p) { return p.get() == &room; });
    for (Connection* member : members) {
        member->room = nullptr;
        send_simple(*member, "left");
    }
}

// Closes everything without sending "left". A repeated call, such as the one from the destructor,
// finds nothing to do, and listen() can be used again afterwards.
void Relay::shutdown() {
    for (const auto& connection : connections_) {
        connection->room = nullptr;
        connection->socket->close_now();
    }
    connections_.clear();
    graveyard_.clear();
    rooms_.clear();
    if (discovery_) discovery_->close();
    discovery_.reset();
    announcing_ = false;
    if (server_) server_->stop();
    server_.reset();
}

// ---------------------------------------------------------------------------------------------
// Messages to clients

void Relay::send_control(Connection& c, json message) {
    // These three are written last and replace keys of the same name. "host" and "role" describe
    // the receiver itself, so the same event reads differently for each member.
    message["version"] = VERSION;
    message["host"] = c.host;
    message["role"] = c.role;
    std::string text = message.dump();
    // A connection that cannot take a control message would miss its match or its end: close it at
    // once, and the next poll removes it like any closed connection.
    if (c.socket->send_text(text) != qrv::NetError::OK) c.socket->close_now();
}

void Relay::send_simple(Connection& c, std::string_view type) {
    send_control(c, json{{"type", type}});
}

void Relay::send_waiting(Room& room) {
    for (Connection* member : room.members) {
        json waiting = {{"type", "waiting"}, {"count", room.members.size()}, {"mode", room.mode}};
        if (room.pvp()) {
            // Here "teams" is the number of players on side 0 and on side 1, whereas in "matched"
            // it lists the side of each seat.
            waiting["teams"] = {room.team_count(0), room.team_count(1)};
            waiting["can_start_duo"] = room.can_start_duo();
        }
        send_control(*member, std::move(waiting));
    }
}

void Relay::send_update_required(Connection& c, const ReleaseRecord& release) {
    send_control(c, json{{"type", "update_required"}, {"release", release.to_json()}});
}

// ---------------------------------------------------------------------------------------------
// Discovery

void Relay::answer_discovery() {
    qrv::UDPSocket::Datagram datagram;
    // Limits the work of one step; queries beyond it are left in the socket for a later step.
    for (int i = 0; i < MAX_DISCOVERY_ANSWERS; ++i) {
        if (!discovery_->receive(datagram)) break;
        std::string_view text(reinterpret_cast<const char*>(datagram.data.data()), datagram.data.size());
        std::optional<LanDiscovery::Query> query = LanDiscovery::parse_query(text);
        if (!query) continue;
        // Only mode and side are compared. A joiner with other loadout settings or another
        // scenario may still get an offer and then be answered "empty".
        bool fits = std::any_of(rooms_.begin(), rooms_.end(), [&query](const auto& room) {
            return !room->started && room->accepts(query->mode, query->side);
        });
        if (!fits) continue;
        // The port is read from the server, so a relay opened on port 0 announces the port the
        // system picked.
        std::string offer = LanDiscovery::offer_text(get_listening_port());
        // A lost offer is a lost datagram: the asker keeps waiting for other answers.
        NetError sent = discovery_->send_to(
            std::span(reinterpret_cast<const uint8_t*>(offer.data()), offer.size()), datagram.address, datagram.port);
        if (sent != NetError::OK) log_info("Local network offer not sent: %s", net_error_name(sent));
    }
}

}  // namespace qrv::shell
