// The secure client against a TLS WebSocket server on loopback whose certificate the test makes:
// the peer's certificate and its host name are verified, and the name goes out as SNI.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/net/websocket_peer.h"
#include "pump.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using qrv::MessagePeer;
using qrv::NetError;
using qrv::PeerMessage;
using qrv::WebSocketPeer;
using tcp = asio::ip::tcp;

struct Credentials {
    std::string certificate_pem;
    std::string key_pem;
};

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, size_t(size));
}

// A self-signed certificate whose subject and only DNS name is `name`.
Credentials make_credentials(const std::string& name) {
    Credentials out;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, subject);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    std::string san = "DNS:" + name;
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());

    BIO* cert_bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(cert_bio, cert);
    out.certificate_pem = bio_text(cert_bio);
    BIO_free(cert_bio);
    BIO* key_bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    out.key_pem = bio_text(key_bio);
    BIO_free(key_bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

// Accepts one TLS WebSocket connection and echoes every message back.
class EchoServer {
  public:
    EchoServer(asio::io_context& io, const Credentials& credentials)
        : context_(asio::ssl::context::tls_server), acceptor_(io, {asio::ip::make_address("127.0.0.1"), 0}) {
        context_.use_certificate_chain(asio::buffer(credentials.certificate_pem));
        context_.use_private_key(asio::buffer(credentials.key_pem), asio::ssl::context::pem);
        SSL_CTX_set_tlsext_servername_callback(context_.native_handle(), &EchoServer::on_server_name);
        SSL_CTX_set_tlsext_servername_arg(context_.native_handle(), this);
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            stream_ = std::make_unique<Stream>(std::move(socket), context_);
            stream_->next_layer().async_handshake(asio::ssl::stream_base::server,
                                                  [this](beast::error_code ec) {
                                                      if (ec) return;
                                                      stream_->async_accept([this](beast::error_code ec) {
                                                          if (!ec) read();
                                                      });
                                                  });
        });
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    const std::string& server_name() const { return server_name_; }

  private:
    using Stream = beast::websocket::stream<asio::ssl::stream<tcp::socket>>;

    static int on_server_name(SSL* ssl, int*, void* arg) {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        static_cast<EchoServer*>(arg)->server_name_ = name ? name : "";
        return SSL_TLSEXT_ERR_OK;
    }
    void read() {
        stream_->async_read(buffer_, [this](beast::error_code ec, size_t) {
            if (ec) return;
            stream_->text(stream_->got_text());
            stream_->async_write(buffer_.data(), [this](beast::error_code ec, size_t) {
                buffer_.clear();
                if (!ec) read();
            });
        });
    }

    asio::ssl::context context_;
    tcp::acceptor acceptor_;
    std::unique_ptr<Stream> stream_;
    beast::flat_buffer buffer_;
    std::string server_name_;
};

class TrustFile {
  public:
    explicit TrustFile(const std::string& pem)
        : path_(std::filesystem::temp_directory_path() /
                ("websocket_tls_" + std::to_string(getpid()) + "_" + std::to_string(++count_) + ".pem")) {
        std::ofstream(path_) << pem;
    }
    ~TrustFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    static inline int count_ = 0;
    std::filesystem::path path_;
};

TEST(WebSocketTls, TheClientVerifiesTheCertificateAndTheHostName) {
    const Credentials localhost = make_credentials("localhost");
    const Credentials elsewhere = make_credentials("relay.elsewhere.test");
    struct Case {
        const char* name;
        const Credentials& served;
        const Credentials& trusted;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"trusted certificate for the name", localhost, localhost, true},
        {"trusted certificate for another name", elsewhere, elsewhere, false},
        {"certificate nobody vouches for", localhost, elsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        EchoServer server(io, c.served);
        TrustFile trust(c.trusted.certificate_pem);
        WebSocketPeer client(io);
        WebSocketPeer::TlsOptions tls;
        tls.ca_file = trust.path();
        ASSERT_EQ(client.connect_to_url(
                      "wss://localhost:" + std::to_string(server.port()) + "/pellidor-coop/", tls),
                  NetError::OK);
        ASSERT_TRUE(net_test::pump_until(
            io, [&] { return client.get_ready_state() != MessagePeer::State::CONNECTING; }));
        EXPECT_EQ(server.server_name(), "localhost") << "the name goes out as SNI";
        if (!c.opens) {
            EXPECT_EQ(client.get_ready_state(), MessagePeer::State::CLOSED);
            EXPECT_NE(client.get_error_text().find("TLS"), std::string::npos) << client.get_error_text();
            continue;
        }
        ASSERT_EQ(client.get_ready_state(), MessagePeer::State::OPEN);
        ASSERT_EQ(client.send_text("{\"type\":\"ping\"}"), NetError::OK);
        PeerMessage echo;
        ASSERT_TRUE(net_test::pump_until(io, [&] { return client.take_message(echo); }));
        EXPECT_TRUE(echo.text);
        EXPECT_EQ(std::string(echo.data.begin(), echo.data.end()), "{\"type\":\"ping\"}");
        client.close_now();
        EXPECT_EQ(client.get_ready_state(), MessagePeer::State::CLOSED);
    }
}

}  // namespace
