// The local sign-in listener under concurrent browsers: racing redirects, wrong states and
// an interrupt from the flow's thread while connections run.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerOAuth2.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace
{
    using Kelvo::ThriftExtension::TESettings;
    using Kelvo::ThriftExtension::WebServerOAuth2;

    // Of the twelve browsers, numbers 0, 3, 6 and 9 send code "c0" with the genuine state, the
    // other eight send "c1" or "c2" with a forged one. The expected token is therefore the same
    // whichever genuine request wins the race.
    TEST(WebServerConcurrentTest, RacingBrowsersLeaveOneGenuineCode)
    {
        TESettings settings;
        WebServerOAuth2 server(settings, nullptr, 0, std::uint16_t(0), false);
        server.SetExpectedState("xyz");
        server.Start();
        const int port = server.GetPort();
        std::vector<std::thread> browsers;
        for (int i = 0; i < 12; ++i)
        {
            browsers.emplace_back([port, i] {
                const std::string state = (0 == i % 3) ? "xyz" : "forged";
                KelvoTest::LoopbackClient client(port);
                // A genuine redirect ends the listener, so a slower browser may find the port
                // closed. That is a valid outcome and not reported.
                if (client.IsConnected())
                {
                    client.Send(KelvoTest::GetRequest("/?code=c" + std::to_string(i % 3) + "&state=" + state, port));
                    client.ReadToEnd();
                }
            });
        }
        for (std::thread& browser : browsers)
        {
            browser.join();
        }
        server.Join();
        // Only requests with the genuine state carry code "c0".
        EXPECT_EQ("c0", server.GetToken());
        EXPECT_EQ(nullptr, server.GetErrorException());
    }

    TEST(WebServerConcurrentTest, InterruptWhileConnectionsRead)
    {
        TESettings settings;
        WebServerOAuth2 server(settings, nullptr, 0, std::uint16_t(0), false);
        server.SetExpectedState("xyz");
        server.Start();
        // Held by pointer because a LoopbackClient can be neither copied nor moved. The vector
        // keeps the connections open until the test ends.
        std::vector<std::unique_ptr<KelvoTest::LoopbackClient>> silent;
        for (int i = 0; i < 4; ++i)
        {
            silent.push_back(std::make_unique<KelvoTest::LoopbackClient>(server.GetPort()));
            // The request line has no end, so the listener's connections are still waiting for
            // more when the interrupt comes.
            silent.back()->Send("GET /?code=x");
        }
        // Joining this thread shows that Interrupt returns although four connections are
        // unfinished.
        std::thread interrupter([&server] { server.Interrupt(); });
        interrupter.join();
        EXPECT_EQ("", server.GetToken());
        EXPECT_NE(nullptr, server.GetErrorException());
    }
}
