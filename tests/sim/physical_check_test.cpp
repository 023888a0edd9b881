// The whole path against RTKLIB's single-point solution: five minutes of a
// simulated station (corvane-sim --write), converted to RINEX by
// corvane-cli convert, give rnx2rtkp positions within 10 m of the station,
// for each system and both RINEX versions. A wrong satellite clock or Earth
// rotation in the simulator, or a wrong field anywhere on the way, moves
// them by tens of metres or leaves no solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/network.h"
#include "tests/support/test_data.h"

namespace corvane::sim {
namespace {

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::vector<std::string> FilesEndingIn(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(p);
    }
    return out;
}

struct Errors {
    int count = 0;
    double mean = 0, max = 0;
};

// Distances of rnx2rtkp's ECEF solutions in `path` from `station`.
Errors ReadErrors(const std::string& path, const double (&station)[3]) {
    Errors e;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '%') continue;
        std::istringstream fields(line);
        std::string date, time;
        double x, y, z;
        if (!(fields >> date >> time >> x >> y >> z)) continue;
        const double d = std::sqrt((x - station[0]) * (x - station[0]) + (y - station[1]) * (y - station[1]) +
                                   (z - station[2]) * (z - station[2]));
        e.mean += d;
        e.max = std::max(e.max, d);
        ++e.count;
    }
    if (e.count) e.mean /= e.count;
    return e;
}

TEST(SimPhysicalCheck, SinglePointPositionsOfEachSystemLieWithin10MetresInBothRinexVersions) {
    if (Shell("command -v rnx2rtkp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "RTKLIB's rnx2rtkp is not installed (Debian package rtklib)";
    const Mountpoint* m = FindMountpoint("DAEJ-MSM7");
    ASSERT_NE(m, nullptr);
    double station[3];
    GeodeticToEcef(m->station.latitude * kGpsPi / 180.0, m->station.longitude * kGpsPi / 180.0, m->station.height,
                   station);
    test::TempDir dir;
    const std::string start = "2026-12-13 03:00:00";
    ASSERT_EQ(Shell(std::string(CORVANE_SIM_BIN) + " --write DAEJ-MSM7 --duration 300 --start \"" + start + "\" > " +
                  dir.File("daej.rtcm")),
              0);
    // The simulator's troposphere is the standard atmosphere of Saastamoinen's
    // model: the receiver applies the same; there is no ionosphere.
    struct System {
        char letter;
        int navsys;  // RTKLIB's system mask
        bool inRinex2;
    };
    const System systems[] = {{'G', 1, true}, {'R', 4, true}, {'E', 8, false}, {'C', 32, false}};
    for (int version : {2, 3}) {
        const std::string out = dir.File("v" + std::to_string(version));
        ASSERT_EQ(Shell("HOME=" + dir.Path() + " XDG_CONFIG_HOME=" + dir.Path() + "/config " + CORVANE_CLI_BIN +
                      " --out-dir " + out + " convert " + dir.File("daej.rtcm") +
                      " --rinex --rinex-version " + std::to_string(version) + " --time \"" + start +
                      "\" >/dev/null"),
                  0);
        std::string files;
        for (const char* suffix : version == 3 ? std::vector<const char*>{"_MO.rnx", "_MN.rnx"}
                                               : std::vector<const char*>{".o", ".n", ".g"}) {
            const auto found = FilesEndingIn(out, suffix);
            ASSERT_EQ(found.size(), 1u) << suffix;
            files += " " + found[0];
        }
        for (const System& s : systems) {
            if (version == 2 && !s.inRinex2) continue;
            SCOPED_TRACE(std::string("RINEX ") + (version == 3 ? "3.04 " : "2.11 ") + s.letter);
            const std::string conf = dir.File("rtk.conf"), pos = dir.File("pos.txt");
            std::ofstream(conf) << "pos1-tropopt =saas\npos1-ionoopt =off\npos1-navsys =" << s.navsys << "\n";
            ASSERT_EQ(Shell("rnx2rtkp -k " + conf + " -p 0 -e -o " + pos + files + " 2>/dev/null"), 0);
            const Errors e = ReadErrors(pos, station);
            std::printf("rnx2rtkp RINEX %s %c: %d epochs, mean error %.2f m, largest %.2f m\n",
                        version == 3 ? "3.04" : "2.11", s.letter, e.count, e.mean, e.max);
            EXPECT_GE(e.count, 290);  // the converter passes over the first three epochs
            EXPECT_LT(e.max, 10.0);
        }
    }
}

}  // namespace
}  // namespace corvane::sim
