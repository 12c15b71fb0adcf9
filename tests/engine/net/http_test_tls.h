#pragma once
// A throw-away certificate authority for TLS tests, made fresh at test time into a temporary folder
// (no key is ever kept in the repository): the CA, a server certificate for 127.0.0.1 and one for
// another host name, both issued by the CA.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/http_test_server.h"

namespace net_test {

struct TestPki {
    std::filesystem::path ca_file;  // the CA's certificate, to trust
    TlsIdentity loopback;           // subjectAltName IP:127.0.0.1
    TlsIdentity other_host;         // subjectAltName DNS:elsewhere.invalid
    bool ok = false;
};

namespace detail {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

inline bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// issuer null: self-signed.
inline Cert make_cert(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial,
                      const std::vector<std::pair<int, const char*>>& extensions) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                               -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions)
        if (!add_ext(cert.get(), signer, nid, value)) return nullptr;
    if (X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

inline bool write_cert(const std::filesystem::path& p, X509* cert) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = PEM_write_X509(f, cert) == 1;
    return std::fclose(f) == 0 && ok;
}

inline bool write_key(const std::filesystem::path& p, EVP_PKEY* key) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

}  // namespace detail

inline TestPki make_test_pki(const std::filesystem::path& dir) {
    using namespace detail;
    TestPki pki;
    Key ca_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    if (!ca_key || !server_key) return pki;
    Cert ca = make_cert("Quorvel Test CA", ca_key.get(), nullptr, nullptr, 1,
                        {{NID_basic_constraints, "critical,CA:TRUE"},
                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                         {NID_subject_key_identifier, "hash"}});
    if (!ca) return pki;
    auto leaf = [&](const char* cn, const char* san, long serial) {
        return make_cert(cn, server_key.get(), ca.get(), ca_key.get(), serial,
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_authority_key_identifier, "keyid:always"},
                          {NID_subject_alt_name, san}});
    };
    Cert loopback = leaf("127.0.0.1", "IP:127.0.0.1", 2);
    Cert other = leaf("elsewhere.invalid", "DNS:elsewhere.invalid", 3);
    if (!loopback || !other) return pki;
    pki.ca_file = dir / "ca.pem";
    pki.loopback = {(dir / "loopback.pem").string(), (dir / "server.key").string()};
    pki.other_host = {(dir / "other.pem").string(), (dir / "server.key").string()};
    pki.ok = write_cert(pki.ca_file, ca.get()) && write_cert(pki.loopback.cert_file, loopback.get()) &&
             write_cert(pki.other_host.cert_file, other.get()) &&
             write_key(pki.loopback.key_file, server_key.get());
    return pki;
}

}  // namespace net_test
