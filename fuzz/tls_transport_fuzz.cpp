// The TLS client against whatever a server may send: arbitrary bytes as the
// server's side of the handshake, cut into pieces of a length the input's
// first byte chooses, so that record boundaries fall anywhere. Every input
// must end in a defined failure (opening fails with a reason; receive and
// send after it fail), without a crash or a leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/tls_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::platform;
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::size_t at = 1;
    std::size_t written = 0;
    TlsMemoryLink link;
    link.read = [&](void* out, int length) {
        const std::size_t n =
            std::min({piece, size - at, static_cast<std::size_t>(std::max(length, 0))});
        std::memcpy(out, data + at, n);
        at += n;
        return static_cast<int>(n);
    };
    link.write = [&](const void*, int length) { written += static_cast<std::size_t>(length); };
    // The name decides between a host name (with SNI) and an address.
    const char* host = (data[0] & 0x40) ? "192.0.2.7" : "caster.example";
    const auto transport = MakeTlsTransportOnMemory(link, host);
    // Nothing is trusted over memory: no input can pass the certificate check.
    if (transport->Open(1000)) __builtin_trap();
    if (transport->FailureText().empty()) __builtin_trap();
    if (TlsAvailable() && written == 0) __builtin_trap();  // a ClientHello went out
    char buffer[256];
    if (transport->Receive(buffer, sizeof buffer) != -1) __builtin_trap();
    if (transport->Send("GET / HTTP/1.1\r\n\r\n", 18) != -1) __builtin_trap();
    return 0;
}
