#pragma once
// Two machines on one local network, as far as sockets can tell: two network namespaces joined by
// a veth pair, with addresses on one /24 and its broadcast address. The pair is made with ip(8)
// and removed again when the object goes, whatever the test did; needs root. Code runs "on" a
// machine in a child process that has entered its namespace, and reports back a text (empty when
// it went well) through a pipe, since the child's own test assertions would be lost.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace netns {

// Runs a program (no shell) and returns its exit code, or -1 when it could not be run; its output
// goes to `output`.
inline int run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why namespaces cannot be made here, or empty when they can.
inline std::string unavailable_reason() {
    if (geteuid() != 0) return "network namespaces need root";
    std::string out;
    int code = run({"ip", "-V"}, &out);
    if (code == 127 || code < 0) return "the ip tool (iproute2) is missing";
    return {};
}

// The outcome of code run on one machine.
struct Outcome {
    bool finished = false;  // it reported and ended within its time
    std::string failure;    // what it reported; empty when all went well
};

class Machine;

class NamespacePair {
  public:
    static constexpr const char* SUBNET_PREFIX = "10.77.0.";

    NamespacePair() {
        std::random_device random;
        char tag[16];
        std::snprintf(tag, sizeof tag, "%06x", unsigned((random() ^ unsigned(getpid())) & 0xffffff));
        tag_ = tag;
    }
    ~NamespacePair() { remove(); }
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;

    // Makes both namespaces, the link between them and their routes; false with the reason in
    // `error` when any step fails (whatever was made is removed again). `refused` tells that the
    // kernel does not let this process make namespaces at all (a container without the right).
    bool create(std::string* error, bool* refused = nullptr) {
        auto step = [&](const std::vector<std::string>& argv) {
            std::string out;
            if (run(argv, &out) == 0) return true;
            std::string line;
            for (const std::string& a : argv)
                line += a + " ";
            if (error) *error = line + "failed: " + out;
            if (refused)
                *refused = out.find("Operation not permitted") != std::string::npos ||
                           out.find("Permission denied") != std::string::npos;
            return false;
        };
        for (int i = 0; i < 2; ++i) {
            if (!step({"ip", "netns", "add", name(i)})) {
                remove();
                return false;
            }
            made_[size_t(i)] = true;
        }
        // Both ends are born inside their namespaces, so the host machine never sees them and
        // removing the namespaces removes the link.
        bool ok = step({"ip", "link", "add", link(0), "netns", name(0), "type", "veth", "peer", "name",
                        link(1), "netns", name(1)});
        for (int i = 0; ok && i < 2; ++i) {
            ok = step({"ip", "-n", name(i), "link", "set", "lo", "up"}) &&
                 step({"ip", "-n", name(i), "addr", "add", address(i) + "/24", "brd", "+", "dev", link(i)}) &&
                 step({"ip", "-n", name(i), "link", "set", link(i), "up"}) &&
                 // As behind a router: the limited broadcast needs a route to leave by.
                 step({"ip", "-n", name(i), "route", "add", "default", "dev", link(i)});
        }
        if (!ok) remove();
        return ok;
    }

    void remove() {
        for (int i = 0; i < 2; ++i) {
            if (made_[size_t(i)]) run({"ip", "netns", "del", name(i)});
            made_[size_t(i)] = false;
        }
    }

    std::string name(int i) const { return "qrv-" + tag_ + (i == 0 ? "-a" : "-b"); }
    std::string link(int i) const { return "qv" + tag_ + (i == 0 ? "a" : "b"); }
    std::string address(int i) const { return SUBNET_PREFIX + std::to_string(i + 1); }
    std::string broadcast() const { return std::string(SUBNET_PREFIX) + "255"; }

  private:
    std::string tag_;
    std::array<bool, 2> made_{};
};

// Code running in a child process inside one namespace. The code gets a channel to signal the
// test (`signal`) and to wait for the test's word (`wait_for_word`); it returns its failure text.
class Machine {
  public:
    struct Channel {
        int to_test = -1;
        int from_test = -1;
        // Tells the test one character.
        void signal(char c) const { (void)!write(to_test, &c, 1); }
        // Whether the test has said something, without waiting.
        bool has_word() const {
            pollfd p{from_test, POLLIN, 0};
            return poll(&p, 1, 0) > 0;
        }
    };

    Machine() = default;
    ~Machine() { stop(); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Starts `code` in namespace `ns_name`; false when the process could not be made.
    bool start(const std::string& ns_name, const std::function<std::string(const Channel&)>& code) {
        int up[2] = {-1, -1}, down[2] = {-1, -1}, result[2] = {-1, -1};
        auto close_all = [&] {
            for (int fd : {up[0], up[1], down[0], down[1], result[0], result[1]})
                if (fd >= 0) close(fd);
        };
        if (pipe(up) != 0 || pipe(down) != 0 || pipe(result) != 0) {
            close_all();
            return false;
        }
        pid_ = fork();
        if (pid_ < 0) {
            close_all();
            pid_ = 0;
            return false;
        }
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            close(result[0]);
            std::string failure;
            int ns = open(("/run/netns/" + ns_name).c_str(), O_RDONLY | O_CLOEXEC);
            if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) {
                failure = "cannot enter namespace " + ns_name;
            } else {
                failure = code(Channel{up[1], down[0]});
            }
            if (failure.empty()) failure = "ok";
            (void)!write(result[1], failure.data(), failure.size());
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        close(result[1]);
        signals_ = up[0];
        words_ = down[1];
        result_ = result[0];
        return true;
    }

    // Waits up to `limit` for one signal character from the machine.
    std::optional<char> wait_signal(std::chrono::milliseconds limit) {
        pollfd p{signals_, POLLIN, 0};
        if (poll(&p, 1, int(limit.count())) <= 0) return std::nullopt;
        char c = 0;
        if (read(signals_, &c, 1) != 1) return std::nullopt;
        return c;
    }

    void say(char c) { (void)!write(words_, &c, 1); }

    // Waits up to `limit` for the machine's report and its end; a machine still running then is
    // killed.
    Outcome finish(std::chrono::milliseconds limit) {
        Outcome outcome;
        if (pid_ <= 0) return outcome;
        std::string text;
        auto until = std::chrono::steady_clock::now() + limit;
        bool closed = false;
        while (!closed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{result_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) break;
            char buffer[512];
            ssize_t n = read(result_, buffer, sizeof buffer);
            if (n <= 0) {
                closed = true;
            } else {
                text.append(buffer, size_t(n));
            }
        }
        stop();
        outcome.finished = closed && !text.empty();
        outcome.failure = text == "ok" ? "" : text;
        return outcome;
    }

  private:
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
        for (int* fd : {&signals_, &words_, &result_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }

    pid_t pid_ = 0;
    int signals_ = -1;
    int words_ = -1;
    int result_ = -1;
};

}  // namespace netns
