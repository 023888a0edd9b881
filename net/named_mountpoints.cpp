/*
 * Parses and formats the user's NAME:VERSION list and adds the named mountpoints to a mountpoint
 * map. ParseNamedMountpoints splits the text on blanks, commas, tabs and line ends and checks each
 * item's name and version. FormatNamedMountpoints writes a list back in a form the parser reads
 * again.
 */
#include "net/named_mountpoints.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text_encoding.h"

namespace corvane {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseRtcmVersion(std::string_view text, float* version) {
    // "2" or "3", then optionally "." and one or two digits.
    if (text.empty() || text.size() > 4 || (text[0] != '2' && text[0] != '3')) return false;
    // A length of at most 4 allows two decimals at most, and a dot needs a digit after it, so "3."
    // and "3.123" both fail.
    if (text.size() > 1) {
        if (text[1] != '.' || text.size() < 3) return false;
        for (std::size_t i = 2; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9') return false;
    }
    *version = std::strtof(std::string(text).c_str(), nullptr);
    return true;
}

std::optional<std::vector<NamedMountpoint>> ParseNamedMountpoints(std::string_view text,
                                                                  std::string* badItem) {
    std::vector<NamedMountpoint> list;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (IsSeparator(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        const std::string_view item = text.substr(pos, end - pos);
        pos = end;
        // rfind takes the last colon. The check below rejects a name that holds a colon, and colon
        // <= 31 keeps the name within the 31 bytes a record holds.
        const std::size_t colon = item.rfind(':');
        NamedMountpoint m;
        const bool ok = colon != std::string_view::npos && colon > 0 && colon <= 31 &&
                        item.substr(0, colon).find(':') == std::string_view::npos &&
                        ParseRtcmVersion(item.substr(colon + 1), &m.formatVersion);
        if (!ok) {
            if (badItem) *badItem = std::string(item);
            return std::nullopt;
        }
        m.name = std::string(item.substr(0, colon));
        // An earlier item with the same name is removed before the new one is appended, so a
        // repeated name ends up where it last occurred.
        std::erase_if(list, [&](const NamedMountpoint& other) { return other.name == m.name; });
        list.push_back(std::move(m));
    }
    return list;
}

std::string FormatNamedMountpoints(const std::vector<NamedMountpoint>& list) {
    std::string out;
    for (const NamedMountpoint& m : list) {
        if (!out.empty()) out += ' ';
        char version[16];
        // %g prints 3 as "3" and the float 2.3 as "2.3", both of which ParseRtcmVersion accepts.
        std::snprintf(version, sizeof version, "%g", static_cast<double>(m.formatVersion));
        out += m.name + ':' + version;
    }
    return out;
}

MountpointEntry& AddNamedMountpoint(MountpointMap& map, const std::string& name,
                                    float formatVersion) {
    auto entry = std::make_unique<MountpointEntry>();
    // The lookup key is the name as CopyToFixed stored it, so it matches the record's name. When
    // the name is found, the record built here is freed unused.
    platform::CopyToFixed(entry->name, sizeof entry->name, name);
    const std::string key(entry->name);
    auto found = map.find(key);
    if (found != map.end()) return *found->second;
    entry->formatVersion = formatVersion;
    return *map.emplace(key, std::move(entry)).first->second;
}

}  // namespace corvane
