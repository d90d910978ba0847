// The local sign-in listener and its OAuth 2.0 kind: binding, the redirect with its state
// check, the reply pages and hostile browsers.


#include <thread>

#include <gtest/gtest.h>

#include "ProcessThreads.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerOAuth2.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "tools/Socket.h"

namespace
{
    using Kelvo::ThriftExtension::TESettings;
    using Kelvo::ThriftExtension::WebServerOAuth2;
    using KelvoTest::Exchange;
    using KelvoTest::FirstParameterOf;
    using KelvoTest::GetRequest;
    using KelvoTest::KeyOf;
    using KelvoTest::LoopbackClient;

    /// Holds a loopback port as another program would.
    class PortHolder
    {
    public:
        // Port 0 lets the system choose a port, which is then read back into m_port. When the bind
        // fails the socket stays negative and the port 0, so callers ask IsHeld first. Some tests
        // use a failed bind as proof that the listener has the port.
        explicit PortHolder(const char* in_host = "127.0.0.1", int in_port = 0)
        {
            Kelvo::sock_init();
            m_socket = Kelvo::sock_bind(in_host, in_port, true);
            if (m_socket >= 0)
            {
                Kelvo::sock_addr(m_socket, nullptr, &m_port, nullptr, 0);
            }
        }

        ~PortHolder()
        {
            Kelvo::sock_close(m_socket);
            // Balances the sock_init of the constructor, which runs whether or not the bind works.
            Kelvo::sock_exit();
        }

        bool IsHeld() const
        {
            return m_socket >= 0;
        }

        int Port() const
        {
            return m_port;
        }

    private:
        Kelvo::kelvo_socket m_socket = -1;
        int m_port = 0;
    };

    // Counts the threads of the whole process, so a test that compares two counts must not start
    // threads of its own in between.
    std::size_t ThreadCount()
    {
        return KelvoTest::CountThreads();
    }

    class WebServerOAuth2Test : public ::testing::Test
    {
    protected:
        // Gives a running listener on a free port that accepts the state "xyz". The state is set
        // before Start, so no connection can be served without it.
        std::unique_ptr<WebServerOAuth2> StartListener(std::uint32_t in_timeout = 0)
        {
            auto server = std::make_unique<WebServerOAuth2>(m_settings, &m_log, in_timeout, std::uint16_t(0), false);
            server->SetExpectedState("xyz");
            server->Start();
            return server;
        }

        // Settings and log are used by the listener for as long as it lives. As fixture members
        // they outlive the listener that a test holds in a local variable.
        TESettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    // Binding -----------------------------------------------------------------------------------

    TEST_F(WebServerOAuth2Test, PortZeroBindsAFreePortOnBothLoopbackAddresses)
    {
        WebServerOAuth2 server(m_settings, &m_log, 0, std::uint16_t(0), false);
        // The port is bound by the constructor: GetPort is valid here although Start was not
        // called.
        ASSERT_GT(server.GetPort(), 0);
        // Nobody else can take the port on either loopback address now.
        PortHolder ipv4("127.0.0.1", server.GetPort());
        EXPECT_FALSE(ipv4.IsHeld());
        PortHolder ipv6("::1", server.GetPort());
        // On a machine without an IPv6 loopback this bind fails as well, so the check holds there
        // too.
        EXPECT_FALSE(ipv6.IsHeld());
    }

    TEST_F(WebServerOAuth2Test, BusyPortWithoutRetryOrTimeThrowsWithThatPort)
    {
        PortHolder busy;
        ASSERT_TRUE(busy.IsHeld());
        // Both values of the retry setting must give the same error, since a time-out of 0 leaves
        // no time for a second attempt.
        for (const bool retry : {false, true})
        {
            m_settings.m_isEnableWebServerSocketBindRetry = retry;
            try
            {
                // A time-out of 0: one attempt, even with retry on.
                WebServerOAuth2 server(m_settings, &m_log, 0, static_cast<std::uint16_t>(busy.Port()), true);
                ADD_FAILURE() << "bound a busy port";
            }
            catch (const Kelvo::Support::ErrorException& error)
            {
                EXPECT_EQ("TEWebServerFailedToStartPortConflicts", KeyOf(error));
                // The parameter is the port in decimal, which tells the user which port is in
                // conflict.
                EXPECT_EQ(std::to_string(busy.Port()), FirstParameterOf(error));
            }
        }
    }

    TEST_F(WebServerOAuth2Test, BusyPortWithRetryAndSteppingMovesOn)
    {
        PortHolder busy;
        ASSERT_TRUE(busy.IsHeld());
        m_settings.m_isEnableWebServerSocketBindRetry = true;
        m_settings.m_webServerSocketBindRetryInterval = 1;
        // The last argument allows the listener to step to other ports. The holder keeps its port
        // for the whole test, so repeated attempts on the same port alone could not succeed.
        WebServerOAuth2 server(m_settings, &m_log, 30, static_cast<std::uint16_t>(busy.Port()), true);
        // Only a higher port is asked for, not the next one, because that one may be in use as
        // well.
        EXPECT_GT(server.GetPort(), busy.Port());
    }

    TEST_F(WebServerOAuth2Test, BusyPortWithRetryButNoSteppingGivesUpAfterTheTimeOut)
    {
        PortHolder busy;
        ASSERT_TRUE(busy.IsHeld());
        m_settings.m_isEnableWebServerSocketBindRetry = true;
        m_settings.m_webServerSocketBindRetryInterval = 50;
        try
        {
            // Stepping is off and the port is never released, so only the time-out of 1 second
            // ends the attempts. The error is the same as for a single failed attempt.
            WebServerOAuth2 server(m_settings, &m_log, 1, static_cast<std::uint16_t>(busy.Port()), false);
            ADD_FAILURE() << "bound a busy port";
        }
        catch (const Kelvo::Support::ErrorException& error)
        {
            EXPECT_EQ("TEWebServerFailedToStartPortConflicts", KeyOf(error));
            EXPECT_EQ(std::to_string(busy.Port()), FirstParameterOf(error));
        }
    }

    TEST_F(WebServerOAuth2Test, PortTakenOnlyOnIpv6LoopbackCountsAsBusy)
    {
        PortHolder ipv6("::1");
        if (!ipv6.IsHeld())
        {
            GTEST_SKIP() << "no IPv6 loopback here";
        }
        try
        {
            WebServerOAuth2 server(m_settings, &m_log, 0, static_cast<std::uint16_t>(ipv6.Port()), false);
            ADD_FAILURE() << "bound a port another program holds on [::1]";
        }
        catch (const Kelvo::Support::ErrorException& error)
        {
            EXPECT_EQ("TEWebServerFailedToStartPortConflicts", KeyOf(error));
        }
    }

    TEST_F(WebServerOAuth2Test, PortListTakesTheFirstFreePort)
    {
        PortHolder busy;
        ASSERT_TRUE(busy.IsHeld());
        // The second entry is 0: the server binds a free port itself (a port chosen here and
        // released could be taken by another test first).
        const std::vector<std::uint16_t> ports = {static_cast<std::uint16_t>(busy.Port()), 0};
        // This constructor takes a list and tries its ports in order: the first is held by the
        // test, so the second has to be used.
        WebServerOAuth2 server(m_settings, &m_log, 0, ports);
        EXPECT_NE(0, server.GetPort());
        EXPECT_NE(busy.Port(), server.GetPort());

        struct Case
        {
            std::vector<std::uint16_t> m_ports;
            const char* m_key;
            // A string and not a pointer, because the expected port is known only at run time.
            std::string m_parameter;
        };
        // An empty list has its own key and no parameter, since there is no port to name. A list
        // with only busy ports gives the conflict error with the port.
        const Case cases[] = {
            {{}, "TEWebServerFailedToStartNoPort", ""},
            {{static_cast<std::uint16_t>(busy.Port())}, "TEWebServerFailedToStartPortConflicts", std::to_string(busy.Port())},
        };
        for (const Case& test : cases)
        {
            try
            {
                WebServerOAuth2 failing(m_settings, &m_log, 0, test.m_ports);
                ADD_FAILURE() << test.m_key;
            }
            catch (const Kelvo::Support::ErrorException& error)
            {
                EXPECT_EQ(test.m_key, KeyOf(error));
                EXPECT_EQ(test.m_parameter, FirstParameterOf(error));
            }
        }
    }

    // The redirect ------------------------------------------------------------------------------

    TEST_F(WebServerOAuth2Test, WrongStateChangesNothingAndTheGenuineRedirectWins)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        // Another local page plants its own code: no reply, nothing stored, still listening.
        EXPECT_EQ("", Exchange(port, GetRequest("/?code=planted&state=guess", port)));
        // A missing state is refused just like a wrong one.
        EXPECT_EQ("", Exchange(port, GetRequest("/?code=planted", port)));
        // Before the genuine redirect a request for the icon gets no reply. Afterwards it may get
        // the success page, as a later test shows.
        EXPECT_EQ("", Exchange(port, GetRequest("/favicon.ico", port)));
        EXPECT_EQ("", server->GetToken());

        // The same listener answers the fifth...
        const std::string reply = Exchange(port, GetRequest("/?code=abc&state=xyz", port));
        EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html; charset=utf-8\r\n"));
        EXPECT_NE(std::string::npos, reply.find("Please close this window.</body><script>"));
        EXPECT_NE(std::string::npos, reply.find("}, 5000);"));
        // Waits for the listener to end by itself. No Interrupt is sent, so it is the genuine
        // redirect that has to end it.
        server->Join();
        EXPECT_EQ("abc", server->GetToken());
        // The refused connections before the redirect count as errors only when no token arrives.
        // Here they must leave no trace.
        EXPECT_EQ(nullptr, server->GetErrorException());
        EXPECT_FALSE(server->HasError());
    }

    TEST_F(WebServerOAuth2Test, ContentLengthOfTheReplyIsItsBodyLength)
    {
        auto server = StartListener();
        // Here the state comes before the code, the other way round than in the test above: the
        // order of the fields does not matter.
        const std::string reply = Exchange(server->GetPort(), GetRequest("/?state=xyz&code=abc", server->GetPort()));
        const std::size_t separator = reply.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, separator);
        const std::size_t field = reply.find("Content-Length: ");
        // The body starts 4 characters after the separator was found, and the number 16 characters
        // after the start of its field. A reply of 300 characters with the separator at 100 must
        // announce 196.
        EXPECT_EQ(reply.size() - separator - 4, std::stoul(reply.substr(field + 16)));
    }

    TEST_F(WebServerOAuth2Test, ErrorRedirectEndsTheSignInWithAnEscapedPage)
    {
        struct Case
        {
            const char* m_query;
            const char* m_detail;
            const char* m_message;
        };
        // The page shows the description escaped, while GetErrorMessage returns it decoded only:
        // "%3Cimg+src%3Dx%3E%26" becomes "<img src=x>&" for the caller and "&lt;img
        // src=x&gt;&amp;" in the page. Without a description the message is empty and the page
        // points to the server logs.
        const Case cases[] = {
            {"/?state=xyz&error=access_denied&error_description=User+cancelled", "Authorization failed.User cancelled You may",
             "User cancelled"},
            {"/?state=xyz&error=access_denied&error_description=%3Cimg+src%3Dx%3E%26", "failed.&lt;img src=x&gt;&amp; You",
             "<img src=x>&"},
            {"/?state=xyz&error=server_error", "failed. Please check server logs for details. You may close", ""},
        };
        for (const Case& test : cases)
        {
            auto server = StartListener();
            const std::string reply = Exchange(server->GetPort(), GetRequest(test.m_query, server->GetPort()));
            EXPECT_NE(std::string::npos, reply.find(test.m_detail)) << reply;
            // An error redirect with the right state ends the listener just as a code does, so
            // Join returns without an Interrupt.
            server->Join();
            EXPECT_TRUE(server->HasError());
            EXPECT_EQ(test.m_message, server->GetErrorMessage());
            EXPECT_EQ("", server->GetToken());
            // A refusal sent in the redirect is reported by HasError and GetErrorMessage.
            // GetErrorException stays null, because the listener itself did its work.
            EXPECT_EQ(nullptr, server->GetErrorException());
        }
    }

    TEST_F(WebServerOAuth2Test, PageIconAfterTheRedirectGetsTheSuccessPage)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        // Both connections open before the redirect is read, as a browser does.
        LoopbackClient redirect(port);
        // Connecting now makes the icon's connection wait at the listener before the redirect is
        // handled. Opened later, it might find the port closed.
        LoopbackClient icon(port);
        redirect.Send(GetRequest("/?code=abc&state=xyz", port));
        // Reading to the end makes sure the redirect has been answered before the icon is asked
        // for.
        EXPECT_NE(std::string::npos, redirect.ReadToEnd().find("Please close this window."));
        icon.Send(GetRequest("/favicon.ico", port));
        // The listener may have stopped before the icon request arrived: then nothing is sent.
        const std::string iconReply = icon.ReadToEnd();
        EXPECT_TRUE(iconReply.empty() || (std::string::npos != iconReply.find("Please close this window.")));
        server->Join();
        EXPECT_EQ("abc", server->GetToken());
    }

    TEST_F(WebServerOAuth2Test, RequestsOfForeignHostsOrOriginsAreRefused)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        const std::string query = "/?code=abc&state=xyz";
        // Code and state are right wherever a query is sent, so the refusal comes from the rest: a
        // foreign host, a wrong port, no Host, a foreign Origin, two Host fields, and request
        // lines without a target.
        const std::string requests[] = {
            "GET " + query + " HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port) + "\r\n\r\n",
            "GET " + query + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port + 1) + "\r\n\r\n",
            "GET " + query + " HTTP/1.1\r\n\r\n",
            GetRequest(query, port, "Origin: https://attacker.example\r\n"),
            "GET " + query + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\nHost: a\r\n\r\n",
            "GET\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n",
            "G\r\n\r\n",
        };
        for (const std::string& request : requests)
        {
            // A refused request gets no bytes back, and the loop goes on with the same listener,
            // so none of them may end it.
            EXPECT_EQ("", Exchange(port, request)) << request;
        }
        EXPECT_EQ("", server->GetToken());
        // Header names are caseless; the loopback names are all accepted.
        const std::string reply =
            Exchange(port, "GET " + query + " HTTP/1.1\r\nhOST: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        EXPECT_NE(std::string::npos, reply.find("200 OK"));
        server->Join();
        EXPECT_EQ("abc", server->GetToken());
    }

    TEST_F(WebServerOAuth2Test, RedirectOverIpv6Loopback)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        LoopbackClient client(port, true);
        // Leaving the test here destroys a running listener, which stops its thread and
        // connections itself.
        if (!client.IsConnected())
        {
            GTEST_SKIP() << "no IPv6 loopback here";
        }
        // Written out by hand because GetRequest always names "localhost". An IPv6 address stands
        // in brackets in the Host field, which keeps its colons apart from the one before the
        // port.
        client.Send("GET /?code=v6&state=xyz HTTP/1.1\r\nHost: [::1]:" + std::to_string(port) + "\r\n\r\n");
        EXPECT_NE(std::string::npos, client.ReadToEnd().find("200 OK"));
        server->Join();
        EXPECT_EQ("v6", server->GetToken());
    }

    // Ends without a token ----------------------------------------------------------------------

    TEST_F(WebServerOAuth2Test, InterruptWithoutConnectionsReportsNoConnection)
    {
        auto server = StartListener(120);
        // Sent at once, so the test does not wait for the time-out of 120. That number is only
        // expected back as the parameter of the error.
        server->Interrupt();
        ASSERT_NE(nullptr, server->GetErrorException());
        EXPECT_EQ("TEWebServerNoConnection", KeyOf(*server->GetErrorException()));
        EXPECT_EQ("120", FirstParameterOf(*server->GetErrorException()));
    }

    TEST_F(WebServerOAuth2Test, FailedConnectionsAreListedInAcceptOrder)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        // Exchange returns only when the listener has closed the connection, so the first one is
        // finished before the second is opened and the numbering is certain.
        Exchange(port, GetRequest("/?code=abc", port));
        Exchange(port, GetRequest("/?code=abc&state=nope", port));
        server->Interrupt();
        const Kelvo::Support::ErrorException* error = server->GetErrorException();
        ASSERT_NE(nullptr, error);
        EXPECT_EQ("TESSOFailedGetToken", KeyOf(*error));
        const std::string list = FirstParameterOf(*error);
        // Connections are numbered from 0 in the order they were accepted. The first request had
        // no state, the second a wrong one, and each entry names its own reason.
        const std::size_t first = list.find("Error from connection #0: ");
        const std::size_t second = list.find("Error from connection #1: ");
        ASSERT_NE(std::string::npos, first);
        ASSERT_NE(std::string::npos, second);
        EXPECT_LT(first, second);
        EXPECT_NE(std::string::npos, list.find("TEOAuthStateValueNotPresent", first));
        EXPECT_NE(std::string::npos, list.find("TEOAuthStateNotMatch", second));
    }

    TEST_F(WebServerOAuth2Test, HostileClientsAreBoundedAndAllJoined)
    {
        // Taken before the listener exists, so that the count after its destruction can be
        // compared with it.
        const std::size_t threadsBefore = ThreadCount();
        auto server = StartListener();
        const int port = server->GetPort();
        {
            // Twenty silent connections at once: at most eight are served at a time.
            std::vector<std::unique_ptr<LoopbackClient>> silent;
            for (int i = 0; i < 20; ++i)
            {
                silent.push_back(std::make_unique<LoopbackClient>(port));
                // The system completes a connection on a listening socket before the program
                // accepts it, so all twenty connect although not all are served.
                ASSERT_TRUE(silent.back()->IsConnected());
            }
            // One thread for the listener and one for each served connection: with 3 threads
            // before and a cap of 8, no more than 12 may run.
            EXPECT_LE(ThreadCount(), threadsBefore + 1 + Kelvo::ThriftExtension::WebServer::MAX_LIVE_CONNECTIONS);
        }
        // A megabyte of header: refused at 16 KiB, without the listener holding it.
        {
            LoopbackClient huge(port);
            huge.Send("GET /?state=xyz&code=big HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                      "\r\nX-Filler: " + std::string(1024 * 1024, 'a') + "\r\n\r\n");
            // The listener stops reading long before the end of the header, so Send may fail. Only
            // the close matters here.
            huge.ReadToEnd();
        }
        // A negative number, one far too large, two numbers and a hexadecimal one. Each comes with
        // the right state and a code, so the length alone must get the request refused.
        for (const char* length : {"-5", "1000000000", "12 34", "0x10"})
        {
            EXPECT_EQ("", Exchange(port, GetRequest("/?state=xyz&code=cl", port, std::string("Content-Length: ") + length + "\r\n")));
        }
        {
            // Bare line feeds never end a line: nothing is read as a request.
            LoopbackClient lfOnly(port);
            // The client closes at the end of the block without waiting for an answer.
            lfOnly.Send("GET /?code=lf&state=xyz HTTP/1.1\nHost: localhost:" + std::to_string(port) + "\n\n");
        }
        // None of the codes sent so far ("big", "cl", "lf") may have been stored, although they
        // came with the right state.
        EXPECT_EQ("", server->GetToken());
        // After all this the listener must still serve an ordinary redirect.
        EXPECT_NE(std::string::npos, Exchange(port, GetRequest("/?code=abc&state=xyz", port)).find("200 OK"));
        server->Join();
        EXPECT_EQ("abc", server->GetToken());
        EXPECT_EQ(nullptr, server->GetErrorException());
        // The listener is destroyed before the threads are counted, so any thread it left running
        // would show as a difference from the first count.
        server.reset();
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }

    TEST_F(WebServerOAuth2Test, SilentConnectionsAtTheCapDoNotHoldOffTheRedirect)
    {
        const std::size_t threadsBefore = ThreadCount();
        // The listener's time-out equals the read time of its connections, so connections that
        // held their places until their read time ran out would outlast the listener.
        auto server = StartListener(Kelvo::ThriftExtension::WebConnection::MAX_READ_SECONDS);
        const int port = server->GetPort();
        const std::size_t cap = Kelvo::ThriftExtension::WebServer::MAX_LIVE_CONNECTIONS;
        std::vector<std::unique_ptr<LoopbackClient>> silent;
        for (std::size_t i = 0; i < cap; ++i)
        {
            silent.push_back(std::make_unique<LoopbackClient>(port));
            ASSERT_TRUE(silent.back()->IsConnected());
        }
        // Every silent connection has its place: the listener's thread and one per connection.
        for (int i = 0; (i < 2000) && (ThreadCount() < threadsBefore + 1 + cap); ++i)
        {
            // Connections are accepted on the listener's own thread, so their threads appear some
            // time after the clients have connected. 2000 rounds of 10 ms allow about 20 seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The count must be exact: below it a place would still be free, and the browser's
        // connection would then push nobody out.
        ASSERT_EQ(threadsBefore + 1 + cap, ThreadCount());

        // The browser's connection makes the connection waiting longest give way, and only
        // that one: the other seven are still waited for.
        LoopbackClient browser(port);
        ASSERT_TRUE(browser.IsConnected());
        // silent[0] connected first and has waited longest. Waiting for its close also makes sure
        // that the change of places has happened before the others are checked.
        EXPECT_EQ("", silent[0]->ReadToEnd());
        for (std::size_t i = 1; i < cap; ++i)
        {
            // The check only peeks and does not wait, so it neither delays the test nor takes
            // anything from the connection.
            EXPECT_FALSE(silent[i]->IsClosedByPeer()) << i;
        }
        // The new connection holds the freed place, so its request is answered while the other
        // seven are still silent.
        ASSERT_TRUE(browser.Send(GetRequest("/?code=abc&state=xyz", port)));
        EXPECT_NE(std::string::npos, browser.ReadToEnd().find("200 OK"));
        server->Join();
        EXPECT_EQ("abc", server->GetToken());
        EXPECT_EQ(nullptr, server->GetErrorException());
        server.reset();
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }

    TEST_F(WebServerOAuth2Test, OversizedRequestsAreReportedAsBufferFull)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        {
            LoopbackClient huge(port);
            // 64 KiB of filler is four times the 16 KiB at which a header is refused.
            huge.Send(GetRequest("/", port, "X-Filler: " + std::string(64 * 1024, 'a') + "\r\n"));
            // Waits until the listener has closed the connection. An Interrupt before that could
            // end it for another reason than the full buffer.
            huge.ReadToEnd();
        }
        server->Interrupt();
        ASSERT_NE(nullptr, server->GetErrorException());
        EXPECT_NE(std::string::npos, FirstParameterOf(*server->GetErrorException()).find("TEWebServerHttpBufferFull"));
    }

    TEST_F(WebServerOAuth2Test, DestroyingARunningListenerStopsEveryConnection)
    {
        const std::size_t threadsBefore = ThreadCount();
        auto server = StartListener();
        // One client sends nothing and the other a header without its closing blank line, so both
        // connections are waiting for data when the listener is destroyed.
        LoopbackClient silent(server->GetPort());
        LoopbackClient partial(server->GetPort());
        partial.Send("GET /?code=abc&state=xyz HTTP/1.1\r\n");
        // Neither Interrupt nor Join is called first: the destructor alone has to stop the
        // listener and its connections.
        server.reset();
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }
}

namespace
{
    TEST(WebServerFormTest, FormSplittingRules)
    {
        using Entries = std::vector<std::pair<std::string, std::string>>;
        // A '+' becomes a space and "%21" a "!", while the invalid "%zz" stays as it is. Empty
        // pieces are skipped, and of a repeated name the last value stays. "a=1=2" has two equals
        // signs and gives no entry, "b" gives an empty value, and "=v" is taken as the name "v"
        // without a value.
        const struct
        {
            const char* m_text;
            Entries m_entries;
        } cases[] = {
            {"a=1&b=x+y%21", {{"a", "1"}, {"b", "x y!"}}},
            {"a=1&&a=2", {{"a", "2"}}},
            {"a=1=2&b", {{"b", ""}}},
            {"=v&c=%zz", {{"v", ""}, {"c", "%zz"}}},
            {"", {}},
        };
        for (const auto& test : cases)
        {
            Entries entries;
            Kelvo::ThriftExtension::SplitFormEntries(test.m_text, entries, nullptr);
            // Comparing the vectors checks the order of the entries as well as their content.
            EXPECT_EQ(test.m_entries, entries) << test.m_text;
        }
        // Starts as true, so the false below proves that GetFormEntry wrote the flag. The flag is
        // what tells a missing field from one with an empty value.
        bool found = true;
        EXPECT_EQ("", Kelvo::ThriftExtension::GetFormEntry({{"a", "1"}}, "b", &found));
        EXPECT_FALSE(found);
        // Covers the five characters with a meaning in HTML text and attributes: both angle
        // brackets, both kinds of quotes and the ampersand.
        EXPECT_EQ("&lt;a href=&quot;x&quot;&gt;&amp;&#39;", Kelvo::ThriftExtension::HtmlEscape("<a href=\"x\">&'"));
    }
}
