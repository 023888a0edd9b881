// Throughput of the RTCM 3 decoder, fed in the channel's 2048-byte blocks,
// with the decoded-text log off, off with the stream health fed, and on
// (written to a temporary folder): on recordings of legacy observations and
// ephemerides, of MSM4, of MSM7, and of both legacy and MSM.
#include <benchmark/benchmark.h>

#include "bench/decoder_feed.h"
#include "rtcm/rtcm3_dec.h"

int main(int argc, char** argv) {
    corvane::bench::RegisterDecoderBenchmarks(
        "Rtcm3Input",
        {"rtcm3/rtklib_testglo.rtcm3", "rtcm3/swift_dropped-packets-STR24.rtcm3",
         "rtcm3/swift_missing-beidou-STR17.rtcm3", "rtcm3/swift_msm7.rtcm",
         "rtcm3/rtklib_GMSD7_20121014.rtcm3",
         "rtcm3/rtklib_gen_javad_20110115_legacy_msm4_msm7.rtcm3"},
        [](corvane::NtripChannel& channel) -> corvane::StreamDecoder& {
            channel.rtcm3 = std::make_unique<corvane::RTCM3Dec>(&channel);
            return *channel.rtcm3;
        });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
