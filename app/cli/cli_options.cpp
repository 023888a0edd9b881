/*
 * Turns the corvane-cli argument list into CliOptions with Qt's command-line parser, or into an
 * error or info text. Every option is declared once and parsed, then each value is checked with
 * ParseNumber, ParseTime or its own test. After that, options are checked against the command they
 * belong to. A nullopt result means nothing should run: a set info means help or version was
 * asked, and a set error means the input was refused.
 */
#include "app/cli/cli_options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "corvane_version.h"
#include "platform/clock.h"

namespace corvane {
namespace {

// Accepts only a whole decimal number within lo..hi inclusive and leaves out untouched on failure;
// "0" with lo 1 fails.
bool ParseNumber(const QString& text, long long lo, long long hi, long long* out) {
    bool ok = false;
    const long long v = text.toLongLong(&ok, 10);
    if (!ok || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "YYYY-MM-DD HH:MM:SS" as seconds since 1970 on the same scale.
bool ParseTime(const std::string& text, std::int64_t* out) {
    platform::CalendarTime c;
    char tail = 0;
    // Exactly six fields must match. A character after the seconds makes sscanf return 7 and is
    // refused. %2d also takes single digits, so fields need not be zero-padded.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                    &c.minute, &c.second, &tail) != 6)
        return false;
    // The calendar conversion runs only for years 1980 to 2099.
    if (c.year < 1980 || c.year > 2099) return false;
    // A date that does not exist (2023-02-30, 24:00:00) comes back different.
    const std::int64_t t = platform::FromUtc(c);
    const platform::CalendarTime back = platform::UtcTime(t);
    if (back.year != c.year || back.month != c.month || back.day != c.day || back.hour != c.hour ||
        back.minute != c.minute || back.second != c.second)
        return false;
    *out = t;
    return true;
}

}  // namespace

// The option names and ranges in this text are written separately from the checks in
// ParseCliOptions, so the two must be kept in step by hand.
std::string CliUsage() {
    return "Usage: corvane-cli [OPTIONS] COMMAND [ARGS]\n"
           "\n"
           "Commands:\n"
           "  list                        list the mountpoints of both casters\n"
           "  auth                        ask the built-in caster to accept the built-in "
           "credentials\n"
           "  run [MOUNT ...] [--duration SECONDS] [--gga-interval SECONDS]\n"
           "      [--health SECONDS]\n"
           "                              stream the named (or the remembered) mountpoints;\n"
           "                              --health: a health line per mountpoint every SECONDS\n"
           "                              MOUNT is NAME[@CASTER][:tcp][:tcp=OFF][:com=N]"
           "[:out=LETTERS]\n"
           "                              [:gga=LAT,LON[,HEIGHT]] (position sent in GGA,\n"
           "                              degrees and metres); GGA every --gga-interval\n"
           "                              seconds (0: once per connection, default 10)\n"
           "                              [:rtcm=2|3] (a mountpoint the table does not list)\n"
           "  convert FILE [--format 2|3] [--name NAME] [--text] [--rinex] [--raw]\n"
           "               [--rinex-version 2|3] [--time \"YYYY-MM-DD HH:MM:SS\"] [--codes]\n"
           "               [--scan]\n"
           "                              feed a recorded stream through the outputs and\n"
           "                              count its messages by RTCM number (--codes: by code;\n"
           "                              --scan: every message type with its times, and the\n"
           "                              station)\n"
           "\n"
           "Options:\n"
           "  --host HOST                 built-in caster host (default " CORVANE_BUILTIN_HOST
           ")\n"
           "  --port PORT                 built-in caster port (default 2101)\n"
           "  --caster2 HOST:PORT         manual caster for this run\n"
           "  --user USER                 manual caster user name\n"
           "  --password PASS             manual caster password\n"
           "  --ntrip1                    ask the manual caster in NTRIP 1.0 form only\n"
           "  --tls                       speak TLS to the built-in caster\n"
           "  --tls2, --no-tls2           speak TLS (or not) to the manual caster (default:\n"
           "                              the setting; TLS for a --caster2 on port 443 or 2102)\n"
           "  --purpose N                 purpose of use, 0 to 12\n"
           "  --out-dir DIR               folder of the files written\n"
           "  --serial-map N=DEVICE       serial port N is DEVICE (repeatable)\n"
           "  --tcp-start PORT            first relay port\n"
           "  --relay-loopback            relays accept this computer's programs only (127.0.0.1)\n"
           "  --help, --version\n";
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string* error, std::string* info) {
    QCommandLineParser p;
    // In this mode a single-dash word such as -host is read as the long option --host, not as
    // separate letters.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options given a third argument take a value named by it; the empty second argument is the
    // description, unused because CliUsage is shown instead of the parser's help.
    const QCommandLineOption host("host", "", "HOST"), port("port", "", "PORT"),
        caster2("caster2", "", "HOST:PORT"), user("user", "", "USER"),
        password("password", "", "PASS"), purpose("purpose", "", "N"), outDir("out-dir", "", "DIR"),
        serialMap("serial-map", "", "N=DEVICE"), tcpStart("tcp-start", "", "PORT"),
        duration("duration", "", "SECONDS"), format("format", "", "2|3"), name("name", "", "NAME"),
        text("text"), rinex("rinex"), raw("raw"), time("time", "", "TIME"), codes("codes"),
        help("help"), version("version"), ntrip1("ntrip1"),
        rinexVersion("rinex-version", "", "2|3"), relayLoopback("relay-loopback"),
        ggaInterval("gga-interval", "", "SECONDS"), tls("tls"), tls2("tls2"), noTls2("no-tls2"),
        health("health", "", "SECONDS"), scan("scan");
    p.addOptions({host,      port,     caster2,  user,   password, purpose,      outDir,
                  serialMap, tcpStart, duration, format, name,     text,         rinex,
                  raw,       time,     codes,    help,   version,  rinexVersion, relayLoopback,
                  ntrip1,    ggaInterval, tls,   tls2,     noTls2, health,       scan});

    // The parser expects the program name first, so one is put before the arguments.
    QStringList list{QStringLiteral("corvane-cli")};
    for (const auto& a : arguments) list << QString::fromStdString(a);
    // An unknown option or a value missing after an option that needs one ends here with the
    // parser's own error text.
    if (!p.parse(list)) {
        *error = p.errorText().toStdString();
        return std::nullopt;
    }
    // Help and version are answered before a command is required, so either works with no command.
    if (p.isSet(help)) {
        *info = CliUsage();
        return std::nullopt;
    }
    if (p.isSet(version)) {
        *info = std::string("corvane-cli ") + kVersionText + "\n";
        return std::nullopt;
    }

    CliOptions o;
    const QStringList positional = p.positionalArguments();
    if (positional.isEmpty()) {
        *error = "no command given";
        return std::nullopt;
    }
    // The first positional argument is the command and the rest are its arguments. Whether the
    // command exists is checked only after every option is parsed.
    o.command = positional.front().toStdString();
    for (int i = 1; i < positional.size(); ++i) o.args.push_back(positional[i].toStdString());

    long long n = 0;
    // Sets the error text and yields nullopt, so each failed check can simply return bad(...).
    auto bad = [&](const char* what, const QString& value) {
        *error = std::string("bad value for ") + what + ": '" + value.toStdString() + "'";
        return std::nullopt;
    };
    if (p.isSet(host)) o.host = p.value(host).toStdString();
    if (p.isSet(port)) {
        if (!ParseNumber(p.value(port), 1, 65535, &n)) return bad("--port", p.value(port));
        o.port = static_cast<std::uint16_t>(n);
    }
    if (p.isSet(caster2)) {
        const QString v = p.value(caster2);
        // The last colon splits host from port. A colon at index 0 (no host) or a port outside
        // 1..65535 is refused, so ":2101" fails.
        const int colon = v.lastIndexOf(':');
        if (colon <= 0 || !ParseNumber(v.mid(colon + 1), 1, 65535, &n))
            return bad("--caster2 (HOST:PORT)", v);
        o.caster2 = std::make_pair(v.left(colon).toStdString(), static_cast<std::uint16_t>(n));
    }
    if (p.isSet(user)) o.user = p.value(user).toStdString();
    if (p.isSet(password)) o.password = p.value(password).toStdString();
    o.ntrip1 = p.isSet(ntrip1);
    o.tls = p.isSet(tls);
    // Both flags together are refused before either is applied.
    if (p.isSet(tls2) && p.isSet(noTls2)) {
        *error = "--tls2 and --no-tls2 exclude each other";
        return std::nullopt;
    }
    if (p.isSet(tls2)) o.tls2 = true;
    if (p.isSet(noTls2)) o.tls2 = false;
    // A caster entered on the ports of NTRIP over TLS is secure unless the
    // user says otherwise.
    if (o.caster2 && !o.tls2 && (o.caster2->second == 443 || o.caster2->second == 2102))
        o.tls2 = true;
    if (p.isSet(purpose)) {
        // Same range, 0 to 12, as the usage text gives.
        if (!ParseNumber(p.value(purpose), 0, 12, &n))
            return bad("--purpose (0-12)", p.value(purpose));
        o.purpose = static_cast<int>(n);
    }
    if (p.isSet(outDir)) {
        if (p.value(outDir).isEmpty()) return bad("--out-dir", p.value(outDir));
        o.outDir = p.value(outDir).toStdString();
    }
    // Repeatable. Each value needs a port number 1..31 before '=' and a non-empty device after it:
    // "3=ttyS2" gives (3, "ttyS2"), while "=ttyS2" and "3=" are refused.
    for (const QString& v : p.values(serialMap)) {
        const int eq = v.indexOf('=');
        if (eq <= 0 || eq + 1 >= v.size() || !ParseNumber(v.left(eq), 1, 31, &n))
            return bad("--serial-map (N=DEVICE, N 1-31)", v);
        o.serialMap.emplace_back(static_cast<int>(n), v.mid(eq + 1).toStdString());
    }
    if (p.isSet(tcpStart)) {
        if (!ParseNumber(p.value(tcpStart), 1, 65535, &n))
            return bad("--tcp-start", p.value(tcpStart));
        o.tcpStart = static_cast<std::uint16_t>(n);
    }
    if (p.isSet(duration)) {
        bool ok = false;
        // Fractional seconds are accepted; NaN, infinity and negatives are refused, and zero is
        // allowed.
        const double d = p.value(duration).toDouble(&ok);
        if (!ok || !std::isfinite(d) || d < 0) return bad("--duration", p.value(duration));
        o.duration = d;
    }
    if (p.isSet(ggaInterval)) {
        // Same bounds as kMinGgaInterval and kMaxGgaInterval in the settings.
        if (!ParseNumber(p.value(ggaInterval), 0, 3600, &n))
            return bad("--gga-interval (0-3600 seconds)", p.value(ggaInterval));
        o.ggaInterval = static_cast<int>(n);
    }
    if (p.isSet(health)) {
        bool ok = false;
        const double d = p.value(health).toDouble(&ok);
        // Unlike --duration, zero is refused here as well.
        if (!ok || !std::isfinite(d) || d <= 0) return bad("--health", p.value(health));
        o.health = d;
    }
    o.scan = p.isSet(scan);
    if (p.isSet(format)) {
        if (!ParseNumber(p.value(format), 2, 3, &n))
            return bad("--format (2 or 3)", p.value(format));
        o.format = static_cast<int>(n);
    }
    if (p.isSet(name)) {
        const std::string v = p.value(name).toStdString();
        // The length is counted in bytes of the UTF-8 text, so a name with non-ASCII characters
        // reaches 31 sooner.
        if (v.empty() || v.size() > 31) return bad("--name (1 to 31 characters)", p.value(name));
        o.name = v;
    }
    if (p.isSet(rinexVersion)) {
        if (!ParseNumber(p.value(rinexVersion), 2, 3, &n))
            return bad("--rinex-version (2 or 3)", p.value(rinexVersion));
        o.rinexVersion = static_cast<int>(n);
    }
    o.text = p.isSet(text);
    o.rinex = p.isSet(rinex);
    o.raw = p.isSet(raw);
    o.codes = p.isSet(codes);
    o.relayLoopback = p.isSet(relayLoopback);
    if (p.isSet(time)) {
        std::int64_t t = 0;
        if (!ParseTime(p.value(time).toStdString(), &t))
            return bad("--time (\"YYYY-MM-DD HH:MM:SS\")", p.value(time));
        o.time = t;
    }

    // Options that belong to one command only.
    const bool isRun = o.command == "run", isConvert = o.command == "convert";
    // Commands are checked only now, so a bad option value is reported before an unknown command.
    if (o.command != "list" && o.command != "auth" && !isRun && !isConvert) {
        *error = "unknown command '" + o.command + "'";
        return std::nullopt;
    }
    // Options of one command given with another command are refused, not ignored.
    if ((o.duration || o.ggaInterval || o.health) && !isRun) {
        *error = "--duration, --gga-interval and --health belong to the run command";
        return std::nullopt;
    }
    // --format is tested through the parser; the other options by their parsed values.
    if (!isConvert && (p.isSet(format) || o.name || o.text || o.rinex || o.raw || o.time ||
                       o.codes || o.rinexVersion || o.scan)) {
        *error =
            "--format, --name, --text, --rinex, --rinex-version, --raw, --time, --codes and "
            "--scan belong to the convert command";
        return std::nullopt;
    }
    // list and auth take no arguments; run takes any number of mountpoints, which are not checked
    // here.
    if ((o.command == "list" || o.command == "auth") && !o.args.empty()) {
        *error = "unexpected argument '" + o.args.front() + "'";
        return std::nullopt;
    }
    // convert takes exactly one FILE; with more, the first extra argument is named in the error.
    if (isConvert && o.args.size() != 1) {
        *error =
            o.args.empty() ? "convert needs a FILE" : "unexpected argument '" + o.args[1] + "'";
        return std::nullopt;
    }
    return o;
}

}  // namespace corvane
