/*
 * Tests the SASL client transport without a network: ScriptedTransport supplies the server's bytes
 * and records the client's, while ScriptedSasl plays the mechanism. SaslRig ties the two to a
 * TSaslClientTransport and keeps all three reachable, so a test can open the transport, move data
 * and then inspect either side. The negotiation tests compare the exact messages sent and the
 * point at which a bad exchange stops. The frame tests cover buffering and length checks on plain
 * data, and the last group puts WrappingSasl in place of the scripted mechanism to exercise a
 * security layer. The server's bytes are fixed in advance, so negotiation replies and data frames
 * follow one another in a single string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <thrift/transport/TTransportException.h>

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/SaslTestSupport.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSaslTransport.h"

using apache::thrift::transport::TSaslClientTransport;
using apache::thrift::transport::TSaslTransport;
using apache::thrift::transport::TTransportException;
using KelvoTest::SaslFrame;
using KelvoTest::SaslMessage;
using KelvoTest::ScriptedSasl;
using KelvoTest::ScriptedTransport;

namespace
{
    /// The bytes a client sends first: START with the mechanism, OK with the initial response.
    std::string Opening(const std::string& in_initial)
    {
        return SaslMessage(1, "SCRIPTED") + SaslMessage(2, in_initial);
    }

    /// A transport over scripted bytes with a scripted mechanism.
    struct SaslRig
    {
        // Each entry of in_responses is the mechanism's answer to one step, the first being the
        // initial response. The number of entries thus decides when the mechanism is finished:
        // {"init"} is done at once, {"init", "last"} needs one challenge from the server.
        SaslRig(std::vector<std::string> in_responses, const std::string& in_serverBytes,
                std::uint32_t in_readBufferSize = 2048) :
            m_inner(std::make_shared<ScriptedTransport>(in_serverBytes)),
            m_sasl(std::make_shared<ScriptedSasl>(std::move(in_responses))),
            m_transport(std::make_shared<TSaslClientTransport>(m_sasl, m_inner, in_readBufferSize))
        {
        }

        // Members are initialised in declaration order, and m_transport is built from the other
        // two, so it has to stay last.
        std::shared_ptr<ScriptedTransport> m_inner;
        std::shared_ptr<ScriptedSasl> m_sasl;
        std::shared_ptr<TSaslClientTransport> m_transport;
    };

    /// A mechanism with a security layer that frames nothing of its own: decoding drops the
    /// length field, encoding adds one and marks the piece with '#'.
    class WrappingSasl : public ScriptedSasl
    {
    public:
        explicit WrappingSasl(std::uint32_t in_maxReceiveSize, std::uint32_t in_maxOutput) :
            ScriptedSasl({"init"}), m_maxOutput(in_maxOutput)
        {
            // The limit is an inherited member, so it is assigned in the body; a member
            // initialiser could not name it.
            m_maxReceiveSize = in_maxReceiveSize;
        }

        bool getSecurityStrength(std::uint32_t& out_strength) const override
        {
            // A strength other than zero is what makes the transport report isWrapping and use
            // decodeFrame and encode.
            out_strength = 56;
            return true;
        }

        bool getMaxOutputSize(std::uint32_t& out_size) const override
        {
            out_size = m_maxOutput;
            return true;
        }

        // Expects the whole frame with its 4-byte length field, so in_length must be at least 4;
        // for "hello" it is 9 and out_length becomes 5. The returned pointer refers to m_decoded
        // and holds only until the next call.
        const std::uint8_t* decodeFrame(const std::uint8_t* in_frame, std::uint32_t in_length,
                                        std::uint32_t& out_length) override
        {
            m_decoded.assign(reinterpret_cast<const char*>(in_frame) + 4, in_length - 4);
            out_length = static_cast<std::uint32_t>(m_decoded.size());
            return reinterpret_cast<const std::uint8_t*>(m_decoded.data());
        }

        // Turns "abcd" into a length field of 5 followed by "#abcd", 9 bytes in all. The result
        // lives in m_encoded, so the next call overwrites it and a caller must send one piece
        // before encoding another.
        const std::uint8_t* encode(const std::uint8_t* in_data, std::uint32_t in_length, std::uint32_t& out_length) override
        {
            m_encoded = SaslFrame("#" + std::string(reinterpret_cast<const char*>(in_data), in_length));
            out_length = static_cast<std::uint32_t>(m_encoded.size());
            return reinterpret_cast<const std::uint8_t*>(m_encoded.data());
        }

    private:
        // Limits the plain bytes of one piece, not the encoded ones: with 4, a piece still carries
        // "#" and four data bytes.
        std::uint32_t m_maxOutput;
        std::string m_decoded;
        std::string m_encoded;
    };

    std::string Read(TSaslTransport& io_transport, std::uint32_t in_length)
    {
        std::string bytes(in_length, '\0');
        io_transport.readAll(reinterpret_cast<std::uint8_t*>(bytes.data()), in_length);
        return bytes;
    }

    void Write(TSaslTransport& io_transport, const std::string& in_bytes)
    {
        io_transport.write(reinterpret_cast<const std::uint8_t*>(in_bytes.data()), static_cast<std::uint32_t>(in_bytes.size()));
    }
}

// Negotiation ---------------------------------------------------------------------------------

TEST(TSaslTransportNegotiation, OneStepMechanismSendsStartAndInitialResponseThenAwaitsComplete)
{
    // The mechanism is finished after its initial response, yet open still has to read the
    // server's COMPLETE (status 5) before it succeeds.
    SaslRig rig({"init"}, SaslMessage(5, ""));
    rig.m_transport->open();
    EXPECT_EQ(1, rig.m_inner->m_opens);
    EXPECT_EQ(Opening("init"), rig.m_inner->m_written);
    EXPECT_EQ(1u, rig.m_sasl->m_challenges.size()); // the initial response only
    EXPECT_FALSE(rig.m_transport->isWrapping());
}

TEST(TSaslTransportNegotiation, MechanismFinishingOnAnOkAnswersCompleteAndWaitsForThePeers)
{
    SaslRig rig({"init", "last"}, SaslMessage(2, "challenge") + SaslMessage(5, ""));
    rig.m_transport->open();
    // The answer that finishes the mechanism goes out with status 5, not 2, and open then reads
    // the server's own COMPLETE.
    EXPECT_EQ(Opening("init") + SaslMessage(5, "last"), rig.m_inner->m_written);
    ASSERT_EQ(2u, rig.m_sasl->m_challenges.size());
    EXPECT_EQ("challenge", rig.m_sasl->m_challenges[1]);
}

// One failing exchange: the mechanism's answers, the server's bytes, and the text and read
// position expected when open gives up.
struct NegotiationFailureCase
{
    const char* m_name;
    std::vector<std::string> m_responses;
    std::string m_serverBytes;
    const char* m_message;
    /// Bytes of the server's script the client has read when it fails.
    std::size_t m_consumed;
};

class TSaslTransportNegotiationFailure : public ::testing::TestWithParam<NegotiationFailureCase>
{
};

TEST_P(TSaslTransportNegotiationFailure, FailsWithTheTransportMessage)
{
    const NegotiationFailureCase& c = GetParam();
    SaslRig rig(c.m_responses, c.m_serverBytes);
    try
    {
        rig.m_transport->open();
        FAIL() << "open succeeded";
    }
    catch (const TTransportException& exception)
    {
        EXPECT_STREQ(c.m_message, exception.what());
    }
    // Shows how far the client read before refusing. A 5 means that only the first header, one
    // status byte and four length bytes, was taken.
    EXPECT_EQ(c.m_consumed, rig.m_inner->m_position);
}

// Statuses that are refused outright stop at the header, so the "go away" text stays unread and
// the failure message ends after its colon. In okAfterStepComplete the first message takes 5 + 1
// bytes and the second header 5, which gives 11. An early COMPLETE has its payload read as well, 5
// + 5 = 10, because the mechanism must be given that token before the transport can tell whether
// it is finished.
INSTANTIATE_TEST_SUITE_P(
    Statuses,
    TSaslTransportNegotiationFailure,
    ::testing::Values(
        NegotiationFailureCase{"status0", {"init"}, SaslMessage(0, "x"), "invalid sasl status", 5},
        NegotiationFailureCase{"status6", {"init"}, SaslMessage(6, "x"), "invalid sasl status", 5},
        NegotiationFailureCase{"bad", {"init", "r"}, SaslMessage(3, "go away"), "sasl Peer indicated failure: ", 5},
        NegotiationFailureCase{"error", {"init", "r"}, SaslMessage(4, "go away"), "sasl Peer indicated failure: ", 5},
        NegotiationFailureCase{"okAfterOurComplete", {"init"}, SaslMessage(2, ""), "Expected COMPLETE or OK, got 2", 5},
        NegotiationFailureCase{"okAfterStepComplete", {"init", "last"}, SaslMessage(2, "c") + SaslMessage(2, ""),
                               "Expected COMPLETE or OK, got 2", 11},
        NegotiationFailureCase{"startFromPeer", {"init", "r"}, SaslMessage(1, ""), "Expected COMPLETE or OK, got 1", 5},
        // A COMPLETE while the mechanism still has a token to send cuts the negotiation short.
        NegotiationFailureCase{"earlyCompleteWithTokenLeft", {"init", "last"}, SaslMessage(5, "final"),
                               "SASL peer indicated COMPLETE before the mechanism finished its negotiation", 10},
        NegotiationFailureCase{"earlyCompleteMechanismUnfinished", {"init", "", "more"}, SaslMessage(5, "final"),
                               "SASL peer indicated COMPLETE before the mechanism finished its negotiation", 10}),
    [](const ::testing::TestParamInfo<NegotiationFailureCase>& in_info) { return std::string(in_info.param.m_name); });

TEST(TSaslTransportNegotiation, EarlyCompleteIsAcceptedOnlyWhenItsTokenFinishesTheMechanism)
{
    // The empty second answer finishes the mechanism with nothing left to send, which is why no
    // message follows the opening.
    SaslRig rig({"init", ""}, SaslMessage(5, "final"));
    rig.m_transport->open();
    ASSERT_EQ(2u, rig.m_sasl->m_challenges.size());
    EXPECT_EQ("final", rig.m_sasl->m_challenges[1]); // the payload was stepped, not dropped
    EXPECT_EQ(Opening("init"), rig.m_inner->m_written);
}

TEST(TSaslTransportNegotiation, OversizeNegotiationPayloadIsRefusedBeforeAllocation)
{
    // A header announcing 4 GiB - 1 bytes and nothing behind it.
    SaslRig rig({"init", "r"}, std::string("\x02\xFF\xFF\xFF\xFF", 5));
    try
    {
        rig.m_transport->open();
        FAIL() << "open succeeded";
    }
    catch (const TTransportException& exception)
    {
        EXPECT_EQ(TTransportException::CORRUPTED_DATA, exception.getType());
        // The length must be reported as an unsigned number; read as signed, the same four bytes
        // would be -1.
        EXPECT_NE(std::string::npos, std::string(exception.what()).find("4294967295"));
    }
    EXPECT_EQ(1, rig.m_inner->m_reads); // the header only
}

TEST(TSaslTransportNegotiation, InnerTransportAlreadyOpenIsNotReopened)
{
    SaslRig rig({"init"}, SaslMessage(5, ""));
    // Opening the inner transport by hand sets its counter to 1, so a second open by the SASL
    // transport would show up as 2.
    rig.m_inner->open();
    rig.m_transport->open();
    EXPECT_EQ(1, rig.m_inner->m_opens);
    EXPECT_TRUE(rig.m_transport->isOpen());
    rig.m_transport->close();
    EXPECT_FALSE(rig.m_transport->isOpen());
}

// Data frames ---------------------------------------------------------------------------------

TEST(TSaslTransportFrames, ReadBufferSizeIsClamped)
{
    // Sizes are held between 1024 and 65536. The pairs take values below, at and above these
    // bounds, and the rig is never opened because the size is fixed at construction.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1024}, {1023, 1024}, {2048, 2048}, {65536, 65536},
                                                              {100000, 65536}};
    for (const auto& [requested, expected] : cases)
    {
        SaslRig rig({"init"}, "", requested);
        EXPECT_EQ(expected, rig.m_transport->getReadBufferSize()) << requested;
    }
}

TEST(TSaslTransportFrames, NegativeFrameLengthIsRefused)
{
    // The explicit count of 4 is needed because the bytes contain zeros; without it the string
    // would end after the first byte. As a signed 32-bit number they are the lowest negative
    // value.
    SaslRig rig({"init"}, SaslMessage(5, "") + std::string("\x80\x00\x00\x00", 4));
    rig.m_transport->open();
    std::uint8_t byte = 0;
    try
    {
        rig.m_transport->read(&byte, 1);
        FAIL() << "read succeeded";
    }
    catch (const TTransportException& exception)
    {
        EXPECT_STREQ("Frame size has negative value", exception.what());
    }
}

TEST(TSaslTransportFrames, EmptyFrameReadsNothingAndEndsReadAll)
{
    // Two empty frames are scripted because each call uses one up: read returns 0 for the first,
    // and readAll takes the 0 from the second as the end of the data.
    SaslRig rig({"init"}, SaslMessage(5, "") + SaslFrame("") + SaslFrame(""));
    rig.m_transport->open();
    std::uint8_t byte = 0;
    EXPECT_EQ(0u, rig.m_transport->read(&byte, 1));
    try
    {
        rig.m_transport->readAll(&byte, 1);
        FAIL() << "readAll succeeded";
    }
    catch (const TTransportException& exception)
    {
        EXPECT_EQ(TTransportException::END_OF_FILE, exception.getType());
        EXPECT_STREQ("No more data to read.", exception.what());
    }
}

TEST(TSaslTransportFrames, SmallReadsComeFromTheBufferAndLargeOnesStraightThrough)
{
    std::string big(5000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
    {
        // The repeating alphabet makes lost, repeated or swapped bytes visible, which a single
        // fill character would hide.
        big[i] = static_cast<char>('a' + i % 26);
    }
    SaslRig rig({"init"}, SaslMessage(5, "") + SaslFrame(big.substr(0, 3000)) + SaslFrame(big.substr(3000)), 1024);
    rig.m_transport->open();
    // Taken after open, so that the reads of the negotiation do not count.
    const int readsBefore = rig.m_inner->m_reads;

    EXPECT_EQ(big.substr(0, 10), Read(*rig.m_transport, 10));
    const int readsAfterSmall = rig.m_inner->m_reads;
    EXPECT_EQ(big.substr(10, 1000), Read(*rig.m_transport, 1000)); // still from the buffer
    // If the first fill took 1024 bytes, 14 are left after the two small reads. The request is
    // then met by those 14, the remaining 1976 of the first frame and the 2000 of the second.
    EXPECT_EQ(big.substr(1010, 3990), Read(*rig.m_transport, 3990)); // across the frame boundary
    EXPECT_EQ(2, readsAfterSmall - readsBefore);                       // length, then one buffer fill
}

TEST(TSaslTransportFrames, WritesGatherIntoOneFramePerFlush)
{
    SaslRig rig({"init"}, SaslMessage(5, ""));
    rig.m_transport->open();
    // Drops the negotiation messages, so that the comparisons below see data frames alone.
    rig.m_inner->m_written.clear();
    Write(*rig.m_transport, "abc");
    Write(*rig.m_transport, "defg");
    EXPECT_EQ("", rig.m_inner->m_written);
    rig.m_transport->flush();
    EXPECT_EQ(SaslFrame("abcdefg"), rig.m_inner->m_written);
    rig.m_transport->flush(); // nothing buffered: no empty frame
    EXPECT_EQ(SaslFrame("abcdefg"), rig.m_inner->m_written);
}

// The write buffer holds 65535 bytes, and each block starts with a new rig to try one way of
// reaching that limit. 1 + 65534 fills it exactly and sends nothing, while 2 + 65534 is one byte
// too many and pushes the earlier bytes out first.
TEST(TSaslTransportFrames, WritesAroundTheBufferSize)
{
    const std::string w65534(65534, 'x');
    const std::string w65535(65535, 'y');
    {
        SaslRig rig({"init"}, SaslMessage(5, ""));
        rig.m_transport->open();
        rig.m_inner->m_written.clear();
        Write(*rig.m_transport, "a");
        Write(*rig.m_transport, w65534); // fits exactly
        EXPECT_EQ("", rig.m_inner->m_written);
        rig.m_transport->flush();
        EXPECT_EQ(SaslFrame("a" + w65534), rig.m_inner->m_written);
    }
    {
        SaslRig rig({"init"}, SaslMessage(5, ""));
        rig.m_transport->open();
        rig.m_inner->m_written.clear();
        Write(*rig.m_transport, w65535); // into an empty buffer: buffered
        EXPECT_EQ("", rig.m_inner->m_written);
        rig.m_transport->flush();
        EXPECT_EQ(SaslFrame(w65535), rig.m_inner->m_written);
    }
    {
        SaslRig rig({"init"}, SaslMessage(5, ""));
        rig.m_transport->open();
        rig.m_inner->m_written.clear();
        Write(*rig.m_transport, "ab");
        Write(*rig.m_transport, w65535); // into a non-empty one: two frames at once
        // The waiting "ab" must leave before the large block, or the peer would receive the bytes
        // out of order. Nothing stays buffered, so the flush that follows adds no frame.
        EXPECT_EQ(SaslFrame("ab") + SaslFrame(w65535), rig.m_inner->m_written);
        rig.m_transport->flush();
        EXPECT_EQ(SaslFrame("ab") + SaslFrame(w65535), rig.m_inner->m_written);
    }
    {
        SaslRig rig({"init"}, SaslMessage(5, ""));
        rig.m_transport->open();
        rig.m_inner->m_written.clear();
        Write(*rig.m_transport, "ab");
        Write(*rig.m_transport, w65534); // does not fit, below the bypass size: buffered anew
        EXPECT_EQ(SaslFrame("ab"), rig.m_inner->m_written);
        rig.m_transport->flush();
        EXPECT_EQ(SaslFrame("ab") + SaslFrame(w65534), rig.m_inner->m_written);
    }
}

// Security layer --------------------------------------------------------------------------------

TEST(TSaslTransportSecurityLayer, FramesAreDecodedWholeAndWritesEncodedInPieces)
{
    auto inner = std::make_shared<ScriptedTransport>(SaslMessage(5, "") + SaslFrame("hello") + SaslFrame("!"));
    auto sasl = std::make_shared<WrappingSasl>(sasl::TSasl::GSSAPI_MAX_RECEIVE_SIZE, 4);
    TSaslClientTransport transport(sasl, inner, 2048);
    transport.open();
    EXPECT_TRUE(transport.isWrapping());
    EXPECT_EQ(4u, transport.getMaxOutputSize());
    // The frame is decoded as a whole although two bytes are asked for; "llo" is kept, and the
    // next read joins it with the "!" of the second frame.
    EXPECT_EQ("he", Read(transport, 2));
    EXPECT_EQ("llo!", Read(transport, 4));

    inner->m_written.clear();
    Write(transport, "abcdefghij");
    transport.flush();
    // Ten bytes with a limit of 4 give pieces of 4, 4 and 2, each encoded and framed separately.
    EXPECT_EQ(SaslFrame("#abcd") + SaslFrame("#efgh") + SaslFrame("#ij"), inner->m_written);
}

TEST(TSaslTransportSecurityLayer, FrameAboveTheMechanismsLimitIsRefusedUnallocated)
{
    struct Case
    {
        std::uint32_t m_limit;
        // The length announced in the frame's header, which does not count the header's own 4
        // bytes.
        std::uint32_t m_length;
        bool m_refused;
    };
    // The first length is 16777212; with the 4 header bytes it comes to 16777216, one more than
    // 0xFFFFFF. The last row is an ordinary 3-byte frame, which shows that the check lets valid
    // lengths through.
    const Case cases[] = {
        {sasl::TSasl::GSSAPI_MAX_RECEIVE_SIZE, 0xFFFFFF - 4 + 1, true}, // length + 4 above 0xFFFFFF
        {sasl::TSasl::DEFAULT_MAX_RECEIVE_SIZE, 0x7FFFFFFF, true},       // above the mechanism's limit
        {sasl::TSasl::DEFAULT_MAX_RECEIVE_SIZE, TSaslTransport::MAX_WRAPPED_FRAME, true}, // above the transport cap
        {sasl::TSasl::GSSAPI_MAX_RECEIVE_SIZE, 3, false}};
    for (const Case& c : cases)
    {
        // Just three bytes follow the header in every case, so the large frames have to be refused
        // on their announced length, without waiting for their content.
        auto inner = std::make_shared<ScriptedTransport>(SaslMessage(5, "") + KelvoTest::SaslBigEndian(c.m_length) +
                                                         "abc");
        TSaslClientTransport transport(std::make_shared<WrappingSasl>(c.m_limit, 65535), inner, 2048);
        transport.open();
        std::uint8_t bytes[3];
        if (c.m_refused)
        {
            EXPECT_THROW(transport.read(bytes, 3), sasl::SaslExceedRecBufSizeException) << c.m_length;
        }
        else
        {
            EXPECT_EQ(3u, transport.read(bytes, 3));
        }
    }
}
