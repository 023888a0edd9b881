/*
 * Drives the command-line program end to end as a child process: list, run, auth and convert
 * against scripted loopback casters, and convert against shared recordings. Each test gets a
 * temporary home, so the files the program saves and reads there start empty unless the test
 * writes them first. Small helpers build source table records, serve one mountpoint's stream on
 * demand, connect to the program's relay ports and read exact byte counts. The last tests compare
 * the scan counts with those of gpsdecode and read the health lines of a run fed with restamped
 * frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <map>
#include <sstream>
#include <thread>

#include "app/selected_file.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/socket.h"
#include "tests/app/cli_process.h"
#include "tests/support/near_caster.h"
#include "tests/support/msm_restamp.h"
#include "tests/support/scripted_caster.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;
using test::CasterConnection;

// One source table record with the name, format string and position given.
std::string Str(const std::string& name, const std::string& format, const std::string& lat,
                const std::string& lon) {
    return "STR;" + name + ";id;" + format + ";1004;2;GPS;NET;KOR;" + lat + ";" + lon +
           ";0;0;x;none;B;N;9600;\r\n";
}

// Wraps the records in the table's status line and end line.
std::string Table(const std::string& records) {
    return "SOURCETABLE 200 OK\r\n" + records + "ENDSOURCETABLE\r\n";
}

std::string Port(const test::ScriptedCaster& c) { return std::to_string(c.Port()); }

// The built-in caster is caster 0 and the --caster2 one is caster 1. The expected rows come caster
// by caster, with BUSN before SEOU, positions with four decimals (35.1 shows as 35.1000) and the
// version number alone; RAWX and SEJU00 do not appear.
TEST(Cli, ListPrintsBothCastersInSystemOrder) {
    test::TempDir home;
    test::ScriptedCaster builtin([](CasterConnection& c) {
        c.ReadRequest();
        c.Send(Table(Str("SEOU", "RTCM 3.2", "37.5665", "126.978") +
                     Str("BUSN", "RTCM 2.3", "35.1", "129.04") + Str("RAWX", "RAW", "1", "1")));
    });
    test::ScriptedCaster manual([](CasterConnection& c) {
        c.ReadRequest();
        c.Send(Table(Str("SEJU00", "RTCM 3", "33", "126") + Str("OTHER", "RTCM 3.1", "-1.5", "2")));
    });
    // OTHER was selected in an earlier run.
    RememberedMaps remembered;
    // The selected column is read from this file, written to the program's path before the run;
    // only OTHER of caster 1 shows 1.
    remembered[1]["OTHER"] = {5000, 0, 1};
    const std::string bytes = FormatSelectedFile(remembered);
    ASSERT_TRUE(platform::CreateDirectories(home.File(".local/share/Halvex")));
    ASSERT_TRUE(platform::WriteFileAtomically(home.File(".local/share/Halvex/Corvane.ini"),
                                              bytes.data(), bytes.size()));

    const auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(builtin),
                                              "--caster2", "127.0.0.1:" + Port(manual), "list"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              "seq\tcaster\tname\tversion\tlatitude\tlongitude\tselected\n"
              "0\t0\tBUSN\t2.3\t35.1000\t129.0400\t0\n"
              "1\t0\tSEOU\t3.2\t37.5665\t126.9780\t0\n"
              "2\t1\tOTHER\t3.1\t-1.5000\t2.0000\t1\n");
}

// Usage errors exit 2 and name the offending option or value; 2023-02-29 is rejected because 2023
// is not a leap year.
TEST(Cli, BadOptionsAndUnknownMountpointsExitTwo) {
    test::TempDir home;
    auto r = test::RunCli(home.Path(), {"--purpose", "13", "list"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--purpose"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);

    r = test::RunCli(home.Path(), {"--bogus", "list"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("bogus"), std::string::npos) << r.err;

    r = test::RunCli(home.Path(), {"convert"});
    EXPECT_EQ(r.exitStatus, 2);
    r = test::RunCli(home.Path(), {"convert", "x.rtcm3", "--time", "2023-02-29 12:00:00"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("2023-02-29"), std::string::npos) << r.err;
    r = test::RunCli(home.Path(), {"run", "--duration", "nan"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--duration"), std::string::npos) << r.err;
    r = test::RunCli(home.Path(), {"run", "--gga-interval", "-1"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--gga-interval"), std::string::npos) << r.err;
    r = test::RunCli(home.Path(), {"run", "NEAR:gga=91,0"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("latitude -90 to 90"), std::string::npos) << r.err;

    test::ScriptedCaster caster([](CasterConnection& c) {
        c.ReadRequest();
        c.Send(Table(Str("KNOWN", "RTCM 3", "1", "2")));
    });
    // A mountpoint the table does not list is also a usage error, exit 2.
    r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "run", "NOPE:tcp",
                                   "--duration", "1"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("NOPE"), std::string::npos) << r.err;
    // Nothing named and nothing remembered.
    r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "run"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("no mountpoint"), std::string::npos) << r.err;

    // A mountpoint of a caster that does not answer: the caster is named.
    const std::string silent = "127.0.0.1:" + std::to_string(test::UnusedPort());
    r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "--caster2",
                                   silent, "run", "KNOWN@1", "--duration", "1"});
    // A caster that cannot be reached is a run failure, exit 1, as is the missing input file
    // below; auth against no listener exits 4.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find(silent), std::string::npos) << r.err;

    r = test::RunCli(home.Path(), {"convert", home.File("missing.rtcm3")});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("missing.rtcm3"), std::string::npos) << r.err;

    r = test::RunCli(home.Path(),
                     {"--host", "127.0.0.1", "--port", std::to_string(test::UnusedPort()), "auth"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.out, "unreachable\n");
}

// A mountpoint the table does not mark for GGA gets the position given with
// gga=, once per connection with --gga-interval 0.
TEST(Cli, RunSendsTheGgaPositionOfTheCommandLine) {
    test::TempDir home;
    std::mutex mutex;
    std::string received;
    test::ScriptedCaster caster(
        [&](CasterConnection& c) {
            const std::string request = c.ReadRequest();
            if (request.rfind("GET / ", 0) == 0) {
                c.Send(Table(Str("NEAR", "RTCM 3", "37.00", "127.00")));
                return;
            }
            // After the stream answer, every byte the client sends is kept; the mutex guards
            // received against the test thread, which reads it after the run.
            c.Send("ICY 200 OK\r\n\r\n");
            char buf[512];
            while (!c.Stopping()) {
                if (platform::WaitReadable(c.Handle(), 20) != platform::WaitResult::Ready) continue;
                const int n = platform::ReceiveSome(c.Handle(), buf, sizeof buf);
                if (n <= 0) return;
                std::lock_guard lock(mutex);
                received.append(buf, static_cast<std::size_t>(n));
            }
        },
        test::ScriptedCaster::Mode::Concurrent);
    const auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "run",
                                              "NEAR:gga=-35.5,129.25,10.5", "--gga-interval", "0",
                                              "--duration", "1.5"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::lock_guard lock(mutex);
    // --gga-interval 0 means one sentence per connection, so exactly one newline; the two bytes
    // dropped next are its CR LF.
    ASSERT_EQ(std::count(received.begin(), received.end(), '\n'), 1) << received;
    const std::string line = received.substr(0, received.size() - 2);
    EXPECT_TRUE(test::ChecksummedGga(line)) << line;
    double latitude = 0, longitude = 0;
    ASSERT_TRUE(test::GgaDegrees(line, &latitude, &longitude));
    EXPECT_NEAR(latitude, -35.5, 1e-6);
    EXPECT_NEAR(longitude, 129.25, 1e-6);
    // Field 9 of GGA is the altitude, printed with three decimals.
    EXPECT_EQ(test::NmeaFields(line)[9], "10.500");
}

TEST(Cli, AuthReportsTheCastersAnswer) {
    test::TempDir home;
    test::ScriptedCaster refusing([](CasterConnection& c) {
        c.ReadRequest();
        c.Send("HTTP/1.1 401 Unauthorized\r\n\r\n");
    });
    auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(refusing), "auth"});
    // A 401 answer exits 3 and prints refused; a 200 answer exits 0 and prints accepted.
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out, "refused\n");

    std::atomic<bool> asked{false};
    test::ScriptedCaster accepting([&](CasterConnection& c) {
        asked =
            c.ReadRequest().rfind("GET /ISAUTHORIZED? HTTP/1.1\r\nAuthorization: Basic ", 0) == 0;
        c.Send("HTTP/1.1 200 OK\r\n\r\n");
    });
    r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(accepting), "auth"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "accepted\n");
    EXPECT_TRUE(asked);
}

// A caster that serves its table, then one mountpoint's stream: "ICY 200 OK"
// and `payload` once `go` is set, then silence until the channel stops.
class StreamCaster {
public:
    // caster_ is declared after go, name_ and payload_, so all three exist before its handler can
    // run.
    StreamCaster(std::string name, std::string payload)
        : name_(std::move(name)),
          payload_(std::move(payload)),
          caster_([this](CasterConnection& c) {
              const std::string request = c.ReadRequest();
              if (request.rfind("GET / ", 0) == 0) {
                  c.Send(Table(Str(name_, "RTCM 3.2", "37", "127")));
                  return;
              }
              while (!go && !c.Stopping()) std::this_thread::sleep_for(milliseconds(5));
              // Stream requests wait until the test sets go, so a client can connect to the relay
              // before any data flows.
              c.Send("ICY 200 OK\r\n");
              c.SendInPieces(payload_, std::vector<std::size_t>(20, 1500), milliseconds(5));
              // The connection is kept open, so ending the stream is left to the program.
              c.WaitForClose(seconds(30));
          }) {}
    std::uint16_t Port() const { return caster_.Port(); }
    std::atomic<bool> go{false};

private:
    std::string name_, payload_;
    test::ScriptedCaster caster_;
};

// Retries every 50 ms for up to 10 s because the relay may not be listening yet; returns
// kInvalidSocket if it never is.
platform::SocketHandle ConnectRelay(std::uint16_t port) {
    const auto deadline = steady_clock::now() + seconds(10);
    while (steady_clock::now() < deadline) {
        platform::SocketHandle s = platform::CreateTcpSocket();
        if (platform::StartConnect(s, test::LoopbackAddress(port))) return s;
        platform::CloseSocket(s);
        std::this_thread::sleep_for(milliseconds(50));
    }
    return platform::kInvalidSocket;
}

// Reads until n bytes have arrived, the 5 s receive timeout fires or the peer closes; a short
// result then fails the comparison instead of hanging.
std::string ReadExactly(platform::SocketHandle s, std::size_t n) {
    platform::SetReceiveTimeout(s, 5000);
    std::string out;
    char buf[4096];
    while (out.size() < n) {
        const int got = platform::ReceiveSome(s, buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

TEST(Cli, RunRelaysTwoStreamsAndSavesOnSigterm) {
    test::TempDir home;
    std::string payload1(40000, '\0'), payload2(25000, '\0');
    // Each payload has its own byte pattern, so bytes from the wrong stream or in the wrong order
    // fail the match.
    for (std::size_t i = 0; i < payload1.size(); ++i) payload1[i] = static_cast<char>(i * 7 + 1);
    for (std::size_t i = 0; i < payload2.size(); ++i) payload2[i] = static_cast<char>(i * 13 + 5);
    StreamCaster builtin("MP1", payload1);
    StreamCaster manual("MP2", payload2);
    // Two consecutive free ports for the two relays.
    const std::uint16_t tcpStart = test::UnusedPortRun(2);

    test::CliProcess cli(
        home.Path(),
        {"--host", "127.0.0.1", "--port", std::to_string(builtin.Port()), "--caster2",
         "127.0.0.1:" + std::to_string(manual.Port()), "--tcp-start", std::to_string(tcpStart),
         "--out-dir", home.File("out"), "run", "MP1:tcp:out=B", "MP2@1:tcp", "--duration", "60"});
    // MP1 is number 0, MP2 number 1: their relays listen on the start port + 0 and + 1.
    platform::SocketHandle c1 = ConnectRelay(tcpStart);
    platform::SocketHandle c2 = ConnectRelay(static_cast<std::uint16_t>(tcpStart + 1));
    ASSERT_NE(c1, platform::kInvalidSocket);
    ASSERT_NE(c2, platform::kInvalidSocket);
    std::this_thread::sleep_for(milliseconds(300));  // both clients accepted by their relays
    // Both streams are released only after the relay clients are in, so each client sees its
    // payload from the first byte.
    builtin.go = true;
    manual.go = true;
    EXPECT_EQ(ReadExactly(c1, payload1.size()), payload1);
    EXPECT_EQ(ReadExactly(c2, payload2.size()), payload2);
    platform::CloseSocket(c1);
    platform::CloseSocket(c2);

    // SIGTERM after both streams have gone through must still end with exit 0 and the settings
    // saved.
    cli.Signal(SIGTERM);
    const auto r = cli.Wait(seconds(15));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("MP1\t2\t"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MP2\t2\t"), std::string::npos) << r.out;

    std::string ini;
    ASSERT_TRUE(test::ReadFile(home.File(".local/share/Halvex/Corvane.ini"), &ini));
    RememberedMaps saved;
    ParseSelectedFile(ini, saved);
    // The saved relay ports are the start port and the next one; the last field is 1 only for MP1,
    // the mountpoint run with out=B.
    EXPECT_EQ(saved[0].at("MP1"), (MountpointSettings{tcpStart, 0, 1}));
    EXPECT_EQ(saved[1].at("MP2"),
              (MountpointSettings{static_cast<std::uint16_t>(tcpStart + 1), 0, 0}));
    std::string conf;
    // The configuration file must exist after the run as well.
    EXPECT_TRUE(test::ReadFile(home.File(".config/Quillmarsh/corvane-cli.conf"), &conf));

    // MP1 recorded its stream whole into one raw file; MP2 recorded nothing.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(home.File("out")))
        files.push_back(e.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename().string().rfind("MP1_", 0), 0u);
    std::string raw;
    ASSERT_TRUE(test::ReadFile(files[0], &raw));
    // The raw file must hold the stream exactly, with nothing added and nothing lost.
    EXPECT_TRUE(raw == payload1) << raw.size() << " of " << payload1.size() << " bytes";
}

// A caster that keeps its mountpoints out of any table (it answers 404 to
// the table request) but streams PRIV01: named with its RTCM version, the
// mountpoint streams; named without, the run says how to name it.
TEST(Cli, RunStreamsANamedMountpointOfACasterWithoutATable) {
    test::TempDir home;
    std::string payload(30000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 11 + 3);
    test::ScriptedCaster caster(
        [&payload](CasterConnection& c) {
            // Only a request for PRIV01 gets a stream; the table request and anything else get
            // 404.
            if (c.ReadRequest().rfind("GET /PRIV01 ", 0) != 0) {
                c.Send("HTTP/1.1 404 Not Found\r\n\r\n");
                return;
            }
            c.Send("ICY 200 OK\r\n\r\n");
            c.SendInPieces(payload, std::vector<std::size_t>(10, 3000), milliseconds(5));
            c.WaitForClose(seconds(30));
        },
        test::ScriptedCaster::Mode::Concurrent);
    // The same caster serves as both caster 0 and caster 1.
    const std::vector<std::string> casters{"--host",     "127.0.0.1", "--port",
                                           Port(caster), "--caster2", "127.0.0.1:" + Port(caster)};
    auto args = [&](std::vector<std::string> more) {
        std::vector<std::string> all = casters;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    auto r = test::RunCli(home.Path(), args({"run", "PRIV01@1", "--duration", "1"}));
    // Without :rtcm= the run exits 1 and suggests the spelling that names the RTCM version.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("did not send its source table"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("PRIV01@1:rtcm=3"), std::string::npos) << r.err;

    // Named for a manual caster that is not set.
    r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "run",
                                   "PRIV01@1:rtcm=3", "--duration", "1"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--caster2"), std::string::npos) << r.err;

    const std::string out = home.File("out");
    r = test::RunCli(home.Path(),
                     args({"--out-dir", out, "run", "PRIV01@1:rtcm=3:out=B", "--duration", "3"}));
    // Named with its version and a raw output, the mountpoint streams and its file equals the
    // payload.
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("PRIV01\t2\t"), std::string::npos) << r.out;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    std::string raw;
    ASSERT_TRUE(test::ReadFile(files[0], &raw));
    EXPECT_TRUE(raw == payload) << raw.size() << " of " << payload.size() << " bytes";
}

// The extensions of the files in `folder`, sorted; every name starts with `stem`.
std::vector<std::string> WrittenExtensions(const std::string& folder, const std::string& stem) {
    std::vector<std::string> extensions;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.rfind(stem + "_", 0), 0u) << name;
        // Empty files fail too, so a writer that only opened its file does not pass.
        EXPECT_GT(std::filesystem::file_size(e.path()), 0u) << name;
        extensions.push_back(e.path().extension().string());
    }
    // Sorted so the caller can compare against a fixed list whatever the directory order.
    std::sort(extensions.begin(), extensions.end());
    return extensions;
}

TEST(Cli, ConvertWritesEveryOutputAndCountsMessages) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::TempDir home;
    const std::string out = home.File("out");
    const std::string input = test::SharedDataFile("rtcm3/rtklib_testglo.rtcm3");
    const auto r = test::RunCli(home.Path(), {"--out-dir", out, "convert", input, "--text",
                                              "--rinex", "--raw", "--time", "2009-12-18 23:00:00"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // The recording holds 186 epochs of 1004 and of 1012.
    EXPECT_NE(r.out.find("1004\t186\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1012\t186\n"), std::string::npos) << r.out;

    // The five outputs in byte order: RINEX 2 GLONASS and GPS navigation (.g, .n), observations
    // (.o), the raw copy and the text.
    const std::vector<std::string> expected{".g", ".n", ".o", ".rtcm", ".txt"};
    EXPECT_EQ(WrittenExtensions(out, "rtklib_testglo"), expected);

    // The raw file is the input, byte for byte.
    std::string in, raw;
    ASSERT_TRUE(test::ReadFile(input, &in));
    for (const auto& e : std::filesystem::directory_iterator(out)) {
        if (e.path().extension() == ".rtcm") {
            ASSERT_TRUE(test::ReadFile(e.path().string(), &raw));
        }
    }
    EXPECT_TRUE(raw == in) << raw.size() << " of " << in.size() << " bytes";
}

// RINEX 3.04 by option: one mixed observation and one mixed navigation file
// per hour, and nothing of the 2.11 files; a version other than 2 or 3 is a
// usage error.
TEST(Cli, ConvertWritesRinex3FilesByOption) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::TempDir home;
    const std::string out = home.File("out");
    const std::string input = test::SharedDataFile("rtcm3/swift_dropped-packets-STR24.rtcm3");
    auto r = test::RunCli(home.Path(), {"--out-dir", out, "convert", input, "--rinex",
                                        "--rinex-version", "3", "--time", "2018-07-12 23:00:00"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out))
        names.push_back(
            e.path().filename().string().substr(e.path().filename().string().size() - 7));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"_MN.rnx", "_MO.rnx"}));

    // Only versions 2 and 3 are accepted; 4 is a usage error.
    r = test::RunCli(home.Path(), {"convert", input, "--rinex", "--rinex-version", "4"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("--rinex-version"), std::string::npos) << r.err;
}

TEST(Cli, ConvertDecodesRtcm2WithTheChosenName) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::TempDir home;
    const std::string out = home.File("out");
    // --format 2 reads the input as RTCM 2, --name sets the stem of the output files, and with
    // --codes the output shows message codes.
    const auto r =
        test::RunCli(home.Path(), {"--out-dir", out, "convert",
                                   test::SharedDataFile("rtcm2/rtklib_testglo.rtcm2"), "--format",
                                   "2", "--name", "R2", "--text", "--codes"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("0x00010000\t"), std::string::npos) << r.out;  // type 1
    // Only the text file is written, under the name R2.
    EXPECT_EQ(WrittenExtensions(out, "R2"), (std::vector<std::string>{".txt"}));
}

TEST(Cli, ConvertIntoAnUnwritableFolderFailsWithoutOutput) {
    CORVANE_REQUIRE_SHARED_DATA();
    test::TempDir home;
    // A regular file stands where a folder is needed, so plain/out cannot be created.
    ASSERT_TRUE(platform::WriteFileAtomically(home.File("plain"), "x", 1));
    const auto r =
        test::RunCli(home.Path(), {"--out-dir", home.File("plain/out"), "convert",
                                   test::SharedDataFile("rtcm3/rtklib_testglo.rtcm3"), "--raw"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find(home.File("plain/out")), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The message counts of a recording as gpsdecode (a peer) sees them.
std::map<int, long> PeerCounts(const std::string& path) {
    std::map<int, long> counts;
    // The path is wrapped in single quotes for the shell; gpsdecode -j prints JSON lines, and its
    // standard error is discarded.
    FILE* p = popen(("gpsdecode -j < '" + path + "' 2>/dev/null").c_str(), "r");
    // When gpsdecode cannot be started the map stays empty, which fails the comparison unless the
    // scan also found nothing.
    if (!p) return counts;
    char line[8192];
    while (std::fgets(line, sizeof line, p)) {
        const char* type = std::strstr(line, "\"class\":\"RTCM3\"");
        // Only RTCM3 objects are counted; the 7 skipped characters are the "type": key with its
        // quotes and colon, which leaves atoi at the number.
        if (type && (type = std::strstr(line, "\"type\":"))) ++counts[std::atoi(type + 7)];
    }
    pclose(p);
    return counts;
}

TEST(Cli, ConvertScanCountsEveryMessageTypeAndNamesTheStation) {
    CORVANE_REQUIRE_SHARED_DATA();
    // The test needs gpsdecode on the path and is skipped without it.
    if (std::system("gpsdecode -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "gpsdecode not found";
    test::TempDir home;
    for (const char* name : {"rtcm3/rtklib_gen_javad_20110115_legacy_msm4_msm7.rtcm3",
                             "rtcm3/pyrtcm_NTRIP-USCL00CHL0.rtcm3", "rtcm3/rtklib_testglo.rtcm3"}) {
        const std::string input = test::SharedDataFile(name);
        const auto r = test::RunCli(home.Path(), {"convert", input, "--scan"});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::map<int, long> scanned;
        std::istringstream lines(r.out);
        std::string line;
        // The first line is the header. After it, lines that start with a digit give type and
        // count, with stoi stopping at the tab, and the first line that does not start with a
        // digit is left in line for the station check.
        std::getline(lines, line);
        EXPECT_EQ(line, "type\tcount\tfirst\tlast\tinterval");
        while (std::getline(lines, line) && std::isdigit(static_cast<unsigned char>(line[0])))
            scanned[std::stoi(line)] = std::stol(line.substr(line.find('\t') + 1));
        // The counts must equal gpsdecode's. A leftover line that starts with station must be
        // followed by a position line; otherwise the file must be the javad recording, the one
        // without 1005/1006.
        EXPECT_EQ(scanned, PeerCounts(input)) << name;
        // Two of them describe their station (1005/1006).
        if (line.rfind("station", 0) == 0)
            EXPECT_NE(r.out.find("\nposition\t"), std::string::npos) << r.out;
        else
            EXPECT_NE(std::string(name).find("javad"), std::string::npos) << r.out;
        if (std::string(name).find("pyrtcm") != std::string::npos) {
            EXPECT_NE(r.out.find("\nreceiver\tSEPT POLARX5\t5.5.0\t3075024\n"), std::string::npos);
        }
    }
}

// Milliseconds since the Unix epoch on the system clock, used as the stamp time for RestampMsm.
std::int64_t NowMs() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(Cli, RunPrintsHealthLines) {
    CORVANE_REQUIRE_SHARED_DATA();
    std::string frame;
    ASSERT_TRUE(test::ReadFile(test::SharedDataFile("rtcm3/frames/1077_frame.bin"), &frame));
    // GPS MSM7 frames stamped 1.50 s before they leave, ten a second.
    test::ScriptedCaster caster(
        [&](CasterConnection& c) {
            if (c.ReadRequest().rfind("GET / ", 0) == 0) {
                c.Send(Table(Str("MP", "RTCM 3.2", "37", "127")));
                return;
            }
            c.Send("ICY 200 OK\r\n");
            // Each frame is restamped as it is sent, so the latency stays 1.5 s however long the
            // run lasts.
            while (!c.Stopping() && c.Send(test::RestampMsm(frame, NowMs() - 1500)))
                std::this_thread::sleep_for(milliseconds(100));
        },
        test::ScriptedCaster::Mode::Concurrent);
    test::TempDir home;
    const auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", Port(caster), "run",
                                              "MP", "--duration", "2.5", "--health", "1"});
    // Stops the stream threads once the program has exited.
    caster.Stop();
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // At least one line during the run and one at its end.
    std::istringstream lines(r.out);
    std::string line, last;
    int count = 0;
    // Counts the health lines for MP and keeps the last one, the line printed at the run's end.
    while (std::getline(lines, line))
        if (line.rfind("health\tMP\tepochs\t", 0) == 0) ++count, last = line;
    EXPECT_GE(count, 2) << r.out;
    char mean[16] = "";
    int epochs = 0, gaps = -1, outages = -1;
    // %15s fits mean[16] with its terminator, and the three %*s skip the fields after the mean
    // latency; all four conversions must succeed.
    ASSERT_EQ(
        std::sscanf(last.c_str(),
                    "health\tMP\tepochs\t%d\tlatency\t%15s\t%*s\t%*s\t%*s\tgaps\t%d\toutages\t%d",
                    &epochs, mean, &gaps, &outages),
        4)
        << last;
    // At ten frames a second, 2.5 s leaves room for well over 10 epochs, and a steady stream has
    // no gaps or outages.
    EXPECT_GE(epochs, 10);
    EXPECT_NEAR(std::atof(mean), 1.50, 0.05) << last;
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(outages, 0);
}

}  // namespace
}  // namespace corvane
