/*
 * Writes RINEX 2.11 observation epochs. Build picks the observation-type columns from a mask of
 * slots, and ComposeEpoch writes an epoch's header line and each satellite's values in those
 * columns with their loss-of-lock and strength characters. ComposeEventLine writes an event-flag
 * line. Build must run before ComposeEpoch, since `columns_`, `count_` and `typeText_` are the
 * state they share.
 */
#include "rinex/observation_columns.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "rinex/observation_value_format.h"
#include "rtcm/glonass_slots.h"

namespace corvane {
namespace {

// One entry per RINEX 2 observation type; `kObsTypes` sizes the column lookup in Build.
enum ObsType { kC1, kP1, kL1, kD1, kS1, kC2, kP2, kL2, kD2, kS2, kC5, kL5, kD5, kS5, kObsTypes };

struct TypeRow {
    int slot;
    ObsType type;
    const char* text;
};

// Table order sets column order. Where two slots share a type, the first listed is the primary and
// the second the alternate. For example, a mask with L1CA and L1P gives one L1 column, read from
// L1CA first.
constexpr TypeRow kTypeTable[] = {
    {kSlotC1, kC1, "    C1"},  {kSlotP1, kP1, "    P1"},   {kSlotL1CA, kL1, "    L1"},
    {kSlotL1P, kL1, "    L1"}, {kSlotD1CA, kD1, "    D1"}, {kSlotD1P, kD1, "    D1"},
    {kSlotS1CA, kS1, "    S1"}, {kSlotS1P, kS1, "    S1"},  {kSlotC2, kC2, "    C2"},
    {kSlotP2, kP2, "    P2"},   {kSlotL2CA, kL2, "    L2"}, {kSlotL2P, kL2, "    L2"},
    {kSlotD2CA, kD2, "    D2"}, {kSlotD2P, kD2, "    D2"}, {kSlotS2CA, kS2, "    S2"},
    {kSlotS2P, kS2, "    S2"},  {kSlotC5, kC5, "    C5"},  {kSlotL5, kL5, "    L5"},
    {kSlotD5, kD5, "    D5"},   {kSlotS5, kS5, "    S5"},
};

// A digit outside 0 to 9 prints as '0'.
char Digit(int d) { return static_cast<char>('0' + (d >= 0 && d <= 9 ? d : 0)); }

// Loss-of-lock and strength characters of a value taken from `slot`.
void Indicators(int slot, std::int32_t flags, int strength1, int strength2, int strength5,
                char* lli, char* ss) {
    *lli = ' ';
    *ss = ' ';
    // LLI digits add loss of lock 1, half cycle 2 and, on L2, cross-correlation 4; loss plus half
    // cycle on L1 gives '3'. Only phase slots get a strength digit, P2 code gets '4' when
    // cross-correlated, and every other slot stays blank.
    switch (slot) {
        case kSlotL1CA:
        case kSlotL1P:
            if (flags & (kLossOfLockL1 | kHalfCycleL1))
                *lli = Digit(((flags & kLossOfLockL1) ? 1 : 0) + ((flags & kHalfCycleL1) ? 2 : 0));
            *ss = Digit(strength1);
            break;
        case kSlotL2CA:
        case kSlotL2P:
            if (flags & (kCrossCorrelatedL2 | kLossOfLockL2 | kHalfCycleL2))
                *lli = Digit(((flags & kCrossCorrelatedL2) ? 4 : 0) +
                             ((flags & kLossOfLockL2) ? 1 : 0) + ((flags & kHalfCycleL2) ? 2 : 0));
            *ss = Digit(strength2);
            break;
        case kSlotL5:
            if (flags & (kLossOfLockL5 | kHalfCycleL5))
                *lli = Digit(((flags & kLossOfLockL5) ? 1 : 0) + ((flags & kHalfCycleL5) ? 2 : 0));
            *ss = Digit(strength5);
            break;
        case kSlotP2:
            if (flags & kCrossCorrelatedL2) *lli = '4';
            break;
        default:
            break;
    }
}

// The strength digit of an L5 strength in dB-Hz (L5 comes from MSM only).
int Strength5(double cnr) {
    // For example, 45 dB-Hz gives 7.
    const int d = static_cast<int>(cnr / 6);
    return d < 1 ? 1 : d > 9 ? 9 : d;
}

// Appends formatted text at `length`, within `size`.
template <typename... Args>
void Put(char* out, int& length, std::size_t size, const char* format, Args... args) {
    // Once the buffer is full nothing more is written. A truncated write advances `length` only by
    // what snprintf stored, so `length` stays below `size`.
    if (static_cast<std::size_t>(length) >= size) return;
    const int n =
        std::snprintf(out + length, size - static_cast<std::size_t>(length), format, args...);
    if (n > 0) length += std::min(n, static_cast<int>(size - static_cast<std::size_t>(length) - 1));
}

void PutChar(char* out, int& length, std::size_t size, char c) {
    // The last byte of the buffer is never written here.
    if (static_cast<std::size_t>(length) + 1 < size) out[length++] = c;
}

}  // namespace

int ComposeEventLine(const platform::CalendarTime& time, int millisecond, int flag, int records,
                     char* out) {
    // Millisecond, flag and count are taken modulo to fit their 3-, 1- and 3-character fields.
    return std::snprintf(out, 40, " %02d %02d %02d %02d %02d %02d.%03d0000  %d%3d\n",
                         time.year % 100, time.month, time.day, time.hour, time.minute, time.second,
                         millisecond % 1000, flag % 10, records % 1000);
}

void ObservationColumns::Build(std::uint64_t mask) {
    int columnOfType[kObsTypes] = {};  // column + 1, 0: none
    count_ = 0;
    typeText_[0] = '\0';
    for (const TypeRow& row : kTypeTable) {
        const std::uint64_t bit = SlotBit(row.slot);
        if (!(mask & bit)) continue;
        // Each type has at most two rows in the table, so the second row always becomes the
        // alternate of the first.
        if (columnOfType[row.type] != 0) {
            ObsColumn& c = columns_[columnOfType[row.type] - 1];
            c.alternateMask = bit;
            c.alternateSlot = row.slot;
            continue;
        }
        columns_[count_] = ObsColumn{bit, row.slot, 0, 0};
        // Seven bytes copy the terminator, so `typeText_` stays terminated after each column.
        std::memcpy(typeText_ + 6 * count_, row.text, 7);
        columnOfType[row.type] = ++count_;
    }
}

int ObservationColumns::ComposeEpoch(const EpochRecord& epoch, const platform::CalendarTime& time,
                                     char* out) const {
    const int n = epoch.satelliteCount;
    // An empty epoch writes nothing and returns 0.
    if (n <= 0) return 0;
    constexpr std::size_t size = kEpochRecordTextSize;
    int length = 0;
    Put(out, length, size, " %02d %02d %02d %02d %02d %02d.%03d0000 00 %02d", time.year % 100,
        time.month, time.day, time.hour, time.minute, time.second, epoch.milliseconds % 1000, n);
    for (int i = 0; i < n; ++i) {
        // Twelve satellites fit on a line; continuation lines are indented by 32 blanks.
        if (i > 0 && i % 12 == 0) Put(out, length, size, "\n%32s", "");
        const int number = epoch.satellites[i];
        if (number >= 1 && number <= 32) {
            Put(out, length, size, "G%02d", number);
        } else if (number >= 38 && number <= 37 + kGlonassSlots) {
            Put(out, length, size, "R%02d", number - 37);
        } else if (number >= 120 && number <= 158) {
            // For example, number 120 prints as S20.
            Put(out, length, size, "S%02d", number - 100);  // SBAS: PRN − 100
        } else {
            // A number outside the known ranges prints bare, three characters wide.
            Put(out, length, size, "%3d", number);
        }
    }
    PutChar(out, length, size, '\n');

    for (int i = 0; i < n; ++i) {
        const std::uint64_t mask = epoch.signalMask[i];
        const double* values = epoch.values[i];
        for (int c = 0; c < count_; ++c) {
            const ObsColumn& column = columns_[c];
            int slot = -1;
            // The primary slot is used when it is set and finite; otherwise the alternate is used
            // under the same test.
            if ((mask & column.primaryMask) && std::isfinite(values[column.primarySlot])) {
                slot = column.primarySlot;
            } else if (column.alternateMask && (mask & column.alternateMask) &&
                       std::isfinite(values[column.alternateSlot])) {
                slot = column.alternateSlot;
            }
            // Each value field takes 16 bytes; when they no longer fit, the rest of this
            // satellite's columns are dropped.
            if (static_cast<std::size_t>(length) + 16 >= size) break;
            if (slot < 0) {
                std::memset(out + length, ' ', 16);
                length += 16;
            } else {
                char lli, ss;
                // Without an S5 slot the L5 strength digit is 0.
                const int strength5 = (mask & SlotBit(kSlotS5)) ? Strength5(values[kSlotS5]) : 0;
                Indicators(slot, epoch.lockFlags[i], epoch.strength1[i], epoch.strength2[i],
                           strength5, &lli, &ss);
                if (FormatObservationValue(values[slot], out + length)) {
                    length += kObservationValueWidth;
                    out[length++] = lli;
                    out[length++] = ss;
                } else {
                    // When the fast formatter declines, printf writes the value with both
                    // indicators.
                    Put(out, length, size, "%14.3f%c%c", values[slot], lli, ss);
                }
            }
            // Five values fit on a line, and each satellite's last line ends too. With 7 columns,
            // a line ends after the fifth and the seventh.
            if (c % 5 == 4 || c == count_ - 1) PutChar(out, length, size, '\n');
        }
    }
    return length;
}

}  // namespace corvane
