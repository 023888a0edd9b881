/*
 * Tests the parsing helpers of the NTRIP client directly, without sockets.
 * NtripChannel::ClassifyResponse turns a reply header into a status code and sets its chunked
 * flag; ReplyHeaderLength finds where the header ends and the stream begins, and
 * ReplyHeaderIncomplete says when to wait for more. ChunkDecoder strips HTTP chunk framing from
 * blocks split anywhere and counts bad headers, failing on the fourth in a row. SmoothedBitRate
 * averages a new rate into the previous one and saturates at 32 bits. Dechunk feeds blocks to a
 * decoder and collects what it passes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/bit_rate.h"
#include "net/chunk_decoder.h"
#include "net/ntrip_channel.h"
#include "net/reply_classifier.h"

namespace corvane {
namespace {

// Builds a channel with a null first argument and a default context; chunked is preset to 1, so a
// classification that fails to clear it shows up as 1.
int Classify(const char* header, int* chunked = nullptr) {
    NtripChannel channel(nullptr, ChannelContext{});
    channel.chunked = 1;  // must be cleared by every classification
    const int status = channel.ClassifyResponse(header);
    if (chunked) *chunked = channel.chunked;
    return status;
}

TEST(ClassifyResponse, AcceptedStreams) {
    int chunked = -1;
    // 2 is the accepted-stream code throughout these tests.
    EXPECT_EQ(Classify("ICY 200 OK\r\n\r\n", &chunked), 2);
    EXPECT_EQ(chunked, 0);
    EXPECT_EQ(Classify("icy 200 ok\r\n"), 2);
    EXPECT_EQ(Classify("HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n", &chunked), 2);
    EXPECT_EQ(chunked, 0);
    EXPECT_EQ(Classify("HTTP/1.0 200 OK\nServer: x\n"), 2);
}

TEST(ClassifyResponse, ChunkedAnnouncedAnywhereInTheHeader) {
    struct Case {
        const char* header;
        int chunked;
    };
    // Only chunked as the last transfer coding counts; spaces and tabs around the colon and any
    // letter case are accepted, while "chunkedx" and a header name with a prefix are not.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: CHUNKED\r\nSERVER: c\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nServer: c\r\nTransfer-Encoding: chunked\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:chunked\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\ntransfer-encoding \t:\t Chunked \r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunkedx\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nX-Transfer-Encoding: chunked\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        int chunked = -1;
        EXPECT_EQ(Classify(c.header, &chunked), 2) << c.header;
        EXPECT_EQ(chunked, c.chunked) << c.header;
    }
}

TEST(ClassifyResponse, Refusals) {
    // The codes the expectations fix: -5 for a source table or not found, -6 for 401, -7 for 501,
    // -8 for anything else.
    EXPECT_EQ(Classify("SOURCETABLE 200 OK\r\nServer: x\r\n"), -5);
    EXPECT_EQ(Classify("HTTP/1.1 401 Unauthorized\r\n\r\n"), -6);
    EXPECT_EQ(Classify("HTTP/1.1 404 Not Found\r\n\r\n"), -5);
    EXPECT_EQ(Classify("HTTP/1.1 501 Not Implemented\r\n\r\n"), -7);
    EXPECT_EQ(Classify("HTTP/1.1 500 Internal\r\nServer: x\r\n\r\n"), -8);
    EXPECT_EQ(Classify("HTTP/1.1 500 Internal\r\n"), -8);
    // A refusal after a 200 line still counts; the first deciding line wins.
    EXPECT_EQ(Classify("ICY 200 OK\r\nHTTP/1.1 401 x\r\n"), -6);
    EXPECT_EQ(Classify("HTTP/1.1 200 OK\r\nServer: x\r\nHTTP/1.1 401 x\r\n"), 2);
    // An NTRIP 2.0 caster answers an unknown mountpoint with its table.
    EXPECT_EQ(Classify("HTTP/1.1 200 OK\r\nServer: x\r\nContent-Type: gnss/sourcetable\r\n\r\n"),
              -5);
    // The content type is matched without regard to case, and parameters after ';' are ignored.
    EXPECT_EQ(Classify("HTTP/1.1 200 OK\r\ncontent-type:GNSS/SourceTable; x=1\r\n\r\n"), -5);
    // A longer subtype is not the source table, so the stream is accepted.
    EXPECT_EQ(Classify("HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetablex\r\n\r\n"), 2);
}

TEST(ClassifyResponse, NothingRecognised) {
    // An empty header recognises nothing and gives -8.
    EXPECT_EQ(Classify(""), -8);
    EXPECT_EQ(Classify("\r\n\r\n"), -8);
    EXPECT_EQ(Classify("Hello\r\nWorld\r\n"), -8);
    EXPECT_EQ(Classify("HTTP/1.1"), -8);     // no status code at all
    EXPECT_EQ(Classify("ICY 20"), -8);       // cut short
    EXPECT_EQ(Classify(" ICY 200 OK"), -8);  // prefixes are matched at the line start
}

TEST(ReplyHeaderLength, EndsAtTheFirstEmptyLine) {
    const std::string crlf = "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n";
    // The length counts through the empty line; the bytes after it belong to the stream.
    EXPECT_EQ(ReplyHeaderLength(crlf + "\xD3\x00\x13"), crlf.size());
    const std::string lf = "ICY 200 OK\n\n";
    EXPECT_EQ(ReplyHeaderLength(lf + "abc"), lf.size());
    // 10 bytes of status text plus two CRLF pairs make 14.
    EXPECT_EQ(ReplyHeaderLength("ICY 200 OK\r\n\r\n"), 14u);
}

TEST(ReplyHeaderLength, IcyLineDirectlyFollowedByData) {
    // RTKLIB's caster: the status line and at once the stream.
    EXPECT_EQ(ReplyHeaderLength(std::string("ICY 200 OK\r\n\xFF\x40\x41\xB0", 16)), 12u);
    // Stream bytes holding an empty line do not end the header there.
    EXPECT_EQ(ReplyHeaderLength(std::string("ICY 200 OK\r\n\xD3\x00\x05\n\r\nxyz", 21)), 12u);
    // RTCM 2 bytes are printable but hold no line end.
    EXPECT_EQ(ReplyHeaderLength("ICY 200 OK\r\nfY@`_[Lx]DfR"), 12u);
    // Without an empty line and without ICY everything is header.
    EXPECT_EQ(ReplyHeaderLength("HTTP/1.1 200 OK\r\nServer: x\r\n"), 28u);
}

TEST(ReplyHeaderLength, HttpHeaderEndsWhereBinaryDataBegins) {
    // The stream starts with the line of the first control byte.
    EXPECT_EQ(ReplyHeaderLength(std::string("HTTP/1.1 200 OK\r\n\xD3\x00\x13>", 21)), 17u);
    // 16 bytes of status line plus 10 of the Server line make 26.
    EXPECT_EQ(ReplyHeaderLength(std::string("HTTP/1.1 200 OK\nServer: x\n\x01", 27)), 26u);
    // Here the control byte sits on the status line itself, and the header ends right before it,
    // at 15.
    EXPECT_EQ(ReplyHeaderLength(std::string("HTTP/1.1 200 OK\x01", 16)), 15u);
}

TEST(ReplyHeaderIncomplete, OnlyAnHttpHeaderWithoutItsEmptyLine) {
    // An HTTP header without its empty line, and with no control byte yet, needs more data.
    EXPECT_TRUE(ReplyHeaderIncomplete("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(ReplyHeaderIncomplete("HTTP/1.1 200 OK\r\nTransfer-Enc"));
    EXPECT_FALSE(ReplyHeaderIncomplete("HTTP/1.1 200 OK\r\nServer: x\r\n\r\n"));
    // The explicit length 19 keeps the zero byte; control bytes after the status line mark the
    // stream, so the header is complete.
    EXPECT_FALSE(ReplyHeaderIncomplete(std::string("HTTP/1.1 200 OK\r\n\xD3\x00", 19)));
    // ICY and SOURCETABLE replies are never reported incomplete.
    EXPECT_FALSE(ReplyHeaderIncomplete("ICY 200 OK\r\n"));
    EXPECT_FALSE(ReplyHeaderIncomplete("SOURCETABLE 200 OK\r\n"));
}

// Feeds blocks to a decoder and collects the data and the verdicts.
struct Dechunk {
    ChunkDecoder decoder;
    std::string out;
    int calls = 0;
    // Passes the block to the decoder with a callback that appends each decoded run to `out`; the
    // return value is the decoder's verdict on the block.
    bool Feed(const std::string& block) {
        return decoder.Feed(reinterpret_cast<const std::uint8_t*>(block.data()),
                            static_cast<int>(block.size()), [&](const std::uint8_t* d, int n) {
                                out.append(reinterpret_cast<const char*>(d), n);
                                ++calls;
                            });
    }
};

TEST(ChunkDecoder, RemovesFramingSplitAnywhere) {
    // Chunk sizes are hex: 5, 1A (26) and f (15), then the zero chunk and its empty line.
    const std::string framed =
        "5\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\nf\r\n0123456789ABCDE\r\n0\r\n\r\n";
    const std::string plain = "helloabcdefghijklmnopqrstuvwxyz0123456789ABCDE";
    // Every first cut with second cuts 7 apart splits the framing into three blocks at every kind
    // of position, including inside size lines and CRLFs.
    for (std::size_t cut1 = 0; cut1 <= framed.size(); ++cut1) {
        for (std::size_t cut2 = cut1; cut2 <= framed.size(); cut2 += 7) {
            Dechunk d;
            EXPECT_TRUE(d.Feed(framed.substr(0, cut1)));
            EXPECT_TRUE(d.Feed(framed.substr(cut1, cut2 - cut1)));
            EXPECT_TRUE(d.Feed(framed.substr(cut2)));
            ASSERT_EQ(d.out, plain) << "cuts at " << cut1 << ", " << cut2;
            EXPECT_EQ(d.decoder.BadHeaders(), 0);
        }
    }
}

TEST(ChunkDecoder, SizeDigitsAndLineEndInDifferentBlocks) {
    Dechunk d;
    // The size "10" is hex, so 16 data bytes follow once its CRLF has arrived over four blocks.
    EXPECT_TRUE(d.Feed("1"));
    EXPECT_TRUE(d.Feed("0"));
    EXPECT_TRUE(d.Feed("\r"));
    EXPECT_TRUE(d.Feed("\n0123456789ABCDEF\r\n"));
    EXPECT_EQ(d.out, "0123456789ABCDEF");
}

TEST(ChunkDecoder, FourBadBlocksInARowFailThreeDoNot) {
    Dechunk d;
    // A non-hex size is the first bad header; each bad block is counted but still returns true.
    EXPECT_TRUE(d.Feed("zz\r\n"));
    EXPECT_TRUE(d.Feed("3\rX"));          // anything but LF after CR
    EXPECT_TRUE(d.Feed("3;e\nabc\r\n"));  // an extension without its CR
    EXPECT_EQ(d.decoder.BadHeaders(), 3);
    // Good data resets the count.
    EXPECT_TRUE(d.Feed("3\r\nabc\r\n"));
    EXPECT_EQ(d.out, "abc");
    EXPECT_EQ(d.decoder.BadHeaders(), 0);
    // Each lone LF counts as a bad header, so the fourth bad block in a row makes Feed return
    // false.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.Feed("\n"));
    EXPECT_FALSE(d.Feed("g\r\n"));
    EXPECT_EQ(d.out, "abc");
}

TEST(ChunkDecoder, ExtensionsAreSkippedWhereverTheBlocksSplit) {
    // Extensions after ';' may follow spaces or tabs and may hold quoted ';' characters; all are
    // skipped.
    const std::string framed = "3;name=value\r\nabc\r\n2 ;a;b=\"x;y\"\r\nde\r\n1\t;q\r\nf\r\n";
    for (std::size_t cut = 0; cut <= framed.size(); ++cut) {
        Dechunk d;
        EXPECT_TRUE(d.Feed(framed.substr(0, cut)));
        EXPECT_TRUE(d.Feed(framed.substr(cut)));
        ASSERT_EQ(d.out, "abcdef") << "cut at " << cut;
        EXPECT_EQ(d.decoder.BadHeaders(), 0);
    }
    Dechunk endless;
    // An extension longer than kMaxExtension counts as one bad header even before its line end
    // arrives.
    EXPECT_TRUE(endless.Feed("3;" + std::string(ChunkDecoder::kMaxExtension + 1, 'x')));
    EXPECT_EQ(endless.decoder.BadHeaders(), 1);
}

TEST(ChunkDecoder, BadHeaderDropsTheRestOfTheBlock) {
    Dechunk d;
    // After the bad size line the valid chunk in the same block is also dropped; parsing restarts
    // with the next block.
    EXPECT_TRUE(d.Feed("x\r\n3\r\nabc\r\n"));
    EXPECT_EQ(d.out, "");
    EXPECT_TRUE(d.Feed("3\r\ndef\r\n"));
    EXPECT_EQ(d.out, "def");
}

TEST(ChunkDecoder, SizeReaching2To31IsBad) {
    Dechunk d;
    // 7FFFFFFF is the largest size allowed; without its line end it is not yet judged.
    EXPECT_TRUE(d.Feed("7FFFFFFF"));
    EXPECT_EQ(d.decoder.BadHeaders(), 0);
    Dechunk e;
    // 80000000 is 2^31, one past the largest int, and counts as a bad header.
    EXPECT_TRUE(e.Feed("80000000\r\n"));
    EXPECT_EQ(e.decoder.BadHeaders(), 1);
}

TEST(ChunkDecoder, LowerCaseHexAndChunkEndingWithTheBlock) {
    Dechunk d;
    // The 10 data bytes of chunk 'a' end the block; their CRLF comes at the start of the next one.
    EXPECT_TRUE(d.Feed("a\r\n0123456789"));  // chunk ends exactly with the block
    EXPECT_TRUE(d.Feed("\r\nb\r\nabcdefghijk\r\n"));
    EXPECT_EQ(d.out, "0123456789abcdefghijk");
}

TEST(SmoothedBitRate, AveragesAndSaturates) {
    // All expectations fit new = previous + (rate - previous) / 4, with rate = bytes * 8 * 1000 /
    // ms: 2000 bytes over 4000 ms is 4000 bit/s, giving 1000 from 0.
    EXPECT_EQ(SmoothedBitRate(2000, 4000, 0), 1000u);           // 4000 bit/s, a quarter of it
    EXPECT_EQ(SmoothedBitRate(2000, 4000, 4000), 4000u);        // steady
    EXPECT_EQ(SmoothedBitRate(0, 4000, 4000), 3000u);           // silence decays
    EXPECT_EQ(SmoothedBitRate(1000000, 4000, 0), 500000u);      // 2 Mbit/s: no 16-bit top
    // 40000 bytes over 4000 ms is 80000 bit/s; 65535 + (80000 - 65535) / 4 truncates to 69151.
    EXPECT_EQ(SmoothedBitRate(40000, 4000, 65535), 69151u);     // 80 kbit/s climbs past 65535
    // 4096 bytes over 4000 ms is 8192 bit/s; 65535 - (65535 - 8192) / 4 truncates to 51199.
    EXPECT_EQ(SmoothedBitRate(4096, 4000, 65535), 51199u);      // and falls from there
    EXPECT_EQ(SmoothedBitRate(1ull << 40, 1, 0), 0xFFFFFFFFu);  // beyond 32 bits: the top
}

}  // namespace
}  // namespace corvane
