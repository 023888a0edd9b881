/*
 * Builds a throwaway PKI at run time and runs a TLS terminator on loopback. TestPki makes two
 * self-signed CAs with Authority, issues three server identities from them with Server, and writes
 * only the trusted CA's certificate to a PEM file. TlsFront binds a listener, and its Run thread
 * accepts clients and starts one Serve thread per connection, guarding sessions_ with mutex_. Each
 * Serve counts its handshake as a success or a failure; after a success it connects to the plain
 * backend and moves bytes both ways until either side ends or stopping_ is set. The destructor
 * joins the accept thread before the session threads, so sessions_ no longer grows while it is
 * walked.
 */
#include "tests/support/tls_front.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>

#include "tests/support/scripted_caster.h"

namespace corvane::test {
namespace {

// The shared_ptr carries EVP_PKEY_free as its deleter, so identities can be copied and the key is
// freed with the last copy.
std::shared_ptr<EVP_PKEY> NewKey() { return {EVP_EC_gen("P-256"), EVP_PKEY_free}; }

// The context names issuer and subject before the config text is parsed; X509_add_ext appends a
// copy at the end (-1), so the local extension is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `name`, signed by `issuer` with `issuerKey`
// (itself when both are null): a CA with `names` empty, else a server
// certificate for those subject alternative names.
std::shared_ptr<X509> NewCertificate(EVP_PKEY* key, const char* name, X509* issuer,
                                     EVP_PKEY* issuerKey, const char* names) {
    // Serial numbers count up from 1 across every certificate made in this process, so no two
    // share one.
    static long serial = 1;
    X509* cert = X509_new();
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago until two days ahead, so a small clock difference does not make it
    // not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer ? issuer : cert;
    // A null `names` makes a CA allowed to sign; any other value makes an end-entity certificate
    // for those alternative names, usable for server authentication.
    if (names == nullptr) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(cert, signer, NID_subject_alt_name, names);
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    // Signed with the issuer's key, or with its own key when self-signed.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return {cert, X509_free};
}

// Every server certificate has the common name "caster"; the host names a client checks come from
// `names`.
TlsIdentity Server(const char* names, const TlsIdentity& ca) {
    TlsIdentity id;
    id.key = NewKey();
    id.certificate =
        NewCertificate(id.key.get(), "caster", ca.certificate.get(), ca.key.get(), names);
    return id;
}

TlsIdentity Authority(const char* name) {
    TlsIdentity ca;
    ca.key = NewKey();
    ca.certificate = NewCertificate(ca.key.get(), name, nullptr, nullptr, nullptr);
    return ca;
}

// Covers the host name and both loopback addresses, so a client connecting by any of them finds a
// match.
constexpr char kLocalNames[] = "DNS:localhost,IP:127.0.0.1,IP:::1";

}  // namespace

TestPki::TestPki() {
    const TlsIdentity ca = Authority("corvane test CA");
    // The stranger CA signs `untrusted` but is never written to the CA file, so a client that
    // trusts only CaFile() rejects it.
    const TlsIdentity stranger = Authority("unknown CA");
    localhost = Server(kLocalNames, ca);
    otherHost = Server("DNS:other.example", ca);
    untrusted = Server(kLocalNames, stranger);
    caFile_ = dir_.File("ca.pem");
    if (FILE* f = std::fopen(caFile_.c_str(), "w")) {
        PEM_write_X509(f, ca.certificate.get());
        std::fclose(f);
    }
}

TlsFront::TlsFront(const TlsIdentity& identity, std::uint16_t backendPort, bool ipv6)
    : backendPort_(backendPort) {
    using namespace platform;
    // A client that gives up in the handshake must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, identity.certificate.get());
    SSL_CTX_use_PrivateKey(ctx_, identity.key.get());
    SocketHandle s = ipv6 ? CreateTcpSocketIpv6() : CreateTcpSocket();
    // On any failure the socket is closed and listener_ stays invalid: Listening() reports false
    // and no thread starts.
    if (s == kInvalidSocket || !(ipv6 ? BindLoopbackIpv6(s, 0) : BindLoopback(s, 0)) ||
        !ListenBacklog(s, 16)) {
        CloseSocket(s);
        return;
    }
    listener_ = s;
    // Binding port 0 lets the system choose; LocalPort reads the chosen one back.
    port_ = LocalPort(s);
    thread_ = std::thread([this] { Run(); });
}

TlsFront::~TlsFront() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : sessions_) t.join();
    platform::CloseSocket(listener_);
    SSL_CTX_free(ctx_);
}

void TlsFront::Run() {
    using namespace platform;
    while (!stopping_) {
        // 20 ms waits keep stopping_ checked at least that often; a failed accept is simply
        // skipped.
        if (WaitReadable(listener_, 20) != WaitResult::Ready) continue;
        const SocketHandle client = AcceptClient(listener_);
        if (client == kInvalidSocket) continue;
        std::lock_guard lock(mutex_);
        sessions_.emplace_back([this, client] { Serve(client); });
    }
}

void TlsFront::Serve(platform::SocketHandle client) {
    using namespace platform;
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, static_cast<int>(client));
    // The 3 s receive timeout bounds the handshake, so a silent client cannot hold this thread for
    // good.
    SetReceiveTimeout(client, 3000);
    SocketHandle backend = kInvalidSocket;
    if (SSL_accept(ssl) != 1) {
        ++failed_;
    } else {
        ++handshakes_;
        backend = CreateTcpSocket();
        // The backend is reached only after a successful handshake, so a failed one never shows up
        // at the caster.
        StartConnect(backend, LoopbackAddress(backendPort_));
        // Short waits below, so that both directions and the end are seen.
        SetReceiveTimeout(client, 20);
        char buf[16384];
        bool open = true;
        while (open && !stopping_) {
            // Bytes SSL has already decrypted are invisible to WaitReadable on the socket, so
            // SSL_has_pending is checked first; with nothing from either side the loop rechecks
            // stopping_ after a 10 ms wait.
            if (!SSL_has_pending(ssl) && WaitReadable(client, 0) != WaitResult::Ready &&
                WaitReadable(backend, 10) != WaitResult::Ready)
                continue;
            if (SSL_has_pending(ssl) || WaitReadable(client, 0) == WaitResult::Ready) {
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n > 0) {
                    open = SendSome(backend, buf, n) == n;
                } else {
                    const int e = SSL_get_error(ssl, n);
                    // WANT_READ and WANT_WRITE, as after the 20 ms timeout or an incomplete
                    // record, keep the session; any other result, a clean close included, ends it.
                    open = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
                }
            }
            if (open && WaitReadable(backend, 0) == WaitResult::Ready) {
                const int n = ReceiveSome(backend, buf, sizeof buf);
                open = n > 0 && SSL_write(ssl, buf, n) == n;
            }
        }
    }
    // Clears this thread's OpenSSL error queue; the SSL is freed before both sockets are closed,
    // backend possibly still invalid after a failed handshake.
    ERR_clear_error();
    SSL_free(ssl);
    CloseSocket(backend);
    CloseSocket(client);
}

}  // namespace corvane::test
