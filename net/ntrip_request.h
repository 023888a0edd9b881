// The requests sent to a caster: a mountpoint's stream and the source table.
// A caster slot with a host line (`CasterEntry::hostLine`) is asked in NTRIP
// 2.0 form; the others in the form the built-in caster has always received.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/caster_entry.h"

namespace corvane {

// The text of the "Host:" line for `host` and `port`: the port is left out
// when it is HTTP's own 80; an IPv6 literal is put in brackets.
std::string HostLineValue(std::string_view host, std::uint16_t port);

// The request for mountpoint `name` (the caster's text, escaped for the
// request line).
std::string MountpointRequest(const CasterEntry& caster, std::string_view name);

// The request for the source table.
std::string SourceTableRequest(const CasterEntry& caster);

}  // namespace corvane
