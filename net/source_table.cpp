#include "net/source_table.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "net/caster_connection.h"
#include "net/chunk_decoder.h"
#include "net/connection_helpers.h"
#include "net/delimited_field.h"
#include "net/ntrip_request.h"
#include "net/reply_classifier.h"
#include "net/text_compare.h"
#include "platform/text_encoding.h"

namespace corvane {
namespace {

constexpr std::size_t kBufferSize = 4096;
constexpr std::size_t kMinCompleteLine = 14;   // shortest line taken without its line end
constexpr int kStrSeparatorsNeeded = 12;       // STR fields up to the NMEA flag, closed
constexpr std::size_t kStatusLineLimit = 256;  // longest status line read

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Field `index` of a ';'-separated record; empty when the record is shorter.
std::string_view Field(std::string_view line, int index) {
    return DelimitedField(line, ';', index);
}

int CountSeparators(std::string_view line) {
    int n = 0;
    for (char c : line) n += c == ';';
    return n;
}

// True for an HTTP status line with the code 200.
bool IsHttpOk(std::string_view reply) {
    return StartsWithNoCase(reply, "HTTP/1.") && reply.size() >= 12 && reply.substr(8, 4) == " 200";
}

// The length of an HTTP header up to and with its empty line; 0 while it
// has not all arrived.
std::size_t HttpHeaderEnd(std::string_view reply) {
    const std::size_t crlf = reply.find("\r\n\r\n");
    const std::size_t lf = reply.find("\n\n");
    if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf))
        return crlf + 4;
    return lf != std::string_view::npos ? lf + 2 : 0;
}

}  // namespace

void AddSourceTableRecord(std::string_view line, MountpointMap& map) {
    const std::string_view format = Field(line, 3);
    if (!StartsWithNoCase(format, "RTCM")) return;

    auto entry = std::make_unique<MountpointEntry>();
    platform::CopyToFixed(entry->name, sizeof entry->name, Field(line, 1));
    entry->formatVersion = static_cast<float>(ParseLeadingNumber(format.substr(4)));
    entry->latitude = static_cast<float>(ParseLeadingNumber(Field(line, 9)));
    entry->longitude = static_cast<float>(ParseLeadingNumber(Field(line, 10)));
    entry->nmea = ParseLeadingNumber(Field(line, 11)) == 1 ? 1 : 0;
    std::string key(entry->name);
    map[key] = std::move(entry);  // a repeated name replaces the older entry
}

namespace {

// A receive bounded by the fetch's limits: the receive time-out since the
// last data, the total time and the caller's wish to go on.
class TableReceiver {
public:
    TableReceiver(platform::Transport& t, const NetTimeouts& timeouts)
        : t_(t),
          timeouts_(timeouts),
          end_(Clock::now() + std::chrono::milliseconds(timeouts.sourceTableTotalMs)) {}

    enum class Outcome { Data, Ended, Cancelled };

    // Receives up to `room` bytes into `out`; Ended when the caster closed,
    // went silent for the receive time-out, or a limit was reached.
    Outcome Receive(char* out, std::size_t room, std::size_t* got) {
        using namespace platform;
        *got = 0;
        if (received_ >= timeouts_.sourceTableMaxBytes) return Outcome::Ended;
        room = std::min(room, timeouts_.sourceTableMaxBytes - received_);
        const Clock::time_point idleEnd =
            Clock::now() + std::chrono::milliseconds(timeouts_.sourceTableReceiveMs);
        for (;;) {
            if (timeouts_.keepWaiting && !timeouts_.keepWaiting()) return Outcome::Cancelled;
            const Clock::time_point now = Clock::now();
            const Clock::time_point until = std::min(idleEnd, end_);
            if (now >= until) return Outcome::Ended;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
            const int slice = static_cast<int>(std::min<std::int64_t>(left, kSliceMs));
            const WaitResult w = t_.WaitReadable(slice);
            if (w == WaitResult::TimedOut) continue;
            if (w == WaitResult::Failed) return Outcome::Ended;
            const int n = t_.Receive(out, static_cast<int>(room));
            if (n <= 0) return Outcome::Ended;
            *got = static_cast<std::size_t>(n);
            received_ += *got;
            return Outcome::Data;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kSliceMs = 100;
    platform::Transport& t_;
    const NetTimeouts& timeouts_;
    Clock::time_point end_;
    std::size_t received_ = 0;
};

}  // namespace

bool FetchSourceTable(const CasterEntry& caster, MountpointMap& map, const NetTimeouts& timeouts,
                      bool* complete, std::string* tlsFailure) {
    using namespace platform;
    using Outcome = TableReceiver::Outcome;
    ClearMountpoints(map);
    if (complete) *complete = false;
    if (tlsFailure) tlsFailure->clear();
    if (!caster.Present()) return false;

    const auto keepWaiting = [&] { return !timeouts.keepWaiting || timeouts.keepWaiting(); };
    OpenedCaster opened = OpenCaster(caster, timeouts.connectWaits, timeouts.connectWaitMs,
                                     timeouts.sourceTableReceiveMs, keepWaiting);
    if (!opened.transport) {
        if (tlsFailure) *tlsFailure = opened.failure;
        return false;
    }
    Transport& t = *opened.transport;
    // A TLS record that arrives in part must not hold a receive for longer.
    t.SetReceiveTimeout(timeouts.sourceTableReceiveMs);
    TableReceiver receiver(t, timeouts);

    // The status line, up to its line end, however it is split; what follows
    // it in the same receive is the start of the table. An NTRIP 2.0 caster
    // answers with an HTTP header instead, read up to its empty line.
    char buffer[kBufferSize] = {};
    std::size_t total = 0;
    std::size_t lineEnd = std::string_view::npos;
    Outcome outcome = Outcome::Data;
    const std::string request = SourceTableRequest(caster);
    if (t.Send(request.data(), static_cast<int>(request.size())) < 0) outcome = Outcome::Ended;
    while (outcome == Outcome::Data && lineEnd == std::string_view::npos &&
           total < kStatusLineLimit) {
        std::size_t got = 0;
        outcome = receiver.Receive(buffer + total, kStatusLineLimit - total, &got);
        total += got;
        lineEnd = std::string_view(buffer, total).find('\n');
    }
    const bool http = IsHttpOk(std::string_view(buffer, total));
    bool chunked = false;
    if (http) {
        std::size_t headerEnd = HttpHeaderEnd(std::string_view(buffer, total));
        while (outcome == Outcome::Data && headerEnd == 0 && total < kBufferSize - 1) {
            std::size_t got = 0;
            outcome = receiver.Receive(buffer + total, kBufferSize - 1 - total, &got);
            total += got;
            headerEnd = HttpHeaderEnd(std::string_view(buffer, total));
        }
        if (headerEnd == 0) outcome = Outcome::Cancelled;  // no table follows
        ClassifyReply(std::string_view(buffer, headerEnd), &chunked);
        lineEnd = headerEnd - 1;
    }
    if (outcome == Outcome::Cancelled ||
        (!http && !StartsWithNoCase(std::string_view(buffer, total), "SOURCETABLE 200 OK"))) {
        return false;
    }
    std::size_t held = 0;
    if (lineEnd != std::string_view::npos) {
        held = total - (lineEnd + 1);
        std::memmove(buffer, buffer + lineEnd + 1, held);
    }
    // A chunked table loses its framing in place as it arrives.
    ChunkDecoder chunks;
    const auto unchunk = [&](std::size_t from, std::size_t length) {
        if (!chunked) return length;
        auto* start = reinterpret_cast<std::uint8_t*>(buffer + from);
        std::size_t written = 0;
        if (!chunks.Feed(start, static_cast<int>(length), [&](const std::uint8_t* d, int l) {
                std::memmove(start + written, d, static_cast<std::size_t>(l));
                written += static_cast<std::size_t>(l);
            }))
            outcome = Outcome::Ended;
        return written;
    };
    held = unchunk(0, held);

    bool received = false;  // `held` bytes have not been scanned yet
    bool ended = false;
    while (!ended) {
        if (received || held > 0) {
            // Scans the held bytes; keeps an unfinished last line for later.
            const std::size_t length = held;
            buffer[length] = '\0';
            held = 0;
            const std::string_view data(buffer, length);
            std::size_t pos = 0;
            while (pos < length) {
                while (pos < length && IsLineEnd(data[pos])) ++pos;
                if (pos == length) break;
                std::size_t end = pos;
                while (end < length && !IsLineEnd(data[end])) ++end;
                const std::string_view line = data.substr(pos, end - pos);

                // Only the data's last line, with no line end after it yet,
                // can be incomplete: it is kept for the next receive.
                if (end == length && (line.size() < kMinCompleteLine ||
                                      (StartsWithNoCase(line, "STR;") &&
                                       CountSeparators(line) < kStrSeparatorsNeeded))) {
                    std::memmove(buffer, buffer + pos, line.size());
                    held = line.size();
                    break;
                }
                if (StartsWithNoCase(line, "ENDSOURCETABLE")) {
                    if (complete) *complete = true;
                    return true;
                }
                if (StartsWithNoCase(line, "STR;")) AddSourceTableRecord(line, map);
                pos = end;
            }
        }
        const std::size_t room = kBufferSize - 1 - held;
        if (room == 0) break;  // a line fills the whole buffer: give up
        std::size_t got = 0;
        outcome = receiver.Receive(buffer + held, room, &got);
        if (outcome == Outcome::Cancelled) {
            ClearMountpoints(map);
            return false;
        }
        got = unchunk(held, got);
        ended = outcome != Outcome::Data;
        held += got;
        received = got > 0;
    }
    // Cut short: the records that arrived are listed.
    return true;
}

}  // namespace corvane
