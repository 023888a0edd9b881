/*
 * Turns a caster-supplied mountpoint name into a piece of a file name. Forbidden and control bytes
 * become '_', as do leading dots; a name made only of dots becomes "_", and a Windows device stem
 * gets a '_' prefix.
 */
#include "net/file_name_part.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane {

namespace {

bool Forbidden(unsigned char c) {
    constexpr std::string_view kReserved = "/\\:*?\"<>|";
    return c < 0x20 || c == 0x7F || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool DeviceName(std::string_view name) {
    // Only the stem before the first dot is compared, so "con.txt" counts, while "COM0" does not,
    // because the digit must be 1 to 9.
    const std::string_view stem = name.substr(0, name.find('.'));
    constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view d : kPlain)
        if (EqualsIgnoringCase(stem, d)) return true;
    return stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
           (EqualsIgnoringCase(stem.substr(0, 3), "COM") ||
            EqualsIgnoringCase(stem.substr(0, 3), "LPT"));
}

}  // namespace

std::string FileNamePart(std::string_view name) {
    // "." and ".." become "_". An empty name is not matched here and comes back empty.
    if (!name.empty() && name.find_first_not_of('.') == std::string_view::npos) return "_";
    std::string part(name);
    for (char& c : part)
        if (Forbidden(static_cast<unsigned char>(c))) c = '_';
    // A leading dot would hide the file in file managers.
    for (std::size_t i = 0; i < part.size() && part[i] == '.'; ++i) part[i] = '_';
    // The device check runs after the replacements, so "nul.raw" becomes "_nul.raw".
    if (DeviceName(part)) part.insert(part.begin(), '_');
    return part;
}

}  // namespace corvane
