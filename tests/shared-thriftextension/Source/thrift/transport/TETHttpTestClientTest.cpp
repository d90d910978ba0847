// The status-emulation client: answered locally, or sent with the status line replaced.

#include <gtest/gtest.h>

#include "HttpClientTestSupport.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpTestClient.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::ScriptedTransport;
    using KelvoTest::TransportErrorOf;

    struct EmulationRun
    {
        // Request bytes that reached the scripted transport; empty means the request was held
        // back.
        std::string m_written;
        // Reads made on the scripted transport; 0 means the response was produced without it.
        int m_reads = 0;
        std::string m_body;
        std::string m_error;
    };

    // Sends one request through the emulating client and reads up to two bytes. The scripted
    // server would always answer 200 with "ok", so any other result comes from the emulation.
    EmulationRun RunEmulated(bool in_enabled, bool in_applied, bool in_sendToServer, const std::string& in_statusLine)
    {
        TESettings settings;
        settings.m_httpSettings.m_enableHttpApiRetryEmulationTest = in_enabled;
        settings.m_httpSettings.m_emulatedHttpStatus.m_isApplied = in_applied;
        settings.m_httpSettings.m_emulatedHttpStatus.m_isSendToServer = in_sendToServer;
        settings.m_httpSettings.m_emulatedHttpStatus.m_statusLine = in_statusLine;
        auto inner = std::make_shared<ScriptedTransport>(HttpLengthResponse("ok"));
        TETHttpTestClient client(inner, "server.example", "", &settings, nullptr);
        client.open();
        client.write(reinterpret_cast<const std::uint8_t*>("request"), 7);
        client.flush();
        EmulationRun run;
        // If read() throws, the assignment to m_body is skipped, so an error goes with an empty
        // body.
        run.m_error = TransportErrorOf([&] {
            std::uint8_t body[2];
            const std::uint32_t got = client.read(body, 2);
            run.m_body.assign(reinterpret_cast<const char*>(body), got);
        });
        // The test shares ownership of the transport, so its records can be read after the
        // exchange.
        run.m_written = inner->m_written;
        run.m_reads = inner->m_reads;
        return run;
    }

    // The emulated line goes through the usual status handling, so a local 500 gives the same
    // error text as a received one.
    TEST(TETHttpTestClientTest, LocalAnswerWritesAndReadsNothing)
    {
        const EmulationRun run = RunEmulated(true, true, false, "HTTP/1.1 500 Emulated");
        EXPECT_TRUE(run.m_written.empty());
        EXPECT_EQ(0, run.m_reads);
        EXPECT_EQ("Bad Status: Unrecognized response with no error message header. Status code: 500", run.m_error);
    }

    TEST(TETHttpTestClientTest, SentRequestsKeepTheServerHeadersAndBody)
    {
        struct Row
        {
            const char* m_name;
            bool m_enabled;
            bool m_applied;
            bool m_sendToServer;
            std::string m_statusLine;
            std::string m_body;
            std::string m_error;
        };
        // A status line is set in each row but takes effect only in the second, where both
        // switches and m_isApplied are true. In the third, m_isApplied alone changes nothing: the
        // request is sent and "ok" comes back.
        const Row rows[] = {
            {"not applied", true, false, false, "HTTP/1.1 500 Emulated", "ok", ""},
            {"send to server, replaced", true, true, true, "HTTP/1.1 204 Emulated", "",
             "Bad Status: Unrecognized response:HTTP/1.1 204 Emulated"},
            {"emulation off but applied", false, true, false, "HTTP/1.1 200 Emulated", "ok", ""},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const EmulationRun run = RunEmulated(row.m_enabled, row.m_applied, row.m_sendToServer, row.m_statusLine);
            // rfind with position 0 tests the prefix only: the request must have been written.
            EXPECT_EQ(0u, run.m_written.rfind("POST ", 0));
            EXPECT_EQ(row.m_body, run.m_body);
            EXPECT_EQ(row.m_error, run.m_error);
        }
    }

    TEST(TETHttpTestClientTest, LongEmulatedLineGrowsTheLineBuffer)
    {
        // 13 characters plus 1500 make a line of 1513. It is a 200 answered locally, so the read
        // ends without an error and without the server's "ok".
        const std::string line = "HTTP/1.1 200 " + std::string(1500, 'r');
        const EmulationRun run = RunEmulated(true, true, false, line);
        EXPECT_TRUE(run.m_written.empty());
        EXPECT_TRUE(run.m_error.empty()) << run.m_error;
        EXPECT_TRUE(run.m_body.empty());
    }
}
