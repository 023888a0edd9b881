// Ephemeris messages 1019 (GPS), 1020 (GLONASS), 1042 (BeiDou), 1045 and
// 1046 (Galileo F/NAV and I/NAV).
#include "rtcm/scale.h"
#include "sim/rtcm3_messages.h"

namespace corvane::sim {
namespace {

// Resolutions pi * 2^-31 and pi * 2^-43, used for the angle fields and the angle-rate fields.
constexpr double kPi31 = kGpsPi * Pow2(-31);
constexpr double kPi43 = kGpsPi * Pow2(-43);

std::uint64_t N(int v) { return static_cast<std::uint64_t>(v); }

// M0 to sqrt(A): the orbit fields all four Keplerian messages share (BeiDou
// with wider harmonic fields).
void Orbit(BitPacker& b, const KeplerEphemeris& e, bool beidou) {
    // BeiDou's harmonic terms use 2^-6 m and 2^-31 rad in 18-bit fields. The other systems use
    // 2^-5 and 2^-29 in 16 bits.
    const double range = beidou ? Pow2(-6) : Pow2(-5), angle = beidou ? Pow2(-31) : Pow2(-29);
    const int width = beidou ? 18 : 16;
    b.S(Units(e.crs, range), width).S(Units(e.deltaN, kPi43), 16).S(Units(e.m0, kPi31), 32);
    // Eccentricity and sqrt(A) are the only unsigned 32-bit orbit fields.
    b.S(Units(e.cuc, angle), width).U(static_cast<std::uint64_t>(Units(e.e, Pow2(-33))), 32);
    b.S(Units(e.cus, angle), width).U(static_cast<std::uint64_t>(Units(e.sqrtA, Pow2(-19))), 32);
}

// toe to omegaDot after the orbit fields.
void Attitude(BitPacker& b, const KeplerEphemeris& e, bool beidou, int toeWidth, int toeUnit) {
    const double range = beidou ? Pow2(-6) : Pow2(-5), angle = beidou ? Pow2(-31) : Pow2(-29);
    const int width = beidou ? 18 : 16;
    // toe is written in units of toeUnit seconds: GPS 16 s in 16 bits, Galileo 60 s in 14 bits,
    // BeiDou 8 s in 17 bits.
    b.U(N(e.toe / toeUnit), toeWidth).S(Units(e.cic, angle), width).S(Units(e.omega0, kPi31), 32);
    b.S(Units(e.cis, angle), width).S(Units(e.i0, kPi31), 32).S(Units(e.crc, range), width);
    b.S(Units(e.omega, kPi31), 32).S(Units(e.omegaDot, kPi43), 24);
}

}  // namespace

Bytes EncodeGps(const KeplerEphemeris& e) {
    BitPacker b;
    // The GPS week is sent modulo 1024 to fit its 10-bit field.
    b.U(1019, 12).U(N(e.prn), 6).U(N(e.week % 1024), 10).U(N(e.accuracy), 4).U(1, 2);
    b.S(Units(e.idot, kPi43), 14).U(N(e.iode), 8).U(N(e.toc / 16), 16);
    b.S(Units(e.af2, Pow2(-55)), 8).S(Units(e.af1, Pow2(-43)), 16).S(Units(e.af0, Pow2(-31)), 22);
    b.U(N(e.iodc), 10);
    // These three lines write the same layout as Orbit(b, e, false), placed after IODC.
    b.S(Units(e.crs, Pow2(-5)), 16).S(Units(e.deltaN, kPi43), 16).S(Units(e.m0, kPi31), 32);
    b.S(Units(e.cuc, Pow2(-29)), 16).U(static_cast<std::uint64_t>(Units(e.e, Pow2(-33))), 32);
    b.S(Units(e.cus, Pow2(-29)), 16).U(static_cast<std::uint64_t>(Units(e.sqrtA, Pow2(-19))), 32);
    Attitude(b, e, false, 16, 16);
    // The group delay is in 2^-31 s in 8 bits; health is 6 bits.
    b.S(Units(e.tgd, Pow2(-31)), 8).U(N(e.health), 6).U(0, 1).U(0, 1);  // L2 P data flag, fit interval
    return Rtcm3Frame(b);
}

Bytes EncodeGalileo(const KeplerEphemeris& e, int number) {
    BitPacker b;
    // `number` is written as the message number. The week field is e.week minus 1024, in 12 bits,
    // and the clock reference time is in units of 60 s.
    b.U(N(number), 12).U(N(e.prn), 6).U(N(e.week - 1024), 12).U(N(e.iode), 10);
    b.U(N(e.accuracy), 8).S(Units(e.idot, kPi43), 14).U(N(e.toc / 60), 14);
    b.S(Units(e.af2, Pow2(-59)), 6).S(Units(e.af1, Pow2(-46)), 21).S(Units(e.af0, Pow2(-34)), 31);
    Orbit(b, e, false);
    Attitude(b, e, false, 14, 60);
    b.S(Units(e.tgd, Pow2(-32)), 10);
    // 1045 ends with one group delay and one health/validity pair. 1046 repeats the same tgd as
    // its second group delay and writes e.health into both of its health fields.
    if (number == 1045) {
        b.U(N(e.health), 2).U(0, 1).U(0, 7);  // E5a health, validity, reserved
    } else {
        b.S(Units(e.tgd, Pow2(-32)), 10);      // BGD E5b/E1
        b.U(N(e.health), 2).U(0, 1).U(N(e.health), 2).U(0, 1).U(0, 2);
    }
    return Rtcm3Frame(b);
}

Bytes EncodeBeidou(const KeplerEphemeris& e) {
    BitPacker b;
    // The BeiDou week goes in unchanged, in 13 bits. toc, like toe, is in units of 8 s.
    b.U(1042, 12).U(N(e.prn), 6).U(N(e.week), 13).U(N(e.accuracy), 4);
    b.S(Units(e.idot, kPi43), 14).U(N(e.iode), 5).U(N(e.toc / 8), 17);
    b.S(Units(e.af2, Pow2(-66)), 11).S(Units(e.af1, Pow2(-50)), 22).S(Units(e.af0, Pow2(-33)), 24);
    b.U(N(e.iodc), 5);
    Orbit(b, e, true);
    Attitude(b, e, true, 17, 8);
    // Both group-delay fields carry the same tgd in units of 1e-10 s.
    b.S(Units(e.tgd, 1e-10), 10).S(Units(e.tgd, 1e-10), 10).U(N(e.health), 1);
    return Rtcm3Frame(b);
}

Bytes EncodeGlonass(const GlonassEphemeris& e) {
    BitPacker b;
    // The frequency channel is offset by 7 so it fits an unsigned 5-bit field.
    b.U(1020, 12).U(N(e.slot), 6).U(N(e.channel + 7), 5).U(0, 1).U(1, 1).U(0, 2);
    // tk is split into hours, minutes and a flag for the second half of the minute; tb is sent in
    // units of 15 minutes.
    b.U(N(e.tkSeconds / 3600), 5).U(N(e.tkSeconds / 60 % 60), 6).U(N(e.tkSeconds / 30 % 2), 1);
    b.U(0, 1).U(1, 1).U(N(e.tbMinutes / 15), 7);  // Bn, P2, tb
    for (int i = 0; i < 3; ++i) {
        // The inputs are divided by 1000 (metres to kilometres) and written sign-magnitude:
        // velocity at 2^-20, position at 2^-11 and acceleration at 2^-30.
        b.SM(Units(e.vel[i] / 1000.0, Pow2(-20)), 24);
        b.SM(Units(e.pos[i] / 1000.0, Pow2(-11)), 27);
        b.SM(Units(e.acc[i] / 1000.0, Pow2(-30)), 5);
    }
    b.U(0, 1).SM(Units(e.gamma, Pow2(-40)), 11).U(0, 2).U(0, 1);  // P3, gamma, P, ln
    // Delta tau is sent as zero, and the age goes in the 5-bit En field.
    b.SM(Units(e.tau, Pow2(-30)), 22).SM(0, 5).U(N(e.age), 5);  // tau, delta tau, En
    b.U(0, 1).U(0, 4).U(0, 11).U(1, 2).U(0, 1).U(0, 11);  // P4, FT, NT, M, additional data, NA
    b.SM(0, 32).U(0, 5).SM(0, 22).U(0, 1).U(0, 7);         // tauC, N4, tauGPS, ln, reserved
    return Rtcm3Frame(b);
}

}  // namespace corvane::sim
