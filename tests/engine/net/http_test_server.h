#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 only, with optional TLS. Each connection gets one
// answer from the handler and is closed. Answers can lie about their length, come in slow pieces or
// redirect, so clients can be tested against the servers they must not trust.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

struct HttpReply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;      // "Name: value"
    bool content_length = true;            // false: the body ends when the connection closes
    std::optional<size_t> claimed_length;  // a Content-Length other than the body's
    size_t piece = 0;                      // above 0: the body goes out in pieces of this size…
    std::chrono::milliseconds pause{0};    // …with this pause after each
    // While this is set, the answer waits (the test releases it to order events without timing).
    std::shared_ptr<std::atomic<bool>> hold;
};

inline std::shared_ptr<std::atomic<bool>> make_hold() {
    return std::make_shared<std::atomic<bool>>(true);
}

// A file served as is; `target` is path and query, e.g. "/pellidor/game.pck?build=130".
using HttpHandler = std::function<HttpReply(const std::string& target)>;

struct TlsIdentity {
    std::string cert_file;  // PEM, the server's certificate (chain)
    std::string key_file;   // PEM, its private key
};

inline HttpReply redirect_to(const std::string& location) {
    HttpReply r;
    r.status = 302;
    r.headers.push_back("Location: " + location);
    return r;
}

class HttpTestServer {
  public:
    explicit HttpTestServer(HttpHandler handler, std::optional<TlsIdentity> tls = std::nullopt)
        : handler_(std::move(handler)) {
        ::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test program
        if (tls) {
            ctx_ = SSL_CTX_new(TLS_server_method());
            if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, tls->cert_file.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(ctx_, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
                return;
            }
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return;
        }
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~HttpTestServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (std::thread& t : connections_)
            t.join();
        if (listener_ >= 0) ::close(listener_);
        if (ctx_) SSL_CTX_free(ctx_);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ready() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    std::string origin() const {
        return std::string(ctx_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
    }
    // Every request target seen, in order.
    std::vector<std::string> targets() const {
        std::lock_guard g(lock_);
        return targets_;
    }
    size_t hits(const std::string& target) const {
        std::lock_guard g(lock_);
        size_t n = 0;
        for (const auto& t : targets_)
            n += t == target;
        return n;
    }

  private:
    struct Link {
        int fd;
        SSL* ssl = nullptr;
        bool send(const char* data, size_t n) {
            while (n > 0) {
                int w = ssl ? SSL_write(ssl, data, int(n)) : int(::send(fd, data, n, MSG_NOSIGNAL));
                if (w <= 0) return false;
                data += w;
                n -= size_t(w);
            }
            return true;
        }
        int receive(char* data, size_t n) {
            return ssl ? SSL_read(ssl, data, int(n)) : int(::recv(fd, data, n, 0));
        }
    };

    void accept_loop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    bool sleep_unless_stopped(std::chrono::milliseconds d) {
        auto until = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < until) {
            if (stop_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !stop_;
    }

    void serve(int fd) {
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
        Link link{fd};
        if (ctx_) {
            link.ssl = SSL_new(ctx_);
            SSL_set_fd(link.ssl, fd);
            if (SSL_accept(link.ssl) != 1) {
                ERR_clear_error();
                SSL_free(link.ssl);
                ::close(fd);
                return;
            }
        }
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
            int n = link.receive(buf, sizeof(buf));
            if (n <= 0) break;
            head.append(buf, size_t(n));
        }
        size_t sp1 = head.find(' ');
        size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) {
            std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
            // Answered before it is counted: a test that saw the request counted knows its answer.
            HttpReply answer = handler_(target);
            {
                std::lock_guard g(lock_);
                targets_.push_back(target);
            }
            reply(link, answer);
        }
        if (link.ssl) {
            SSL_shutdown(link.ssl);
            SSL_free(link.ssl);
        }
        ::close(fd);
    }

    void reply(Link& link, const HttpReply& r) {
        while (r.hold && r.hold->load()) {
            if (!sleep_unless_stopped(std::chrono::milliseconds(2))) return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " Test\r\nConnection: close\r\n";
        if (r.content_length)
            out += "Content-Length: " + std::to_string(r.claimed_length.value_or(r.body.size())) + "\r\n";
        for (const std::string& h : r.headers)
            out += h + "\r\n";
        out += "\r\n";
        if (!link.send(out.data(), out.size())) return;
        size_t piece = r.piece ? r.piece : r.body.size();
        for (size_t at = 0; at < r.body.size(); at += piece) {
            if (!link.send(r.body.data() + at, std::min(piece, r.body.size() - at))) return;
            if (r.pause.count() > 0 && !sleep_unless_stopped(r.pause)) return;
        }
    }

    HttpHandler handler_;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor thread, joined after it
    mutable std::mutex lock_;
    std::vector<std::string> targets_;
};

// Serves fixed answers by target; anything else is a 404.
class HttpRoutes {
  public:
    void set(const std::string& target, HttpReply reply) {
        std::lock_guard g(lock_);
        routes_[target] = std::move(reply);
    }
    // Successive requests get successive answers; the last one repeats.
    void set_sequence(const std::string& target, std::vector<HttpReply> replies) {
        std::lock_guard g(lock_);
        routes_.erase(target);
        sequences_[target] = std::move(replies);
    }
    void remove(const std::string& target) {
        std::lock_guard g(lock_);
        routes_.erase(target);
        sequences_.erase(target);
    }
    HttpReply operator()(const std::string& target) {
        std::lock_guard g(lock_);
        if (auto seq = sequences_.find(target); seq != sequences_.end() && !seq->second.empty()) {
            HttpReply r = seq->second.front();
            if (seq->second.size() > 1) seq->second.erase(seq->second.begin());
            return r;
        }
        auto it = routes_.find(target);
        if (it != routes_.end()) return it->second;
        HttpReply missing;
        missing.status = 404;
        missing.body = "not here";
        return missing;
    }
    HttpHandler handler() {
        return [this](const std::string& t) { return (*this)(t); };
    }

  private:
    std::mutex lock_;
    std::map<std::string, HttpReply> routes_;
    std::map<std::string, std::vector<HttpReply>> sequences_;
};

}  // namespace net_test
