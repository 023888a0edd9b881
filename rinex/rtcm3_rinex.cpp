/*
 * Turns an RTCM 3 byte stream into RINEX 2.11 or 3.04 observation and navigation text, handed to
 * an NtripChannel. Input buffers bytes, and FindFrame locates CRC-checked frames at the front of
 * input_. DecodeNext dispatches each frame by message number: station, descriptor and 1013
 * messages update the station info and the clock, while observation and ephemeris messages return
 * a code that Input turns into WriteEpoch or a navigation write. The first three epochs, and any
 * before the GPS week is known, are only counted to choose the observation types. WriteHeader is
 * called back when a file opens; it composes the matching header and marks every ephemeris as
 * unwritten so the new file receives each again.
 */
#include "rinex/rtcm3_rinex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net/ntrip_channel.h"
#include "platform/clock.h"
#include "rinex/legacy_signals.h"
#include "rinex/msm_frame.h"
#include "rtcm/crc24q.h"

namespace corvane {
namespace {

constexpr std::int64_t kGpsEpochUnix = 315964800;  // 1980-01-06 00:00:00
constexpr std::int64_t kSecondsPerWeek = 604800;
constexpr std::size_t kFrameOverhead = 6;  // 0xD3, two length bytes, three CRC bytes
constexpr std::uint8_t kPreamble = 0xD3;

}  // namespace

// Any version other than 3 is treated as 2.
RTCM3Rinex::RTCM3Rinex(NtripChannel* channel, std::optional<std::int64_t> startTime,
                       int rinexVersion)
    : channel_(channel), version_(rinexVersion == 3 ? 3 : 2) {
    observations.fillSlots = version_ == 2;
    observations.fillSignals = version_ == 3;
    // Most streams never send 1013, so the clock starts from the time given
    // or the computer's (UTC, so GPS − UTC of its date is added); observations,
    // 1013 and ephemerides move it on.
    const std::int64_t now = platform::Now();
    // A given start time is used as is; the computer's UTC clock is moved to GPS time by adding
    // the leap seconds of its date.
    const std::int64_t t = startTime ? *startTime : now + LeapSecondsAt(now);
    // Times before the GPS epoch clamp to week 0; e.g. kGpsEpochUnix + 2 * kSecondsPerWeek + 100
    // gives week 2, second 100.
    const std::int64_t sinceGpsEpoch = std::max<std::int64_t>(t - kGpsEpochUnix, 0);
    clock.Set(static_cast<std::int32_t>(sinceGpsEpoch / kSecondsPerWeek),
              static_cast<std::int32_t>(sinceGpsEpoch % kSecondsPerWeek));
}

// Without a channel, conversion never stops.
bool RTCM3Rinex::Running() const { return channel_ == nullptr || channel_->Running(); }

// Returns the number of bytes still buffered after decoding, not the number consumed from data;
// the return value does not stop a caller's loop early.
int RTCM3Rinex::Input(const std::uint8_t* data, int length) {
    int done = 0;
    while (done < length) {
        if (!Running()) break;
        // Unreachable (a search runs long before the buffer fills), but a
        // full buffer must never stop the loop.
        if (count_ == kInputSize) count_ = 0;
        // Take the bytes up to the needed count in one piece: the search
        // only runs once that many are buffered.
        std::size_t take = needed_ > count_ ? needed_ - count_ : 1;
        // Bounded by the bytes left in data and by the free space in input_, so a partial frame is
        // assembled across calls.
        take = std::min({take, static_cast<std::size_t>(length - done), kInputSize - count_});
        std::memcpy(input_ + count_, data + done, take);
        count_ += take;
        done += static_cast<int>(take);
        // After FindFrame a partial frame sits at the start of input_, so count_ versus needed_
        // tells whether all of it has arrived.
        if (count_ < needed_) continue;
        // Observation epochs return 1 and navigation messages return their number; other nonzero
        // results (station, descriptors, 1013, unknown messages) only continue the loop.
        for (int result; (result = DecodeNext()) != 0 && Running();) {
            if (result == 1) {
                WriteEpoch();
            } else if (result == 1019) {
                WriteNavigation(1);
            } else if (result == 1020) {
                WriteNavigation(2);
            } else if (result == 1042 || result == 1044 || result == 1045 || result == 1046) {
                WriteGnssNavigation();
            }
        }
    }
    return static_cast<int>(count_);
}

// An epoch still awaiting hand-over is written before the channel finishes its files.
void RTCM3Rinex::Finish() {
    if (observations.HandOverPending()) WriteEpoch();
    if (channel_) channel_->FinishRinex(*this);
}

// Returns true when a CRC-valid frame starts at input_[0], with its payload length in handedOut_.
// Otherwise it returns false and needed_ says how many bytes input_ must hold before the next
// search.
bool RTCM3Rinex::FindFrame() {
    // The frame handed out last time is still at the front of the buffer and is skipped whole
    // (payload plus six framing bytes).
    std::size_t pos = frameHeld_ ? handedOut_ + kFrameOverhead : 0;
    frameHeld_ = false;
    handedOut_ = 0;
    needed_ = 0;
    if (pos > count_) pos = count_;
    while (count_ - pos >= 3) {
        if (!Running()) return false;
        if (input_[pos] == kPreamble) {
            // The frame length is the low 10 bits after the preamble byte, so a payload holds at
            // most 1023 bytes.
            const std::size_t l = ((input_[pos + 1] & 0x03u) << 8) | input_[pos + 2];
            // An incomplete frame stops the search at its preamble; the memmove below moves it to
            // the front, so needed_ is counted from input_[0].
            if (count_ - pos < l + kFrameOverhead) {
                needed_ = l + kFrameOverhead;
                break;
            }
            const std::uint8_t* crc = input_ + pos + 3 + l;
            const std::uint32_t expected =
                (std::uint32_t{crc[0]} << 16) | (std::uint32_t{crc[1]} << 8) | crc[2];
            // The CRC covers the three header bytes and the payload, and is compared with the
            // 24-bit big-endian value after them; on a mismatch the scan moves on by one byte,
            // treating the 0xD3 as data.
            if (Crc24q(input_ + pos, l + 3) == expected) {
                handedOut_ = l;
                frameHeld_ = true;
                break;
            }
        }
        ++pos;
    }
    // Fewer than three bytes cannot hold a length, so at least three are required before the next
    // search.
    if (count_ - pos < 3) needed_ = 3;
    // Discards everything before pos (skipped bytes and the previous frame), leaving any frame
    // found or started at input_[0].
    std::memmove(input_, input_ + pos, count_ - pos);
    count_ -= pos;
    return needed_ == 0;
}

// Loops over buffered frames until one gives a result. It returns 1 when an observation message
// completes an epoch, the message number for navigation messages (when decoded), station and
// descriptor messages, 1013 and unknown messages, and 0 once no whole frame is left.
int RTCM3Rinex::DecodeNext() {
    for (;;) {
        if (!FindFrame() || !Running()) return 0;
        // The payload starts after the preamble and the two length bytes.
        BitCursor in(input_ + 3, handedOut_);
        const int number = static_cast<int>(in.U(12));
        switch (number) {
            case 1001:
            case 1002:
            case 1003:
            case 1004:
                if (observations.DecodeGps(in, number, clock)) return 1;
                break;
            case 1009:
            case 1010:
            case 1011:
            case 1012:
                if (observations.DecodeGlonass(in, number, clock)) return 1;
                break;
            case 1005:
            case 1006:
                DecodeStation(in, number == 1006);
                return number;
            case 1007:
            case 1008:
            case 1033:
                DecodeDescriptors(number);
                return number;
            case 1013:
                DecodeSystemParameters(in);
                return number;
            case 1019:
                if (DecodeGpsEphemeris(in, gps, lastEphemeris, clock)) return 1019;
                break;
            case 1020: {
                // The slot's frequency channel serves the phases of MSM.
                const auto slot = static_cast<int>(getBitsU(input_ + 3, handedOut_, 12, 6));
                const auto channel = static_cast<int>(getBitsU(input_ + 3, handedOut_, 18, 5));
                // Channel fields above 20 and slots outside 1..kGlonassSlots are ignored; the
                // stored channel is the field minus 7, e.g. 7 gives 0.
                if (slot >= 1 && slot <= kGlonassSlots && channel <= 20)
                    observations.glonassChannelFromEphemeris[slot - 1] = channel - 7;
                if (DecodeGlonassEphemeris(in, glonass, lastEphemeris, clock)) return 1020;
                break;
            }
            case 1042:
            case 1044:
            case 1045:
            case 1046:
                if (DecodeGnssEphemeris(in, number, clock, *gnss, &lastGnssKind_, &lastGnssIndex_))
                    return number;
                break;
            case 0:
                break;
            default:
                if (IsMsmNumber(number)) {
                    if (observations.DecodeMsm(input_ + 3, handedOut_, clock)) return 1;
                    break;
                }
                // Messages with no handler are returned as their number, which Input ignores.
                return number;
        }
    }
}

// Every station's position is kept in stations_, but the header's station is only updated for the
// station the observations come from, or for any station before one is known.
void RTCM3Rinex::DecodeStation(BitCursor& in, bool withHeight) {
    const int id = static_cast<int>(in.U(12));
    // The coordinate fields are signed 38-bit integers, each followed by two bits this code does
    // not use.
    in.Skip(10);  // ITRF year, system indicators, reference-station indicator
    const std::int64_t x = in.S(38);
    in.Skip(2);
    const std::int64_t y = in.S(38);
    in.Skip(2);
    const std::int64_t z = in.S(38);
    const std::uint64_t height = withHeight ? in.U(16) : 0;
    stations_.Store(id, x, y, z, withHeight, height);
    // The headers show the station of the observations (any, before the
    // first observation message).
    const int observed = observations.Station();
    if (observed >= 0 && id != observed) return;
    station.x = x;
    station.y = y;
    station.z = z;
    if (withHeight) station.antennaHeight = height;
}

void RTCM3Rinex::DecodeDescriptors(int messageNumber) {
    // After the message number and the station ID the texts are byte
    // aligned: a count byte, then that many characters.
    const std::uint8_t* payload = input_ + 3;
    const std::size_t length = handedOut_;
    // Byte 3 is the first byte after the 12-bit message number and the 12-bit station ID (24
    // bits).
    std::size_t at = 3;
    const auto byteAt = [&](std::size_t i) -> std::uint8_t { return i < length ? payload[i] : 0; };
    const auto text = [&](char(&field)[32]) {
        const std::size_t n = byteAt(at++);
        // A text running past the payload ends with it.
        const std::size_t available = at < length ? length - at : 0;
        // At most 31 characters fit the field, and never more than the payload still holds.
        const std::size_t kept = std::min<std::size_t>({n, available, sizeof field - 1});
        // Only printable ASCII enters a RINEX line: a line feed would split
        // the header, a NUL cut the text.
        for (std::size_t i = 0; i < kept; ++i) {
            const std::uint8_t c = byteAt(at + i);
            field[i] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : ' ';
        }
        field[kept] = '\0';
        // Advances by the announced count, not the kept count, so later texts stay in place after
        // truncation.
        at += n;
    };
    text(station.antennaDescriptor);
    // 1007 holds only the antenna descriptor; 1008 adds the setup ID byte and the antenna serial;
    // 1033 adds the three receiver texts.
    if (messageNumber == 1007) return;
    ++at;  // setup ID
    text(station.antennaSerial);
    if (messageNumber == 1008) return;
    text(station.receiverType);
    text(station.receiverFirmware);
    text(station.receiverSerial);
}

void RTCM3Rinex::DecodeSystemParameters(BitCursor& in) {
    in.Skip(12);  // station ID
    const auto mjd = static_cast<std::int64_t>(in.U(16));
    const auto secondsOfDay = static_cast<std::int64_t>(in.U(17));
    in.Skip(5);  // number of announced messages
    const auto leap = static_cast<std::int32_t>(in.U(8));
    // 44244 is the Modified Julian Date of the GPS epoch, so e.g. MJD 44251 gives day 7, which is
    // week 1 at 0 s plus the seconds of the day.
    const std::int64_t days = mjd - 44244;  // since 1980-01-06
    // GPS − UTC from the message holds from now on, whatever the date.
    clock.leapFromMessage = true;
    clock.leapSeconds = leap;
    clock.Set(static_cast<std::int32_t>(days / 7),
              static_cast<std::int32_t>((days % 7) * 86400 + secondsOfDay));
}

// Columns cover every signal of the counted epochs plus those of the current epoch, so the first
// written epoch's signals are never missing.
void RTCM3Rinex::BuildObsTypes() {
    std::uint64_t mask = signalsSeen;
    const EpochRecord& ready = observations.ready;
    for (int i = 0; i < ready.satelliteCount; ++i) mask |= ready.signalMask[i] & 0xFFFFFFFFu;
    columns.Build(mask);
}

// Version 2 path. Epochs are only counted until three have passed and the GPS week is known; then
// each epoch is dated, prefixed with any site-change event and written as observation kind 0.
void RTCM3Rinex::WriteEpoch() {
    if (version_ == 3) return WriteEpoch3();
    const EpochRecord& ready = observations.ready;
    if (epochCount < 3 || clock.gpsWeek == 0) {
        ++epochCount;
        for (int i = 0; i < ready.satelliteCount; ++i)
            signalsSeen |= static_cast<std::uint32_t>(ready.signalMask[i]);
        return;
    }
    // GPS week and milliseconds to Unix seconds; e.g. week 1 and 5500 ms give kGpsEpochUnix +
    // 604805 with 500 ms kept apart.
    epochTime = static_cast<std::int64_t>(ready.week) * kSecondsPerWeek +
                ready.milliseconds / 1000 + kGpsEpochUnix;
    epochMillisecond_ = ready.milliseconds % 1000;
    // Columns are built once, on the first written epoch unless WriteHeader built them earlier;
    // later epochs reuse them.
    if (columns.Count() == 0) BuildObsTypes();
    const platform::CalendarTime calendar = platform::UtcTime(epochTime);
    int length = ComposeStationEvent(ready.station, calendar, text_);
    length += columns.ComposeEpoch(ready, calendar, text_ + length);
    if (length > 0 && channel_) channel_->WriteRinex(0, text_, length, epochTime, *this);
}

void RTCM3Rinex::WriteEpoch3() {
    SignalEpoch& ready = observations.signals->Ready();
    // Legacy observations are merged into the signal epoch before counting or writing, so both
    // message families feed the same types.
    AddLegacySignals(observations.ready, ready);
    if (epochCount < 3 || clock.gpsWeek == 0) {
        ++epochCount;
        observations3_.Count(ready);
        return;
    }
    const EpochRecord& timeTag = observations.ready;
    epochTime = static_cast<std::int64_t>(timeTag.week) * kSecondsPerWeek +
                timeTag.milliseconds / 1000 + kGpsEpochUnix;
    epochMillisecond_ = timeTag.milliseconds % 1000;
    // The types are fixed at most once; epochs after that with new signals only fill the columns
    // that already exist.
    if (!observations3_.Fixed()) observations3_.Fix(ready);
    const int length =
        observations3_.ComposeEpoch(ready, platform::UtcTime(epochTime), epochMillisecond_);
    if (length > 0 && channel_)
        channel_->WriteRinex(0, observations3_.Text(), length, epochTime, *this);
}

// Writes the ephemeris that DecodeGnssEphemeris just stored, found by the kind and index it
// recorded; the index + 1 is passed as the satellite number.
void RTCM3Rinex::WriteGnssNavigation() {
    // The 2.11 files hold GPS and GLONASS records only.
    if (!channel_ || version_ != 3) return;
    epochTime = clock.Time();
    epochMillisecond_ = 0;
    GnssEphemeris& eph = (*gnss)[lastGnssKind_][lastGnssIndex_];
    const int n = ComposeGnssRecord(eph, lastGnssKind_, lastGnssIndex_ + 1, text3_);
    channel_->WriteRinex(1, text3_, n, epochTime, *this);
    eph.lastWrittenToc = eph.toc;  // in the files this record may have opened
}

// The channel from a GLONASS ephemeris wins over the one learnt from MSM, and slots known from
// neither become Rinex3Observations::kUnknown for the header.
void RTCM3Rinex::GlonassChannels(int (&channels)[kGlonassSlots]) const {
    for (int i = 0; i < kGlonassSlots; ++i) {
        int k = observations.glonassChannelFromEphemeris[i];
        if (k == ObservationAssembly::kUnknownChannel) k = observations.glonassChannelFromMsm[i];
        channels[i] = k == ObservationAssembly::kUnknownChannel ? Rinex3Observations::kUnknown : k;
    }
}

// Returns the length of an event block (flag 3, new site occupation) written into out, or 0. There
// is an event when the epoch's station differs from the one last written, or when a changed
// station's position was owed and has since arrived.
int RTCM3Rinex::ComposeStationEvent(int epochStation, const platform::CalendarTime& calendar,
                                    char* out) {
    if (epochStation < 0) return 0;
    const int previous = writtenStation_;
    writtenStation_ = epochStation;
    // The first station seen is no change, so a stream from one station never gets an event.
    const bool changed = previous >= 0 && epochStation != previous;
    if (!changed && !positionOwed_) return 0;
    const StationPositions::Position* p = stations_.Find(epochStation);
    if (changed) {
        // From here on the headers describe the new station.
        StationInfo next = station;
        // A station without a known position gets zero coordinates and antenna height in the
        // headers until one arrives.
        next.x = p ? p->x : 0;
        next.y = p ? p->y : 0;
        next.z = p ? p->z : 0;
        next.antennaHeight = p && p->withHeight ? p->antennaHeight : 0;
        station = next;
    } else if (!p) {
        return 0;  // the new station's position is still unknown
    }
    // A new site occupation: the station's marker name (its ID) and, once
    // announced, its position.
    char name[8];
    // The marker name is the station ID modulo 10000 in four digits, e.g. 12345 gives "2345".
    std::snprintf(name, sizeof name, "%04d", epochStation % 10000);
    char lines[2][kHeaderLineSize];
    int sizes[2] = {ComposeMarkerNameLine(name, lines[0]), 0};
    if (p) sizes[1] = ComposePositionLine(station, lines[1]);
    // Without a position the event has only the marker name line, and the next epoch of this
    // station tries again.
    positionOwed_ = !p;
    int length = ComposeEventLine(calendar, epochMillisecond_, 3, p ? 2 : 1, out);
    for (int i = 0; i < 2; ++i) {
        std::memcpy(out + length, lines[i], static_cast<std::size_t>(sizes[i]));
        length += sizes[i];
    }
    return length;
}

// kind 1 writes the GPS ephemeris and kind 2 the GLONASS one, at the index lastEphemeris set while
// decoding. Version 3 sends both to navigation file 1 in RINEX 3 form, while version 2 uses kind
// as the file.
void RTCM3Rinex::WriteNavigation(int kind) {
    if (!channel_) return;
    const int i = lastEphemeris;
    const int length = kind == 1
                           ? ComposeGpsRecord(gps[i], i + 1, text_)
                           : ComposeGlonassRecord(glonass[i], i + 1, clock.leapSeconds,
                                                  version_ == 3 ? FrameTime::kSecondsOfWeek
                                                                : FrameTime::kSecondsOfDay,
                                                  text_);
    // A navigation record is written when it arrives, dated by the clock: it
    // opens the hour's files when no observation epoch has (a stream of
    // ephemerides only, or ephemerides before the first epoch).
    epochTime = clock.Time();
    epochMillisecond_ = 0;
    if (version_ == 3) {
        const int n = ToRinex3Record(kind == 1 ? 'G' : 'R', text_, length, text3_);
        channel_->WriteRinex(1, text3_, n, epochTime, *this);
    } else {
        channel_->WriteRinex(kind, text_, length, epochTime, *this);
    }
    // Files this record opened start with every ephemeris unwritten, but
    // this one is in them now.
    if (kind == 1) gps[i].lastWrittenToc = gps[i].toc;
    if (kind == 2) glonass[i].lastWrittenTb = glonass[i].tb;
}

// Called when a file opens: buffer holds the marker name on entry and receives the header. kind 0
// is the observation file and 1 the navigation file; in version 2, kind 2 is the GLONASS
// navigation file. Other kinds give 0 in version 3.
int RTCM3Rinex::WriteHeader(int kind, char* buffer, std::int64_t first) {
    if (version_ == 3) {
        if (kind == 0) {
            if (!observations3_.Fixed()) observations3_.Fix(observations.signals->Ready());
            char name[32];
            // The name is copied out first because the header is written over the same buffer.
            std::snprintf(name, sizeof name, "%s", buffer);
            int channels[kGlonassSlots];
            GlonassChannels(channels);
            return observations3_.ComposeHeader(name, station, clock.leapSeconds, first, channels,
                                                buffer);
        }
        if (kind != 1) return 0;
        for (GpsEphemeris& e : gps) e.lastWrittenToc = kNothingWritten;
        for (GlonassEphemeris& e : glonass) e.lastWrittenTb = kNothingWritten;
        for (auto& table : *gnss)
            for (GnssEphemeris& e : table) e.lastWrittenToc = kNothingWritten;
        return ComposeNavigationHeader3(clock.leapSeconds, first, buffer);
    }
    // The milliseconds are only those of the current epoch when the file starts at that epoch's
    // second.
    const HeaderTimes times{first, first == epochTime ? epochMillisecond_ : 0, platform::Now()};
    if (kind == 1) {
        // A new file receives every ephemeris again at its next broadcast.
        for (GpsEphemeris& e : gps) e.lastWrittenToc = kNothingWritten;
        return ComposeNavigationHeader(1, clock.leapSeconds, times, buffer);
    }
    if (kind == 2) {
        for (GlonassEphemeris& e : glonass) e.lastWrittenTb = kNothingWritten;
        return ComposeNavigationHeader(2, clock.leapSeconds, times, buffer);
    }
    // Types are built here if the header comes before the first written epoch, and the epochs then
    // reuse them.
    if (columns.Count() == 0) BuildObsTypes();
    char name[32];
    std::snprintf(name, sizeof name, "%s", buffer);
    return ComposeObservationHeader(name, station, columns.Count(), columns.TypeText(),
                                    clock.leapSeconds, times, buffer);
}

}  // namespace corvane
