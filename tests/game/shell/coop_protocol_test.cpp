// The session's side of the relay protocol against a scripted relay: the request, deadlines and
// pings, the reactions to each relay message, game frames, and the local-network path.
#include <gtest/gtest.h>

#include <limits>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <arpa/inet.h>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <optional>

#include "coop_fixture.h"
#include "engine/net/udp_socket.h"

namespace coop_test {
namespace {

using qrv::Variant;

// The status a failed coop attempt ends with when no local fallback is allowed; PvP attempts end
// with a text of their own.
const std::string COOP_UNREACHABLE = "Сервер коопа недоступен. Можно сыграть с ИИ.";

// An IPv4 address of this machine that is not loopback, if it has one.
std::optional<std::string> machine_ipv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::optional<std::string> found;
    // The loop ends through its condition once an address is found, instead of returning, so that
    // the list is still freed below.
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read. The family test is also what makes the cast to sockaddr_in valid.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        if (std::string_view(text).substr(0, 4) != "127.") found = text;
    }
    // The result holds its own copy of the text, so nothing points into the list any more.
    freeifaddrs(list);
    return found;
}

// The game already exists when build and env are set here. That works because the option callbacks
// in the fixture read these members at the moment they are called.
TEST_F(CoopFixture, TheRequestCarriesEveryKeyAndPingsKeepTheConnectionAlive) {
    build = 120;
    env["PELLIDOR_COOP_URL"] = "  ws://relay.test:9040/pellidor-coop/ \n";
    // Set before begin because the scenario travels in the request: it is the "field" of 4 in the
    // expected message.
    coop->field_scenario = qrv::shell::Rules::DEATH_RUN;
    coop->begin("host", 5, false, "fields", 1, "flanders");
    EXPECT_EQ(urls.back(), "ws://relay.test:9040/pellidor-coop/") << "blanks around the address are removed";
    EXPECT_EQ(coop->status, "Подключение к серверу…");
    EXPECT_TRUE(coop->busy);
    EXPECT_TRUE(coop->is_polling());
    EXPECT_FALSE(coop->is_lan_fallback_allowed()) << "an address of one's own means no local fall-back";
    frame();
    EXPECT_TRUE(wire().sent.empty()) << "nothing goes out while connecting";

    open();
    // Taken after open(), which runs the frame that sends the request and the first ping, so the
    // ping interval is measured from that frame.
    const double opened = now;
    std::vector<json> sent = wire().take_controls();
    ASSERT_EQ(sent.size(), 2u) << "the first ping goes out with the first request";
    json expected = {{"type", "host"},       {"version", 2},      {"role", 5},
                     {"mode", "fields"},     {"team", 1},         {"pvp_bots", true},
                     {"pvp_rules", 2},       {"field_rules", 2},  {"expanded_loadouts", true},
                     {"release_build", 120}, {"map", "flanders"}, {"field", 4}};
    // Whole objects are compared, so an extra key fails the test just as a missing or wrong one
    // does.
    EXPECT_EQ(sent[0], expected);
    expected["type"] = "ping";
    EXPECT_EQ(sent[1], expected);
    EXPECT_LE(sent[0].dump().size(), 256u);

    // This answer lifts the reply limit of about 3.5 seconds. Without it the attempt would fail
    // before the next ping is due.
    say(relay_message("waiting", {{"count", 1}, {"mode", "fields"}}));
    // say() has already used up a frame, so the wait is worked out from the opening time. Silence
    // at 3.9 seconds and one ping by 4.05 place the interval at about 4 seconds.
    wait(opened + 3.9 - now);
    EXPECT_TRUE(sent_types().empty());
    wait(0.15);
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"ping"}));
    // Covers roughly 4.05 to 8.05 seconds after the request, so just the ping due near 8 falls
    // inside.
    wait(4.0);
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"ping"}));
    EXPECT_TRUE(coop->busy) << "a waiting host has no time limit";
}

TEST_F(CoopFixture, AStartOrAPingThatCannotGoOutIsTriedAgain) {
    connected("host", 1);
    say(relay_message("waiting", {{"count", 2}}));
    const size_t accepted = wire().sent.size();
    // The limit equals the number of messages already on the wire, so the very next send is
    // refused.
    wire().accept_limit = accepted;  // the wire takes nothing more for now
    coop->start_room();
    EXPECT_TRUE(coop->busy) << "the room still waits";
    EXPECT_TRUE(coop->can_start_room());
    // Goes just past the ping interval, so that a ping falls due while the wire still refuses it.
    wait(Coop::PING_SECONDS + 0.1);
    EXPECT_EQ(wire().sent.size(), accepted) << "neither went out";
    // A refused ping stays due and goes out by itself. A refused start is not queued: the frame
    // below sends the ping alone, and the start needs a second call to start_room.
    wire().accept_limit = std::numeric_limits<size_t>::max();
    frame();
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"ping"})) << "the ping goes on the next frame";
    coop->start_room();
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"start"}));
}

TEST_F(CoopFixture, WithoutAnAddressThePublicRelayIsUsedAndTheLocalNetworkMayTakeOver) {
    // env is empty here, so the getenv callback returns null and the session falls back on its
    // built-in address.
    coop->begin("join", 1);
    EXPECT_EQ(urls.back(), Coop::public_relay_url());
    EXPECT_EQ(urls.back().rfind("wss://", 0), 0u);
    EXPECT_EQ(urls.back().substr(urls.back().size() - 15), "/pellidor-coop/");
    EXPECT_TRUE(coop->is_lan_fallback_allowed());

    // Called while the first attempt is still running: a new begin replaces the old attempt
    // without a cancel in between.
    coop->begin("join", 1, true);
    EXPECT_FALSE(coop->is_lan_fallback_allowed()) << "asked for the local network from the start";

    qrv::shell::CoopOptions o = options();
    o.browser = true;
    make_game(std::move(o));
    coop->begin("join", 1);
    EXPECT_FALSE(coop->is_lan_fallback_allowed()) << "the browser has no local network";
}

TEST_F(CoopFixture, AnAttemptFailsAtItsDeadlinesAndWhenItsConnectionEnds) {
    struct Case {
        const char* name;
        std::string mode;
        std::function<void(CoopFixture&)> script;  // after begin
        double alive_until;                        // seconds after begin still busy
        double failed_by;                          // seconds after begin no longer busy
    };
    // An unanswered attempt ends about 3.5 seconds after it starts. Once the connection opens, the
    // limit runs from the request, a frame or so later, hence the looser 3.6. Where alive_until is
    // 0 the busy check is skipped, and a failed_by of 1e9 stands for an attempt that is not
    // expected to fail.
    const std::vector<Case> cases = {
        {"never opens", "coop", [](CoopFixture&) {}, 3.45, 3.55},
        {"never opens, PvP", "pvp", [](CoopFixture&) {}, 3.45, 3.55},
        {"opens, no reply", "coop", [](CoopFixture& f) { f.open(); }, 3.45, 3.6},
        {"opens, only pongs", "coop",
         [](CoopFixture& f) {
             // A pong does not count as a reply to the request. Neither the one right after
             // opening nor the one two seconds later moves the limit, so this row fails at the
             // same time as the row with no reply at all.
             f.open();
             f.say(relay_message("pong"));
             f.wait(2.0);
             f.say(relay_message("pong"));
         },
         3.45, 3.6},
        {"waiting, then nothing", "coop",
         [](CoopFixture& f) {
             // A "waiting" is a real answer and removes the limit: the attempt must still be busy
             // after 60 seconds.
             f.open();
             f.say(relay_message("waiting", {{"count", 1}, {"mode", "coop"}}));
         },
         60.0, 1e9},
        {"closes before a match", "coop",
         [](CoopFixture& f) {
             f.open();
             f.wire().state = State::CLOSED;
         },
         0.0, 0.1},
    };
    // An address of one's own rules out the local network. Without it these host attempts would
    // move on to a local relay at the deadline instead of failing.
    env["PELLIDOR_COOP_URL"] = "ws://relay.test:1/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double started = now;
        // The row before may have left its attempt busy, as the waiting host does; begin starts
        // over regardless.
        coop->begin("host", 1, false, c.mode);
        c.script(*this);
        if (c.alive_until > 0) {
            // The script has already moved the clock by its own frames, so the remaining time is
            // counted from the start of the attempt and not from here.
            wait(started + c.alive_until - now);
            EXPECT_TRUE(coop->busy);
        }
        if (c.failed_by < 1e8) {
            wait(started + c.failed_by - now);
            EXPECT_FALSE(coop->busy);
            EXPECT_EQ(coop->status, c.mode == "pvp" ? "Сервер PvP недоступен." : COOP_UNREACHABLE);
            EXPECT_FALSE(coop->has_socket());
            EXPECT_FALSE(coop->is_polling());
        }
    }

    // The connect callback now returns null. No frame runs before the checks, so the failure has
    // to be reported inside begin itself.
    refuse_connect = true;
    coop->begin("join", 1);
    EXPECT_FALSE(coop->busy) << "a connection that cannot even start fails at once";
    EXPECT_EQ(coop->status, COOP_UNREACHABLE);
}

TEST_F(CoopFixture, RelayMessagesWhileWaiting) {
    struct Case {
        const char* name;
        std::string mode;
        std::string text;  // sent as it stands
        std::string status;
        bool busy;
    };
    // The status begin sets. Rows that expect it together with busy describe messages the session
    // ignores: the attempt simply goes on.
    const std::string connecting = "Подключение к серверу…";
    auto msg = [](const std::string& type, const json& fields = json::object()) {
        return relay_message(type, fields).dump();
    };
    // A numeric count is brought into the range 1 to 3 for display, so 7 shows as 3 and 0 as 1,
    // while a count that is absent, text or null makes the message ignored. 1e999 does not fit a
    // double. A missing mode passes in coop, as in the "count 2.0" row, but ends a PvP attempt.
    // PvP shows the two sides only when "teams" has two entries; otherwise it uses the squad
    // wording.
    const std::vector<Case> cases = {
        {"not JSON", "coop", "{\"type\":", connecting, true},
        {"not an object", "coop", "[\"waiting\"]", connecting, true},
        {"version 3", "coop", msg("waiting", {{"count", 2}, {"mode", "coop"}, {"version", 3}}), connecting,
         true},
        {"version as text", "coop", msg("waiting", {{"count", 2}, {"version", "2"}}), connecting, true},
        {"count 7 shown as a full squad", "coop", msg("waiting", {{"count", 7}, {"mode", "coop"}}),
         "Интернет · В отряде 3/3", true},
        {"count 2.0", "coop", msg("waiting", {{"count", 2.0}}), "Интернет · В отряде 2/3", true},
        {"count 0 shown as one", "fields", msg("waiting", {{"count", 0}, {"mode", "fields"}}),
         "Интернет · В отряде 1/3", true},
        {"no count", "coop", msg("waiting", {{"mode", "coop"}}), connecting, true},
        {"count as text", "coop", msg("waiting", {{"count", "2"}}), connecting, true},
        {"count null", "coop", "{\"type\":\"waiting\",\"version\":2,\"count\":null}", connecting, true},
        {"count too large for a real", "coop", "{\"type\":\"waiting\",\"version\":2,\"count\":1e999}",
         connecting, true},
        {"PvP sides", "pvp", msg("waiting", {{"count", 1}, {"mode", "pvp"}, {"teams", {1, 0}}}),
         "Британцы 1/2   ·   Немцы 0/2", true},
        {"PvP without two sides", "pvp", msg("waiting", {{"count", 1}, {"mode", "pvp"}, {"teams", {1}}}),
         "Интернет · В отряде 1/3", true},
        {"another mode", "coop", msg("waiting", {{"count", 1}, {"mode", "pvp"}}),
         "Сервер не поддерживает выбранный режим.", false},
        {"no mode in PvP", "pvp", msg("waiting", {{"count", 1}}), "Сервер не поддерживает выбранный режим.",
         false},
        {"empty", "coop", msg("empty", {{"mode", "coop"}}), "Свободных сессий нет.", false},
        {"empty in PvP", "pvp", msg("empty", {{"mode", "pvp"}}), "Нет свободных мест за эту сторону.", false},
        {"left", "coop", msg("left"), "Игрок вышел из сессии.", false},
        {"incompatible", "coop", msg("incompatible"), "Версии игры не совпадают.", false},
        {"unknown type", "coop", msg("hello"), connecting, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // connected() sets an address of one's own, so an "empty" ends the join here. With the
        // public relay the same message would start a local search instead.
        connected("join", 1, c.mode);
        // Pushed as raw text because some rows are not valid JSON and could not be built as a json
        // value.
        wire().push_text(c.text);
        frame();
        EXPECT_EQ(coop->status, c.status);
        EXPECT_EQ(coop->busy, c.busy);
    }
}

TEST_F(CoopFixture, WaitingRoomsTellWhetherTheHostMayStart) {
    struct Case {
        const char* name;
        std::string request;
        std::string mode;
        json waiting;
        bool can_start;
    };
    // Starting takes the host's seat and at least two players. In PvP a pair also needs
    // can_start_duo as a real boolean true: the number 1 is not accepted. The coop host needs no
    // such flag.
    const std::vector<Case> cases = {
        {"host alone", "host", "coop", {{"count", 1}}, false},
        {"host with one more", "host", "coop", {{"count", 2}}, true},
        {"joiner", "join", "coop", {{"count", 2}}, false},
        {"PvP pair that may not start", "host", "pvp", {{"count", 2}, {"can_start_duo", false}}, false},
        {"PvP duo", "host", "pvp", {{"count", 2}, {"can_start_duo", true}}, true},
        {"PvP duo flag as a number", "host", "pvp", {{"count", 2}, {"can_start_duo", 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connected(c.request, 1, c.mode);
        json m = relay_message("waiting", c.waiting);
        // PvP refuses a "waiting" without a mode, which would end the attempt before
        // can_start_room is asked.
        m["mode"] = c.mode;
        say(m);
        EXPECT_EQ(coop->can_start_room(), c.can_start);
        // Called in the refused rows too, to show that start_room checks the condition itself and
        // does not rely on the caller having asked first.
        coop->start_room();
        std::vector<json> sent = wire().take_controls();
        if (c.can_start) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].value("type", ""), "start");
            // The twelve keys are the same set that the first test spells out for the request and
            // the ping.
            EXPECT_EQ(sent[0].size(), 12u) << "every message carries every key";
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
    connected("host", 1);
    say(relay_message("waiting", {{"count", 2}}));
    // No frame runs after this change, so can_start_room must look at the socket's present state
    // and not at what the last "waiting" said.
    wire().state = State::CONNECTING;
    EXPECT_FALSE(coop->can_start_room()) << "only with an open socket";
}

TEST_F(CoopFixture, UpdateRequiredHandsTheReleaseOnAndClearsTheStatus) {
    connected("join", 1);
    json release = {{"build", 130}, {"version", "1.3"}};
    say(relay_message("update_required", {{"release", release}}));
    // The release object reaches the offer callback unchanged. The status is cleared through the
    // signal as well, so a listener sees the empty text last.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], release);
    EXPECT_EQ(coop->status, "");
    EXPECT_EQ(statuses.back(), "");
    EXPECT_FALSE(coop->busy);
}

// ---------------------------------------------------------------------------------------------
// matched

struct MatchedCase {
    const char* name;
    std::string mode;
    // The loadout passed to begin. It is also the "role" of the message unless the row overrides
    // it, and a match is taken only if the two agree.
    int role;
    // The side passed to begin; in PvP the "teams" entry of the own seat must equal it.
    int side;
    json message;  // the fields of "matched" besides type, version, role and mode
    bool taken;
    std::string scene = "";  // where a taken match goes
};

TEST_F(CoopFixture, MatchedIsTakenOnlyWhenEveryFieldFits) {
    // Seat 1 holds weapon 5, the loadout these rows ask for. Moving the seat to 0 alone therefore
    // breaks the match, because weapon 0 sits there.
    const json coop_base = {{"seat", 1},         {"weapons", {0, 5, 1}}, {"count", 2},
                            {"teams", {-1, -1}}, {"map", "port"},        {"field", 0}};
    // PvP lists weapons and sides for four seats even when only two people play. Seat 1 holds
    // weapon 1 on side 0, which fits a request for loadout 1 and side 0.
    const json pvp_base = {{"seat", 1}, {"weapons", {0, 1, 1, 0}}, {"count", 2}, {"teams", {1, 0, 1, 0}}};
    const json field_base = {{"seat", 1}, {"weapons", {0, 1, 1}}, {"count", 2}, {"field", 3}};
    // The base is taken by value, so a row changes only its own copy. A null removes the key
    // instead of storing null.
    auto with = [](json base, const json& changes) {
        for (auto& [key, value] : changes.items()) {
            if (value.is_null()) {
                base.erase(key);
            } else {
                base[key] = value;
            }
        }
        return base;
    };
    // Rejected rows are built to break one rule while the others still hold. For example, seat 2
    // with count 2 asks for loadout 1, which weapons[2] does hold, so only the seat is out of
    // range. In PvP the sides {0, 0, 1, 1} fail for a duo, whose two players would share side 0,
    // but pass for four. {1, 0, 0, 0} separates the first two players yet fails because the sides
    // are uneven.
    const std::vector<MatchedCase> cases = {
        {"campaign", "coop", 5, 0, coop_base, true, "dev/pixel_camera/depot_entry"},
        {"version 2.0", "coop", 5, 0, with(coop_base, {{"version", 2.0}}), true,
         "dev/pixel_camera/depot_entry"},
        {"version 3", "coop", 5, 0, with(coop_base, {{"version", 3}}), false},
        {"another role", "coop", 5, 0, with(coop_base, {{"role", 4}}), false},
        {"role as 5.0", "coop", 5, 0, with(coop_base, {{"role", 5.0}}), true, "dev/pixel_camera/depot_entry"},
        {"four weapons in the campaign", "coop", 5, 0, with(coop_base, {{"weapons", {0, 5, 1, 0}}}), false},
        {"weapon 13", "coop", 5, 0, with(coop_base, {{"weapons", {0, 5, 13}}}), false},
        {"weapon as text", "coop", 5, 0, with(coop_base, {{"weapons", {"0", 5, 1}}}), false},
        {"the own seat holds another loadout", "coop", 5, 0, with(coop_base, {{"seat", 0}}), false},
        {"count 1", "coop", 5, 0, with(coop_base, {{"count", 1}}), false},
        {"count 4", "coop", 5, 0, with(coop_base, {{"count", 4}}), false},
        {"seat beyond the count", "coop", 1, 0, with(coop_base, {{"seat", 2}, {"weapons", {0, 5, 1}}}),
         false},
        {"seat -1", "coop", 5, 0, with(coop_base, {{"seat", -1}}), false},
        {"unknown map", "coop", 5, 0, with(coop_base, {{"map", "moon"}}), false},
        {"map as a number", "coop", 5, 0, with(coop_base, {{"map", 1}}), false},
        {"no map", "coop", 5, 0, with(coop_base, {{"map", nullptr}}), true, "dev/pixel_camera/depot_entry"},
        {"Flanders", "coop", 5, 0, with(coop_base, {{"map", "flanders"}}), true,
         "dev/pixel_camera/flanders_battle"},
        {"PvP duo", "pvp", 1, 0, pvp_base, true, "dev/pixel_camera/pvp_arena"},
        {"PvP host, sides alternating", "pvp", 1, 0,
         with(pvp_base, {{"seat", 0}, {"weapons", {1, 0, 0, 1}}, {"teams", {0, 1, 0, 1}}}), true,
         "dev/pixel_camera/pvp_arena"},
        {"PvP count 3", "pvp", 1, 0, with(pvp_base, {{"count", 3}}), false},
        {"PvP duo on one side", "pvp", 1, 0, with(pvp_base, {{"teams", {0, 0, 1, 1}}}), false},
        {"PvP four, sides in pairs", "pvp", 1, 0, with(pvp_base, {{"count", 4}, {"teams", {0, 0, 1, 1}}}),
         true, "dev/pixel_camera/pvp_arena"},
        {"PvP three on one side", "pvp", 1, 0, with(pvp_base, {{"teams", {1, 0, 0, 0}}}), false},
        {"PvP own seat on the other side", "pvp", 1, 0, with(pvp_base, {{"teams", {0, 1, 0, 1}}}), false},
        {"PvP three sides", "pvp", 1, 0, with(pvp_base, {{"teams", {1, 0, 1}}}), false},
        {"PvP side 2", "pvp", 1, 0, with(pvp_base, {{"teams", {1, 0, 1, 2}}}), false},
        {"PvP three weapons", "pvp", 1, 0, with(pvp_base, {{"weapons", {0, 1, 1}}}), false},
        {"trial", "fields", 1, 0, field_base, true, "dev/pixel_camera/battle"},
        {"trial 2.0", "fields", 1, 0, with(field_base, {{"field", 2.0}}), true, "dev/pixel_camera/battle"},
        {"rear life", "fields", 1, 0, with(field_base, {{"field", 5}}), true, "dev/pixel_camera/fields"},
        {"trial 8", "fields", 1, 0, with(field_base, {{"field", 8}}), false},
        {"trial as text", "fields", 1, 0, with(field_base, {{"field", "1"}}), false},
        {"no trial", "fields", 1, 0, with(field_base, {{"field", nullptr}}), false},
    };
    for (const MatchedCase& c : cases) {
        SCOPED_TRACE(c.name);
        connected("join", c.role, c.mode, c.side);
        // Puts the attempt in a waiting room first, so that the reply limit is gone and only the
        // content of "matched" decides the outcome.
        say(relay_message("waiting", {{"count", 1}, {"mode", c.mode}}));
        json m = relay_message("matched", {{"role", c.role}, {"mode", c.mode}});
        for (auto& [key, value] : c.message.items())
            m[key] = value;
        say(m);
        EXPECT_EQ(coop->online, c.taken);
        // A "matched" that does not fit is ignored, not treated as a failure: the attempt stays
        // busy and the menu stays open.
        EXPECT_EQ(coop->busy, !c.taken);
        if (!c.taken) {
            EXPECT_EQ(scene(), Coop::MENU);
            continue;
        }
        EXPECT_EQ(scene(), c.scene);
        EXPECT_EQ(coop->seat, c.message["seat"].get<int>());
        EXPECT_EQ(coop->authority, coop->seat == 0);
        EXPECT_EQ(coop->human_count, c.message["count"].get<int>());
        EXPECT_EQ(json(coop->squad_weapons), c.message["weapons"]);
        // Also 1 for the later rows, although the same session has already played other matches:
        // the count starts over with a new match.
        EXPECT_EQ(coop->epoch, 1);
        if (c.mode == "pvp") {
            EXPECT_EQ(json(coop->teams), c.message["teams"]);
        } else if (c.mode == "fields") {
            EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), c.message["field"].get<int>());
        } else {
            // A campaign message without a map is played on "port".
            EXPECT_EQ(coop->campaign_map, c.message.value("map", "port"));
        }
        // Once online, a second "matched" (or anything of the attempt) changes nothing.
        say(relay_message("matched", {{"role", c.role}, {"mode", "pvp"}, {"seat", 0}}));
        // The second message names seat 0, so in the rows that play at seat 1 the seat would
        // change if it were taken.
        EXPECT_TRUE(coop->online);
        EXPECT_EQ(coop->seat, c.message["seat"].get<int>());
        // Leaves the battle, and the frame lets the scene change happen, so that a rejected row
        // coming next finds the menu.
        coop->leave_battle();
        frame();
    }
}

// ---------------------------------------------------------------------------------------------
// Game frames

TEST_F(CoopFixture, GameFramesAreTakenOnlyWhileOnlineAndWhole) {
    struct Got {
        int kind;
        Variant payload;
        int seat;
    };
    std::vector<Got> got;
    // The handler refers to the local list and stays connected for the whole test, so the checks
    // below clear the list before they count.
    coop->packet_received.connect([&](qrv::shell::PacketKind kind, const Variant& payload, int seat) {
        got.push_back({int(kind), payload, seat});
    });
    connected("join", 1);
    // A well-formed frame, so that being offline is the only reason for dropping it.
    wire().push_binary(relayed(2, 0, Variant(int64_t(1))));
    frame();
    EXPECT_TRUE(got.empty()) << "not online yet";

    say(relay_message("matched", {{"role", 1}, {"seat", 1}, {"weapons", {0, 1, 0}}, {"count", 2}}));
    ASSERT_TRUE(coop->online);
    got.clear();

    const Variant payload = qrv::Array{int64_t(1), qrv::Dictionary{{"hp", 3.5}}};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The frame is 2 bytes of kind and seat, 6 bytes that the codec puts before the array, and
    // 131065 bytes of content: 131073 in all, the longest that is taken. The next one is a single
    // byte longer.
    std::vector<uint8_t> longest = relayed(2, 0, Variant(qrv::PackedByteArray(131065, 1)));
    std::vector<uint8_t> too_long = relayed(2, 0, Variant(qrv::PackedByteArray(131066, 1)));
    // The payload decodes by itself, but a byte is left over after it. A frame counts only if its
    // payload uses it up to the end.
    std::vector<uint8_t> trailing = relayed(2, 0, Variant(int64_t(1)));
    trailing.push_back(0);
    const std::vector<Case> cases = {
        {"a snapshot", relayed(2, 0, payload), true}, {"kind and seat only", {2, 0}, false},
        {"one byte of payload", {5, 0, 0x02}, true},  {"the longest frame", longest, true},
        {"one byte longer", too_long, false},         {"a payload that does not decode", {2, 0, 0xc1}, false},
        {"bytes after the payload", trailing, false},
    };
    // Ties the two long rows to the limit. If the encoding of the array changed size, they would
    // no longer test both sides of it, and this stops the test.
    ASSERT_EQ(longest.size(), 131073u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        wire().push_binary(c.bytes);
        frame();
        ASSERT_EQ(got.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(got[0].kind, c.bytes[0]);
            EXPECT_EQ(got[0].seat, c.bytes[1]);
        }
    }
    // The table checks only kind and seat. This frame adds a nested payload, which must come back
    // equal to what was encoded, and a sender other than seat 0.
    got.clear();
    wire().push_binary(relayed(4, 2, payload));
    frame();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 4);
    EXPECT_EQ(got[0].seat, 2);
    EXPECT_EQ(got[0].payload, payload);
}

TEST_F(CoopFixture, AConnectionThatClosesDuringAMatchEndsIt) {
    matched("join", 1, 1, {{"weapons", {0, 1, 0}}, {"count", 2}});
    ASSERT_TRUE(coop->online);
    // A connection lost during a match ends with a text of its own and never turns into another
    // attempt or a local search.
    wire().state = State::CLOSED;
    frame();
    EXPECT_FALSE(coop->online);
    EXPECT_EQ(coop->status, "Соединение прервалось.");
    // The session is offline after the first frame; the menu is looked for one frame later.
    frame();
    EXPECT_EQ(scene(), Coop::MENU);
}

// ---------------------------------------------------------------------------------------------
// Local network

class LanFixture : public CoopFixture {
  protected:
    // Where the joiner's queries arrive in these tests.
    boost::asio::io_context io;
    // Declared after io, which it is built on, so it is also destroyed before it.
    qrv::UDPSocket listener{io};
    uint16_t discovery_port = 0;

    // The base constructor has already made a game with discovery port 0. It is replaced here,
    // after the listener is bound, because only then is the port to send queries to known.
    LanFixture() {
        // EXPECT and not ASSERT, since the fatal form contains a return that a constructor does
        // not allow.
        EXPECT_EQ(listener.bind(0, "127.0.0.1"), qrv::NetError::OK);
        discovery_port = listener.get_local_port();
        qrv::shell::CoopOptions o = options();
        o.lan_discovery_port = discovery_port;
        make_game(std::move(o));
    }
    // Waits in real time for datagrams, up to 200 tries a millisecond apart, and returns what the
    // first successful try finds. An empty result means nothing arrived in that time.
    std::vector<std::string> queries() {
        std::vector<std::string> out;
        qrv::UDPSocket::Datagram d;
        for (int i = 0; i < 200 && out.empty(); ++i) {
            // An io_context that has run out of work stops, and poll() then does nothing until it
            // is restarted.
            if (io.stopped()) io.restart();
            io.poll();
            // Reads until the socket is empty, so a second query that arrived together with the
            // first shows up in the result.
            while (listener.receive(d))
                out.emplace_back(d.data.begin(), d.data.end());
            if (out.empty()) usleep(1000);
        }
        return out;
    }
    // The sender is bound to the given address because the session judges an answer by where it
    // came from. A discovery socket must be open already, as its port is the destination.
    void answer(const std::string& text, const std::string& from) {
        qrv::UDPSocket sender(io);
        ASSERT_EQ(sender.bind(0, from), qrv::NetError::OK);
        ASSERT_EQ(sender.send_to(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), from,
                                 coop->get_discovery_port()),
                  qrv::NetError::OK);
    }
    // Frames until a datagram sent to the session has been read (or a bound passes).
    void frames_until(const std::function<bool()>& done) {
        // Datagrams travel in real time while the session runs on the test's clock. Frames of zero
        // seconds let it read them without bringing a deadline closer. A condition that stays
        // false runs all 500 rounds, at least a quarter of a second, which is how the tests show
        // that nothing arrives.
        for (int i = 0; i < 500 && !done(); ++i) {
            frame(0.0);
            usleep(500);
        }
    }
};

TEST_F(CoopFixture, AHostThatCannotReachThePublicRelayHostsOnTheLocalNetwork) {
    coop->begin("host", 1);
    wait(3.6);
    // Just these two texts: the failed public attempt is not reported before the local one begins.
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Подключение к серверу…", "Открываю сессию в локальной сети…"}));
    EXPECT_TRUE(coop->busy);
    EXPECT_TRUE(coop->is_on_lan());
    // The fallback is used up once taken, which is why the closed connection further down ends the
    // attempt.
    EXPECT_FALSE(coop->is_lan_fallback_allowed());
    ASSERT_NE(coop->get_lan_relay(), nullptr);
    // The options ask for port 0, so the session has to report the port the relay was really
    // given.
    EXPECT_EQ(coop->get_lan_relay()->get_listening_port(), coop->get_lan_relay_port());
    EXPECT_TRUE(coop->get_lan_relay()->is_announcing());
    EXPECT_EQ(urls.back(), loopback_url());

    // A new connection starts over: the host request and the first ping go out again, this time to
    // the own relay.
    open();
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"host", "ping"}));
    say(relay_message("waiting", {{"count", 2}, {"mode", "coop"}}));
    EXPECT_EQ(coop->status, "Локальная сеть · В отряде 2/3");

    // The own relay dies with the attempt, and a failing local host ends like any other.
    wire().state = State::CLOSED;
    frame();
    EXPECT_FALSE(coop->busy);
    EXPECT_EQ(coop->status, COOP_UNREACHABLE);
    EXPECT_EQ(coop->get_lan_relay(), nullptr);
}

TEST_F(CoopFixture, AHostWhosePortIsTakenUsesTheRelayAlreadyThere) {
    boost::asio::io_context io2;
    // Holds a port on all interfaces for the length of the test, so that the session cannot open
    // its own relay there.
    boost::asio::ip::tcp::acceptor taken(io2, {boost::asio::ip::make_address("0.0.0.0"), 0});
    qrv::shell::CoopOptions o = options();
    o.lan_relay_port = taken.local_endpoint().port();
    make_game(std::move(o));
    coop->begin("host", 1, true);
    EXPECT_EQ(coop->status, "Открываю сессию в локальной сети…");
    EXPECT_EQ(coop->get_lan_relay(), nullptr);
    // Having no relay of its own does not end the attempt: the host connects to whatever listens
    // on that port of this machine.
    EXPECT_EQ(urls.back(), loopback_url());
}

TEST_F(LanFixture, AJoinerAsksTheNetworkAndTriesThisMachineFirst) {
    struct Case {
        std::string mode;
        int side;
        std::string query;
    };
    // A coop query carries nothing extra and a PvP query adds the side. A fields query names the
    // mode and leaves the side out, although side 1 is passed.
    for (const Case& c : std::vector<Case>{{"coop", 0, "PELLIDOR_FIND_2"},
                                           {"pvp", 1, "PELLIDOR_FIND_2 1"},
                                           {"pvp", 0, "PELLIDOR_FIND_2 0"},
                                           {"fields", 1, "PELLIDOR_FIND_2 fields"}}) {
        SCOPED_TRACE(c.query);
        coop->begin("join", 1, true, c.mode, c.side);
        EXPECT_EQ(coop->status, "Поиск в локальной сети…");
        EXPECT_TRUE(coop->has_discovery_socket());
        EXPECT_EQ(urls.back(), loopback_url());
        // No frame has run since begin, so the query is sent by begin itself, alongside the
        // loopback connection.
        EXPECT_EQ(queries(), (std::vector<std::string>{c.query})) << "one query, sent once";
    }
}

TEST_F(LanFixture, AJoinerWithNothingToTryGivesUpAfterTheRetryPause) {
    coop->begin("join", 1);
    // Past the 3.5 second limit of the public relay; the joiner then turns to the local network.
    wait(3.6);
    EXPECT_EQ(coop->status, "Поиск в локальной сети…") << "the public relay did not answer in time";
    EXPECT_EQ(urls.back(), loopback_url());
    open();
    // No relay on this machine: the attempt closes, and a pause for answers follows.
    wire().state = State::CLOSED;
    frame();
    EXPECT_FALSE(coop->has_socket());
    EXPECT_TRUE(coop->busy);
    // Still busy 1.0 second after the close and finished by 1.15, so answers have a little over a
    // second to arrive before the join gives up.
    wait(1.0);
    EXPECT_TRUE(coop->busy);
    wait(0.15);
    EXPECT_FALSE(coop->busy);
    EXPECT_EQ(coop->status, "Свободных сессий нет.");
    EXPECT_FALSE(coop->has_discovery_socket());
}

TEST_F(LanFixture, EmptyOnThePublicRelayTurnsAJoinerToTheLocalNetwork) {
    coop->begin("join", 1);
    open();
    // No address is set in env, so the fallback is allowed and "empty" sends the joiner on instead
    // of ending the attempt.
    say(relay_message("empty", {{"mode", "coop"}}));
    EXPECT_EQ(coop->status, "Поиск в локальной сети…");
    EXPECT_EQ(urls.back(), loopback_url());
}

TEST_F(LanFixture, AnswersBecomeCandidatesOnceEachAndNeverFromThisMachine) {
    coop->begin("join", 1, true);
    answer("PELLIDOR_ROOM_2 9040", "127.0.0.1");
    // Runs the full bound on purpose: an empty list proves something only after the answer has had
    // time to arrive.
    frames_until([] { return false; });
    EXPECT_TRUE(coop->get_candidates().empty()) << "this machine was tried first";

    std::optional<std::string> address = machine_ipv4();
    // Skips only the rest; the loopback check above has already run.
    if (!address) GTEST_SKIP() << "this machine has no address but loopback";
    // Of these five answers two count. The repeat, the one with text after the port and the one
    // with port 0 add no candidate.
    answer("PELLIDOR_ROOM_2 9040", *address);
    answer("PELLIDOR_ROOM_2 9040", *address);
    answer("PELLIDOR_ROOM_2 9040 extra", *address);
    answer("PELLIDOR_ROOM_2 0", *address);
    answer("PELLIDOR_ROOM_2 9777", *address);
    const std::string first = "ws://" + *address + ":9040";
    const std::string second = "ws://" + *address + ":9777";
    frames_until([&] { return coop->get_candidates().size() >= 2; });
    // Keeps reading after the second candidate has appeared, so that a wrongly accepted answer
    // arriving late would still show up in the comparison.
    frames_until([] { return false; });
    EXPECT_EQ(coop->get_candidates(), (std::vector<std::string>{first, second}));

    // The loopback attempt fails; the next frame tries the first candidate.
    wire().state = State::CLOSED;
    // The first frame notices the closed connection and the second starts the next one.
    frame();
    frame();
    EXPECT_EQ(urls.back(), first);
    open();
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"join", "ping"}));
    // That relay has no room: the next candidate.
    say(relay_message("empty", {{"mode", "coop"}}));
    // An "empty" from a candidate moves the search on to the next in the list, in the order in
    // which the answers came.
    frame();
    EXPECT_EQ(urls.back(), second);
    open();
    say(relay_message("matched", {{"role", 1}, {"seat", 1}, {"weapons", {0, 1, 0}}, {"count", 2}}));
    EXPECT_TRUE(coop->online);
    EXPECT_FALSE(coop->has_discovery_socket()) << "the search ends with the match";
}

TEST_F(LanFixture, ResetEndsTheLocalSearchAndTheOwnRelay) {
    coop->begin("host", 1, true);
    ASSERT_NE(coop->get_lan_relay(), nullptr);
    // cancel takes down the relay this session hosts and clears the status, and the clearing is
    // signalled too.
    coop->cancel();
    EXPECT_EQ(coop->get_lan_relay(), nullptr);
    EXPECT_EQ(coop->status, "");
    EXPECT_EQ(statuses.back(), "");
    coop->begin("join", 1, true);
    ASSERT_TRUE(coop->has_discovery_socket());
    // reset during a search closes both the discovery socket and the loopback connection and
    // leaves no candidates behind.
    coop->reset();
    EXPECT_FALSE(coop->has_discovery_socket());
    EXPECT_FALSE(coop->has_socket());
    EXPECT_TRUE(coop->get_candidates().empty());
}

}  // namespace
}  // namespace coop_test
