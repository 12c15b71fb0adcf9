// The relay process's limits, update gate, backlog and environment, seen from outside. The silence
// limit is measured against the relay's clock in its unit tests instead of being waited out here.
#include "relay_harness.h"

namespace relay_e2e {
namespace {

TEST_F(RelayTest, TheHundredAndFirstMessageInASecondRemovesTheSender) {
    auto room = started_room(2);
    // A fresh connection's window starts at its acceptance, so a burst right after opening falls
    // into one window.
    Client& flooder = client();
    for (int i = 0; i < 100; ++i)
        flooder.send(request("ping"));
    int pongs = 0;
    flooder.pump([&] {
        while (flooder.pending_controls() > 0 && flooder.next_type() == "pong")
            ++pongs;
        return pongs == 100 || flooder.closed();
    });
    EXPECT_EQ(pongs, 100);
    EXPECT_TRUE(flooder.open());
    flooder.send(request("ping"));
    EXPECT_TRUE(flooder.wait_closed());

    // In a started room the others hear "left".
    auto& joiner = *room[1];
    for (int i = 0; i < 150; ++i)
        joiner.send_frame({1, 0});
    EXPECT_TRUE(joiner.wait_closed());
    EXPECT_EQ(room[0]->next_type(), "left");
}

TEST_F(RelayTest, SizeLimitsOfMessagesAndFrames) {
    struct Case {
        std::string name;
        bool text;
        size_t size;
        bool removed;
    };
    const Case cases[] = {
        {"control of 256 bytes", true, 256, false},
        {"control of 257 bytes", true, 257, true},
        {"empty control", true, 0, true},
        {"empty frame", false, 0, true},
        {"frame of 131073 bytes", false, 131073, true},
        {"frame of 131072 bytes", false, 131072, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = started_room(2);
        Client& host = *room[0];
        if (c.text) {
            std::string text = request("ping").dump();
            text = c.size == 0 ? std::string() : text + std::string(c.size - text.size(), ' ');
            host.send_text(text);
        } else {
            Bytes frame(c.size, 0x5A);
            if (!frame.empty()) frame[0] = 2;
            host.send_frame(frame);
        }
        if (c.removed) {
            EXPECT_TRUE(host.wait_closed());
            EXPECT_EQ(room[1]->next_type(), "left");
        } else if (c.text) {
            EXPECT_EQ(host.next_type(), "pong");
        } else {
            auto got = room[1]->next_frame();
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->size(), c.size + 1);
            EXPECT_EQ((*got)[1], 0);
        }
    }
}

TEST_F(RelayTest, TheSixtyFifthConnectionIsClosedAtOnce) {
    std::vector<Client*> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(&client());
    for (Client* c : first)
        ASSERT_TRUE(c->open());
    clients.push_back(std::make_unique<Client>(io));
    Client& extra = *clients.back();
    extra.start_connect(port);
    EXPECT_TRUE(extra.wait_closed());
    // The first 64 still answer.
    for (Client* c : first)
        c->send(request("ping"));
    for (Client* c : first)
        EXPECT_EQ(c->next_type(), "pong");
    // A place that frees up is taken again (once the relay has seen the close).
    first[0]->peer().close_now();
    bool reopened = false;
    for (int attempt = 0; attempt < 50 && !reopened; ++attempt) {
        auto next = std::make_unique<Client>(io);
        reopened = next->connect(port);
        clients.push_back(std::move(next));
    }
    EXPECT_TRUE(reopened);
}

TEST_F(RelayTest, UpdateGateOnRequestsPingsJoinsAndStarts) {
    release(120);
    Client& outdated = client();
    outdated.send(request("host", {{"release_build", 119}}));
    json m = outdated.next_control();
    EXPECT_EQ(m["type"], "update_required");
    EXPECT_EQ(m["release"], json({{"build", 120}, {"version", "0.9.120"}}));
    outdated.send(request("join", {{"release_build", 119}}));
    EXPECT_EQ(outdated.next_type(), "update_required");
    Client& unversioned = client();
    unversioned.send(request("host", {{"release_build", 0}}));
    EXPECT_EQ(unversioned.next_type(), "waiting");
    unversioned.send(request("ping"));
    EXPECT_EQ(unversioned.next_type(), "pong");

    // Raised while an older client waits: its ping, a join into its room and a start all tell it.
    release(119);
    Client& host = client();
    host.send(request("host", {{"release_build", 119}, {"mode", "fields"}}));
    EXPECT_EQ(host.next_type(), "waiting");
    Client& joiner = client();
    joiner.send(request("join", {{"release_build", 125}, {"mode", "fields"}}));
    EXPECT_EQ(joiner.next_type(), "waiting");
    EXPECT_EQ(host.next_type(), "waiting");
    release(120);
    host.send(request("ping"));
    EXPECT_EQ(host.next_type(), "update_required");
    Client& another = client();
    another.send(request("join", {{"release_build", 120}, {"mode", "fields"}}));
    EXPECT_EQ(another.next_type(), "empty");
    EXPECT_EQ(host.next_type(), "update_required");
    host.send(request("start"));
    EXPECT_EQ(host.next_type(), "update_required");
    joiner.send(request("ping"));
    EXPECT_EQ(joiner.next_type(), "pong");  // the up-to-date member is not bothered
    release(119);
    host.send(request("start"));
    EXPECT_EQ(host.next_type(), "matched");
    EXPECT_EQ(joiner.next_type(), "matched");
}

TEST_F(RelayTest, ABackloggedReceiverSkipsSnapshotsButStillGetsAnAdvance) {
    Client& host = client();
    Client& reader = client();
    // The slow client takes one message and then nothing: frames pile up in its kernel buffers and
    // then in the relay's queue for it.
    qrv::WebSocketPeer::Limits slow_limits = Client::client_limits();
    slow_limits.max_queued_messages = 1;
    clients.push_back(std::make_unique<Client>(io, slow_limits));
    Client& slow = *clients.back();
    slow.peer().set_socket_receive_buffer(4096);
    ASSERT_TRUE(slow.connect(port));

    host.send(request("host"));
    EXPECT_EQ(host.next_type(), "waiting");
    reader.send(request("join"));
    EXPECT_EQ(reader.next_type(), "waiting");
    slow.send(request("join"));
    EXPECT_EQ(reader.next_type(), "matched");
    slow.reading_ = false;

    // Well above what the kernel buffers hold on loopback, and below the rate limit.
    const int SNAPSHOTS = 90;
    Bytes snapshot(131072, 0x77);
    snapshot[0] = 2;
    // Paced by the reader, which so never falls behind itself.
    int received = 0;
    for (int i = 0; i < SNAPSHOTS; ++i) {
        host.send_frame(snapshot);
        if (reader.next_frame().has_value()) ++received;
    }
    EXPECT_EQ(received, SNAPSHOTS);  // the reader got them all
    host.send(request("ping"));
    json reply;
    do {
        reply = host.next_control();
    } while (reply.value("type", "") == "waiting" || reply.value("type", "") == "matched");
    EXPECT_EQ(reply["type"], "pong");  // nobody was removed for the skipped snapshots

    // The advance takes the place of snapshots still queued for the slow client: it is not dropped.
    host.send_frame({5, 2});
    EXPECT_EQ(reader.next_frame(), (Bytes{5, 0, 2}));
    host.send(request("ping"));
    EXPECT_EQ(host.next_type(), "pong");
    slow.reading_ = true;
    bool advanced = false;
    for (int i = 0; i < SNAPSHOTS + 1 && !advanced; ++i) {
        std::optional<Bytes> got = slow.next_frame();
        if (!got) break;
        advanced = *got == Bytes{5, 0, 2};
    }
    EXPECT_TRUE(advanced);
}

// ---------------------------------------------------------------------------------------------
// Environment

TEST(RelayEnvironment, InvalidSettingsExitWithCodeTwo) {
    struct Case {
        std::string port, bind;
        std::string message;
    };
    const Case cases[] = {
        {"90x40", "127.0.0.1", "Cannot start Pellidor relay on 127.0.0.1:0"},
        {"70000", "127.0.0.1", "Cannot start Pellidor relay on 127.0.0.1:70000"},
        {"0", "127.0.0.1", "Cannot start Pellidor relay on 127.0.0.1:0"},
        {"-5", "127.0.0.1", "Cannot start Pellidor relay on 127.0.0.1:0"},
        {"port", " 127.0.0.1 ", "Cannot start Pellidor relay on 127.0.0.1:0"},
        {"9040.5", "127.0.0.1", "Cannot start Pellidor relay on 127.0.0.1:0"},
        {"19040", "300.1.2.3", "Cannot start Pellidor relay on 300.1.2.3:19040"},
        {"19040", "relay.example", "Cannot start Pellidor relay on relay.example:19040"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port + " " + c.bind);
        RelayProcess relay;
        relay.start({{"PELLIDOR_RELAY_PORT", c.port},
                     {"PELLIDOR_RELAY_BIND", c.bind},
                     {"PELLIDOR_RELEASE_FILE", "/nonexistent"}});
        EXPECT_FALSE(relay.ready());
        EXPECT_EQ(relay.wait_exit(), 2);
        EXPECT_NE(relay.stderr_text().find(c.message), std::string::npos);
    }
}

TEST(RelayEnvironment, ReadyLineTrimmedSettingsAndATakenPort) {
    uint16_t port = free_port();
    RelayProcess first;
    first.start({{"PELLIDOR_RELAY_PORT", "  " + std::to_string(port) + "\t"},
                 {"PELLIDOR_RELAY_BIND", std::nullopt},
                 {"PELLIDOR_RELEASE_FILE", " "}});
    ASSERT_EQ(first.ready_line(), "PELLIDOR RELAY READY 127.0.0.1:" + std::to_string(port));
    // The server runs on machines without a display or sound: no such library may be loaded.
    std::ifstream maps("/proc/" + std::to_string(first.pid()) + "/maps");
    std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(mapped.find("quorvel-relay"), std::string::npos);
    for (const char* library : {"libSDL2", "libGL", "libEGL", "libepoxy", "libopenal"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;

    RelayProcess second;
    second.start({{"PELLIDOR_RELAY_PORT", std::to_string(port)}, {"PELLIDOR_RELAY_BIND", "127.0.0.1"}});
    EXPECT_EQ(second.wait_exit(), 2);
    EXPECT_NE(second.stderr_text().find("Cannot start Pellidor relay on 127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    EXPECT_EQ(first.stop(), 0);
}

}  // namespace
}  // namespace relay_e2e
