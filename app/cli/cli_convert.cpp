// corvane-cli convert: feeds a recorded stream through the same outputs as a
// live stream (decoder, text log, RINEX converter, raw file) and counts the
// messages decoded.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/channel_outputs.h"
#include "app/cli/cli_session.h"
#include "app/cli/message_label.h"
#include "app/cli/terminal_text.h"
#include "net/ntrip_channel.h"
#include "net/run_flag.h"
#include "platform/clock.h"
#include "platform/queue_window_receiver.h"
#include "platform/window_messages.h"
#include "rtcm/leap_seconds.h"

namespace corvane {
namespace {

constexpr int kBlockSize = 2048;  // as a channel receives
// The file is read ahead in larger pieces: fewer system calls, the same
// blocks.
constexpr std::size_t kReadBuffer = 64 * 1024;

std::string BaseNameWithoutExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base.substr(0, 31);
}

std::string UtcText(std::int64_t ms) {
    if (ms == 0) return "-";
    char text[32];
    platform::FormatTimeInto(text, sizeof text, "%Y-%m-%dT%H:%M:%S", platform::UtcTime(ms / 1000));
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(ms % 1000));
    return std::string(text) + fraction;
}

// The inventory of a recording: each message type with its count, its first
// and last time on the stream's clock and the mean interval; then the station.
void PrintScan(const HealthSnapshot& s) {
    std::printf("type\tcount\tfirst\tlast\tinterval\n");
    for (const MessageTypeCount& t : s.types) {
        char interval[32] = "-";
        if (t.count > 1 && t.lastMs > t.firstMs)
            std::snprintf(interval, sizeof interval, "%.2f",
                          static_cast<double>(t.lastMs - t.firstMs) / 1000.0 /
                              static_cast<double>(t.count - 1));
        std::printf("%d\t%ld\t%s\t%s\t%s\n", t.type, t.count, UtcText(t.firstMs).c_str(),
                    UtcText(t.lastMs).c_str(), interval);
    }
    const StationDescription& st = s.station;
    if (st.id < 0) return;
    std::printf("station\t%d\n", st.id);
    if (st.hasPosition)
        std::printf("position\t%.4f\t%.4f\t%.4f\theight\t%.4f\n", st.x, st.y, st.z, st.height);
    if (!st.antenna.empty())
        std::printf("antenna\t%s\t%s\n", TerminalSafe(st.antenna).c_str(),
                    TerminalSafe(st.antennaSerial).c_str());
    if (!st.receiver.empty() || !st.firmware.empty())
        std::printf("receiver\t%s\t%s\t%s\n", TerminalSafe(st.receiver).c_str(),
                    TerminalSafe(st.firmware).c_str(), TerminalSafe(st.receiverSerial).c_str());
}

void Count(platform::QueueWindowReceiver& window, std::map<std::uint32_t, long>& counts) {
    for (const auto& m : window.Drain())
        if (m.message == WM_RTCM_DECODED) ++counts[static_cast<std::uint32_t>(m.lParam)];
}

}  // namespace

int RunConvertCommand(CliSession& session) {
    const CliOptions& o = session.options;
    const std::string& path = o.args.front();
    // Outlives the file, which is closed on every way out.
    const auto readBuffer = std::make_unique<char[]>(kReadBuffer);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "corvane-cli: cannot read %s\n", path.c_str());
        return kExitFailure;
    }
    std::setvbuf(in, readBuffer.get(), _IOFBF, kReadBuffer);

    MountpointEntry entry;
    const std::string name = o.name.value_or(BaseNameWithoutExtension(path));
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    entry.formatVersion = static_cast<float>(o.format);
    entry.outputs = static_cast<std::uint8_t>(
        (o.raw ? kOutputRaw : 0) | (o.text ? kOutputText : 0) | (o.rinex ? kOutputRinex : 0));
    if (entry.outputs && !EnsureWritableFolder(session.app.OutputFolder())) {
        std::fclose(in);
        return kExitFailure;
    }

    platform::QueueWindowReceiver window;
    const StandardChannelOutputs outputs(
        o.time, o.rinexVersion.value_or(session.app.settings.rinexVersion));
    ChannelContext context = session.app.MakeChannelContext(&outputs);
    context.outputFailed = ReportOutputFailure;
    context.healthRead = o.scan;
    // A conversion that lost bytes of its files has failed.
    bool bytesLost = false;
    context.outputWrites = [&bytesLost](const MountpointEntry& e, const OutputWriteEpisode& w) {
        bytesLost = true;
        ReportOutputWrites(e, w);
    };
    NtripChannel channel(&window, context);
    channel.OpenOutputs(&entry);
    // A recording's times are its own: each message is dated by the last
    // observation epoch before it, the week (or day) taken near --time.
    if (o.scan) {
        const std::int64_t reference =
            o.time ? (*o.time - LeapSecondsAt(*o.time)) * 1000 : platform::Now() * 1000;
        channel.health.Reset(StreamHealth::Limits{}, true, reference);
    }
    runFlag = 1;
    std::map<std::uint32_t, long> counts;
    std::uint8_t block[kBlockSize];
    std::size_t n;
    bool readError = false;
    InstallStopSignals();
    while (!StopRequested() && (n = std::fread(block, 1, sizeof block, in)) > 0) {
        channel.ProcessBlock(block, static_cast<int>(n));
        Count(window, counts);
    }
    readError = std::ferror(in) != 0;
    std::fclose(in);
    runFlag = 0;
    channel.Stop();  // closes every file whole
    Count(window, counts);

    if (o.scan) {
        PrintScan(channel.health.Snapshot(0));
    } else {
        for (const auto& [code, count] : counts) {
            if (o.codes)
                std::printf("0x%08x\t%ld\n", code, count);
            else
                std::printf("%s\t%ld\n", MessageLabel(code).c_str(), count);
        }
    }
    if (StopRequested()) {
        std::fprintf(stderr, "corvane-cli: stopped before the end of %s\n", path.c_str());
        return kExitFailure;
    }
    if (bytesLost) return kExitFailure;
    if (readError) {
        std::fprintf(stderr, "corvane-cli: error while reading %s\n", path.c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace corvane
