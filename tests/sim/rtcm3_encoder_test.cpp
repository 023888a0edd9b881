// The simulator's RTCM 3 encoders against our decoders: every field of every
// message type the simulator sends comes back exactly as encoded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <string>

#include "rinex/gnss_ephemeris.h"
#include "rinex/msm_frame.h"
#include "rtcm/bit_reader.h"
#include "rtcm/message_codes.h"
#include "rtcm/rtcm3_dec.h"
#include "rtcm/scale.h"
#include "sim/observation_messages.h"
#include "sim/rtcm3_messages.h"
#include "sim/sky.h"

namespace corvane::sim {
namespace {

constexpr double kLightMs = 299792.458;

// The records after decoding `frame` (followed by a preamble, so that the
// decoder cuts the frame out).
std::unique_ptr<RTCM3Dec> Decode(Bytes frame) {
    auto dec = std::make_unique<RTCM3Dec>(nullptr);
    frame.push_back(0xD3);
    dec->Input(frame.data(), static_cast<int>(frame.size()));
    return dec;
}

TEST(SimRtcm3RoundTrip, StationDescriptorAndBiasMessages) {
    const StationMessage cases[] = {
        {101, -31200446863, 40846153567, 37640244437, true, 0},
        {4095, 137438953471, -137438953472, 1, true, 65535},  // field limits
        {7, 12345678, -87654321, 0, false, 0},                // 1005: no height
    };
    for (const StationMessage& m : cases) {
        const Bytes frame = EncodeStation(m);
        const Rec1006 r = Decode(frame)->Records().rec1006;
        EXPECT_EQ(getBitsU(frame.data() + 3, frame.size() - 6, 0, 12), m.withHeight ? 1006u : 1005u);
        EXPECT_EQ(getBitsU(frame.data() + 3, frame.size() - 6, 12, 12), static_cast<std::uint64_t>(m.station));
        if (!m.withHeight) continue;  // the display decoder keeps 1006 only
        EXPECT_EQ(r.x, static_cast<double>(m.x) / 10000.0);
        EXPECT_EQ(r.y, static_cast<double>(m.y) / 10000.0);
        EXPECT_EQ(r.z, static_cast<double>(m.z) / 10000.0);
        EXPECT_EQ(r.antennaHeight, m.antennaHeight / 10000.0);
    }
    DescriptorMessage d{12, "TRM59800.00     NONE", "SIM1102", "CORVANE SIM", "1.0", "DAEJ", 3};
    const Rec1033 r = Decode(EncodeDescriptors(d))->Records().rec1033;
    EXPECT_STREQ(r.antennaDescriptor, d.antenna.c_str());
    EXPECT_STREQ(r.antennaSerial, d.antennaSerial.c_str());
    EXPECT_STREQ(r.receiverType, d.receiver.c_str());
    EXPECT_STREQ(r.receiverFirmware, d.firmware.c_str());
    EXPECT_STREQ(r.receiverSerial, d.receiverSerial.c_str());

    // 1230 has no record in our decoders: its fields are read here.
    GlonassBiasMessage g{77, true, {-32768, 32767, 0, -5}, 0b1011};
    const Bytes f = EncodeGlonassBiases(g);
    const std::uint8_t* p = f.data() + 3;
    const std::size_t n = f.size() - 6;
    EXPECT_EQ(getBitsU(p, n, 0, 12), 1230u);
    EXPECT_EQ(getBitsU(p, n, 12, 12), 77u);
    EXPECT_EQ(getBitsU(p, n, 24, 1), 1u);
    EXPECT_EQ(getBitsU(p, n, 28, 4), 0b1011u);
    EXPECT_EQ(getBitsS(p, n, 32, 16), -32768);
    EXPECT_EQ(getBitsS(p, n, 48, 16), 0);  // L1 P is not in the mask: L2 C/A follows
    EXPECT_EQ(getBitsS(p, n, 64, 16), -5);
    EXPECT_EQ(n, 10u) << "three biases, then the padding";
}

TEST(SimRtcm3RoundTrip, LegacyObservations) {
    struct Case {
        int number;
        std::uint32_t epoch;
        LegacySatellite sats[3];
    };
    const Case cases[] = {
        {1004, 604799999u,
         {{1, 0, 0, 0, -524288, 0, 0, 0, 3, -8192, -524288, 0, 0},
          {32, 1, 0, 16777215, 524287, 127, 255, 255, 0, 8191, 524287, 127, 255},
          {17, 0, 0, 7345123, -1234, 57, 74, 180, 2, -17, 9876, 55, 171}}},
        {1012, 86399999u,
         {{1, 0, 0, 0, -524288, 0, 0, 0, 3, 0, -524288, 0, 0},
          {24, 1, 20, 33554431, 524287, 127, 127, 255, 0, 0, 524287, 127, 255},
          {9, 0, 5, 12345678, 4321, 40, 37, 170, 1, 0, -98765, 41, 160}}},
    };
    for (const Case& c : cases) {
        LegacyMessage m{c.number, 1001, c.epoch, true, {c.sats, c.sats + 3}};
        const auto dec = Decode(EncodeLegacy(m));
        const Rtcm3Records& r = dec->Records();
        const bool gps = c.number == 1004;
        const double modulus = gps ? kLightMs : 2 * kLightMs;
        ASSERT_EQ(gps ? r.rec1004.satCount : r.rec1012.satCount, 3) << c.number;
        for (int i = 0; i < 3; ++i) {
            const LegacySatellite& s = c.sats[i];
            const double pr = static_cast<double>(s.l1Pseudorange) * 0.02;
            SCOPED_TRACE(std::to_string(c.number) + " satellite " + std::to_string(i));
            if (gps) {
                const Rec1004Sat& d = r.rec1004.sats[i];
                EXPECT_EQ(d.sat, s.id);
                EXPECT_EQ(d.l1Code, s.l1Code);
                EXPECT_EQ(d.l1Pseudorange, pr);
                EXPECT_EQ(d.l1Phase, pr + static_cast<double>(s.l1PhaseDiff) * 0.0005);
                EXPECT_EQ(d.l1Ambiguity, s.ambiguity * modulus);
                EXPECT_EQ(d.l1Cnr, s.l1Cnr * 0.25);
                EXPECT_EQ(d.l2Code, s.l2Code);
                EXPECT_EQ(d.l2Diff, static_cast<double>(s.l2RangeDiff) * 0.02);
                EXPECT_EQ(d.l2Phase, pr + static_cast<double>(s.l2PhaseDiff) * 0.0005);
                EXPECT_EQ(d.l2Cnr, s.l2Cnr * 0.25);
            } else {
                const Rec1012Sat& d = r.rec1012.sats[i];
                EXPECT_EQ(d.sat, s.id);
                EXPECT_EQ(d.l1Code, s.l1Code);
                EXPECT_EQ(d.fcn, s.channel);
                EXPECT_EQ(d.l1Pseudorange, pr);
                EXPECT_EQ(d.l1Phase, pr + static_cast<double>(s.l1PhaseDiff) * 0.0005);
                EXPECT_EQ(d.l1Ambiguity, s.ambiguity * modulus);
                EXPECT_EQ(d.l1Cnr, s.l1Cnr * 0.25);
                EXPECT_EQ(d.l2Code, s.l2Code);
                EXPECT_EQ(d.l2Phase, pr + static_cast<double>(s.l2PhaseDiff) * 0.0005);
                EXPECT_EQ(d.l2Cnr, s.l2Cnr * 0.25);
            }
        }
    }
}

TEST(SimRtcm3RoundTrip, MsmOfEverySystemAndKind) {
    const int numbers[] = {1074, 1077, 1084, 1087, 1094, 1097, 1124, 1127};
    for (int number : numbers) {
        SCOPED_TRACE(number);
        const bool seven = number % 10 == 7;
        const int sys = MsmSysIndex(number);
        MsmMessage m;
        m.number = number;
        m.station = 4095;
        m.epoch = sys == 1 ? (6u << 27) | 86399999u : 604799999u;
        m.multiple = true;
        m.satellites = {{1, 0, 0, 0, -8192}, {9, 77, 13, 1023, 8191}, {40, 255, 7, 512, -1}};
        const int sig[2] = {2, sys == 1 ? 8 : sys == 2 ? 23 : sys == 0 ? 10 : 14};
        const int prWidth = seven ? 20 : 15, phWidth = seven ? 24 : 22;
        const std::int64_t prMax = (std::int64_t{1} << (prWidth - 1)) - 1;
        const std::int64_t phMax = (std::int64_t{1} << (phWidth - 1)) - 1;
        m.cells = {{0, sig[0], -prMax - 1, -phMax - 1, 0, 0, 0, -16384},
                   {0, sig[1], prMax, phMax, seven ? 1023 : 15, 1, seven ? 1023 : 63, 16383},
                   {1, sig[0], 12345 % prMax, -(98765 % phMax), seven ? 704 : 9, 0, seven ? 777 : 45, 321},
                   {2, sig[1], -7, 11, 3, 1, seven ? 500 : 31, -2}};
        const Bytes frame = EncodeMsm(m);
        const auto dec = Decode(frame);
        MsmFrame f;
        ASSERT_TRUE(DecodeMsmFrame(frame.data() + 3, frame.size() - 6, &f));
        EXPECT_EQ(f.station, m.station);
        EXPECT_EQ(f.epochTime, m.epoch);
        EXPECT_TRUE(f.multipleMessage);
        ASSERT_EQ(f.satelliteCount, 3);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(f.satellites[j].extended, seven ? m.satellites[j].extended : -1);
        const auto check = [&](const auto& rec, double prScale, double phScale) {
            ASSERT_EQ(rec.cellCount, 4);
            EXPECT_EQ(rec.epochTime, static_cast<double>(sys == 1 ? m.epoch & 0x3FFFFFFF : m.epoch) / 1000.0);
            for (int c = 0; c < 4; ++c) {
                const MsmCell& in = m.cells[static_cast<std::size_t>(c)];
                const MsmSatellite& s = m.satellites[static_cast<std::size_t>(in.satellite)];
                const auto& out = rec.cells[c];
                EXPECT_EQ(out.sat, kMsmSatOffset[sys] + s.id - 1);
                EXPECT_STREQ(out.signal, MsmSignalLabel(sys, in.signal));
                EXPECT_EQ(out.roughMs, s.roughMs);
                EXPECT_EQ(out.roughModulo, s.roughModulo * Pow2(-10));
                EXPECT_EQ(out.finePseudorange, static_cast<double>(in.pseudorange) * prScale);
                EXPECT_EQ(out.finePhase, static_cast<double>(in.phase) * phScale);
                EXPECT_EQ(out.lockTime, in.lock);
                EXPECT_EQ(out.halfCycle, in.halfCycle);
                if constexpr (std::is_same_v<std::decay_t<decltype(out)>, Msm7Cell>) {
                    EXPECT_EQ(out.roughRate, s.roughRate);
                    EXPECT_EQ(out.cnr, in.cnr * 0.0625);
                    EXPECT_EQ(out.finePhaseRate, in.rate * 0.0001);
                } else {
                    EXPECT_EQ(out.cnr, in.cnr);
                }
            }
        };
        if (seven) check(*dec->Records().Msm7(sys), Pow2(-29), Pow2(-31));
        else check(*dec->Records().Msm4(sys), Pow2(-24), Pow2(-29));
    }
}

// Every ephemeris the sky makes at a few times, for every satellite.
TEST(SimRtcm3RoundTrip, EphemeridesOfTheWholeConstellation) {
    Sky sky;
    const auto& sats = sky.Satellites();
    const double times[] = {2449 * kSecondsPerWeek + 10800.0, 2449 * kSecondsPerWeek + 604000.0};
    for (double t : times) {
        ConverterClock clock;
        clock.Set(static_cast<std::int32_t>(t / kSecondsPerWeek), static_cast<std::int32_t>(std::fmod(t, kSecondsPerWeek)));
        for (int i = 0; i < static_cast<int>(sats.size()); ++i) {
            const NominalSatellite& sat = sats[static_cast<std::size_t>(i)];
            SCOPED_TRACE(std::string(1, SystemLetter(sat.system)) + std::to_string(sat.prn));
            if (sat.system == GnssSystem::Glonass) {
                const GlonassEphemeris e = sky.Glonass(i, t);
                const Rec1020 g = Decode(EncodeGlonass(e))->Records().rec1020[e.slot - 1];
                EXPECT_EQ(g.fcn, e.channel);
                EXPECT_EQ(g.tkHours * 3600 + g.tkMinutes * 60 + g.tkHalfMinute * 30, e.tkSeconds);
                EXPECT_EQ(g.tbMinutes, e.tbMinutes);
                const double got[9] = {g.x, g.y, g.z, g.xDot, g.yDot, g.zDot, g.xDDot, g.yDDot, g.zDDot};
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(got[k] * 1000.0, e.pos[k]);
                    EXPECT_EQ(got[3 + k] * 1000.0, e.vel[k]);
                    EXPECT_EQ(got[6 + k] * 1000.0, e.acc[k]);
                }
                EXPECT_EQ(g.gamma, e.gamma);
                EXPECT_EQ(g.tau, e.tau);
                EXPECT_EQ(g.age, e.age);
                continue;
            }
            const KeplerEphemeris e = sky.Kepler(i, t);
            if (sat.system == GnssSystem::Gps) {
                const Rec1019 r = Decode(EncodeGps(e))->Records().rec1019[e.prn - 1];
                EXPECT_EQ(r.week % 1024, e.week % 1024);
                EXPECT_EQ(r.accuracy, e.accuracy);
                EXPECT_EQ(r.iode, e.iode);
                EXPECT_EQ(r.iodc, e.iodc);
                EXPECT_EQ(r.toc, e.toc);
                EXPECT_EQ(r.toe, e.toe);
                EXPECT_EQ(r.health, e.health);
                const double got[] = {r.af0, r.af1, r.af2, r.tgd, r.sqrtA, r.e, r.i0, r.omega0, r.omega, r.m0,
                                      r.deltaN, r.idot, r.omegaDot, r.cuc, r.cus, r.crc, r.crs, r.cic, r.cis};
                const double want[] = {e.af0, e.af1, e.af2, e.tgd, e.sqrtA, e.e, e.i0, e.omega0, e.omega, e.m0,
                                       e.deltaN, e.idot, e.omegaDot, e.cuc, e.cus, e.crc, e.crs, e.cic, e.cis};
                for (std::size_t k = 0; k < std::size(got); ++k) EXPECT_EQ(got[k], want[k]) << "field " << k;
                continue;
            }
            const int numbers[2] = {sat.system == GnssSystem::Beidou ? 1042 : 1045, 1046};
            for (int number : numbers) {
                if (number == 1046 && sat.system == GnssSystem::Beidou) continue;
                const Bytes frame = number == 1042 ? EncodeBeidou(e) : EncodeGalileo(e, number);
                BitCursor in(frame.data() + 3, frame.size() - 6, 12);
                struct Tables {
                    GnssEphemeris t[kEphemerisKinds][kEphemerisSatellites];
                };
                auto tables = std::make_unique<Tables>();
                int kind = 0, index = 0;
                ASSERT_TRUE(DecodeGnssEphemeris(in, number, clock, tables->t, &kind, &index)) << number;
                const GnssEphemeris& r = tables->t[kind][index];
                EXPECT_EQ(index, e.prn - 1);
                EXPECT_EQ(r.week, e.week);
                EXPECT_EQ(r.toc, e.toc);
                EXPECT_EQ(r.toe, e.toe);
                EXPECT_EQ(r.iode, e.iode);
                EXPECT_EQ(r.accuracy, e.accuracy);
                EXPECT_EQ(r.health, e.health);
                if (number == 1042) {
                    EXPECT_EQ(r.iodc, e.iodc);
                }
                const double got[] = {r.af0, r.af1, r.af2, r.tgd1, r.tgd2, r.sqrtA, r.e, r.i0, r.omega0, r.omega, r.m0,
                                      r.deltaN, r.idot, r.omegaDot, r.cuc, r.cus, r.crc, r.crs, r.cic, r.cis};
                const double want[] = {e.af0, e.af1, e.af2, e.tgd, number == 1045 ? 0.0 : e.tgd, e.sqrtA, e.e, e.i0,
                                       e.omega0, e.omega, e.m0, e.deltaN, e.idot, e.omegaDot, e.cuc, e.cus, e.crc,
                                       e.crs, e.cic, e.cis};
                for (std::size_t k = 0; k < std::size(got); ++k) EXPECT_EQ(got[k], want[k]) << number << " field " << k;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::sim
