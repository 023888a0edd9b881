// What a channel takes from the application: the caster slots, the output
// folder, the serial line settings, its time constants and the factory of
// its decoders.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>

#include "net/caster_entry.h"
#include "net/net_timeouts.h"

namespace corvane {

class ChannelOutputFactory;

// Row indices into the serial parameter tables (settings "baud", "data",
// "parity", "stop").
struct SerialSettings {
    int baud = 1;
    int data = 0;
    int parity = 0;
    int stop = 0;
};

// The time constants of a channel. The defaults are the values in use;
// tests run them short.
struct ChannelTiming {
    int connectWaits = socket_options::kConnectWaits;  // waits of connectWaitMs
    int connectWaitMs = socket_options::kConnectWaitMs;
    int replyTimeoutMs = socket_options::kReplyReceiveTimeoutMs;
    int dataTimeoutMs = socket_options::kDataReceiveTimeoutMs;
    int dataFailures = 9;  // consecutive failed receives that end a stream
    int pauseSteps = 10;   // pause between attempts: steps of pauseStepMs
    int pauseStepMs = 1000;
    int bitRatePeriodMs = 4000;  // shortest period between bit-rate updates
    int relayWaitMs = 1000;      // relay: pause of accepting after a failed accept
    int relaySleepMs = 10;       // no longer used: the relay loop waits on every socket
    // A relay client's backlog limit: this many seconds of the stream, or
    // relayBacklogBytes, whichever is larger.
    int relayBacklogSeconds = 30;
    std::size_t relayBacklogBytes = std::size_t{1} << 20;
    // Milliseconds of one second of ChannelContext::ggaInterval.
    int ggaIntervalUnitMs = 1000;
    int healthOutageMs = 20000;  // no bytes this long is an outage
};

struct MountpointEntry;

// The outputs of a channel that can fail to open, for OutputFailed.
enum class ChannelOutput { Raw, Text, Rinex, Relay, Thread, Health };

// One episode of failed writes of an output.
struct OutputWriteEpisode {
    ChannelOutput output = ChannelOutput::Raw;
    std::string path;             // the file whose write failed first
    std::string reason;           // the system's reason
    std::int64_t since = 0;       // when it began, seconds since 1970
    std::uint64_t lostBytes = 0;  // bytes lost so far
    bool resumed = false;         // writes succeed again; lostBytes is final
};

struct ChannelContext {
    const CasterEntry* casters = nullptr;  // the kCasterSlots slots
    std::string outputDir;                 // folder of the raw, text and RINEX files
    SerialSettings serial;
    ChannelTiming timing;
    const ChannelOutputFactory* outputs = nullptr;  // none: no decoders, no converter
    // Receive buffer of the caster connection; 0 leaves the system's own,
    // auto-tuned size (a small fixed buffer caps a stream's rate).
    int receiveBufferBytes = 0;
    // The relay listens on 127.0.0.1 only instead of every interface.
    bool relayLoopback = false;
    // Someone reads the stream health of every channel (the command line's
    // health lines), so each channel feeds it even without a health log.
    bool healthRead = false;
    // Send buffer of each relay client; 0 leaves the system's own (tests
    // make it small, so that a client that does not read fills it quickly).
    int relaySendBufferBytes = 0;
    // Seconds between the GGA sentences sent to a caster that wants the
    // rover's position (the first goes as soon as the stream is accepted);
    // 0 sends one per connection.
    int ggaInterval = 10;
    // Told, once per output and run, when an output cannot be opened: what
    // (a file path or "port N") and the system's reason. Called on the
    // channel's threads; none: failures stay silent.
    std::function<void(const MountpointEntry& entry, ChannelOutput output, const std::string& what,
                       const std::string& reason)>
        outputFailed;
    // Told when writes of an output's files begin to fail (once per
    // episode) and when they succeed again (the episode, resumed, with the
    // bytes lost). Called on the channel's threads; none: silent.
    std::function<void(const MountpointEntry& entry, const OutputWriteEpisode& episode)>
        outputWrites;
    // Told when a secure caster's TLS handshake fails (each attempt): the
    // host and why (OpenSSL's verification error, say). Called on the
    // receive thread; none: silent (the status tells).
    std::function<void(const MountpointEntry& entry, const std::string& host,
                       const std::string& reason)>
        tlsFailed;
};

}  // namespace corvane
