// RTKLIB's str2str as a rover on the relay port (POSIX only): it sends its
// position as GGA back on the connection, which must reach the caster
// unchanged, while it receives the stream byte-exact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "tests/net/channel_test_support.h"
#include "tests/support/near_caster.h"
#include "tests/support/str2str_caster.h"
#include "tests/support/test_data.h"

extern char** environ;

namespace corvane {
namespace {

using namespace std::chrono;
using test::WaitUntil;

TEST(Str2StrRover, ItsGgaGoesUpstreamUnchangedAndItsStreamStaysExact) {
    const std::string program = test::FindOnPath("str2str");
    if (program.empty()) GTEST_SKIP() << "str2str (Debian package rtklib) is not installed";
    test::NearCasterOptions o;
    o.payload = test::Pseudorandom(30000, 51);
    o.piecePause = 5ms;
    o.holdReply = true;  // the stream begins once str2str is connected
    test::NearCaster caster(o);
    test::ChannelRig rig(caster.Address());
    rig.entry.nmea = 1;
    rig.entry.latitude = 37.25f;
    rig.entry.longitude = 127.5f;
    rig.entry.tcpPort = test::UnusedPort();
    rig.context.timing.dataTimeoutMs = 1000;
    rig.context.ggaInterval = 1;
    rig.context.timing.ggaIntervalUnitMs = 100;
    rig.Start();

    test::TempDir dir;
    const std::string out = dir.File("rover.bin");
    std::string args[] = {
        "str2str", "-in",          "tcpcli://127.0.0.1:" + std::to_string(rig.entry.tcpPort),
        "-p",      "36.1",         "127.9",
        "50",      "-n",           "1000",
        "-out",    "file://" + out};
    char* argv[12] = {};
    for (int i = 0; i < 11; ++i) argv[i] = args[i].data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_TRUE(WaitUntil([&] { return rig.entry.relayClients == 1; }));
    caster.Release();

    // str2str writes its GGA with seven decimals of minutes, which no
    // sentence built here has: seeing them upstream means forwarded as is.
    const bool forwarded = WaitUntil(
        [&] {
            for (const std::string& s : caster.Sentences())
                if (s.rfind("$GNGGA,", 0) == 0 &&
                    s.find(",3606.0000000,N,12754.0000000,E,") != std::string::npos)
                    return true;
            return false;
        },
        5s);
    std::string received;
    WaitUntil([&] { return test::ReadFile(out, &received) && received.size() >= o.payload.size(); },
              5s);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    rig.Stop();
    EXPECT_TRUE(forwarded);
    EXPECT_TRUE(received == o.payload) << received.size() << " of " << o.payload.size();
    for (const std::string& s : caster.Sentences()) EXPECT_TRUE(test::ChecksummedGga(s)) << s;
}

}  // namespace
}  // namespace corvane
