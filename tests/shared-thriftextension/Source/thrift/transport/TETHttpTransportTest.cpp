/*
 * Checks how the HTTP transport frames messages, by feeding scripted bytes to a client and
 * comparing the body it delivers or the error it raises. The cases go from well-formed lengths and
 * chunks, through responses that must be refused or are cut off, to the layout of the request
 * itself. A client can serve several exchanges, each a Send followed by a read, and bytes left in
 * its buffer carry over to the next one. The tests rely on this both ways: a pipelined response
 * must survive, while the rest of a refused one must be dropped.
 */
#include <gtest/gtest.h>

#include "HttpClientTestSupport.h"

namespace
{
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::ScriptedHttpClient;
    using KelvoTest::TransportErrorOf;

    struct FramingCase
    {
        const char* m_name;
        std::string m_response;
        // Piece size for the scripted transport; small values such as 1 and 3 split status lines,
        // headers and chunk sizes across reads.
        std::size_t m_segment;
        std::string m_body;
    };

    TEST(TETHttpTransportTest, FramedBodiesAreDelivered)
    {
        // More than 5000 bytes in one header line, which must still be accepted; the refusal limit
        // is tested further down.
        const std::string longHeader = "X-Long: " + std::string(5000, 'a') + "\r\n";
        // Chunk sizes are hexadecimal: 1a is 26, matching the 26 letters that follow. Extensions
        // after the semicolon and trailers after the last chunk are consumed without showing up in
        // the body. For "gzip, chunked" only the chunking is undone, so "abc" arrives as sent.
        const FramingCase cases[] = {
            {"length", HttpLengthResponse("hello world"), 0, "hello world"},
            {"length in small segments", HttpLengthResponse("hello world"), 3, "hello world"},
            {"length of several slices", HttpLengthResponse(std::string(200000, 'q')), 4096, std::string(200000, 'q')},
            {"chunks with extension and trailers",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n1a\r\n" +
                 std::string(26, 'z') + "\r\n0\r\nX-Trailer: 1\r\nX-Other: 2\r\n\r\n",
             0, "hello" + std::string(26, 'z')},
            {"gzip then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 1,
             "abc"},
            {"chunked in capitals", "HTTP/1.1 200 OK\r\ntransfer-encoding: CHUNKED \r\n\r\n3\r\nabc\r\n0\r\n\r\n", 0,
             "abc"},
            // Header names and codings are matched whole: neither of these is a length or chunks.
            {"longer header names", "HTTP/1.1 200 OK\r\nContent-Length-X: 99\r\nTransfer-Encoding-X: chunked\r\n"
                                    "Content-Length: 3\r\n\r\nabc", 0, "abc"},
            {"coding ending in chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: notchunked\r\nContent-Length: 3\r\n\r\nabc",
             0, "abc"},
            {"100 then 200", "HTTP/1.1 100 Continue\r\n\r\n" + HttpLengthResponse("final"), 0, "final"},
            {"length with spaces", "HTTP/1.1 200 OK\r\nContent-Length:     4\r\n\r\nbody", 0, "body"},
            {"header longer than the line buffer", HttpLengthResponse("ok", "200 OK", longHeader), 0, "ok"},
        };
        for (const FramingCase& row : cases)
        {
            SCOPED_TRACE(row.m_name);
            ScriptedHttpClient client(row.m_response, row.m_segment);
            client.Send();
            // Asks for exactly the expected number of bytes, so the comparison covers the body
            // from its first byte to its last.
            EXPECT_EQ(row.m_body, client.ReadBody(row.m_body.size()));
            EXPECT_FALSE(client.m_settings.m_httpSettings.m_resetCxnWhenRetryOrException);
        }
    }

    TEST(TETHttpTransportTest, OneSegmentNeedsNoFurtherReadAndPipelinedResponsesStayBuffered)
    {
        // Both responses arrive in the first read. The second Send must not discard what is
        // buffered, which is why the read count is still 1 after "second".
        ScriptedHttpClient client(HttpLengthResponse("first") + HttpLengthResponse("second"));
        client.Send();
        EXPECT_EQ("first", client.ReadBody(5));
        EXPECT_EQ(1, client.m_inner->m_reads);
        client.Send();
        EXPECT_EQ("second", client.ReadBody(6));
        EXPECT_EQ(1, client.m_inner->m_reads);
    }

    TEST(TETHttpTransportTest, NeitherLengthNorChunksIsAnEmptyBody)
    {
        // With no framing header the body counts as empty and read() returns 0, rather than
        // treating the bytes up to the close as the body.
        ScriptedHttpClient client("HTTP/1.1 200 OK\r\nServer: x\r\n\r\n");
        client.Send();
        std::uint8_t byte = 0;
        EXPECT_EQ(0u, client.m_client->read(&byte, 1));
    }

    struct RefusedCase
    {
        const char* m_name;
        std::string m_response;
        // Only a fragment of the message, searched for anywhere in it.
        std::string m_error;
    };

    // Each refused response carries a complete second response as its tail. After the error
    // that tail must be gone: the next exchange reads only what comes after it.
    TEST(TETHttpTransportTest, RefusedResponsesLeaveNoStaleBytes)
    {
        const std::string smuggled = HttpLengthResponse("STALE");
        // The limits are met from both sides: ffffffff still fits 32 bits and is refused for the
        // message size, while 100000000 has one digit too many and is refused as a chunk size. In
        // the summing row, 1 + ffffffff gives 4294967296, which 32 bits would hold as 0.
        const RefusedCase cases[] = {
            {"length and chunks",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\n" + smuggled,
             "both Content-Length and chunked"},
            {"length before chunks",
             "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
             "both Content-Length and chunked"},
            {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + smuggled,
             "Bad chunk size: zz"},
            {"chunk size with junk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5x\r\nhello\r\n" + smuggled,
             "Bad chunk size: 5x"},
            {"chunk data longer than its size",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n0\r\n\r\n" + smuggled,
             "chunk data longer than its size"},
            {"oversize header line",
             "HTTP/1.1 200 OK\r\nX-Big: " +
                 std::string(Kelvo::ThriftExtension::TETHttpTransport::MAX_HTTP_LINE_LENGTH + 10, 'b') + "\r\n\r\n" +
                 smuggled,
             "HTTP line longer than"},
            {"length above the message limit", "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n" + smuggled,
             "exceeds the maximum message size"},
            {"chunk above the message limit",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\n" + smuggled,
             "exceeds the maximum message size"},
            // Chunk sizes are 32 bits: a wider one is refused before it reaches the sum, so a
            // size that would wrap the running total back to zero never gets through.
            {"chunk size wider than 32 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\n" + smuggled,
             "Bad chunk size: 100000000"},
            {"chunk size wrapping the sum",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\nffffffffffffffff\r\n" + smuggled,
             "Bad chunk size: ffffffffffffffff"},
            {"chunks summing above the message limit",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\nffffffff\r\n" + smuggled,
             "exceeds the maximum message size"},
        };
        for (const RefusedCase& row : cases)
        {
            SCOPED_TRACE(row.m_name);
            ScriptedHttpClient client(row.m_response);
            client.Send();
            // One byte is enough to ask for. In the rows whose first chunk is a good "a", the
            // error must still come, so the chunks are checked through before any of the body is
            // handed out.
            const std::string error = TransportErrorOf([&] { client.ReadBody(1); });
            EXPECT_NE(std::string::npos, error.find(row.m_error)) << error;
            EXPECT_TRUE(client.m_settings.m_httpSettings.m_resetCxnWhenRetryOrException);

            // Added only after the error. "STALE" and "fresh" have the same length, so leftover
            // bytes would be read in full and show up in the comparison.
            client.m_inner->Add(HttpLengthResponse("fresh"));
            client.Send();
            EXPECT_EQ("fresh", client.ReadBody(5));
        }
    }

    // A negative length is raised as an ErrorException, not as a transport error, and the
    // connection must be marked for a reset all the same.
    TEST(TETHttpTransportTest, BadContentLengthRaisesAndMarksTheConnection)
    {
        ScriptedHttpClient client("HTTP/1.1 200 OK\r\nContent-Length: -4\r\n\r\nbody");
        client.Send();
        EXPECT_THROW(client.ReadBody(4), Kelvo::Support::ErrorException);
        EXPECT_TRUE(client.m_settings.m_httpSettings.m_resetCxnWhenRetryOrException);
    }

    TEST(TETHttpTransportTest, CutOffResponsesFailAndReopeningStartsClean)
    {
        // Ten bytes are promised and five arrive, so the client runs out of input in the middle of
        // the body.
        ScriptedHttpClient client("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort");
        client.Send();
        EXPECT_EQ("Could not refill buffer", TransportErrorOf([&] { client.ReadBody(10); }));

        client.m_client->close();
        EXPECT_FALSE(client.m_client->isOpen());
        // The script is replaced and rewound before open(), so the new connection reads from its
        // start. The client must also have dropped its own leftovers, or "short" would come ahead
        // of "again".
        client.m_inner->m_bytes = HttpLengthResponse("again");
        client.m_inner->Rewind();
        client.m_client->open();
        EXPECT_TRUE(client.m_client->isOpen());
        client.Send();
        EXPECT_EQ("again", client.ReadBody(5));
    }

    TEST(TETHttpTransportTest, RequestIsOnePostWithTheBodyAfterTheHeaders)
    {
        ScriptedHttpClient client(HttpLengthResponse("x"));
        client.Send("thrift-bytes");
        const std::string& written = client.m_inner->m_written;
        // ASSERT, because with nothing written size() - 16 below would wrap around and substr
        // would throw.
        ASSERT_EQ(0u, written.rfind("POST ", 0));
        // The last 16 characters are the 4 of the blank line that ends the headers and the 12 of
        // "thrift-bytes", so nothing may follow the body.
        EXPECT_EQ("\r\n\r\nthrift-bytes", written.substr(written.size() - 16));
        // Headers and body go out under a single flush, and the exchange is counted once.
        EXPECT_EQ(1, client.m_inner->m_flushes);
        EXPECT_EQ(1u, client.m_settings.m_httpSettings.m_httpRequestCount);
    }
}
