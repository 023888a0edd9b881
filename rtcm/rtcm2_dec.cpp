#include "rtcm/rtcm2_dec.h"

#include <bit>
#include <cstring>

#include "rtcm/close_decoded.h"
#include "rtcm/message_codes.h"
#include "rtcm/rtcm2_words.h"

namespace corvane {

namespace {

constexpr std::uint32_t kPreamble = 0x66;

std::uint32_t Field(std::uint32_t word, int high, int low) {
    return (word >> low) & ((std::uint32_t{1} << (high - low + 1)) - 1);
}

int WordCount(std::uint32_t word2) { return static_cast<int>(Field(word2, 13, 9)); }

// The data bits of a message's words back to back, three bytes a word, so
// that a field of up to 32 bits is one load and two shifts wherever it
// starts.
class DataBits {
public:
    DataBits(const std::uint32_t* words, int n) {
        for (int i = 0; i < n; ++i) {
            const std::uint32_t d = words[i] >> 6;
            bytes_[3 * i] = static_cast<std::uint8_t>(d >> 16);
            bytes_[3 * i + 1] = static_cast<std::uint8_t>(d >> 8);
            bytes_[3 * i + 2] = static_cast<std::uint8_t>(d);
        }
        // Fields lie within the words; a load at their end reads these.
        std::memset(bytes_ + 3 * n, 0, 8);
    }
    // The `n` bits (1 to 32) from data bit `p` on, most significant first.
    std::uint32_t U(int p, int n) const { return static_cast<std::uint32_t>(From(p) >> (64 - n)); }
    // The same, sign-extended from `n` bits.
    std::int32_t S(int p, int n) const {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(From(p)) >> (64 - n));
    }

private:
    // 64 bits from data bit `p` on, the first in the top bit.
    std::uint64_t From(int p) const {
        const auto at = static_cast<unsigned>(p);
        std::uint64_t v;
        std::memcpy(&v, bytes_ + at / 8, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v << (at % 8);
    }

    // 31 words and the bytes a field at their end reads past them.
    std::uint8_t bytes_[31 * 3 + 8];
};

}  // namespace

RTCM2Dec::RTCM2Dec(NtripChannel* owner)
    : owner_(owner), records_(std::make_unique<Rtcm2Records>()) {
    std::memset(records_.get(), 0, sizeof(Rtcm2Records));
}

RTCM2Dec::~RTCM2Dec() = default;

namespace {

// The word in a 32-bit window, its data bits inverted back when D30* is set.
std::uint32_t WordOf(std::uint32_t window) {
    return (window & 0x40000000u) ? window ^ 0x3FFFFFC0u : window;
}

bool IsPreamble(std::uint32_t window) { return Field(WordOf(window), 29, 22) == kPreamble; }

bool IsHeaderWord(std::uint32_t w) { return Field(w, 29, 22) == kPreamble && rtcm2::ParityOk(w); }

bool IsDataByte(std::uint8_t b) { return (b & 0xC0) == 0x40; }

}  // namespace

int RTCM2Dec::Input(const std::uint8_t* data, int length) {
    // The bits of the block are gathered a few bytes ahead and taken in
    // runs: inside a word of a message, up to the word's end (nothing
    // happens at the bits before it); while hunting, up to the first window
    // that holds a preamble (only there can a header end), which is then
    // looked at alone.
    std::uint64_t ahead = 0;  // bits gathered and not taken, the last in bit 0
    int count = 0;            // their number
    int i = 0;
    for (;;) {
        while (count <= 30 && i < length) {
            // Six of eight: only bytes 0x40 to 0x7F carry data, the first
            // bit in bit 0.
            const std::uint8_t b = data[i++];
            if (!IsDataByte(b)) continue;
            ahead = (ahead << 6) | rtcm2::kReverse6[b & 0x3F];
            count += 6;
        }
        if (count == 0) return 0;
        if (state_ != State::Hunt) {
            const int run = 30 - wordBits_ < count ? 30 - wordBits_ : count;
            count -= run;
            Take(ahead >> count, run);
            wordBits_ += run;
            if (wordBits_ == 30) EndOfWord();
            continue;
        }
        // The windows that end at the next m bits, all within 64 bits.
        const int m = count < 32 ? count : 32;
        const std::uint64_t next =
            (history_ << m) | ((ahead >> (count - m)) & ((std::uint64_t{1} << m) - 1));
        int run = 0;
        while (run < m && !(bitsSeen_ + run + 1 >= 30 &&
                            IsPreamble(static_cast<std::uint32_t>(next >> (m - 1 - run)))))
            ++run;
        count -= run;
        Take(ahead >> count, run);
        if (run < m) Bit(static_cast<unsigned>(ahead >> --count) & 1u);
    }
}

void RTCM2Dec::Take(std::uint64_t bits, int n) {
    if (n == 0) return;
    history_ = (history_ << n) | (bits & ((std::uint64_t{1} << n) - 1));
    acc_ = static_cast<std::uint32_t>(history_);
    bitsSeen_ = bitsSeen_ + n < 32 ? bitsSeen_ + n : 32;
}

void RTCM2Dec::Bit(unsigned bit) {
    history_ = (history_ << 1) | bit;
    acc_ = static_cast<std::uint32_t>(history_);
    if (bitsSeen_ < 32) ++bitsSeen_;
    if (state_ == State::Hunt) {
        if (bitsSeen_ < 30) return;  // at the start D29* and D30* read 0
        const std::uint32_t w = WordOf(acc_);
        if (IsHeaderWord(w)) {
            word1_ = w & 0x3FFFFFFFu;
            state_ = State::Header2;
            wordBits_ = 0;
        }
        return;
    }
    if (++wordBits_ < 30) return;
    EndOfWord();
}

void RTCM2Dec::EndOfWord() {
    // The word ending here, its data bits inverted back when D30* is set.
    const std::uint32_t w = WordOf(acc_);
    if (state_ == State::Header2) {
        if (!rtcm2::ParityOk(w)) {
            // Not a header after all. A real one may have begun within
            // the 29 bits after the false first word: look there first.
            state_ = State::Hunt;
            for (int back = 29; back >= 1; --back) {
                const std::uint32_t candidate =
                    WordOf(static_cast<std::uint32_t>(history_ >> back));
                if (IsHeaderWord(candidate)) {
                    word1_ = candidate & 0x3FFFFFFFu;
                    state_ = State::Header2;
                    wordBits_ = back;
                    return;
                }
            }
            return;
        }
        word2_ = w & 0x3FFFFFFFu;
        wordBits_ = 0;
        wordCount_ = 0;
        if (WordCount(word2_) == 0) {
            state_ = State::Hunt;
            Complete();
        } else {
            state_ = State::Data;
        }
        return;
    }
    wordBits_ = 0;
    if (!rtcm2::ParityOk(w)) {
        // A corrupted message (or a header found in noise) has no effect;
        // the hunt for the next header starts at once, so that a real
        // header among its words is not lost.
        state_ = State::Hunt;
        return;
    }
    dataWords_[wordCount_++] = w & 0x3FFFFFFFu;
    if (wordCount_ < WordCount(word2_)) return;
    state_ = State::Hunt;
    Complete();
}

void RTCM2Dec::Complete() {
    std::uint32_t code;
    {
        std::lock_guard lock(mutex_);
        code = Decode(wordCount_);
    }
    if (code != 0) CloseDecodedMessage(owner_, code);
}

std::uint32_t RTCM2Dec::Decode(int n) {
    Rtcm2Records& r = *records_;
    const int type = static_cast<int>(Field(word1_, 21, 16));
    const double z = Field(word2_, 29, 17) * 0.6;
    const DataBits w(dataWords_, n);
    const int bits = 24 * n;

    switch (type) {
        case 1:
        case 9: {
            Rec01& rec = type == 1 ? r.rec01 : r.rec09;
            std::memset(&rec, 0, sizeof rec);
            rec.zCount = z;
            int i = 0;
            for (int p = 0; p + 40 <= bits && i < kRtcm2MaxSats; p += 40, ++i) {
                Rec01Sat& s = rec.sats[i];
                s.scale = static_cast<std::int32_t>(w.U(p, 1));
                s.udre = static_cast<std::int32_t>(w.U(p + 1, 2));
                const int sat = static_cast<int>(w.U(p + 3, 5));
                s.sat = sat == 0 ? 32 : sat;
                s.prc = w.S(p + 8, 16) * (s.scale ? 0.32 : 0.02);
                s.rrc = w.S(p + 24, 8) * (s.scale ? 0.032 : 0.002);
                s.iod = static_cast<std::int32_t>(w.U(p + 32, 8));
            }
            r.lastZCount = z;
            return MessageCode(type == 1 ? kKindRtcm2Type1 : kKindRtcm2Type9, 0);
        }
        case 3:
            if (bits < 96) return 0;
            r.rec03.x = w.S(0, 32) * 0.01;
            r.rec03.y = w.S(32, 32) * 0.01;
            r.rec03.z = w.S(64, 32) * 0.01;
            r.lastZCount = z;
            return MessageCode(kKindRtcm2Type3, 0);
        case 7: {
            if (bits < 72) return 0;
            Rec07& b = r.rec07;
            b.latitude = w.S(0, 16) * 90.0 / 32767.0;
            b.longitude = w.S(16, 16) * 180.0 / 32767.0;
            b.range = static_cast<std::int32_t>(w.U(32, 10));
            b.frequency = 190.0 + w.U(42, 12) * 0.1;
            b.health = static_cast<std::int16_t>(w.U(54, 2));
            b.stationId = static_cast<std::int16_t>(w.U(56, 10));
            b.bitRateCode = static_cast<std::int8_t>(w.U(66, 3));
            b.modulation = static_cast<std::int8_t>(w.U(69, 1));
            b.syncType = static_cast<std::int8_t>(w.U(70, 1));
            b.coding = static_cast<std::int8_t>(w.U(71, 1));
            r.lastZCount = z;
            return MessageCode(kKindRtcm2Type7, 0);
        }
        case 18:
        case 19: {
            if (n < 3 || n % 2 == 0) return 0;
            if (w.U(1, 1)) return 0;
            const int frequency = static_cast<int>(w.U(0, 1));
            const double time = z + w.U(4, 20) * 1e-6;
            const int count = (n - 1) / 2;
            const bool glonass = w.U(24 + 2, 1) != 0;
            if (type == 18) {
                Rec18& rec = r.rec18[frequency];
                std::memset(&rec, 0, sizeof rec);
                rec.time = time;
                for (int i = 0; i < count && i < kRtcm2MaxSats; ++i) {
                    const int p = 24 + 48 * i;
                    Rec18Sat& s = rec.sats[i];
                    s.multipleMessage = static_cast<std::uint8_t>(w.U(p, 1));
                    s.pCode = static_cast<std::uint8_t>(w.U(p + 1, 1));
                    const int sat = static_cast<int>(w.U(p + 3, 5));
                    s.sat = (sat == 0 ? 32 : sat) + (glonass ? 200 : 0);
                    s.quality = static_cast<std::uint8_t>(w.U(p + 8, 3));
                    s.lossCount = static_cast<std::int32_t>(w.U(p + 11, 5));
                    s.phase = w.S(p + 16, 32) / 256.0;
                }
            } else {
                Rec19& rec = r.rec19[frequency];
                std::memset(&rec, 0, sizeof rec);
                rec.time = time;
                rec.smoothing = static_cast<std::int32_t>(w.U(2, 2));
                for (int i = 0; i < count && i < kRtcm2MaxSats; ++i) {
                    const int p = 24 + 48 * i;
                    Rec19Sat& s = rec.sats[i];
                    s.multipleMessage = static_cast<std::uint8_t>(w.U(p, 1));
                    s.pCode = static_cast<std::uint8_t>(w.U(p + 1, 1));
                    const int sat = static_cast<int>(w.U(p + 3, 5));
                    s.sat = (sat == 0 ? 32 : sat) + (glonass ? 200 : 0);
                    s.quality = static_cast<std::uint8_t>(w.U(p + 8, 4));
                    s.multipath = static_cast<std::uint8_t>(w.U(p + 12, 4));
                    s.pseudorange = w.U(p + 16, 32) * 0.02;
                }
            }
            r.lastZCount = z;
            return MessageCode(type == 18 ? kKindRtcm2Type18 : kKindRtcm2Type19,
                               static_cast<std::uint32_t>(frequency + 1));
        }
        case 41:
        case 42: {
            if (n < 1) return 0;
            const int system = static_cast<int>(w.U(0, 4));
            if (system < 1 || system > 5) return 0;
            const bool iono = w.U(12, 1) != 0;
            const int extra = system == 3 ? 2 : 0;
            const int length = (iono ? 44 : 32) + extra;
            const int offset = system == 4 ? 100 : system == 5 ? 180 : 0;
            Rec41& rec = (type == 41 ? r.rec41 : r.rec42)[system - 1];
            std::memset(&rec, 0, sizeof rec);
            rec.systemId = system;
            rec.health = static_cast<std::int32_t>(Field(word2_, 8, 6));
            int i = 0;
            for (int p = 13; p + length <= bits && i < kRtcm2MaxSats; p += length, ++i) {
                Rec41Sat& s = rec.sats[i];
                s.sat = static_cast<std::int32_t>(w.U(p, 6)) + offset;
                s.udre = static_cast<std::int32_t>(w.U(p + 6, 4));
                s.iod = static_cast<std::int32_t>(w.U(p + 10, 8 + extra));
                s.prc = w.S(p + 18 + extra, 14) * 0.02;
                s.iono = iono ? w.S(p + 32 + extra, 12) : 0.0;
            }
            r.lastZCount = z;
            return MessageCode(type == 41 ? kKindRtcm2Type41 : kKindRtcm2Type42,
                               static_cast<std::uint32_t>(system));
        }
        default:
            return 0;
    }
}

}  // namespace corvane
