/*
 * Builds the request texts sent to a caster: the GET for a mountpoint's stream and the
 * source-table request. The fixed-size text fields of a CasterEntry are read only up to their
 * first NUL through FieldText. A non-empty host line adds the Host and NTRIP 2.0 version lines;
 * without one, the source-table request is the stored kSourceTableRequest.
 */
#include "net/ntrip_request.h"

#include "net/request_target.h"
#include "net/source_table.h"

namespace corvane {
namespace {

// A fixed text field up to its first NUL.
std::string_view FieldText(const char* field, std::size_t size) {
    // Stops at `size` as well, so a field that fills its array with no NUL is not read past its
    // end.
    std::size_t n = 0;
    while (n < size && field[n] != '\0') ++n;
    return {field, n};
}

std::string VersionTwoLines(const CasterEntry& caster) {
    std::string lines = "Host: ";
    lines.append(FieldText(caster.hostLine, sizeof caster.hostLine));
    lines += "\r\nNtrip-Version: Ntrip/2.0\r\n";
    return lines;
}

}  // namespace

std::string HostLineValue(std::string_view host, std::uint16_t port) {
    std::string value;
    // A colon in a host not already bracketed marks an IPv6 literal: "::1" with port 2101 gives
    // "[::1]:2101", while "[::1]" is kept as it is; an empty host never reaches front().
    if (host.find(':') != std::string_view::npos && host.front() != '[')
        value.append("[").append(host).append("]");
    else
        value.append(host);
    if (port != 80) value.append(":").append(std::to_string(port));
    return value;
}

std::string MountpointRequest(const CasterEntry& caster, std::string_view name) {
    std::string request = "GET /";
    request.append(RequestTarget(name)).append(" HTTP/1.1\r\n");
    if (caster.hostLine[0] != '\0') request += VersionTwoLines(caster);
    request += "User-Agent: NTRIP Caster/1.0";
    request.append(FieldText(caster.agentSuffix, sizeof caster.agentSuffix));
    request += "\r\nAuthorization: Basic ";
    // The credentials go in exactly as stored, with no encoding done here.
    request.append(FieldText(caster.credentials, sizeof caster.credentials));
    request += "\r\n\r\n";
    return request;
}

std::string SourceTableRequest(const CasterEntry& caster) {
    if (caster.hostLine[0] == '\0') return kSourceTableRequest;
    return "GET / HTTP/1.1\r\n" + VersionTwoLines(caster) +
           "User-Agent: NTRIP Client 1.0\r\nConnection: close\r\n\r\n";
}

}  // namespace corvane
