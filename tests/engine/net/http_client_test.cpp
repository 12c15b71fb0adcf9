#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/io/io_fixtures.h"
#include "engine/net/http_test_server.h"
#include "engine/net/http_test_tls.h"

namespace {

using namespace std::chrono_literals;
using net_test::HttpReply;
using net_test::HttpRoutes;
using net_test::HttpTestServer;
using qrv::HttpClient;
using qrv::HttpRequest;
using qrv::HttpTransfer;
using State = HttpTransfer::State;
using Error = HttpTransfer::Error;

// Time-outs of transfers that are not about time-outs: far above what a loopback answer takes,
// even on a machine busy with other builds.
constexpr double GENEROUS_TIMEOUT = 60.0;

// A bound on waiting, not a timing check: it returns as soon as the transfer ends, and only stops
// a test that would otherwise hang.
bool wait_done(const std::shared_ptr<HttpTransfer>& t, std::chrono::seconds limit = 120s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!t->done()) {
        if (std::chrono::steady_clock::now() > deadline) return t->done();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

HttpReply reply(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

class HttpClientTest : public ::testing::Test {
  protected:
    HttpRequest request(const std::string& target, uint64_t max_body = 1 << 20) {
        HttpRequest r;
        r.url = server.origin() + target;
        r.timeout_seconds = GENEROUS_TIMEOUT;
        r.max_body_bytes = max_body;
        return r;
    }
    std::shared_ptr<HttpTransfer> fetch(const HttpRequest& r) {
        auto t = client.start(r);
        EXPECT_TRUE(t) << r.url;
        if (t) {
            EXPECT_TRUE(wait_done(t)) << r.url;
        }
        return t;
    }

    qrv::test::TempDir dir;
    HttpRoutes routes;
    HttpTestServer server{routes.handler()};
    HttpClient client;
};

TEST_F(HttpClientTest, AnswersCompleteWithTheirStatusAndRedirectsAreNotFollowed) {
    ASSERT_TRUE(server.ready());
    routes.set("/ok?build=3", reply(200, "hello"));
    routes.set("/moved", net_test::redirect_to("/ok?build=3"));
    routes.set("/gone", reply(410, "gone"));
    struct Case {
        const char* target;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"/ok?build=3", 200, "hello"},
        {"/moved", 302, ""},
        {"/gone", 410, "gone"},
        {"/missing", 404, "not here"},
    };
    for (const Case& c : cases) {
        auto t = fetch(request(c.target));
        ASSERT_TRUE(t && t->done());
        EXPECT_EQ(t->state(), State::COMPLETED) << c.target;
        EXPECT_EQ(t->status_code(), c.status) << c.target;
        EXPECT_EQ(t->body(), c.body) << c.target;
    }
    // The redirect's target was asked for only by the one direct request.
    EXPECT_EQ(server.hits("/ok?build=3"), 1u);
}

TEST_F(HttpClientTest, BodyLimitHoldsWhetherOrNotTheLengthIsAnnounced) {
    struct Case {
        const char* name;
        size_t body;
        bool content_length;
        std::optional<size_t> claimed;
        bool to_file;
        State state;
    };
    const Case cases[] = {
        {"exactly the limit", 100, true, {}, false, State::COMPLETED},
        {"one byte over", 101, true, {}, false, State::FAILED},
        {"one byte over, no length", 101, false, {}, false, State::FAILED},
        {"announcing more than the limit", 50, true, 5000, false, State::FAILED},
        // Nothing past the announced length is read.
        {"sending more than announced", 5000, true, 50, false, State::COMPLETED},
        {"exactly the limit, to a file", 100, false, {}, true, State::COMPLETED},
        {"over, to a file", 4096, false, {}, true, State::FAILED},
    };
    for (const Case& c : cases) {
        HttpReply r = reply(200, std::string(c.body, 'x'));
        r.content_length = c.content_length;
        r.claimed_length = c.claimed;
        routes.set("/body", r);
        HttpRequest req = request("/body", 100);
        if (c.to_file) req.body_file = dir / "body.bin";
        auto t = fetch(req);
        ASSERT_TRUE(t && t->done()) << c.name;
        EXPECT_EQ(t->state(), c.state) << c.name;
        if (c.state == State::FAILED) {
            EXPECT_EQ(t->error(), Error::TOO_LARGE) << c.name;
        }
        EXPECT_LE(t->bytes_received(), 100u) << c.name;
        if (c.to_file) {
            EXPECT_LE(std::filesystem::file_size(req.body_file), 100u) << c.name;
        }
    }
}

TEST_F(HttpClientTest, BodyFileGetsEveryByteAndProgressIsReadableMeanwhile) {
    std::string body;
    for (int i = 0; i < 64 * 1024; ++i)
        body += char('a' + (i * 7) % 26);
    HttpReply r = reply(200, body);
    r.piece = 8 * 1024;
    r.pause = 15ms;
    routes.set("/pack", r);
    HttpRequest req = request("/pack", body.size());
    req.body_file = dir / "pack.part";
    auto t = client.start(req);
    ASSERT_TRUE(t);
    uint64_t seen_midway = 0;
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!t->done() && std::chrono::steady_clock::now() < deadline) {
        uint64_t n = t->bytes_received();
        if (n > 0 && n < body.size()) seen_midway = n;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(t->completed_with(200));
    EXPECT_GT(seen_midway, 0u);
    EXPECT_EQ(t->bytes_received(), body.size());
    EXPECT_EQ(qrv::test::read_text(req.body_file), body);
    EXPECT_TRUE(t->body().empty());
}

TEST_F(HttpClientTest, SlowAnswerTimesOutAndCancelStopsATransfer) {
    HttpReply slow = reply(200, std::string(40, 's'));
    slow.piece = 1;
    slow.pause = 100ms;
    routes.set("/slow", slow);

    HttpRequest req = request("/slow");
    req.timeout_seconds = 0.3;
    auto timed_out = fetch(req);
    ASSERT_TRUE(timed_out);
    EXPECT_EQ(timed_out->state(), State::FAILED);
    EXPECT_EQ(timed_out->error(), Error::TIMEOUT);

    auto cancelled = client.start(request("/slow"));
    ASSERT_TRUE(cancelled);
    while (cancelled->bytes_received() == 0 && !cancelled->done())
        std::this_thread::sleep_for(1ms);
    cancelled->cancel();
    ASSERT_TRUE(wait_done(cancelled));
    EXPECT_EQ(cancelled->state(), State::CANCELLED);
}

TEST_F(HttpClientTest, ReachesOnlyAllowedAddresses) {
    const std::pair<std::string, bool> cases[] = {
        {"https://releases.example/pellidor/version.json", true},
        {"https://releases.example:8443/x?build=1", true},
        {"http://127.0.0.1:9/x", true},
        {"http://127.200.0.1/x", true},
        {"http://[::1]:9/x", true},
        {"http://releases.example/x", false},  // plain http off the machine
        {"http://localhost/x", false},         // a name, which could resolve anywhere
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@releases.example/", false},
        {"https://releases.example/a b", false},
        {"https://releases.example/\n", false},
        {"releases.example/x", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(HttpClient::address_allowed(url), allowed) << url;
        HttpRequest r;
        r.url = url;
        r.timeout_seconds = 0.01;
        auto t = client.start(r);
        EXPECT_EQ(t != nullptr, allowed) << url;
    }
    for (double timeout : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        HttpRequest r = request("/x");
        r.timeout_seconds = timeout;
        EXPECT_FALSE(client.start(r)) << timeout;
    }
}

TEST_F(HttpClientTest, ProxyVariablesAndUnwritableFilesAreHandled) {
    routes.set("/direct", reply(200, "direct"));
    {
        qrv::test::ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:1");
        qrv::test::ScopedEnv all_proxy("ALL_PROXY", "http://127.0.0.1:1");
        auto t = fetch(request("/direct"));
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->completed_with(200));
        EXPECT_EQ(t->body(), "direct");
    }
    HttpRequest into_missing_folder = request("/direct");
    into_missing_folder.body_file = dir / "no" / "such" / "folder" / "file";
    auto t = fetch(into_missing_folder);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->state(), State::FAILED);
    EXPECT_EQ(t->error(), Error::FILE);

    // A disk that fills up mid-body: the write fails, not the transfer's protocol.
    if (std::filesystem::exists("/dev/full")) {
        routes.set("/big", reply(200, std::string(256 * 1024, 'x')));
        HttpRequest onto_full_disk = request("/big", 1024 * 1024);
        onto_full_disk.body_file = "/dev/full";
        auto full = fetch(onto_full_disk);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->state(), State::FAILED);
        EXPECT_EQ(full->error(), Error::FILE);
        EXPECT_NE(full->error_message().find("cannot write"), std::string::npos) << full->error_message();
    }
}

TEST(HttpClientConnect, NothingListeningIsAConnectFailure) {
    // Bind a port and close it again, so nothing listens there.
    uint16_t port = 0;
    {
        HttpRoutes routes;
        HttpTestServer gone(routes.handler());
        port = gone.port();
    }
    HttpClient client;
    HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
    r.timeout_seconds = 5;
    auto t = client.start(r);
    ASSERT_TRUE(t && wait_done(t));
    EXPECT_EQ(t->state(), State::FAILED);
    EXPECT_EQ(t->error(), Error::CONNECT);
}

TEST(HttpClientTls, CertificateAndHostNameAreVerified) {
    qrv::test::TempDir dir;
    net_test::TestPki pki = net_test::make_test_pki(dir.path());
    ASSERT_TRUE(pki.ok);
    HttpRoutes routes;
    routes.set("/pellidor/version.json", reply(200, "secure"));
    HttpTestServer right_host(routes.handler(), pki.loopback);
    HttpTestServer wrong_host(routes.handler(), pki.other_host);
    ASSERT_TRUE(right_host.ready() && wrong_host.ready());
    HttpClient client;

    struct Case {
        const char* name;
        HttpTestServer* server;
        bool trust_test_ca;
        State state;
    };
    const Case cases[] = {
        {"trusted CA, matching address", &right_host, true, State::COMPLETED},
        {"unknown CA", &right_host, false, State::FAILED},
        {"trusted CA, certificate for another host", &wrong_host, true, State::FAILED},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        r.url = c.server->origin() + "/pellidor/version.json";
        r.timeout_seconds = GENEROUS_TIMEOUT;
        if (c.trust_test_ca) r.ca_file = pki.ca_file;
        auto t = client.start(r);
        ASSERT_TRUE(t && wait_done(t)) << c.name;
        EXPECT_EQ(t->state(), c.state) << c.name;
        if (c.state == State::COMPLETED) {
            EXPECT_EQ(t->body(), "secure");
        } else {
            EXPECT_EQ(t->error(), Error::TLS) << c.name << ": " << t->error_message();
            EXPECT_TRUE(t->body().empty());
        }
    }
}

}  // namespace
