/*
 * Builds RTCM 2 byte streams. Each message gathers its fields into 24-bit data words through
 * DataBits, then Message puts the two header words in front. Word adds the six parity bits and the
 * polarity inversion, and Bytes packs the resulting 30 bits into five bytes. Because each word's
 * parity and inversion depend on previous_, every word of a stream has to pass through one
 * encoder, in order. Message also advances the shared header sequence number. Epoch decides when
 * to send type 3 from stationSent_ and lastStation_, and then appends the observation messages and
 * type 1.
 */
#include "sim/rtcm2_encoder.h"

#include <algorithm>
#include <cmath>

#include "rtcm/rtcm2_words.h"

namespace corvane::sim {
namespace {

// First header word: the 8-bit preamble in bits 1 to 8, the 6-bit type shifted by 10, and the
// station ID in the low 10 bits.
constexpr std::uint32_t kPreamble = 0x66;
// The header's length field is 5 bits wide (n << 3 below the sequence number), so Message drops
// any data words past this count.
constexpr int kMaxDataWords = 31;
constexpr int kType1SatsPerMessage = 18;        // 18 x 40 bits = 30 words
// Each satellite takes 48 bits: three flags, 5 bits of ID, 8 bits of quality or counter fields and
// a 32-bit value. The message header's frequency, smoothing and microseconds fields fill exactly
// one word (2 + 2 + 20).
constexpr int kObservationSatsPerMessage = 15;  // 1 + 15 x 2 = 31 words

// Data bit i (1 to 24, d1 the most significant) of a 24-bit data word.
int D(std::uint32_t data, int i) { return static_cast<int>((data >> (24 - i)) & 1u); }

// Parity (XOR) of the listed data bits, numbered as in D.
int Xor(std::uint32_t data, std::initializer_list<int> bits) {
    int v = 0;
    for (int i : bits) v ^= D(data, i);
    return v;
}

// Fields packed most significant bit first into 24-bit data words.
class DataBits {
public:
    // Writes the low `n` bits of `value`, most significant first. A new zeroed word starts
    // whenever used_ reaches a multiple of 24, so a field may span two words. Put(5, 3) on an
    // empty packer gives the word 0xA00000.
    void Put(std::uint64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used_ % 24 == 0) words_.push_back(0);
            if ((value >> i) & 1u) words_.back() |= std::uint32_t{1} << (23 - used_ % 24);
            ++used_;
        }
    }
    // Fills the last word with alternating ones and zeros.
    void Fill() {
        // The first filler bit is 1 because k starts at 0. A packer already on a word boundary
        // gets no filler, and 40 bits used get the eight bits 10101010.
        for (int k = 0; used_ % 24 != 0; ++k) Put(k % 2 == 0 ? 1 : 0, 1);
    }
    const std::vector<std::uint32_t>& Words() const { return words_; }

private:
    std::vector<std::uint32_t> words_;
    int used_ = 0;
};

int Clamp(int v, int low, int high) { return std::clamp(v, low, high); }

// The value in units of `lsb`, rounded; false when it is not finite or does
// not fit in [low, high].
bool Counts(double value, double lsb, double low, double high, std::int64_t* counts) {
    // Rounding happens before the range check. For example, 655.34 m at 0.02 gives 32767 and fits,
    // while 655.35 m rounds to 32768 and fails. NaN and infinities fail through isfinite.
    const double c = std::round(value / lsb);
    if (!std::isfinite(c) || c < low || c > high) return false;
    *counts = static_cast<std::int64_t>(c);
    return true;
}

// Modified Z-count (0.6 s of the hour) and the microseconds after it.
struct HourTime {
    std::int64_t zCount;
    std::int64_t micros;
};

HourTime TimeOfHour(double gpsSeconds) {
    // fmod keeps the sign of the dividend, so negative times are shifted into [0, 3600).
    double inHour = std::fmod(gpsSeconds, 3600.0);
    if (inHour < 0.0) inHour += 3600.0;
    // Non-finite times become 0. Rounding can reach exactly 3600 s (for example 3599.9999996 s),
    // and that is taken as 0 of the next hour.
    std::int64_t us = std::isfinite(inHour) ? std::llround(inHour * 1e6) : 0;
    if (us >= std::int64_t{3600000000}) us = 0;
    // For example, 1234.5678 s gives 1234567800 us, which is Z-count 2057 and 367800 us. The
    // Z-count stays at or below 5999, within 13 bits.
    return {us / 600000, us % 600000};
}

// PRNs outside 1 to 32 are pulled to the nearer end before 32 becomes 0 in the 5-bit field.
int SatId(int prn) {
    const int id = Clamp(prn, 1, 32);
    return id == 32 ? 0 : id;
}

}  // namespace

Rtcm2Encoder::Rtcm2Encoder(const Rtcm2StationConfig& station) : station_(station) {}

void Rtcm2Encoder::Word(Rtcm2Bytes& out, std::uint32_t d) {
    d &= 0xFFFFFFu;
    // D29* and D30* are the last two parity bits, bits 1 and 0, of the previous word as
    // transmitted.
    const int d29 = static_cast<int>((previous_ >> 1) & 1u);
    const int d30 = static_cast<int>(previous_ & 1u);
    // The GPS parity equations over the data bits and the previous word's
    // D29* and D30*.
    const int p25 = d29 ^ Xor(d, {1, 2, 3, 5, 6, 10, 11, 12, 13, 14, 17, 18, 20, 23});
    const int p26 = d30 ^ Xor(d, {2, 3, 4, 6, 7, 11, 12, 13, 14, 15, 18, 19, 21, 24});
    const int p27 = d29 ^ Xor(d, {1, 3, 4, 5, 7, 8, 12, 13, 14, 15, 16, 19, 20, 22});
    const int p28 = d30 ^ Xor(d, {2, 4, 5, 6, 8, 9, 13, 14, 15, 16, 17, 20, 21, 23});
    const int p29 = d30 ^ Xor(d, {1, 3, 5, 6, 7, 9, 10, 14, 15, 16, 17, 18, 21, 22, 24});
    const int p30 = d29 ^ Xor(d, {3, 5, 6, 8, 9, 10, 11, 13, 15, 19, 22, 23, 24});
    // P25 goes in the highest of the six low bits and P30 in bit 0.
    const std::uint32_t parity =
        static_cast<std::uint32_t>(p25 << 5 | p26 << 4 | p27 << 3 | p28 << 2 | p29 << 1 | p30);
    // The data bits go out inverted after a word that ended in D30* = 1.
    const std::uint32_t sent = ((d30 ? d ^ 0xFFFFFFu : d) << 6) | parity;
    Bytes(out, sent);
    // The word is kept as transmitted, inversion included, both for the next word's parity and for
    // LastWord.
    previous_ = sent;
    anySent_ = true;
}

void Rtcm2Encoder::Bytes(Rtcm2Bytes& out, std::uint32_t sent) {
    // Six bits a byte, the first sent in bit 0, marked 01 in the top bits.
    for (int g = 4; g >= 0; --g)
        out.push_back(static_cast<std::uint8_t>(0x40 | rtcm2::kReverse6[(sent >> (6 * g)) & 63u]));
}

Rtcm2Bytes Rtcm2Encoder::LastWord() const {
    Rtcm2Bytes out;
    // The stored word is re-sent without passing through Word, so parity state and sequence number
    // are unchanged.
    if (anySent_) Bytes(out, previous_);
    return out;
}

void Rtcm2Encoder::Message(Rtcm2Bytes& out, int type, std::int64_t zCount,
                           const std::vector<std::uint32_t>& dataWords) {
    // The same n sets the header's length field and the loop count, so the two always agree.
    const auto n =
        static_cast<std::uint32_t>(std::min<std::size_t>(dataWords.size(), kMaxDataWords));
    Word(out, kPreamble << 16 | static_cast<std::uint32_t>(type) << 10 |
                  static_cast<std::uint32_t>(Clamp(station_.stationId, 0, 1023)));
    // Second header word: 13-bit Z-count, 3-bit sequence number, 5-bit length and 3-bit health, 24
    // bits in all.
    Word(out, static_cast<std::uint32_t>(zCount & 0x1FFF) << 11 |
                  static_cast<std::uint32_t>(sequence_) << 8 | n << 3 |
                  static_cast<std::uint32_t>(Clamp(station_.health, 0, 7)));
    // One step per message, wrapping from 7 back to 0.
    sequence_ = (sequence_ + 1) % 8;
    for (std::uint32_t i = 0; i < n; ++i) Word(out, dataWords[i]);
}

Rtcm2Bytes Rtcm2Encoder::Type1(double gpsSeconds, const std::vector<Rtcm2Correction>& sats) {
    Rtcm2Bytes out;
    const std::int64_t z = TimeOfHour(gpsSeconds).zCount;
    std::size_t first = 0;
    // The loop body runs at least once, so an empty list still yields one message. All parts share
    // one Z-count.
    do {
        const std::size_t end = std::min(sats.size(), first + kType1SatsPerMessage);
        DataBits bits;
        for (std::size_t i = first; i < end; ++i) {
            const Rtcm2Correction& s = sats[i];
            std::int64_t prc = 0, rrc = 0;
            int scale = 0;
            // The fine scale requires both values to fit; otherwise both are encoded again on the
            // coarse scale. For example, prc = 700 m gives 35000 fine counts, which fails, and
            // 2187.5, rounded to 2188 coarse counts, which fits.
            if (!Counts(s.prc, 0.02, -32767, 32767, &prc) ||
                !Counts(s.rrc, 0.002, -127, 127, &rrc)) {
                scale = 1;
                if (!Counts(s.prc, 0.32, -32767, 32767, &prc) ||
                    !Counts(s.rrc, 0.032, -127, 127, &rrc)) {
                    // Counts never yields these values because its ranges stop at -32767 and -127,
                    // so they cannot be mistaken for a real correction.
                    prc = -32768;  // the satellite is not to be used
                    rrc = -128;
                }
            }
            bits.Put(static_cast<std::uint64_t>(scale), 1);
            bits.Put(static_cast<std::uint64_t>(Clamp(s.udre, 0, 3)), 2);
            bits.Put(static_cast<std::uint64_t>(SatId(s.prn)), 5);
            // The mask keeps the two's complement low bits: -1 count is sent as 0xFFFF.
            bits.Put(static_cast<std::uint64_t>(prc) & 0xFFFFu, 16);
            bits.Put(static_cast<std::uint64_t>(rrc) & 0xFFu, 8);
            bits.Put(static_cast<std::uint64_t>(Clamp(s.iode, 0, 255)), 8);
        }
        // Three satellites are 120 bits, exactly five words, and get no filler. One satellite (40
        // bits) gets eight filler bits.
        bits.Fill();
        Message(out, 1, z, bits.Words());
        first = end;
    } while (first < sats.size());
    return out;
}

Rtcm2Bytes Rtcm2Encoder::Type3(double gpsSeconds) {
    DataBits bits;
    // Three 32-bit fields are exactly four words, so no Fill is needed. A position that does not
    // fit becomes the largest count when it is positive and finite; any other failing value,
    // including NaN and +inf, becomes the smallest.
    for (double v : {station_.x, station_.y, station_.z}) {
        std::int64_t c = 0;
        if (!Counts(v, 0.01, -2147483648.0, 2147483647.0, &c))
            c = std::isfinite(v) && v > 0 ? 2147483647 : -2147483647 - 1;
        bits.Put(static_cast<std::uint64_t>(c) & 0xFFFFFFFFu, 32);
    }
    Rtcm2Bytes out;
    Message(out, 3, TimeOfHour(gpsSeconds).zCount, bits.Words());
    return out;
}

Rtcm2Bytes Rtcm2Encoder::Type18(double gpsSeconds, const Rtcm2ObservationSet& set,
                                bool moreFollow) {
    return Observations(18, gpsSeconds, set, moreFollow);
}

Rtcm2Bytes Rtcm2Encoder::Type19(double gpsSeconds, const Rtcm2ObservationSet& set,
                                bool moreFollow) {
    return Observations(19, gpsSeconds, set, moreFollow);
}

Rtcm2Bytes Rtcm2Encoder::Observations(int type, double gpsSeconds, const Rtcm2ObservationSet& set,
                                      bool moreFollow) {
    // One system per message: the decoder takes the first satellite's
    // GLONASS bit for the whole message.
    struct Chunk {
        bool glonass;
        std::vector<const Rtcm2Observation*> sats;
    };
    std::vector<Chunk> messages;
    // This gives the GPS chunks first, then the GLONASS ones. For example, 20 GPS and 3 GLONASS
    // satellites give messages of 15, 5 and 3. An empty set gives no message and no bytes.
    for (bool glonass : {false, true}) {
        Chunk chunk{glonass, {}};
        for (const Rtcm2Observation& s : set.sats) {
            if (s.glonass != glonass) continue;
            chunk.sats.push_back(&s);
            if (chunk.sats.size() == kObservationSatsPerMessage) {
                messages.push_back(chunk);
                chunk.sats.clear();
            }
        }
        if (!chunk.sats.empty()) messages.push_back(chunk);
    }

    Rtcm2Bytes out;
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const bool more = moreFollow || m + 1 < messages.size();
        // GLONASS measurements are time-tagged in GLONASS time, which within
        // the hour is UTC.
        const HourTime t =
            TimeOfHour(gpsSeconds - (messages[m].glonass ? station_.leapSeconds : 0));
        DataBits bits;
        // The 2-bit frequency field is 0 for L1 and 2 for L2.
        bits.Put(set.frequency == Rtcm2Frequency::L2 ? 2 : 0, 2);
        bits.Put(type == 19 ? static_cast<std::uint64_t>(Clamp(set.smoothing, 0, 3)) : 0, 2);
        // Microseconds stay below 600000, within the 20 bits (up to 1048575).
        bits.Put(static_cast<std::uint64_t>(t.micros), 20);
        for (const Rtcm2Observation* s : messages[m].sats) {
            bits.Put(more ? 1 : 0, 1);
            bits.Put(s->pCode ? 1 : 0, 1);
            bits.Put(s->glonass ? 1 : 0, 1);
            bits.Put(static_cast<std::uint64_t>(SatId(s->prn)), 5);
            if (type == 18) {
                bits.Put(static_cast<std::uint64_t>(Clamp(s->phaseQuality, 0, 7)), 3);
                bits.Put(static_cast<std::uint64_t>(Clamp(s->lossCount, 0, 31)), 5);
                // Counted against the range; rolls over in 32 bits of 1/256
                // cycle.
                const double c = std::round(-s->phase * 256.0);
                const double wrapped = std::isfinite(c) ? std::fmod(c, 4294967296.0) : 0.0;
                const auto counts = static_cast<std::uint64_t>(static_cast<std::int64_t>(wrapped));
                bits.Put(counts & 0xFFFFFFFFu, 32);
            } else {
                bits.Put(static_cast<std::uint64_t>(Clamp(s->rangeQuality, 0, 15)), 4);
                bits.Put(static_cast<std::uint64_t>(Clamp(s->multipath, 0, 15)), 4);
                std::int64_t c = 0;
                if (!Counts(s->pseudorange, 0.02, 0.0, 4294967295.0, &c))
                    c = std::isfinite(s->pseudorange) && s->pseudorange > 0 ? 4294967295 : 0;
                bits.Put(static_cast<std::uint64_t>(c), 32);
            }
        }
        // No Fill: one header word plus two words per satellite always ends on a word boundary.
        Message(out, type, t.zCount, bits.Words());
    }
    return out;
}

Rtcm2Bytes Rtcm2Encoder::Epoch(const Rtcm2Epoch& epoch) {
    Rtcm2Bytes out;
    auto append = [&out](const Rtcm2Bytes& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    // A time earlier than the last type 3 also restarts the schedule.
    if (!stationSent_ || epoch.gpsSeconds < lastStation_ ||
        epoch.gpsSeconds - lastStation_ >= station_.stationInterval) {
        append(Type3(epoch.gpsSeconds));
        stationSent_ = true;
        lastStation_ = epoch.gpsSeconds;
    }
    // The multiple-message bit is set in every observation message of the
    // epoch but the last.
    const bool l2 = !epoch.l2.sats.empty();
    append(Type18(epoch.gpsSeconds, epoch.l1, true));
    append(Type18(epoch.gpsSeconds, epoch.l2, true));
    append(Type19(epoch.gpsSeconds, epoch.l1, l2));
    append(Type19(epoch.gpsSeconds, epoch.l2, false));
    // Type 1 has no multiple-message bit, so it does not count as the last observation message.
    if (!epoch.corrections.empty()) append(Type1(epoch.gpsSeconds, epoch.corrections));
    return out;
}

}  // namespace corvane::sim
