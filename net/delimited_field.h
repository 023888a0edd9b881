// Field `index` (from 0) of a record whose fields are separated by `separator`:
// the source table's ';' records and NMEA's ',' sentences. Empty when the
// record is shorter.
#pragma once

#include <string_view>

namespace corvane {

inline std::string_view DelimitedField(std::string_view record, char separator, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t at = record.find(separator, start);
        if (at == std::string_view::npos) return {};
        start = at + 1;
    }
    const std::size_t end = record.find(separator, start);
    return record.substr(start, (end == std::string_view::npos ? record.size() : end) - start);
}

}  // namespace corvane
