/*
 * Reads and writes the user's per-mountpoint GGA positions as tab-separated lines. Parsing keeps
 * only lines that split into five fields with a valid slot, an escaped name and in-range numbers;
 * formatting writes the same layout and escapes names so they cannot hold tabs or line breaks.
 * Load and Save get the path from FilePath, which falls back to the data folder, and then move the
 * parsed maps into the registry or format the registry's maps out.
 */
#include "app/user_position_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"

namespace corvane {
namespace {

std::string FilePath(const std::string& folder) {
    const std::string dir = folder.empty() ? platform::DataFolder() : folder;
    // An empty path makes loading do nothing and saving return false.
    if (dir.empty()) return {};
    platform::CreateDirectories(dir);
    return platform::JoinPath(dir, kUserPositionFileName);
}

std::string EscapeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // Example: "A B%" becomes "A%20B%25", which keeps tabs and newlines out of the name field.
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool UnescapeName(const std::string& text, std::string* name) {
    name->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *name += text[i];
            continue;
        }
        // A "%" needs two characters after it; "AB%4" is rejected as truncated.
        if (i + 2 >= text.size()) return false;
        const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        *name += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Names must decode to 1..31 bytes.
    return !name->empty() && name->size() <= 31;
}

bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod must consume the whole field, so "12x" fails; NaN, infinities and out-of-range values
    // fail too.
    if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

UserPositionMaps ParseUserPositionFile(const std::string& text) {
    UserPositionMaps maps;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Strips the CR left by CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // An empty or malformed line splits into the wrong field count and is skipped; the slot
        // must be exactly "0" or "1".
        if (fields.size() != 5 || (fields[0] != "0" && fields[0] != "1")) continue;
        std::string name;
        GgaPosition p;
        p.source = GgaSource::User;
        if (!UnescapeName(fields[1], &name) || !ParseNumber(fields[2], -90, 90, &p.latitude) ||
            !ParseNumber(fields[3], -180, 180, &p.longitude) ||
            !ParseNumber(fields[4], -100000, 100000, &p.height))
            continue;
        // A repeated name in one slot keeps the later line's position.
        maps[fields[0] == "1" ? 1 : 0][name] = p;
    }
    return maps;
}

std::string FormatUserPositionFile(const UserPositionMaps& maps) {
    std::string out;
    for (int slot = 0; slot < kCasterSlots; ++slot) {
        for (const auto& [name, p] : maps[slot]) {
            char numbers[96];
            std::snprintf(numbers, sizeof numbers, "\t%.9f\t%.9f\t%.3f\n", p.latitude, p.longitude,
                          p.height);
            out += std::to_string(slot) + '\t' + EscapeName(name) + numbers;
        }
    }
    return out;
}

void LoadUserPositions(CasterRegistry& registry, const std::string& folder) {
    const std::string path = FilePath(folder);
    std::string text;
    if (path.empty() || !platform::ReadWholeFile(path, &text)) return;
    UserPositionMaps maps = ParseUserPositionFile(text);
    // Each slot's map is replaced whole, so positions absent from the file are dropped from the
    // registry.
    for (int slot = 0; slot < kCasterSlots; ++slot)
        registry.userPositions[slot] = std::move(maps[slot]);
}

bool SaveUserPositions(const CasterRegistry& registry, const std::string& folder) {
    const std::string path = FilePath(folder);
    if (path.empty()) return false;
    const std::string text = FormatUserPositionFile(registry.userPositions);
    return platform::WriteFileAtomically(path, text.data(), text.size());
}

}  // namespace corvane
