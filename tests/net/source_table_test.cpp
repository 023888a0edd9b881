/*
 * Tests FetchSourceTable, which connects to a caster slot, sends the table request, reads the
 * reply however the receives split it and fills a MountpointMap with one entry per usable STR
 * record. FetchFrom runs a ScriptedCaster that sends a status line and then a body in chosen
 * pieces; it times the fetch and returns the map with the requests the caster saw. Describe and
 * NmeaNames reduce a map to text, so fetches of the same table split differently can be compared.
 * Further cases cover NTRIP 2.0 chunked tables, refusals, unreachable slots, time and size bounds
 * and cancellation through keepWaiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "net/caster_registry.h"
#include "net/source_table.h"
#include "tests/support/scripted_caster.h"
#include "tests/support/test_data.h"

namespace corvane {
namespace {

using namespace std::chrono;

// The status line is 20 bytes; FetchFrom's pause and the split of the captured reply rely on that
// length.
constexpr char kStatus[] = "SOURCETABLE 200 OK\r\n";

// Fields in order: name, identifier, format, format details, carrier, systems, network, country,
// latitude, longitude and the NMEA flag, then fixed fields to the line end.
std::string Str(const std::string& name, const std::string& format, const std::string& lat,
                const std::string& lon, const std::string& nmea = "0") {
    return "STR;" + name + ";" + name + "-id;" + format + ";1004(1),1012(1);2;GPS+GLO;NET;KOR;" +
           lat + ";" + lon + ";" + nmea + ";0;sNTRIP;none;B;N;9600;misc\r\n";
}

// A table larger than the fetch buffer, with CAS and NET records between.
std::string BigTable() {
    // The body opens with header lines and an empty line before the records, as a caster sends
    // them after its status line.
    std::string t = "Server: Test Caster\r\nContent-Type: text/plain\r\n\r\n";
    t += "CAS;caster.example;2101;Example;Org;0;KOR;37.00;127.00;none\r\n";
    // Names MP000 to MP089 give 90 kept entries; every third has RTCM 2.3 and every fourth the
    // NMEA flag.
    for (int i = 0; i < 90; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MP%03d", i);
        // std::to_string prints six decimals, so MP001 gets "33.050000" and "126.030000".
        t += Str(name, i % 3 == 0 ? "RTCM 2.3" : "RTCM 3.2", std::to_string(33 + i * 0.05),
                 std::to_string(126 + i * 0.03), i % 4 == 0 ? "1" : "0");
        // NET records at 0, 17, 34, 51, 68 and 85 sit between the STR records and must not become
        // entries.
        if (i % 17 == 0) t += "NET;NET" + std::to_string(i) + ";Org;B;N;http://x;none;none\r\n";
        // RAW records at 0, 11, …, 88 are expected to be left out of the map.
        if (i % 11 == 0) t += Str("RAW" + std::to_string(i), "RAW", "1", "2");
    }
    return t + "ENDSOURCETABLE\r\n";
}

struct Fetched {
    bool ok = false;
    MountpointMap map;
    std::vector<std::string> requests;
    milliseconds elapsed{};
};

// Fetches from a caster that sends the status line, then `body` in pieces of
// the given sizes, then keeps the connection open until the client closes.
Fetched FetchFrom(const std::string& body, std::vector<std::size_t> pieces = {},
                  const std::string& status = kStatus, int receiveMs = 2000) {
    // The handler captures by reference; the caster is stopped before FetchFrom returns, so body,
    // pieces and status outlive it.
    test::ScriptedCaster caster([&](test::CasterConnection& c) {
        c.ReadRequest();
        c.Send(status);
        std::this_thread::sleep_for(milliseconds(20));  // the 20-byte receive comes first
        c.SendInPieces(body, pieces, milliseconds(1));
        // The connection stays open, so the fetch must end on ENDSOURCETABLE or a time-out, not on
        // a close.
        c.WaitForClose(seconds(5));
    });
    CasterEntry slot;
    slot.address = caster.Address();
    NetTimeouts timeouts;
    timeouts.sourceTableReceiveMs = receiveMs;
    Fetched f;
    const auto start = steady_clock::now();
    f.ok = FetchSourceTable(slot, f.map, timeouts);
    f.elapsed = duration_cast<milliseconds>(steady_clock::now() - start);
    caster.Stop();
    f.requests = caster.Requests();
    return f;
}

std::string Describe(const MountpointMap& map) {
    std::string out;
    for (const auto& [name, e] : map) {
        char line[128];
        // The version is printed with two decimals and the coordinates with four, enough to tell
        // apart the values these tables use.
        std::snprintf(line, sizeof line, "%s %.2f %.4f %.4f\n", name.c_str(), e->formatVersion,
                      e->latitude, e->longitude);
        out += line;
    }
    return out;
}

// The names of the entries whose caster wants GGA.
std::string NmeaNames(const MountpointMap& map) {
    std::string out;
    for (const auto& [name, e] : map)
        if (e->nmea) out += name + " ";
    return out;
}

TEST(SourceTable, RequestAndWholeTable) {
    const Fetched f = FetchFrom(BigTable());
    EXPECT_TRUE(f.ok);
    ASSERT_EQ(f.requests.size(), 1u);
    // The request must match byte for byte, including the empty line that ends it.
    EXPECT_EQ(f.requests[0],
              "GET / HTTP/1.1\r\nUser-Agent: NTRIP Client 1.0\r\nConnection: close\r\n\r\n");
    // 90 entries: the nine RAW records are not kept.
    EXPECT_EQ(f.map.size(), 90u);
    EXPECT_EQ(f.map.count("RAW0"), 0u);
    const MountpointEntry& e = *f.map.at("MP001");
    EXPECT_FLOAT_EQ(e.formatVersion, 3.2f);
    EXPECT_FLOAT_EQ(e.latitude, 33.05f);
    EXPECT_FLOAT_EQ(e.longitude, 126.03f);
    EXPECT_EQ(e.tcpPort, 0);
    EXPECT_EQ(e.selected, 0);
    // 1500 ms lies below the 2000 ms receive time-out, so a fetch that waited for it would fail
    // here.
    EXPECT_LT(f.elapsed, milliseconds(1500));  // ended by ENDSOURCETABLE, not the time-out
}

TEST(SourceTable, ArbitrarySplitsGiveTheSameEntries) {
    const std::string table = BigTable();
    const Fetched whole = FetchFrom(table);
    const std::string expected = Describe(whole.map);
    const std::string nmeaNames = NmeaNames(whole.map);
    // A fixed seed makes every round's piece sizes the same from run to run.
    std::mt19937 rng(20261209);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::size_t> pieces;
        std::size_t total = 0;
        while (total < table.size()) {
            // Odd rounds use pieces of 1 to 300 bytes and even rounds 1 to 1500, so records and
            // ENDSOURCETABLE are split at many positions.
            const std::size_t n = 1 + rng() % (round % 2 ? 300 : 1500);
            pieces.push_back(n);
            total += n;
        }
        const Fetched f = FetchFrom(table, pieces);
        ASSERT_TRUE(f.ok);
        ASSERT_EQ(Describe(f.map), expected) << "round " << round;
        ASSERT_EQ(NmeaNames(f.map), nmeaNames) << "round " << round;
    }
}

TEST(SourceTable, EndSourceTableSplitOverTwoReceivesEndsTheFetch) {
    const std::string body = Str("A1", "RTCM 3", "1", "2") + "ENDSOURCETABLE\r\n";
    // The first piece ends with "ENDSOURCE"; the rest of the marker comes in the next receive.
    const std::size_t split = body.find("TABLE\r\n");
    const Fetched f = FetchFrom(body, {split});
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.map.size(), 1u);
    EXPECT_LT(f.elapsed, milliseconds(1500));
}

TEST(SourceTable, FormatFieldsAndNames) {
    const std::string name40(40, 'N');
    const Fetched f = FetchFrom(Str("V23", "RTCM 2.3", "1", "1") + Str("V3", "RTCM 3", "1", "1") +
                                Str("V32", "RTCM3.2", "1", "1") + Str("V31", "rtcm 3.1", "1", "1") +
                                Str("CMR", "CMR+", "1", "1") + Str("RAW", "RAW", "1", "1") +
                                Str("V0", "RTCM", "1", "1") +
                                Str(name40, "RTCM 3", "-33.5", "-70.25") + "ENDSOURCETABLE\r\n");
    // CMR+ and RAW records are left out, "RTCM" without a number gives 0.00, "RTCM3.2" and "rtcm
    // 3.1" are read, and the 40-character name comes back cut short.
    EXPECT_EQ(Describe(f.map),
              "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN 3.00 -33.5000 -70.2500\n"
              "V0 0.00 1.0000 1.0000\n"
              "V23 2.30 1.0000 1.0000\n"
              "V3 3.00 1.0000 1.0000\n"
              "V31 3.10 1.0000 1.0000\n"
              "V32 3.20 1.0000 1.0000\n");
}

TEST(SourceTable, NmeaFlagIsKeptWhereverTheRecordIsSplit) {
    const std::string vrs = Str("VRS", "RTCM 3.2", "37.5", "127.0", "1");
    // The index of the NMEA flag's first character, the "1" right after the longitude's separator.
    const std::size_t flag = vrs.find(";1;0;sNTRIP") + 1;  // just after the longitude's separator
    for (const std::size_t split : {flag, flag + 1, vrs.size() / 2}) {
        // Only "1" marks an entry as wanting GGA; "2" and an empty field do not.
        const Fetched f = FetchFrom(vrs + Str("PLAIN", "RTCM 3", "1", "2") +
                                        Str("ODD", "RTCM 3", "1", "2", "2") +
                                        Str("EMPTY", "RTCM 3", "1", "2", "") + "ENDSOURCETABLE\r\n",
                                    {split});
        EXPECT_EQ(NmeaNames(f.map), "VRS ") << split;
        EXPECT_EQ(f.map.size(), 4u);
    }
}

TEST(SourceTable, VersionTwoTableChunkedOrNotSplitAnywhere) {
    const std::string table = BigTable();
    const std::string expected = Describe(FetchFrom(table).map);
    std::string chunked;
    // The table is framed as 777-byte chunks with hex sizes, then the zero chunk and its empty
    // line.
    for (std::size_t at = 0; at < table.size(); at += 777) {
        const std::string part = table.substr(at, 777);
        char size[16];
        std::snprintf(size, sizeof size, "%zX\r\n", part.size());
        chunked += size + part + "\r\n";
    }
    chunked += "0\r\n\r\n";
    const std::string header =
        "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\nContent-Type: gnss/sourcetable\r\n";
    // The same table chunked in one piece, chunked with piece boundaries inside size lines, and
    // unchunked: every case must give the same entries.
    for (const auto& c : std::vector<std::pair<std::string, std::vector<std::size_t>>>{
             {header + "Transfer-Encoding: chunked\r\n\r\n" + chunked, {}},
             {header + "Transfer-Encoding: chunked\r\n\r\n" + chunked, {40, 1, 2, 3, 500, 778}},
             {header + "\r\n" + table, {3, 100, 1000}},
         }) {
        test::ScriptedCaster caster([&](test::CasterConnection& connection) {
            connection.ReadRequest();
            connection.SendInPieces(c.first, c.second, milliseconds(1));
            connection.WaitForClose(seconds(5));
        });
        CasterEntry slot;
        slot.address = caster.Address();
        // With a host line set the request carries the NTRIP 2.0 header, which the caster's
        // recorded request must show.
        std::snprintf(slot.hostLine, sizeof slot.hostLine, "caster.example:2101");
        MountpointMap map;
        bool complete = false;
        // Default timeouts; `complete` must report that the table reached its end.
        EXPECT_TRUE(FetchSourceTable(slot, map, {}, &complete));
        EXPECT_TRUE(complete);
        EXPECT_EQ(Describe(map), expected);
        caster.Stop();
        ASSERT_EQ(caster.Requests().size(), 1u);
        EXPECT_NE(caster.Requests()[0].find("\r\nNtrip-Version: Ntrip/2.0\r\n"), std::string::npos);
    }
}

TEST(SourceTable, ShortStrRecordIsHeldOnlyUntilItsLineEnd) {
    // Ten separators: the record lacks the separator after the longitude.
    const std::string shortRecord = "STR;SHORT;id;RTCM 3;x;2;GPS;NET;KOR;37.5";
    const std::string after = Str("AFTER", "RTCM 3", "1", "2") + "ENDSOURCETABLE\r\n";

    // At the very end of a receive, it waits for the rest of its line.
    Fetched f = FetchFrom(shortRecord + ";127.25;0\r\n" + after, {shortRecord.size()});
    EXPECT_EQ(Describe(f.map), "AFTER 3.00 1.0000 2.0000\nSHORT 3.00 37.5000 127.2500\n");

    // Followed by its line end, it is complete at once, and so are the
    // records after it in the same receive.
    f = FetchFrom(shortRecord + "\r\n" + after);
    EXPECT_EQ(Describe(f.map), "AFTER 3.00 1.0000 2.0000\nSHORT 3.00 37.5000 0.0000\n");
}

TEST(SourceTable, LineFillingTheWholeBufferEndsTheFetch) {
    const std::string before = Str("BEFORE", "RTCM 3", "1", "2");
    // A 5000-byte line, sent across pieces of 3000 bytes and more.
    const std::string huge = "STR;" + std::string(5000, 'x') + "\r\n";
    const Fetched f =
        FetchFrom(before + huge + Str("LATER", "RTCM 3", "1", "2") + "ENDSOURCETABLE\r\n",
                  {before.size(), 3000});
    EXPECT_TRUE(f.ok);
    // Only the record before the huge line is kept; LATER and ENDSOURCETABLE after it are never
    // read.
    EXPECT_EQ(Describe(f.map), "BEFORE 3.00 1.0000 2.0000\n");
    // The fetch ends soon after the huge line, not at the receive time-out.
    EXPECT_LT(f.elapsed, milliseconds(1500));
}

TEST(SourceTable, RepliesOtherThanASourceTableGiveAnEmptyMap) {
    // An HTTP 200 reply without a source-table content type yields false and an empty map; 300 ms
    // keeps the wait short.
    Fetched f = FetchFrom(Str("A", "RTCM 3", "1", "2") + "ENDSOURCETABLE\r\n", {},
                          "HTTP/1.1 200 OK\r\nNtrip-Version: Ntrip/2.0\r\n", 300);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.map.empty());

    // A lower-case status line is accepted; an empty body still counts as a fetch that worked.
    f = FetchFrom("", {}, "sourcetable 200 ok\r\n", 300);  // case-insensitive; table cut short
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.map.empty());
}

TEST(SourceTable, AbsentOrUnreachableSlotGivesAnEmptyMap) {
    MountpointMap map;
    map["OLD"] = std::make_unique<MountpointEntry>();
    // A default slot gives false and also removes entries the map held before.
    EXPECT_FALSE(FetchSourceTable(CasterEntry{}, map));
    EXPECT_TRUE(map.empty());

    CasterEntry refused;
    refused.address = test::LoopbackAddress(test::UnusedPort());
    NetTimeouts quick;
    // A single 200 ms connect wait keeps the refused case short.
    quick.connectWaits = 1;
    quick.connectWaitMs = 200;
    EXPECT_FALSE(FetchSourceTable(refused, map, quick));
}

TEST(SourceTable, StalledTableKeepsTheRecordsReadSoFar) {
    // No ENDSOURCETABLE arrives; the 300 ms receive time-out ends the fetch, which still reports
    // success with both records kept.
    const Fetched f =
        FetchFrom(Str("A", "RTCM 3", "1", "2") + Str("B", "RTCM 3", "1", "2"), {}, kStatus, 300);
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.map.size(), 2u);
}

TEST(SourceTable, StatusLineReadToItsLineEndHoweverSplit) {
    // LF-only line ends with the first record in the status line's receive,
    // and a status line split over two receives.
    const std::string lf = "STR;A;a;RTCM 3;x;2;GPS;NET;KOR;1;2;0\nSTR;B;b;RTCM 3;x;2;GPS;NET;KOR;3;4;0\n";
    // Status is empty, so the whole reply travels in the body: LF-only in one receive, CRLF split
    // after 11 bytes inside the status line, and LF split into 1, 18 and 2 bytes.
    for (const auto& [status, body, pieces] :
         std::vector<std::tuple<std::string, std::string, std::vector<std::size_t>>>{
             {"", "SOURCETABLE 200 OK\n" + lf + "ENDSOURCETABLE\n", {}},
             {"", "SOURCETABLE 200 OK\r\n" + lf + "ENDSOURCETABLE\r\n", {11}},
             {"", "SOURCETABLE 200 OK\n" + lf + "ENDSOURCETABLE\n", {1, 18, 2}},
         }) {
        const Fetched f = FetchFrom(body, pieces, status);
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(Describe(f.map), "A 3.00 1.0000 2.0000\nB 3.00 3.0000 4.0000\n") << body;
    }
}

// A caster that sends CAS lines for ever, as fast as `pause` allows.
struct EndlessTable {
    explicit EndlessTable(milliseconds pause)
        : caster([pause](test::CasterConnection& c) {
              // Sends the status and one STR record, then CAS lines until the caster stops or a
              // send fails.
              c.ReadRequest();
              c.Send(std::string(kStatus) + Str("FIRST", "RTCM 3", "1", "2"));
              const std::string cas(100, 'C');
              while (!c.Stopping() && c.Send("CAS;" + cas + "\r\n"))
                  std::this_thread::sleep_for(pause);
          }) {}
    test::ScriptedCaster caster;
};

// A global lets the captureless keepWaiting lambda read the flag.
std::atomic<bool> g_cancel{false};

TEST(SourceTable, NeverEndingTableEndsAtTheTimeOrSizeBoundAsCutShort) {
    // The time case uses 5 ms pauses against a 400 ms total; the size case sends without pause
    // against a 200000-byte bound with 60 s allowed.
    for (const bool bySize : {false, true}) {
        EndlessTable endless(bySize ? milliseconds(0) : milliseconds(5));
        CasterEntry slot;
        slot.address = endless.caster.Address();
        NetTimeouts t;
        t.sourceTableTotalMs = bySize ? 60000 : 400;
        t.sourceTableMaxBytes = bySize ? 200000 : 16u << 20;
        MountpointMap map;
        bool complete = true;
        const auto start = steady_clock::now();
        // A bounded fetch still returns true but reports the table incomplete, keeping the record
        // read before the CAS lines.
        EXPECT_TRUE(FetchSourceTable(slot, map, t, &complete));
        EXPECT_LT(steady_clock::now() - start, seconds(3));
        EXPECT_FALSE(complete);
        EXPECT_EQ(map.count("FIRST"), 1u);
        endless.caster.Stop();
    }
}

TEST(SourceTable, KeepWaitingEndsAFetchAsFailed) {
    EndlessTable endless(milliseconds(20));
    CasterEntry slot;
    slot.address = endless.caster.Address();
    NetTimeouts t;
    // The fetch continues only while the flag is clear; it is set 300 ms in.
    t.keepWaiting = [] { return !g_cancel.load(); };
    std::thread cancel([] {
        std::this_thread::sleep_for(milliseconds(300));
        g_cancel = true;
    });
    MountpointMap map;
    const auto start = steady_clock::now();
    // A cancelled fetch returns false within a second and leaves the map empty, though FIRST had
    // been read.
    EXPECT_FALSE(FetchSourceTable(slot, map, t));
    EXPECT_LT(steady_clock::now() - start, seconds(1));
    EXPECT_TRUE(map.empty());
    cancel.join();
    endless.caster.Stop();
}

TEST(SourceTable, ReplyCapturedFromRtklibCaster) {
    CORVANE_REQUIRE_SHARED_DATA();
    std::string reply;
    ASSERT_TRUE(
        test::ReadFile(test::SharedDataFile("ntrip/str2str_caster_sourcetable_reply.bin"), &reply));
    // The captured reply's first 20 bytes are its status line, sent separately so the body arrives
    // in a later receive, as from a live caster.
    const Fetched f = FetchFrom(reply.substr(20), {}, reply.substr(0, 20));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(Describe(f.map), "RTCM3TEST 3.00 50.0000 8.0000\n");
}

}  // namespace
}  // namespace corvane
