// wss:// against a TLS WebSocket server in the test, with a certificate made on the spot: the client
// verifies the chain and the host name and sends the name by SNI.
// Boost.Beast's HTTP parser trips GCC's -Wmaybe-uninitialized inside Boost when sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>

#include "engine/net/pump.h"
#include "engine/net/tcp_server.h"
#include "engine/net/websocket_peer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using net_test::pump_until;
using qrv::MessagePeer;
using qrv::NetError;
using qrv::WebSocketPeer;

// Both halves are PEM text. A server needs the two together, while trust() writes out cert_pem
// alone.
struct Certificate {
    std::string cert_pem, key_pem;
};

// A self-signed certificate for the given subject names ("DNS:localhost,IP:127.0.0.1").
Certificate make_certificate(const std::string& names) {
    Certificate out;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago to an hour ahead, so it is already in force when the handshake checks
    // it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("quorvel test"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed: a client that
    // has it in its CA file can end the chain right here.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is named as both issuer and subject for the extension builder. No config
    // database is attached, so the values below must be complete in themselves.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The subject alternative names are what the client's host check is matched against. CA:TRUE
    // lets the certificate stand as its own issuer in a CA file.
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, names}, {NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so the local extension is freed on each pass.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // field changed after it would no longer verify.
    X509_sign(cert, key, EVP_sha256());
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the text is copied out before BIO_free.
    out.cert_pem.assign(data, size_t(size));
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    // With no cipher the key is written unencrypted, and the server can load it without a password
    // callback.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    size = BIO_get_mem_data(bio, &data);
    out.key_pem.assign(data, size_t(size));
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// One TLS WebSocket connection served in the test: echoes every message back.
class TlsEchoServer {
  public:
    // Listens on port 0, so the system picks a free port and port() tells which. The SNI callback
    // and the async handlers hold this, so the object must stay at one address while they can run.
    TlsEchoServer(asio::io_context& io, const Certificate& certificate)
        : io_(io), listener_(io), context_(asio::ssl::context::tls_server) {
        context_.use_certificate_chain(asio::buffer(certificate.cert_pem));
        context_.use_private_key(asio::buffer(certificate.key_pem), asio::ssl::context::pem);
        SSL_CTX_set_tlsext_servername_callback(context_.native_handle(), &TlsEchoServer::on_server_name);
        SSL_CTX_set_tlsext_servername_arg(context_.native_handle(), this);
        EXPECT_EQ(listener_.listen(0, "127.0.0.1"), NetError::OK);
    }
    uint16_t port() const { return listener_.get_local_port(); }
    const std::string& server_name() const { return server_name_; }
    bool handshake_failed() const { return failed_; }

    // Takes the connection once it arrives; then serves it through the io_context.
    void poll() {
        // One connection per server: once stream_ is set, later calls do nothing, so a loop may
        // call this as often as it likes.
        if (stream_) return;
        auto socket = listener_.take_connection();
        if (!socket) return;
        stream_ = std::make_unique<Stream>(std::move(*socket), context_);
        // The layers open in order: TLS first, then the WebSocket upgrade, then the echo loop. A
        // failed handshake sets failed_ and goes no further.
        stream_->next_layer().async_handshake(asio::ssl::stream_base::server, [this](beast::error_code ec) {
            if (ec) {
                failed_ = true;
                return;
            }
            stream_->async_accept([this](beast::error_code ec) {
                if (!ec) echo();
            });
        });
    }

  private:
    using Stream = beast::websocket::stream<asio::ssl::stream<asio::ip::tcp::socket>>;

    // Static because OpenSSL takes a plain function pointer; arg brings the object back. A client
    // that sends no name gives null, stored as an empty string, and the handshake goes on either
    // way.
    static int on_server_name(SSL* ssl, int*, void* arg) {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        static_cast<TlsEchoServer*>(arg)->server_name_ = name ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }

    // Reads one message, writes it back and calls itself from the write handler, so one read or
    // write is pending at a time. The first error ends the loop.
    void echo() {
        stream_->async_read(buffer_, [this](beast::error_code ec, size_t) {
            if (ec) return;
            // The reply takes the type of the message just read; otherwise a binary message could
            // come back as text.
            stream_->text(stream_->got_text());
            stream_->async_write(buffer_.data(), [this](beast::error_code ec, size_t) {
                // The write reads straight from buffer_, so it is emptied after the write
                // completes. Left full, the next read would append to the old message.
                buffer_.consume(buffer_.size());
                if (!ec) echo();
            });
        });
    }

    asio::io_context& io_;
    qrv::TCPServer listener_;
    asio::ssl::context context_;
    // Null until poll() takes a connection.
    std::unique_ptr<Stream> stream_;
    beast::flat_buffer buffer_;
    std::string server_name_;
    bool failed_ = false;
};

class WebSocketTls : public ::testing::Test {
  protected:
    // Declared before servers, so it is destroyed after them and their sockets never outlive their
    // io_context.
    asio::io_context io;
    // Kept until the end: their handlers may still be queued on the io_context.
    std::list<TlsEchoServer> servers;
    // Process id and test name keep tests that run in parallel from sharing a file.
    std::filesystem::path ca_file =
        std::filesystem::temp_directory_path() /
        ("qrv_tls_" + std::to_string(getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pem");

    void TearDown() override { std::filesystem::remove(ca_file); }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // client reads it. A second call replaces the first certificate.
    void trust(const Certificate& c) { std::ofstream(ca_file) << c.cert_pem; }

    // Connects and waits until the client is open or closed.
    MessagePeer::State connect(WebSocketPeer& client, TlsEchoServer& server, const std::string& host,
                               const WebSocketPeer::TlsOptions& tls) {
        EXPECT_EQ(client.connect_to_url(
                      "wss://" + host + ":" + std::to_string(server.port()) + "/pellidor-coop/", tls),
                  NetError::OK);
        // Client and server share one io_context, so the server is polled inside the client's
        // wait; without that the connection would not be taken and the handshake could not
        // proceed.
        pump_until(io, [&] {
            server.poll();
            return client.get_ready_state() != MessagePeer::State::CONNECTING;
        });
        return client.get_ready_state();
    }
};

TEST_F(WebSocketTls, VerifiedConnectionCarriesMessagesAndSendsTheServerName) {
    Certificate certificate = make_certificate("DNS:localhost,IP:127.0.0.1");
    trust(certificate);
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        // A new server for each host, since one serves a single connection.
        TlsEchoServer& server = servers.emplace_back(io, certificate);
        WebSocketPeer client(io);
        ASSERT_EQ(connect(client, server, host, {ca_file.string()}), MessagePeer::State::OPEN)
            << client.get_error_text();
        // SNI carries names only, never an address.
        EXPECT_EQ(server.server_name(), host == "localhost" ? "localhost" : "");
        ASSERT_EQ(client.send_text("{\"type\":\"ping\"}"), NetError::OK);
        // 70000 bytes exceed the 16384 a TLS record can hold, so the message spans at least five
        // records and must be put together again.
        std::vector<uint8_t> big(70000, 0x3C);
        ASSERT_EQ(client.send_binary(big), NetError::OK);
        std::vector<qrv::PeerMessage> got;
        pump_until(io, [&] {
            qrv::PeerMessage m;
            while (client.take_message(m))
                got.push_back(std::move(m));
            return got.size() == 2;
        });
        // Stops here if the wait ended early, before got[0] and got[1] are read.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(got[0].text);
        EXPECT_FALSE(got[1].text);
        EXPECT_EQ(got[1].to_vector(), big);
    }
}

TEST_F(WebSocketTls, UntrustedOrMisnamedCertificatesAreRefused) {
    Certificate other_name = make_certificate("DNS:relay.example");
    Certificate good = make_certificate("DNS:localhost,IP:127.0.0.1");
    struct Case {
        const char* what;
        const Certificate* served;
        const Certificate* trusted;  // null: the system's trust store
    };
    // Each row breaks one condition. In the last, both certificates carry the same subject, so the
    // issuer name fits the trusted one and the mismatch lies in the key and signature.
    const Case cases[] = {
        {"self-signed, not trusted", &good, nullptr},
        {"trusted, wrong name", &other_name, &other_name},
        {"signed by another key", &good, &other_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebSocketPeer::TlsOptions tls;
        if (c.trusted) {
            trust(*c.trusted);
            tls.ca_file = ca_file.string();
        }
        TlsEchoServer& server = servers.emplace_back(io, *c.served);
        WebSocketPeer client(io);
        // connect() also expects connect_to_url to return OK, so the refusal has to come later,
        // during the connection.
        EXPECT_EQ(connect(client, server, "localhost", tls), MessagePeer::State::CLOSED);
        // The text must mention TLS, so a connection that failed for some other reason does not
        // pass.
        EXPECT_NE(client.get_error_text().find("TLS"), std::string::npos) << client.get_error_text();
    }
    // An unreadable CA file is reported by the call itself, so neither a server nor pumping is
    // needed.
    WebSocketPeer missing(io);
    EXPECT_EQ(missing.connect_to_url("wss://localhost:1/", {"/nonexistent/ca.pem"}),
              NetError::INVALID_PARAMETER);
}

}  // namespace
