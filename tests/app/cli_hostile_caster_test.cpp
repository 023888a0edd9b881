/*
 * Runs the command-line program as a child process against local casters that misbehave, or in a
 * hostile environment, and checks that it names each failure and still ends in order. BusyCaster
 * serves either a normal source table or one that never ends, and streams fixed blocks to many
 * connections at once. The tests cover the escaping of caster names for the terminal, SIGTERM
 * during a table fetch, a closed standard output, a FIFO in place of the selected file, relay
 * ports past 65535, running out of file descriptors and a full disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/message_label.h"
#include "app/cli/terminal_text.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/socket.h"
#include "rtcm/message_codes.h"
#include "tests/app/cli_process.h"
#include "tests/support/scripted_caster.h"
#include "tests/support/small_file_system.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;

// One source table record in which only the mountpoint name varies.
std::string Str(const std::string& name) {
    return "STR;" + name + ";id;RTCM 3.2;1004;2;GPS;NET;KOR;37;127;0;0;x;none;B;N;9600;\r\n";
}

// A caster that serves its table (the names given) and, to every other
// request, "ICY 200 OK" and a block every 20 ms, to many connections at once.
class BusyCaster {
public:
    // `holdStreams`: streams send no data before that many have connected.
    explicit BusyCaster(std::vector<std::string> names, bool endlessTable = false,
                        int holdStreams = 0)
        : names_(std::move(names)), endlessTable_(endlessTable), holdStreams_(holdStreams) {
        // Port 0 lets the system pick a free loopback port, which LocalPort then reads back for
        // PortText; the accept thread starts last, once listener_ and port_ are set.
        listener_ = platform::CreateTcpSocket();
        platform::SetReuseAddress(listener_, true);
        platform::BindLoopback(listener_, 0);
        platform::ListenMax(listener_);
        port_ = platform::LocalPort(listener_);
        thread_ = std::thread([this] { Accept(); });
    }
    // stopping_ ends every loop. The accepting thread is joined first, so connections_ no longer
    // grows while its threads are joined.
    ~BusyCaster() {
        stopping_ = true;
        thread_.join();
        for (std::thread& t : connections_) t.join();
        platform::CloseSocket(listener_);
    }
    std::string PortText() const { return std::to_string(port_); }

private:
    void Accept() {
        while (!stopping_) {
            // The 20 ms wait lets the loop notice stopping_ even when no client connects.
            if (platform::WaitReadable(listener_, 20) != platform::WaitResult::Ready) continue;
            const platform::SocketHandle s = platform::AcceptClient(listener_);
            if (s != platform::kInvalidSocket) connections_.emplace_back([this, s] { Serve(s); });
        }
    }
    void Serve(platform::SocketHandle s) {
        test::CasterConnection c(s, stopping_);
        const std::string request = c.ReadRequest();
        // Only a request for the root path gets the table; any other request is served as a
        // stream.
        if (request.rfind("GET / ", 0) == 0) {
            std::string table = "SOURCETABLE 200 OK\r\n";
            for (const std::string& n : names_) table += Str(n);
            c.Send(table);
            // Endless mode sends a record every 5 ms and never the end line, until a send fails or
            // the caster stops.
            while (endlessTable_ && !stopping_ && c.Send("CAS;" + std::string(60, 'c') + "\r\n"))
                std::this_thread::sleep_for(5ms);
            if (!endlessTable_) c.Send("ENDSOURCETABLE\r\n");
        } else if (c.Send("ICY 200 OK\r\n")) {
            // The stream is counted before the wait, so with holdStreams_ set to N no stream sends
            // data until N connections have each been answered.
            ++streams_;
            while (!stopping_ && streams_ < holdStreams_) std::this_thread::sleep_for(5ms);
            // 500 bytes every 20 ms is about 25 kB/s, kept up until a send fails.
            const std::string block(500, '\xD3');
            while (!stopping_ && c.Send(block)) std::this_thread::sleep_for(20ms);
        }
        platform::CloseSocket(s);
    }

    std::vector<std::string> names_;
    bool endlessTable_;
    int holdStreams_;
    // Shared by every connection thread.
    std::atomic<int> streams_{0};
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::uint16_t port_ = 0;
    // Read by every thread and set only by the destructor.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;  // only the accepting thread adds
};

// Where the program keeps its selected mountpoints under the temporary home.
std::string SelectedFile(const test::TempDir& home) {
    return home.File(".local/share/Halvex/Corvane.ini");
}

// TerminalSafe leaves printable ASCII and valid UTF-8 text such as Hangul as it is, and shows ESC
// and DEL as \x escapes.
TEST(CliText, ControlBytesEscapedAndRtcmNumbers) {
    EXPECT_EQ(TerminalSafe("SEOUL-1"), "SEOUL-1");
    EXPECT_EQ(TerminalSafe("\x1b[2J\x7f\xED\x95\x9C"), "\\x1b[2J\\x7f\xED\x95\x9C");
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"RLO\u202eTXT.EXE", "RLO\\u{202e}TXT.EXE"},
        {"CTRL\x1b[31mRED", "CTRL\\x1b[31mRED"},
        {"C1\xc2\x9b"
         "2J\xc2\x85",
         "C1\\u{9b}2J\\u{85}"},                                    // C1 as UTF-8
        {"RAW\x9b\x85\xff", "RAW\\x9b\\x85\\xff"},                 // bytes, not UTF-8
        {"MIX\xc2\x9b\xff", "MIX\\xc2\\x9b\\xff"},                 // not UTF-8 as a whole
        {"\xC7\xD1\xB1\xDB_CP949", "\\xc7\\xd1\\xb1\\xdb_CP949"},  // stays typeable as $'\x..'
        {"ISO\u2066x\u2069\u200b\ufeff", "ISO\\u{2066}x\\u{2069}\\u{200b}\\u{feff}"},
        {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},  // overlong, surrogate
        {"서울_1", "서울_1"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.name), c.shown) << c.name;
    // MessageLabel joins the message kind with its second argument, shown as a system, band or
    // number; an index with no name, such as 9 for MSM4, falls back to the hex form of the code.
    EXPECT_EQ(MessageLabel(MessageCode(kKind1004, 0)), "1004");
    EXPECT_EQ(MessageLabel(MessageCode(kKindMsm4, 1)), "MSM4 GPS");
    EXPECT_EQ(MessageLabel(MessageCode(kKindMsm7, 6)), "MSM7 BeiDou");
    EXPECT_EQ(MessageLabel(MessageCode(kKindRtcm2Type18, 2)), "18 L2");
    EXPECT_EQ(MessageLabel(MessageCode(kKindRtcm2Type41, 3)), "41 #3");
    EXPECT_EQ(MessageLabel(MessageCode(kKindRtcm2Type1, 0)), "1");
    EXPECT_EQ(MessageLabel(MessageCode(kKindMsm4, 9)), "0x81000009");
}

// The table never ends, so the program is still fetching it when SIGTERM arrives after 700 ms; it
// must then exit with status 0 within a second.
TEST(CliRun, SigtermEndsANeverEndingSourceTableFetch) {
    test::TempDir home;
    BusyCaster endless({"A"}, /*endlessTable=*/true);
    test::CliProcess cli(home.Path(), {"--host", "127.0.0.1", "--port", endless.PortText(), "run"});
    std::this_thread::sleep_for(700ms);
    const auto signalled = steady_clock::now();
    cli.Signal(SIGTERM);
    const auto r = cli.Wait(seconds(5));
    EXPECT_LT(steady_clock::now() - signalled, seconds(1));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(CliRun, ClosedStandardOutputEndsTheRunInOrder) {
    test::TempDir home;
    BusyCaster caster({"MP"});
    // The shell wrapper pipes standard output through head -1, which exits after one line and
    // closes the pipe, and passes on the program's own exit status from PIPESTATUS[0].
    test::CliProcess cli(home.Path(),
                         {"--host", "127.0.0.1", "--port", caster.PortText(), "run", "MP"},
                         "\"$0\" \"$@\" | head -1; exit ${PIPESTATUS[0]}");
    const auto r = cli.Wait(seconds(15));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.rfind("MP\t", 0), 0u) << r.out;  // one line, then the pipe closed
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    std::string ini;
    // The selected mountpoint is still saved after the write to standard output has failed.
    EXPECT_TRUE(test::ReadFile(SelectedFile(home), &ini));
    EXPECT_NE(ini.find("MP"), std::string::npos);
}

TEST(CliRun, FifoAsTheSelectedFileIsTreatedAsMissing) {
    test::TempDir home;
    BusyCaster caster({"MP"});
    ASSERT_TRUE(platform::CreateDirectories(home.File(".local/share/Halvex")));
    // Opening a FIFO for reading blocks until a writer appears, yet the run must still start,
    // stream and finish its half second.
    ASSERT_EQ(mkfifo(SelectedFile(home).c_str(), 0644), 0);
    const auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", caster.PortText(),
                                              "run", "MP", "--duration", "0.5"},
                                seconds(10));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("MP\t2\t"), std::string::npos) << r.out;
}

TEST(CliRun, RelayPortsPastTheLastPortAreRefusedByName) {
    test::TempDir home;
    BusyCaster caster({"AA", "BB", "CC"});
    // Relay ports count up from 65534: AA gets 65534, BB gets 65535, and CC would need 65536,
    // which does not fit a port number, so only CC is named.
    const auto r = test::RunCli(
        home.Path(), {"--host", "127.0.0.1", "--port", caster.PortText(), "--tcp-start", "65534",
                      "run", "AA:tcp", "BB:tcp", "CC:tcp", "--duration", "0.3"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("CC: relay port 65536 refused"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("AA:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("BB:"), std::string::npos) << r.err;
}

TEST(CliRun, OutOfDescriptorsNamesTheOutputsNotOpenedAndStreamsTheRest) {
    test::TempDir home;
    std::vector<std::string> names, args;
    for (int i = 0; i < 24; ++i) names.push_back("M" + std::to_string(10 + i));
    // Every channel holds its socket before any file opens, so the files,
    // not the sockets, meet the limit, however the threads are scheduled.
    BusyCaster caster(names, false, static_cast<int>(names.size()));
    args = {"--host", "127.0.0.1", "--port", caster.PortText(), "--out-dir", home.File("out"),
            "run"};
    for (const std::string& n : names) args.push_back(n + ":out=B");
    // The files open with each stream's first bytes; the limit runs out
    // once about half of them have.
    args.insert(args.end(), {"--duration", "4"});
    // ulimit -n 40 caps the descriptors of the shell and of the program it execs.
    test::CliProcess cli(home.Path(), args, "ulimit -n 40; exec \"$0\" \"$@\"");
    const auto r = cli.Wait(seconds(20));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find(": cannot open " + home.File("out") + "/M"), std::string::npos) << r.err;
    // The system's text for the open failure must appear, and at least one file must have received
    // bytes, so the other streams kept writing.
    EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << r.err;
    std::size_t written = 0;
    for (const auto& e : std::filesystem::directory_iterator(home.File("out")))
        written += e.is_regular_file() && std::filesystem::file_size(e.path()) > 0;
    EXPECT_GT(written, 0u);
}

TEST(CliRun, AFullDiskIsNamedAndTheResumptionCountsTheBytesLost) {
    test::TempDir home;
    const std::string out = home.File("out");
    ASSERT_TRUE(platform::CreateDirectories(out));
    // A 64 kB tmpfs is mounted over the output folder and filled, so the first writes fail with
    // ENOSPC.
    test::SmallFileSystem disk(out, "64k");
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    disk.Fill();
    BusyCaster caster({"MP"});  // 25 kB/s: the file's buffer goes out every third of a second
    test::CliProcess cli(home.Path(), {"--host", "127.0.0.1", "--port", caster.PortText(),
                                       "--out-dir", out, "run", "MP:out=B", "--duration", "3"});
    // Space comes back halfway through the three seconds, so the run writes again and reports the
    // bytes dropped in between.
    std::this_thread::sleep_for(1500ms);
    disk.Free();
    const auto r = cli.Wait(seconds(15));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string file = out + "/MP_";
    EXPECT_NE(r.err.find("corvane-cli: MP: cannot write " + file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(": ") + std::strerror(ENOSPC) + "\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("corvane-cli: MP: writing " + file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" bytes lost\n"), std::string::npos) << r.err;
    // Once per episode: one line each.
    EXPECT_EQ(r.err.find("cannot write", r.err.find("cannot write") + 1), std::string::npos)
        << r.err;
}

// Names holding escape sequences, a bell, a bidi override, C1 controls and bytes that are not
// UTF-8.
TEST(CliList, CasterNamesReachTheTerminalEscaped) {
    test::TempDir home;
    BusyCaster caster({"EVIL\x1b[2J\x07", "RLO\u202eTXT.EXE", "CTRL\x1b[31mRED", "C1\xc2\x9b",
                       "RAW\x9b\x85", "\xC7\xD1\xB1\xDB_CP949"});
    const auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", caster.PortText(), "list"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Each escaped name must appear followed by the tab that ends its column. In the check after
    // it, a byte above 0x7F fails the range test whether char is signed (it is then negative) or
    // not.
    for (const char* shown : {"EVIL\\x1b[2J\\x07\t", "RLO\\u{202e}TXT.EXE\t", "CTRL\\x1b[31mRED\t",
                              "C1\\u{9b}\t", "RAW\\x9b\\x85\t", "\\xc7\\xd1\\xb1\\xdb_CP949\t"})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    // Nothing but printable ASCII, tabs and line ends reaches the terminal.
    for (const char c : r.out)
        EXPECT_TRUE(c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

}  // namespace
}  // namespace corvane
