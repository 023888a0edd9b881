#include "net/authorization.h"

#include <cstdio>

#include "net/caster_connection.h"
#include "net/text_compare.h"

namespace corvane {

int RequestAuthorization(const CasterEntry& caster, const NetTimeouts& timeouts) {
    OpenedCaster opened = OpenCaster(caster, timeouts.connectWaits, timeouts.connectWaitMs,
                                     timeouts.authorizationReceiveMs);
    if (!opened.transport) return kAuthUnreachable;
    platform::Transport& t = *opened.transport;
    t.SetReceiveTimeout(timeouts.authorizationReceiveMs);

    char buffer[256] = {};
    const int length = std::snprintf(
        buffer, sizeof buffer, "GET /ISAUTHORIZED? HTTP/1.1\r\nAuthorization: Basic %s\r\n\r\n",
        caster.credentials);
    if (t.Send(buffer, length) == length) {
        // The answer lands over the start of the request text.
        t.Receive(buffer, 20);
    }
    opened.transport.reset();

    // The status code of an HTTP status line stands at the tenth byte.
    const std::string_view status(buffer + 9, sizeof buffer - 9);
    if (StartsWithNoCase(status, "200 OK")) return kAuthAccepted;
    if (StartsWithNoCase(status, "401")) return kAuthRefused;
    return kAuthAccepted;
}

}  // namespace corvane
