// corvane-cli against a secure manual caster: trusted through SSL_CERT_FILE
// it lists the caster's table; with a certificate from an unknown CA it
// names the host and the reason, and a running channel does the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/cli_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_caster.h"
#include "tests/support/test_data.h"
#include "tests/support/tls_front.h"

namespace corvane {
namespace {

using test::CasterConnection;

// Builds a source table with one STR entry whose second field is the given name, so the two
// casters' tables can be told apart in the output.
std::string Table(const std::string& name) {
    return "SOURCETABLE 200 OK\r\nSTR;" + name +
           ";id;RTCM 3.2;1004;2;GPS;NET;KOR;37.5;127.0;0;0;x;none;B;N;9600;\r\nENDSOURCETABLE\r\n";
}

TEST(CliTls, SecureManualCasterTrustedOrNamedWithTheReason) {
    const test::TestPki pki;
    // Pointing SSL_CERT_FILE at the test CA file makes the CLI trust certificates issued by
    // TestPki.
    test::ScopedEnv trust("SSL_CERT_FILE", pki.CaFile().c_str());
    test::TempDir home;
    test::ScriptedCaster builtin([](CasterConnection& c) {
        c.ReadRequest();
        c.Send(Table("PLAIN"));
    });
    test::ScriptedCaster secure([](CasterConnection& c) {
        const std::string request = c.ReadRequest();
        // rfind with position 0 is a prefix test. A GET / request gets the SECURE table, and any
        // other request gets an ICY stream reply before the connection waits up to three seconds
        // for the client to close.
        c.Send(request.rfind("GET / ", 0) == 0 ? Table("SECURE") : "ICY 200 OK\r\n\r\n");
        c.WaitForClose(std::chrono::seconds(3));
    });
    const std::string builtinPort = std::to_string(builtin.Port());
    {
        // The TLS front presents the certificate issued for localhost in front of the plain
        // scripted caster, and the CLI reaches it through the name localhost.
        test::TlsFront front(pki.localhost, secure.Port());
        const auto r = test::RunCli(
            home.Path(), {"--host", "127.0.0.1", "--port", builtinPort, "--caster2",
                          "localhost:" + std::to_string(front.Port()), "--tls2", "list"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.out.find("\t1\tSECURE\t"), std::string::npos) << r.out;
        // Listing made exactly one TLS connection to the front.
        EXPECT_EQ(front.Handshakes(), 1);
    }
    {
        test::TlsFront front(pki.untrusted, secure.Port());
        const std::string caster2 = "localhost:" + std::to_string(front.Port());
        auto r = test::RunCli(home.Path(), {"--host", "127.0.0.1", "--port", builtinPort,
                                            "--caster2", caster2, "--tls2", "list"});
        // Listing still exits with 0 because the built-in caster's table is listed. The TLS
        // failure shows only on stderr.
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.err.find("corvane-cli: TLS with localhost failed: certificate not accepted: "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("caster " + caster2 + " did not send its source table"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("SECURE"), std::string::npos) << r.out;
        // The built-in caster over TLS, refused the same way, stops the run.
        r = test::RunCli(home.Path(),
                         {"--host", "localhost", "--port", std::to_string(front.Port()), "--tls",
                          "run", "PLAIN", "--duration", "1"});
        // The run exits with status 1, unlike list, which went on with the other caster.
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err.find("TLS with localhost failed"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace corvane
