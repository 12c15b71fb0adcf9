// Load on the relay: 21 rooms of three clients (63 connections) on loopback. Hosts send snapshots of
// 4 to 100 KB, clients 64-byte inputs 30 times a second. Measured at the receivers: forwarded messages
// and bytes per second and the forwarding latency (p50, p99); at the relay process: its CPU time.
// The same load runs against the Quorvel relay and against a minimal forwarding relay on Node's ws
// (bench/relay_load/relay.js, `npm ci` there first), and the ratios are printed at the end.
//
// Run by hand: build/release/bench/bench_net_relay_load
//   QRV_RELAY_LOAD_SECONDS  measured seconds per run (default 10)
//   QRV_RELAY_BINARY        the relay (default: ../bin/quorvel-relay beside this program's folder)
//   QRV_NODE_RELAY_SCRIPT   the Node relay (default: bench/relay_load/relay.js found above this program)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/websocket_peer.h"
#include "tests/game/shell/core/relay_request.h"

extern char** environ;

namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int ROOMS = 21;
constexpr int WORKERS = 3;
constexpr size_t SNAPSHOT_MIN = 4 * 1024;
constexpr size_t SNAPSHOT_MAX = 100 * 1024;

// One load: how often the hosts send and how large their snapshots are.
struct Load {
    std::string name;
    double snapshot_hz;
    size_t snapshot_min, snapshot_max;
};
constexpr double INPUT_HZ = 30;
constexpr size_t INPUT_SIZE = 64;
constexpr double WARMUP_SECONDS = 1.0;

double env_number(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    double d = std::strtod(v, &end);
    return end && *end == 0 && d > 0 ? d : fallback;
}

fs::path own_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string relay_binary() {
    if (const char* v = std::getenv("QRV_RELAY_BINARY"); v && *v) return v;
    return (own_folder().parent_path() / "bin" / "quorvel-relay").string();
}

std::string node_script() {
    if (const char* v = std::getenv("QRV_NODE_RELAY_SCRIPT"); v && *v) return v;
    for (fs::path dir = own_folder(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        fs::path candidate = dir / "bench" / "relay_load" / "relay.js";
        if (fs::exists(candidate)) return candidate.string();
    }
    return {};
}

uint16_t free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// A server process started for one run.
class ServerProcess {
  public:
    ~ServerProcess() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& ready_prefix) {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e)
            entries.emplace_back(*e);
        for (const auto& [k, v] : env)
            entries.push_back(k + "=" + v);
        std::vector<char*> envp, args;
        for (auto& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_copy = argv;
        for (auto& a : argv_copy)
            args.push_back(a.data());
        args.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execvpe(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        std::string line;
        auto deadline = SteadyClock::now() + std::chrono::seconds(20);
        while (SteadyClock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            if (read(out_, &c, 1) <= 0) break;
            if (c == '\n') break;
            line.push_back(c);
        }
        return line.rfind(ready_prefix, 0) == 0;
    }

    pid_t pid() const { return pid_; }

    // User plus system CPU seconds so far.
    double cpu_seconds() const { return cpu_times().first + cpu_times().second; }
    double user_seconds() const { return cpu_times().first; }

    // User and system CPU seconds so far.
    std::pair<double, double> cpu_times() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos) return {0, 0};
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        double tick = double(sysconf(_SC_CLK_TCK));
        return {utime / tick, stime / tick};
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

struct LoadClient {
    std::unique_ptr<qrv::WebSocketPeer> peer;
    bool host = false;
    double interval = 0;
    SteadyClock::time_point next_send;
};

struct Worker {
    boost::asio::io_context io;
    std::vector<LoadClient> clients;
    std::vector<int64_t> latencies_ns;
    uint64_t messages = 0;
    uint64_t bytes = 0;
    uint64_t skipped_sends = 0;
    bool failed = false;
};

struct Result {
    bool ok = false;
    std::string error;
    double messages_per_second = 0, bytes_per_second = 0, cpu_seconds = 0, user_seconds = 0,
           window_seconds = 0;
    double p50_us = 0, p99_us = 0;
    uint64_t skipped_sends = 0;
};

bool pump(boost::asio::io_context& io, const std::function<bool()>& done, double seconds = 10) {
    auto deadline = SteadyClock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (SteadyClock::now() > deadline) return false;
        if (io.stopped()) io.restart();
        io.run_one_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::optional<std::string> next_type(Worker& worker, qrv::WebSocketPeer& peer) {
    qrv::PeerMessage m;
    if (!pump(worker.io, [&] {
            return peer.get_available_message_count() > 0 ||
                   peer.get_ready_state() == qrv::MessagePeer::State::CLOSED;
        })) {
        return std::nullopt;
    }
    if (!peer.take_message(m) || !m.text) return std::nullopt;
    json message = json::parse(m.bytes().begin(), m.bytes().end(), nullptr, false);
    return message.value("type", std::string());
}

using relay_support::request;

Result run_load(const std::string& url, const ServerProcess& server, const Load& load, double seconds,
                bool spin) {
    Result result;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < WORKERS; ++i)
        workers.push_back(std::make_unique<Worker>());
    qrv::WebSocketPeer::Limits limits;
    limits.inbound_message_max = 132096;
    limits.outbound_bytes_max = 8 << 20;
    limits.max_queued_messages = 256;

    // Rooms are formed one at a time, so each joiner meets its own host.
    std::mt19937 phase(7);
    for (int room = 0; room < ROOMS; ++room) {
        Worker& worker = *workers[size_t(room % WORKERS)];
        for (int seat = 0; seat < 3; ++seat) {
            LoadClient client;
            client.peer = std::make_unique<qrv::WebSocketPeer>(worker.io, limits);
            if (client.peer->connect_to_url(url) != qrv::NetError::OK ||
                !pump(
                    worker.io,
                    [&] { return client.peer->get_ready_state() != qrv::MessagePeer::State::CONNECTING; }) ||
                client.peer->get_ready_state() != qrv::MessagePeer::State::OPEN) {
                result.error = "cannot connect to " + url;
                return result;
            }
            client.host = seat == 0;
            if (client.peer->send_text(request(seat == 0 ? "host" : "join").dump()) != qrv::NetError::OK) {
                result.error = "cannot send the request of room " + std::to_string(room);
                return result;
            }
            auto type = next_type(worker, *client.peer);
            if (!type || *type != (seat == 2 ? "matched" : "waiting")) {
                result.error = "room " + std::to_string(room) + " seat " + std::to_string(seat) + " got " +
                               type.value_or("nothing");
                return result;
            }
            client.interval = 1.0 / (client.host ? load.snapshot_hz : INPUT_HZ);
            worker.clients.push_back(std::move(client));
        }
        // The host and the first joiner still have "waiting"/"matched" messages to read.
        for (size_t i = worker.clients.size() - 3; i < worker.clients.size() - 1; ++i) {
            qrv::WebSocketPeer& peer = *worker.clients[i].peer;
            std::optional<std::string> type;
            do {
                type = next_type(worker, peer);
            } while (type && *type == "waiting");
            if (!type || *type != "matched") {
                result.error = "room " + std::to_string(room) + " was not matched";
                return result;
            }
        }
    }

    auto start = SteadyClock::now();
    auto measure_from = start + std::chrono::duration_cast<SteadyClock::duration>(
                                    std::chrono::duration<double>(WARMUP_SECONDS));
    auto end = measure_from +
               std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    for (auto& worker : workers) {
        for (auto& client : worker->clients) {
            client.next_send = start + std::chrono::microseconds(phase() % uint32_t(client.interval * 1e6));
        }
    }

    std::vector<std::thread> threads;
    for (int w = 0; w < WORKERS; ++w) {
        threads.emplace_back([&, w] {
            Worker& worker = *workers[size_t(w)];
            std::mt19937 sizes(uint32_t(1000 + w));
            std::uniform_int_distribution<size_t> snapshot_size(load.snapshot_min, load.snapshot_max);
            std::vector<uint8_t> filler(load.snapshot_max, 0x5A);
            qrv::PeerMessage m;
            while (true) {
                auto now = SteadyClock::now();
                if (now >= end) break;
                bool measuring = now >= measure_from;
                for (auto& client : worker.clients) {
                    while (client.peer->take_message(m)) {
                        if (m.text || m.size() < 10) continue;
                        int64_t sent_ns;
                        std::memcpy(&sent_ns, m.bytes().data() + 2, sizeof sent_ns);
                        int64_t received_ns = SteadyClock::now().time_since_epoch().count();
                        if (measuring) {
                            worker.messages += 1;
                            worker.bytes += m.size();
                            worker.latencies_ns.push_back(received_ns - sent_ns);
                        }
                    }
                    if (client.peer->get_ready_state() != qrv::MessagePeer::State::OPEN) worker.failed = true;
                    if (now < client.next_send) continue;
                    auto interval = std::chrono::duration_cast<SteadyClock::duration>(
                        std::chrono::duration<double>(client.interval));
                    client.next_send += interval;
                    // A worker that fell behind drops the missed sends rather than catching up in a
                    // burst, which could pass the relay's 100 frames a second.
                    if (client.next_send < now) client.next_send = now + interval;
                    if (client.peer->get_outbound_buffered_amount() > (4u << 20)) {
                        worker.skipped_sends += 1;
                        continue;
                    }
                    size_t size = client.host ? snapshot_size(sizes) : INPUT_SIZE;
                    auto frame = std::make_shared<std::vector<uint8_t>>(
                        filler.begin(), filler.begin() + std::ptrdiff_t(size));
                    (*frame)[0] = client.host ? 2 : 1;
                    int64_t sent_ns = SteadyClock::now().time_since_epoch().count();
                    std::memcpy(frame->data() + 1, &sent_ns, sizeof sent_ns);
                    if (client.peer->send(std::move(frame), false) != qrv::NetError::OK)
                        worker.skipped_sends += 1;
                }
                if (worker.io.stopped()) worker.io.restart();
                if (spin) {
                    worker.io.poll();
                } else {
                    worker.io.run_one_for(std::chrono::microseconds(500));
                    worker.io.poll();
                }
            }
        });
    }

    std::this_thread::sleep_until(measure_from);
    auto cpu_start = server.cpu_times();
    std::this_thread::sleep_until(end);
    auto cpu_end = server.cpu_times();
    for (auto& t : threads)
        t.join();

    std::vector<int64_t> latencies;
    uint64_t messages = 0, bytes = 0;
    for (auto& worker : workers) {
        if (worker->failed) result.error = "a connection closed during the run";
        latencies.insert(latencies.end(), worker->latencies_ns.begin(), worker->latencies_ns.end());
        messages += worker->messages;
        bytes += worker->bytes;
        result.skipped_sends += worker->skipped_sends;
    }
    result.window_seconds = seconds;
    result.messages_per_second = double(messages) / seconds;
    result.bytes_per_second = double(bytes) / seconds;
    result.user_seconds = cpu_end.first - cpu_start.first;
    result.cpu_seconds = result.user_seconds + cpu_end.second - cpu_start.second;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        result.p50_us = double(latencies[latencies.size() / 2]) / 1000.0;
        result.p99_us =
            double(latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)]) / 1000.0;
    }
    result.ok = result.error.empty();
    return result;
}

std::map<std::string, Result>& results() {
    static std::map<std::string, Result> r;
    return r;
}

void report(benchmark::State& state, const Result& r) {
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    state.counters["msgs_per_s"] = r.messages_per_second;
    state.counters["MB_per_s"] = r.bytes_per_second / 1e6;
    state.counters["relay_cpu_s"] = r.cpu_seconds;
    state.counters["relay_cpu_pct"] = 100.0 * r.cpu_seconds / r.window_seconds;
    state.counters["relay_user_pct"] = 100.0 * r.user_seconds / r.window_seconds;
    state.counters["MB_per_cpu_s"] =
        r.cpu_seconds > 0 ? r.bytes_per_second * r.window_seconds / 1e6 / r.cpu_seconds : 0;
    state.counters["p50_us"] = r.p50_us;
    state.counters["p99_us"] = r.p99_us;
    state.counters["skipped_sends"] = double(r.skipped_sends);
}

void BM_RelayLoad(benchmark::State& state, const std::string& relay, const Load& load) {
    double seconds = env_number("QRV_RELAY_LOAD_SECONDS", 10);
    for (auto _ : state) {
        ServerProcess server;
        uint16_t port = 0;
        bool started = false;
        // A port found free may be taken by another program before the relay binds it: try again.
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            server.stop();
            port = free_port();
            if (relay == "quorvel") {
                started = server.start({relay_binary()},
                                       {{"PELLIDOR_RELAY_PORT", std::to_string(port)},
                                        {"PELLIDOR_RELAY_BIND", "127.0.0.1"},
                                        {"PELLIDOR_RELEASE_FILE", "/nonexistent/version.json"}},
                                       "PELLIDOR RELAY READY");
            } else {
                std::string script = node_script();
                if (script.empty()) break;
                started =
                    server.start({"node", script}, {{"PORT", std::to_string(port)}}, "NODE RELAY READY");
            }
        }
        if (!started) {
            state.SkipWithError(("cannot start the " + relay + " relay").c_str());
            return;
        }
        bool spin = env_number("QRV_RELAY_LOAD_SPIN", 0) > 0;
        Result r = run_load("ws://127.0.0.1:" + std::to_string(port) + "/pellidor-coop/", server, load,
                            seconds, spin);
        results()[relay + "/" + load.name] = r;
        report(state, r);
    }
}

void BM_Comparison(benchmark::State& state) {
    for (auto _ : state) {
    }
    std::printf("\n%-10s %-8s %10s %10s %10s %10s %12s %10s %10s\n", "load", "relay", "msgs/s", "MB/s",
                "cpu %", "user %", "MB/cpu-s", "p50 us", "p99 us");
    for (const char* load : {"20 Hz", "80 Hz"}) {
        for (const char* relay : {"quorvel", "node"}) {
            auto it = results().find(std::string(relay) + "/" + load);
            if (it == results().end() || !it->second.ok) continue;
            const Result& r = it->second;
            std::printf("%-10s %-8s %10.0f %10.1f %10.1f %10.1f %12.1f %10.0f %10.0f\n",
                        load, relay, r.messages_per_second,
                        r.bytes_per_second / 1e6, 100 * r.cpu_seconds / r.window_seconds,
                        100 * r.user_seconds / r.window_seconds,
                        r.cpu_seconds > 0 ? r.bytes_per_second * r.window_seconds / 1e6 / r.cpu_seconds : 0,
                        r.p50_us, r.p99_us);
        }
        auto q = results().find(std::string("quorvel/") + load);
        auto n = results().find(std::string("node/") + load);
        if (q == results().end() || n == results().end() || !q->second.ok || !n->second.ok) continue;
        // Throughput capacity: bytes forwarded per CPU-second of the relay's single thread.
        double capacity = (q->second.bytes_per_second / std::max(q->second.cpu_seconds, 1e-9)) /
                          (n->second.bytes_per_second / std::max(n->second.cpu_seconds, 1e-9));
        double delivered = q->second.bytes_per_second / std::max(n->second.bytes_per_second, 1.0);
        double p99 = q->second.p99_us / std::max(n->second.p99_us, 1e-9);
        std::printf("%-10s ratio quorvel/node: capacity %.2fx, delivered %.2fx, p99 %.2fx, p50 %.2fx\n",
                    load, capacity, delivered, p99,
                    q->second.p50_us / std::max(n->second.p50_us, 1e-9));
        // Throughput read two ways: what one CPU-second of the relay forwards, and what it forwarded.
        std::printf("%-10s target (at least 3x the throughput at a lower p99): per CPU-second %s, delivered %s\n",
                    load, capacity >= 3.0 && p99 < 1.0 ? "met" : "not met",
                    delivered >= 3.0 && p99 < 1.0 ? "met" : "not met");
        std::string key(load);
        std::replace(key.begin(), key.end(), ' ', '_');
        state.counters["capacity_ratio_" + key] = capacity;
        state.counters["delivered_ratio_" + key] = delivered;
        state.counters["p99_ratio_" + key] = p99;
    }
    std::printf("\n");
}

}  // namespace

// 20 snapshots a second is the game's rate; 80 is a peak load below the relay's 100 frames a second.
const Load GAME_RATE{"20 Hz", 20.0, SNAPSHOT_MIN, SNAPSHOT_MAX};
const Load FOUR_TIMES{"80 Hz", 80.0, SNAPSHOT_MIN, SNAPSHOT_MAX};
BENCHMARK_CAPTURE(BM_RelayLoad, quorvel_20hz, std::string("quorvel"), GAME_RATE)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RelayLoad, node_20hz, std::string("node"), GAME_RATE)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RelayLoad, quorvel_80hz, std::string("quorvel"), FOUR_TIMES)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RelayLoad, node_80hz, std::string("node"), FOUR_TIMES)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Comparison)->Iterations(1);
