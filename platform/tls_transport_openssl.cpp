// The TLS transport on OpenSSL. The TLS records travel through a BIO of our
// own over the platform's socket calls (never raising SIGPIPE, reporting
// time-outs as retries) or, for tests, over memory.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/tls_transport.h"

namespace corvane::platform {
namespace {

// Where the BIO takes its bytes from and puts them.
struct Link {
    SocketHandle socket = kInvalidSocket;
    TlsMemoryLink memory;  // used when it has a reader
    bool eof = false;      // the peer closed
    // Classification of the last read, or of a failed write. Failed() reads it to tell a time-out
    // from another failure.
    SocketError lastError = SocketError::None;
};

// The pointer is attached in the TlsTransport constructor and points at that transport's link_.
Link* LinkOf(BIO* b) { return static_cast<Link*>(BIO_get_data(b)); }

// Follows the BIO result convention: a byte count; 0 with eof set when the peer closed; -1 with
// the retry flag only for a time-out, which makes OpenSSL report WANT_READ rather than a failure.
int LinkRead(BIO* b, char* data, int length) {
    Link* link = LinkOf(b);
    // Clears flags left by an earlier call, so a stale retry is never reported.
    BIO_clear_retry_flags(b);
    if (length <= 0) return 0;
    int n;
    if (link->memory.read) {
        n = link->memory.read(data, length);
        // Under the TlsMemoryLink contract, a reader's -1 means a time-out.
        link->lastError = n < 0 ? SocketError::TimedOut : SocketError::None;
    } else {
        n = ReceiveSome(link->socket, data, length);
        link->lastError = n < 0 ? LastSocketError() : SocketError::None;
    }
    if (n > 0) return n;
    if (n == 0) {
        link->eof = true;
        return 0;
    }
    if (link->lastError == SocketError::TimedOut) BIO_set_retry_read(b);
    return -1;
}

int LinkWrite(BIO* b, const char* data, int length) {
    Link* link = LinkOf(b);
    BIO_clear_retry_flags(b);
    if (length <= 0) return 0;
    // Memory mode is decided by the reader. Without a writer, the client's bytes are dropped but
    // still reported as sent.
    if (link->memory.read) {
        if (link->memory.write) link->memory.write(data, length);
        return length;
    }
    const int n = SendSome(link->socket, data, length);
    // A partial count is returned as is; OpenSSL calls again with the rest.
    if (n >= 0) return n;
    link->lastError = LastSocketError();
    if (link->lastError == SocketError::TimedOut) BIO_set_retry_write(b);
    return -1;
}

// Flush always succeeds because writes go straight to the socket or writer. EOF reports whether
// the peer closed. Every other command answers 0.
long LinkControl(BIO* b, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF:
            return LinkOf(b)->eof ? 1 : 0;
        default:
            return 0;
    }
}

int LinkCreate(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

// Built once on first use and kept for the life of the process. BIO_get_new_index gives this BIO
// type a number of its own.
BIO_METHOD* LinkMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "corvane link");
        BIO_meth_set_write(m, LinkWrite);
        BIO_meth_set_read(m, LinkRead);
        BIO_meth_set_ctrl(m, LinkControl);
        BIO_meth_set_create(m, LinkCreate);
        return m;
    }();
    return method;
}

// True when `host` is an IPv4 or IPv6 address rather than a name.
bool IsAddressLiteral(const std::string& host) {
    // a2i_IPADDRESS parses IPv4 or IPv6 text and gives null for a host name.
    ASN1_OCTET_STRING* ip = a2i_IPADDRESS(host.c_str());
    if (!ip) return false;
    ASN1_OCTET_STRING_free(ip);
    return true;
}

std::string LastOpenSslError() {
    // Peeking leaves the queue as it is. With an empty queue a generic text is returned.
    const unsigned long e = ERR_peek_last_error();
    if (e == 0) return "TLS handshake failed";
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return text;
}

class TlsTransport final : public Transport {
public:
    // A failed setup step returns early with ssl_ left null, and Open reports it. The handshake
    // itself runs only in Open.
    TlsTransport(SocketHandle s, TlsMemoryLink memory, const std::string& host)
        : Transport(s), host_(host) {
        link_.socket = s;
        link_.memory = std::move(memory);
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (!ctx_) return;
        SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
        // Casters often end a stream without TLS's closing message: that is
        // an end of the stream like a plain socket's, not an error.
        SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // With no callback, a chain or name that does not verify fails the handshake.
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        // A memory link (tests) trusts nothing: the framing is what it tries.
        if (!link_.memory.read) SSL_CTX_set_default_verify_paths(ctx_);
        ssl_ = SSL_new(ctx_);
        if (!ssl_) return;
        BIO* bio = BIO_new(LinkMethod());
        if (!bio) return;
        BIO_set_data(bio, &link_);
        // One BIO serves both directions. SSL_set_bio hands it to ssl_, so SSL_free in the
        // destructor frees it before link_ goes away.
        SSL_set_bio(ssl_, bio, bio);
        // An address is checked against the certificate's IP entries and sends no SNI. An empty
        // host sets neither check, and Open refuses it.
        if (IsAddressLiteral(host_)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str());
        } else if (!host_.empty()) {
            // A wildcard in the certificate then matches only a whole label, never part of one.
            SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            SSL_set1_host(ssl_, host_.c_str());
            SSL_set_tlsext_host_name(ssl_, host_.c_str());
        }
        SSL_set_connect_state(ssl_);
    }

    ~TlsTransport() override {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
    }

    // Calls SSL_connect until it completes, fails or the deadline passes. Time-outs on the link
    // come back as WANT_READ or WANT_WRITE and go round the loop again. Example: with timeoutMs
    // 5000 and 4200 ms spent, the socket time-outs become 800 ms.
    bool Open(int timeoutMs) override {
        std::lock_guard lock(mutex_);
        if (!ssl_) return Fail("TLS could not be set up: " + LastOpenSslError());
        if (host_.empty()) return Fail("no host name to check the certificate against");
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) {
                lastError_ = SocketError::TimedOut;
                failure_ = "no TLS handshake within " + std::to_string(timeoutMs) + " ms";
                return false;
            }
            if (!link_.memory.read) {
                // Socket time-outs follow the remaining time, so a blocking read inside
                // SSL_connect cannot run past the deadline.
                platform::SetReceiveTimeout(Socket(), static_cast<int>(left));
                SetSendTimeout(Socket(), static_cast<int>(left));
            }
            // Clears the queue so that the error checks below see only this call's errors.
            ERR_clear_error();
            const int r = SSL_connect(ssl_);
            if (r == 1) break;
            const int e = SSL_get_error(ssl_, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) continue;
            // The verify result is checked first because a rejected certificate otherwise shows
            // only as a generic handshake error.
            const long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK)
                return Fail(std::string("certificate not accepted: ") +
                            X509_verify_cert_error_string(verify));
            if (link_.eof) return Fail("the caster closed the connection in the TLS handshake");
            // SSL_ERROR_SYSCALL with an empty queue means the link itself failed.
            if (e == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0)
                return Fail("the connection failed in the TLS handshake");
            return Fail(LastOpenSslError());
        }
        // Only the send time-out is cleared; the receive time-out stays at what remained of the
        // handshake.
        if (!link_.memory.read) SetSendTimeout(Socket(), 0);
        opened_ = true;
        lastError_ = SocketError::None;
        return true;
    }

    int Receive(void* data, int length) override {
        std::lock_guard lock(mutex_);
        if (!opened_ || length <= 0) return Failed();
        ERR_clear_error();
        const int n = SSL_read(ssl_, data, length);
        if (n > 0) {
            lastError_ = SocketError::None;
            return n;
        }
        const int e = SSL_get_error(ssl_, n);
        // A proper close and, with SSL_OP_IGNORE_UNEXPECTED_EOF, a peer close without TLS's
        // closing message both read as 0, like on a plain socket.
        if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && link_.eof)) {
            lastError_ = SocketError::None;
            return 0;
        }
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            // After the handshake, a retry comes from a socket time-out set by LinkRead or
            // LinkWrite.
            lastError_ = SocketError::TimedOut;
            return -1;
        }
        return Failed();
    }

    int Send(const void* data, int length) override {
        std::lock_guard lock(mutex_);
        if (!opened_ || length < 0) return Failed();
        if (length == 0) return 0;
        ERR_clear_error();
        const int n = SSL_write(ssl_, data, length);
        // Without partial-write mode, SSL_write succeeds only once the whole buffer has been
        // written.
        if (n == length) {
            lastError_ = SocketError::None;
            return n;
        }
        const int e = SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            lastError_ = SocketError::TimedOut;
            return -1;
        }
        return Failed();
    }

    WaitResult WaitReadable(int timeoutMs) override {
        {
            std::lock_guard lock(mutex_);
            if (!opened_) return WaitResult::Failed;
            // Decrypted bytes already buffered in ssl_ never show on the socket, so they count as
            // ready. A memory link is always ready. The lock is released before waiting so that
            // Send is not held up.
            if (SSL_has_pending(ssl_) || link_.memory.read) return WaitResult::Ready;
        }
        return platform::WaitReadable(Socket(), timeoutMs);
    }

    SocketError LastError() const override { return lastError_; }
    std::string FailureText() const override { return failure_; }

private:
    using Clock = std::chrono::steady_clock;

    bool Fail(std::string text) {
        lastError_ = SocketError::Other;
        failure_ = std::move(text);
        return false;
    }
    // A time-out classified by the link stays TimedOut; anything else becomes Other.
    int Failed() {
        lastError_ =
            link_.lastError == SocketError::TimedOut ? SocketError::TimedOut : SocketError::Other;
        return -1;
    }

    // SSL objects are not for two threads at once: Open, Receive and Send
    // take turns (a Send waits for a Receive under way, at most its time-out).
    std::mutex mutex_;
    // The BIO keeps this member's address for the transport's whole life.
    Link link_;
    std::string host_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool opened_ = false;
    SocketError lastError_ = SocketError::None;
    std::string failure_;
};

}  // namespace

bool TlsAvailable() { return true; }

std::unique_ptr<Transport> MakeTlsTransport(SocketHandle s, const std::string& host) {
    return std::make_unique<TlsTransport>(s, TlsMemoryLink{}, host);
}

std::unique_ptr<Transport> MakeTlsTransportOnMemory(TlsMemoryLink link, const std::string& host) {
    // A link with no reader gets one that reads 0, so it is still in memory mode and the handshake
    // sees the end of the stream at once.
    if (!link.read) link.read = [](void*, int) { return 0; };
    return std::make_unique<TlsTransport>(kInvalidSocket, std::move(link), host);
}

}  // namespace corvane::platform
