#pragma once
// The relay server as a separate process, and black-box clients speaking to it over WebSocket on
// loopback. Every wait is bounded and ends as soon as its condition holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/websocket_peer.h"
#include "game/shell/core/relay_request.h"

extern char** environ;

namespace relay_e2e {

using nlohmann::json;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

inline std::string relay_binary() {
    const char* dir = std::getenv("QRV_BINARY_DIR");
    return std::string(dir && *dir ? dir : QRV_BINARY_DIR) + "/bin/quorvel-relay";
}

// A port nobody listens on right now (the relay gets it a moment later).
inline uint16_t free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

class RelayProcess {
  public:
    // Environment changes: a value sets a variable, none removes it.
    using Env = std::map<std::string, std::optional<std::string>>;

    ~RelayProcess() {
        stop();
        close_pipes();
    }

    // Starts the process and waits for its first line on stdout (or its end).
    void start(const Env& changes) {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            size_t eq = entry.find('=');
            if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : changes) {
            if (value) {
                env[name] = *value;
            } else {
                env.erase(name);
            }
        }
        std::vector<std::string> entries;
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        close_pipes();
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        std::string binary = relay_binary();
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            char* argv[] = {binary.data(), nullptr};
            execve(binary.c_str(), argv, envp.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        ready_line_ = read_line(out_, 20s);
    }

    const std::string& ready_line() const { return ready_line_; }
    pid_t pid() const { return pid_; }
    bool ready() const { return ready_line_.rfind("PELLIDOR RELAY READY ", 0) == 0; }

    // Waits for the process to end by itself; its exit code, or -1 when it did not end in time.
    int wait_exit(std::chrono::milliseconds limit = 20s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(2000);
        }
        return exit_code_;
    }

    std::string stderr_text() {
        std::string text;
        char buffer[4096];
        fcntl(err_, F_SETFL, O_NONBLOCK);
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return text;
    }

    // SIGTERM, then the exit code of a clean stop (0).
    int stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (wait_exit(20s) < 0) {
                kill(pid_, SIGKILL);
                wait_exit(5s);
            }
        }
        return exit_code_;
    }

  private:
    void close_pipes() {
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
        out_ = err_ = -1;
    }

    static std::string read_line(int fd, std::chrono::milliseconds limit) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            ssize_t n = read(fd, &c, 1);
            if (n <= 0) break;
            if (c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    int exit_code_ = -1;
    std::string ready_line_;
};

// Starts the relay on a free port of loopback with no release manifest, trying again when another
// process took the port first; the port (check `process.ready()`).
inline uint16_t start_on_free_port(RelayProcess& process) {
    uint16_t port = 0;
    for (int attempt = 0; attempt < 5 && !process.ready(); ++attempt) {
        process.stop();
        port = free_port();
        process.start({{"PELLIDOR_RELAY_PORT", std::to_string(port)},
                       {"PELLIDOR_RELAY_BIND", "127.0.0.1"},
                       {"PELLIDOR_RELEASE_FILE", "/nonexistent/version.json"}});
    }
    return port;
}

// A game's side of the wire, reduced to what the tests look at.
class Client {
  public:
    Client(boost::asio::io_context& io, qrv::WebSocketPeer::Limits limits = client_limits())
        : io_(io), peer_(io, limits) {}

    static qrv::WebSocketPeer::Limits client_limits() {
        qrv::WebSocketPeer::Limits limits;
        limits.inbound_message_max = 132096;
        limits.outbound_bytes_max = 64 << 20;
        limits.max_queued_messages = 1024;
        return limits;
    }

    qrv::WebSocketPeer& peer() { return peer_; }

    void start_connect(uint16_t port) {
        EXPECT_EQ(peer_.connect_to_url("ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/"),
                  qrv::NetError::OK);
    }
    bool connect(uint16_t port) {
        start_connect(port);
        return pump([&] { return peer_.get_ready_state() != qrv::MessagePeer::State::CONNECTING; }) && open();
    }
    bool open() const { return peer_.get_ready_state() == qrv::MessagePeer::State::OPEN; }

    void send(const json& message) { EXPECT_EQ(peer_.send_text(message.dump()), qrv::NetError::OK); }
    void send_text(const std::string& text) { EXPECT_EQ(peer_.send_text(text), qrv::NetError::OK); }
    void send_frame(const Bytes& frame) { EXPECT_EQ(peer_.send_binary(frame), qrv::NetError::OK); }

    // The next control message; null when none comes in time.
    json next_control(std::chrono::milliseconds limit = 10s) {
        pump([&] { return !controls_.empty() || closed(); }, limit);
        if (controls_.empty()) return json();
        json out = std::move(controls_.front());
        controls_.pop_front();
        return out;
    }
    std::string next_type() { return next_control().value("type", std::string("(none)")); }
    std::optional<Bytes> next_frame(std::chrono::milliseconds limit = 10s) {
        pump([&] { return !frames_.empty() || closed(); }, limit);
        if (frames_.empty()) return std::nullopt;
        Bytes out = std::move(frames_.front());
        frames_.pop_front();
        return out;
    }
    bool wait_closed(std::chrono::milliseconds limit = 10s) {
        return pump([&] { return closed(); }, limit);
    }
    bool closed() {
        drain();
        return peer_.get_ready_state() == qrv::MessagePeer::State::CLOSED;
    }
    size_t pending_controls() {
        drain();
        return controls_.size();
    }
    size_t pending_frames() {
        drain();
        return frames_.size();
    }

    // Runs the shared io_context until `done` holds.
    bool pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            drain();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (io_.stopped()) io_.restart();
            io_.run_one_for(5ms);
        }
    }

  private:
    void drain() {
        if (!reading_) return;
        qrv::PeerMessage m;
        while (peer_.take_message(m)) {
            if (m.text) {
                controls_.push_back(json::parse(m.bytes().begin(), m.bytes().end(), nullptr, false));
            } else {
                frames_.push_back(m.to_vector());
            }
        }
    }

  public:
    // A client that stops taking messages lets them pile up in the kernel's buffers.
    bool reading_ = true;

  private:
    boost::asio::io_context& io_;
    qrv::WebSocketPeer peer_;
    std::deque<json> controls_;
    std::deque<Bytes> frames_;
};

using relay_support::request;

// One relay process on a free port with its own manifest file, and clients for it.
class RelayTest : public ::testing::Test {
  protected:
    boost::asio::io_context io;
    RelayProcess relay;
    uint16_t port = 0;
    std::filesystem::path manifest =
        std::filesystem::temp_directory_path() /
        ("relay_e2e_" + std::to_string(getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::vector<std::unique_ptr<Client>> clients;

    void SetUp() override {
        release(100);
        // A port found free can be taken by someone else before the relay binds it: try again.
        for (int attempt = 0; attempt < 5 && !relay.ready(); ++attempt) {
            relay.stop();
            port = free_port();
            relay.start({{"PELLIDOR_RELAY_PORT", std::to_string(port)},
                         {"PELLIDOR_RELAY_BIND", "127.0.0.1"},
                         {"PELLIDOR_RELEASE_FILE", manifest.string()}});
        }
        ASSERT_TRUE(relay.ready()) << relay.ready_line();
    }
    void TearDown() override {
        clients.clear();
        EXPECT_EQ(relay.stop(), 0) << relay.stderr_text();
        std::filesystem::remove(manifest);
    }

    void release(int build) {
        std::ofstream(manifest) << json{{"build", build}, {"version", "0.9." + std::to_string(build)}}.dump();
    }

    Client& client(qrv::WebSocketPeer::Limits limits = Client::client_limits()) {
        clients.push_back(std::make_unique<Client>(io, limits));
        Client& c = *clients.back();
        EXPECT_TRUE(c.connect(port));
        return c;
    }
    // host + joiners of a campaign room, started (early when fewer than three).
    std::vector<Client*> started_room(int members, const json& changes = json::object()) {
        std::vector<Client*> room;
        for (int i = 0; i < members; ++i) {
            Client& c = client();
            c.send(request(i == 0 ? "host" : "join", changes));
            room.push_back(&c);
            // Wait until this member is in the room before the next one asks to join.
            if (i < 2) {
                EXPECT_EQ(c.next_type(), "waiting");
            }
        }
        if (members < 3) room[0]->send(request("start"));
        for (int i = 0; i < members; ++i) {
            // Earlier members saw one "waiting" per later joiner, then "matched".
            json m;
            do {
                m = room[i]->next_control();
            } while (m.value("type", "") == "waiting");
            EXPECT_EQ(m.value("type", ""), "matched");
            EXPECT_EQ(m.value("seat", -1), i);
        }
        return room;
    }
};

}  // namespace relay_e2e
