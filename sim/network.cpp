/*
 * Builds the fixed list of mountpoints once, from the Korean and foreign station tables, and
 * answers name lookups and NTRIP source-table text from it. SimulatedNetwork keeps the list in a
 * function-local static that Build fills on the first call. FindMountpoint and SourceTableBody
 * therefore all see one vector, and the Mountpoint pointers they hand out stay valid for the
 * program's life. SourceTableRecord turns one entry into an STR line, with format and message-list
 * strings chosen by its stream kind.
 */
#include "sim/network.h"

#include <cstdio>

namespace corvane::sim {
namespace {

// A station's four-letter code and place name, latitude and longitude in degrees, and height.
struct Site {
    const char* code;
    const char* place;
    double lat, lon, height;
};

// Stations over Korea: their four-letter codes and places.
constexpr Site kKorea[] = {
    {"SUWN", "Suwon", 37.2755, 127.0542, 82.3},    {"DAEJ", "Daejeon", 36.3994, 127.3745, 117.0},
    {"SEOL", "Seoul", 37.5665, 126.9780, 62.5},    {"INCH", "Incheon", 37.4563, 126.7052, 41.0},
    {"KANR", "Gangneung", 37.7714, 128.8672, 56.2}, {"CHCN", "Chuncheon", 37.8747, 127.7342, 98.4},
    {"WNJU", "Wonju", 37.3422, 127.9202, 140.1},   {"CNJU", "Cheongju", 36.6424, 127.4890, 79.8},
    {"JEJU", "Jeju", 33.4996, 126.5312, 48.7},     {"SGPO", "Seogwipo", 33.2541, 126.5601, 71.3},
    {"BUSN", "Busan", 35.1796, 129.0756, 60.9},    {"ULSN", "Ulsan", 35.5384, 129.3114, 53.0},
    {"DAEG", "Daegu", 35.8714, 128.6014, 85.6},    {"POHN", "Pohang", 36.0190, 129.3435, 44.1},
    {"GWJU", "Gwangju", 35.1595, 126.8526, 72.2},  {"MKPO", "Mokpo", 34.8118, 126.3922, 39.5},
    {"YOSU", "Yeosu", 34.7604, 127.6622, 47.8},    {"JNJU", "Jeonju", 35.8242, 127.1480, 74.0},
    {"ANDG", "Andong", 36.5684, 128.7294, 131.6},  {"CHWN", "Changwon", 35.2281, 128.6811, 57.2},
    {"DANJ", "Dangjin", 36.8934, 126.6290, 45.5},  {"SOKC", "Sokcho", 38.2070, 128.5918, 52.7},
    {"ULLE", "Ulleung", 37.4844, 130.9057, 61.0},  {"BAEK", "Baengnyeong", 37.9704, 124.7124, 67.4},
    {"GUNS", "Gunsan", 35.9676, 126.7366, 38.9},
};

// Stations abroad.
constexpr Site kAbroad[] = {
    {"TSKB", "Tsukuba", 36.1057, 140.0875, 67.3}, {"WTZR", "Wettzell", 49.1442, 12.8789, 666.0},
    {"GOLD", "Goldstone", 35.4252, -116.8893, 986.7}, {"HOB2", "Hobart", -42.8047, 147.4387, 41.1},
};

std::vector<Mountpoint> Build() {
    std::vector<Mountpoint> all;
    // Identifiers count mountpoints, not stations. SUWN's MSM7 stream gets 100 and its MSM4 stream
    // 101, then DAEJ's MSM7 stream gets 102 and its legacy stream 103.
    int id = 100;
    const auto add = [&](const Site& s, const char* country, const std::string& name, StreamKind kind) {
        Mountpoint m;
        m.name = name;
        m.identifier = s.place;
        m.country = country;
        m.kind = kind;
        m.station = Station{s.code, id++, s.lat, s.lon, s.height};
        all.push_back(m);
    };
    // The station's position in kKorea picks its extra streams. Of the 25 stations, the 13 at even
    // positions add MSM4, and the 5 at positions 1, 6, 11, 16 and 21 add legacy. That gives 43
    // Korean mountpoints, and 49 in all with the six added below.
    int n = 0;
    for (const Site& s : kKorea) {
        // Every station has an MSM7 stream; every other one also an MSM4
        // stream, every fifth a legacy 1004/1012 stream.
        add(s, "KOR", std::string(s.code) + "-MSM7", StreamKind::Msm7);
        if (n % 2 == 0) add(s, "KOR", std::string(s.code) + "-RTCM32", StreamKind::Msm4);
        if (n % 5 == 1) add(s, "KOR", std::string(s.code) + "-RTCM30", StreamKind::Legacy);
        ++n;
    }
    // A second mountpoint on Suwon's site, with its own identifier number.
    add(kKorea[0], "KOR", "SUWN_RTCM23", StreamKind::Rtcm2);
    add(kAbroad[0], "JPN", "TSKB-MSM7", StreamKind::Msm7);
    add(kAbroad[1], "DEU", "WTZR-MSM7", StreamKind::Msm7);
    add(kAbroad[2], "USA", "GOLD-RTCM32", StreamKind::Msm4);
    add(kAbroad[3], "AUS", "HOB2-MSM7", StreamKind::Msm7);
    // The VRS mountpoint: listed at the middle of the network.
    const Site vrs{"VRSK", "Korea VRS", 36.5, 127.8, 0.0};
    add(vrs, "KOR", "VRS-MSM7", StreamKind::Msm7);
    // The flag goes on the last entry pushed, which is the VRS mountpoint just added.
    all.back().vrs = true;
    return all;
}

const char* FormatOf(StreamKind kind) {
    switch (kind) {
        case StreamKind::Msm7: return "RTCM 3.3";
        case StreamKind::Msm4: return "RTCM 3.2";
        case StreamKind::Legacy: return "RTCM 3.0";
        case StreamKind::Rtcm2: return "RTCM 2.3";
    }
    return "";
}

const char* DetailsOf(StreamKind kind) {
    switch (kind) {
        case StreamKind::Msm7:
            return "1006(10),1033(10),1077(1),1087(1),1097(1),1127(1),1230(10),1019(30),1020(30),"
                   "1042(30),1046(30)";
        case StreamKind::Msm4:
            return "1005(10),1033(10),1074(1),1084(1),1094(1),1124(1),1230(10),1019(30),1020(30),"
                   "1042(30),1045(30)";
        case StreamKind::Legacy: return "1004(1),1006(10),1012(1),1019(30),1020(30),1033(10)";
        case StreamKind::Rtcm2: return "1(1),3(10),18(1),19(1)";
    }
    return "";
}

}  // namespace

const std::vector<Mountpoint>& SimulatedNetwork() {
    // Built on the first call only; the language makes concurrent first calls from session threads
    // initialise it once.
    static const std::vector<Mountpoint> all = Build();
    return all;
}

const Mountpoint* FindMountpoint(const std::string& name) {
    // Linear search in list order; names compare exactly, so case matters.
    for (const Mountpoint& m : SimulatedNetwork())
        if (m.name == name) return &m;
    return nullptr;
}

std::string SourceTableRecord(const Mountpoint& m) {
    const bool rtcm2 = m.kind == StreamKind::Rtcm2, legacy = m.kind == StreamKind::Legacy;
    char line[512];
    // After the format and message list come these fields: carrier 2, then the navigation systems
    // (GPS and GLONASS only for RTCM 2.3 and legacy streams), network and country. Next are
    // latitude and longitude to two decimals, the NMEA and solution flags (1 only for VRS),
    // generator, compression, basic authentication, no fee, and a bit rate of 3600, 4800 or 9600.
    // A record longer than 512 bytes is cut short by snprintf.
    std::snprintf(line, sizeof line, "STR;%s;%s;%s;%s;2;%s;CORVANE-SIM;%s;%.2f;%.2f;%d;%d;corvane-sim;none;B;N;%d;simulated",
                  m.name.c_str(), m.identifier.c_str(), FormatOf(m.kind), DetailsOf(m.kind),
                  rtcm2 || legacy ? "GPS+GLO" : "GPS+GLO+GAL+BDS", m.country.c_str(), m.station.latitude,
                  m.station.longitude, m.vrs ? 1 : 0, m.vrs ? 1 : 0, rtcm2 ? 3600 : legacy ? 4800 : 9600);
    return line;
}

std::string SourceTableBody() {
    std::string body;
    for (const Mountpoint& m : SimulatedNetwork()) body += SourceTableRecord(m) + "\r\n";
    body += "ENDSOURCETABLE\r\n";
    return body;
}

}  // namespace corvane::sim
