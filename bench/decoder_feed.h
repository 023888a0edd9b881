// What the decoder benchmarks share: a channel with the decoded-text log on
// or off and the stream health fed or not, writing into a temporary folder,
// fed a recording in the channel's 2048-byte blocks.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "net/ntrip_channel.h"
#include "rtcm/bit_reader.h"
#include "rtcm/crc24q.h"
#include "rtcm/stream_health_feed.h"

namespace corvane::bench {

// A receive clock for the recording: 1.5 s after the epoch of its first GPS
// observation message, as a live stream would be received, set in a year of
// the recording's own GPS-UTC offset (read from a GPS and a GLONASS message
// of one epoch), so that the epochs of every constellation fall on the same
// instants. 0 without a GPS observation message.
inline std::int64_t RecordingClockMs(const std::vector<std::uint8_t>& bytes) {
    constexpr std::int64_t kDayMs = 86'400'000;
    const std::uint8_t* gps = nullptr;
    std::size_t gpsLength = 0;
    int gpsNumber = 0;
    std::int64_t gpsDayMs = -1;  // of the last GPS message, GPS time of day
    int leap = 18;
    for (std::size_t at = 0; at + 6 <= bytes.size();) {
        const std::size_t length = ((bytes[at + 1] & 3u) << 8) | bytes[at + 2];
        if (bytes[at] != 0xD3 || at + 6 + length > bytes.size() ||
            Crc24q(bytes.data() + at, length + 3) !=
                ((std::uint32_t{bytes[at + length + 3]} << 16) |
                 (std::uint32_t{bytes[at + length + 4]} << 8) | bytes[at + length + 5])) {
            ++at;
            continue;
        }
        const std::uint8_t* m = bytes.data() + at + 3;
        at += length + 6;
        if (length < 8) continue;
        const int number = static_cast<int>(getBitsU(m, length, 0, 12));
        if (number == 1004 || (number >= 1071 && number <= 1077)) {
            if (!gps) {
                gps = m;
                gpsLength = length;
                gpsNumber = number;
            }
            gpsDayMs = static_cast<std::int64_t>(getBitsU(m, length, 24, 30)) % kDayMs;
        } else if ((number == 1012 || (number >= 1081 && number <= 1087)) && gpsDayMs >= 0) {
            // GLONASS time of day is UTC + 3 h.
            const std::int64_t utcDayMs =
                static_cast<std::int64_t>(getBitsU(m, length, number == 1012 ? 24 : 27, 27));
            const std::int64_t offset =
                ((gpsDayMs - utcDayMs + 3 * 3'600'000) % kDayMs + kDayMs) % kDayMs;
            if (offset >= 10'000 && offset <= 20'000)
                leap = static_cast<int>((offset + 500) / 1000);
            break;
        }
    }
    if (!gps) return 0;
    // A UTC time (s) in a year of each GPS-UTC offset.
    const std::int64_t year = leap <= 15   ? 1'300'000'000
                              : leap == 16 ? 1'400'000'000
                              : leap == 17 ? 1'470'000'000
                                           : 1'600'000'000;
    return ObservationEpochMs(gps, gpsLength, gpsNumber, year * 1000, leap) + 1500;
}

// MakeDecoder(NtripChannel&) creates the decoder, sets it on the channel and
// returns it.
template <typename MakeDecoder>
void FeedRecording(benchmark::State& state, const std::string& path, bool textLog, bool health,
                   MakeDecoder makeDecoder) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (bytes.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "corvane_decoder_bench";
    NullWindow window;
    ChannelContext context;
    context.outputDir = dir.string();
    NtripChannel channel(&window, context);
    MountpointEntry entry;
    std::snprintf(entry.name, sizeof entry.name, "BENCH");
    channel.entry = &entry;
    channel.textEnabled = textLog;
    channel.healthEnabled = health;
    StreamDecoder& dec = makeDecoder(channel);
    const std::int64_t startMs = RecordingClockMs(bytes);
    for (auto _ : state) {
        std::int64_t clockMs = startMs;
        for (std::size_t at = 0; at < bytes.size(); at += 2048) {
            const std::size_t n = std::min<std::size_t>(2048, bytes.size() - at);
            // As the channel does: the block's bytes, then its messages under the lock.
            decltype(channel.health.Hold()) hold;
            if (health) {
                channel.health.OnBytes(static_cast<int>(n), clockMs += 100);
                hold = channel.health.Hold();
            }
            benchmark::DoNotOptimize(dec.Input(bytes.data() + at, static_cast<int>(n)));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(fs::path(path).filename().string());
    channel.textFile.Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Registers NAME/FILE/TextLogOff, NAME/FILE/TextLogOff/Health and
// NAME/FILE/TextLogOn for each recording (paths below the shared data folder).
template <typename MakeDecoder>
void RegisterDecoderBenchmarks(const char* name, const std::vector<std::string>& recordings,
                               MakeDecoder makeDecoder) {
    for (const std::string& relative : recordings) {
        for (const int variant : {0, 1, 2}) {
            const bool textLog = variant == 2, health = variant == 1;
            const std::string label =
                std::string(name) + "/" + std::filesystem::path(relative).filename().string() +
                (textLog ? "/TextLogOn" : "/TextLogOff") + (health ? "/Health" : "");
            benchmark::RegisterBenchmark(label.c_str(), [relative, textLog, health,
                                                         makeDecoder](benchmark::State& s) {
                FeedRecording(s, DataDir() + "/" + relative, textLog, health, makeDecoder);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace corvane::bench
