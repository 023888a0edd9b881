#include "tests/support/near_caster.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace corvane::test {

using namespace std::chrono;

namespace {
unsigned Xor(const std::string& body) {
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    return x;
}

// "ddmm.mmmm" or "dddmm.mmmm" with its hemisphere, in degrees.
bool Degrees(const std::string& value, const std::string& hemisphere, std::size_t degreeDigits,
             double* out) {
    if (value.size() < degreeDigits + 2 || hemisphere.size() != 1) return false;
    const double whole = std::atof(value.substr(0, degreeDigits).c_str());
    const double minutes = std::atof(value.c_str() + degreeDigits);
    *out = whole + minutes / 60.0;
    if (hemisphere == "S" || hemisphere == "W") *out = -*out;
    return true;
}
}  // namespace

bool ChecksummedGga(const std::string& line) {
    if (line.size() < 10 || line[0] != '$' || line.substr(3, 3) != "GGA") return false;
    const std::size_t star = line.size() - 3;
    if (line[star] != '*') return false;
    const std::string digits = line.substr(star + 1);  // outlives `end`
    char* end = nullptr;
    const unsigned long sum = std::strtoul(digits.c_str(), &end, 16);
    return *end == '\0' && sum == Xor(line.substr(1, star - 1));
}

std::string WithChecksum(const std::string& body) {
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", Xor(body));
    return "$" + body + tail;
}

std::vector<std::string> NmeaFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

bool GgaDegrees(const std::string& line, double* latitude, double* longitude) {
    const std::vector<std::string> f = NmeaFields(line);
    return f.size() > 5 && Degrees(f[2], f[3], 2, latitude) && Degrees(f[4], f[5], 3, longitude);
}

NearCaster::NearCaster(NearCasterOptions options) : options_(std::move(options)) {
    caster_ =
        std::make_unique<ScriptedCaster>([this](CasterConnection& c) { Serve(c, ++connections_); },
                                         ScriptedCaster::Mode::Concurrent);
}

std::vector<ClientLine> NearCaster::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> NearCaster::Sentences() const {
    std::vector<std::string> out;
    for (const ClientLine& l : Lines())
        if (l.validGga) out.push_back(l.text);
    return out;
}

void NearCaster::Serve(CasterConnection& c, int connection) {
    const std::string request = c.ReadRequest();
    if (request.empty()) return;
    while (options_.holdReply && !released_ && !c.Stopping()) std::this_thread::sleep_for(2ms);
    if (!c.Send("ICY 200 OK\r\n\r\n")) return;
    // Dropped when no GGA comes within dropAfter of the reply or of the last one.
    auto lastGga = steady_clock::now();
    bool hadGga = false;
    std::size_t streamed = 0;
    std::string pending;
    char buf[4096];
    while (!c.Stopping()) {
        if (steady_clock::now() - lastGga > options_.dropAfter) {
            ++drops_;
            return;
        }
        const bool more = hadGga && streamed < options_.payload.size();
        const int waitMs = more ? static_cast<int>(options_.piecePause.count()) : 5;
        if (platform::WaitReadable(c.Handle(), waitMs) == platform::WaitResult::Ready) {
            const int n = platform::ReceiveSome(c.Handle(), buf, sizeof buf);
            if (n <= 0) return;
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                ClientLine l{line, ChecksummedGga(line), connection, steady_clock::now()};
                if (l.validGga) {
                    hadGga = true;
                    lastGga = l.at;
                }
                std::lock_guard lock(mutex_);
                lines_.push_back(std::move(l));
            }
        }
        if (more) {
            const std::size_t n = std::min(options_.pieceBytes, options_.payload.size() - streamed);
            if (!c.Send(std::string_view(options_.payload).substr(streamed, n))) return;
            streamed += n;
        }
    }
}

}  // namespace corvane::test
