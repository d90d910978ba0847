// The response side of the HTTP client: the status table, server errors, token expiry and
// the Retry-After decisions, read from scripted responses.

#include <gtest/gtest.h>

#include <functional>

#include "DSI/ConnectionTestSupport.h"
#include "HttpClientTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using KelvoTest::HttpEmptyResponse;
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::ScriptedTransport;

    /// What a hook of the recording client reported.
    struct HookSignal
    {
        // Name of the hook that raised, as the literal passed to Signal, so a row can compare it
        // as text.
        std::string m_hook;
        // Copy of the delay the client had worked out when the hook ran; the tables see -1 here
        // when no usable value was found.
        std::int32_t m_retryAfterValue = 0;
    };

    /// A client whose hooks record their call; with in_raise the Retry-After hooks end the
    /// exchange by raising a HookSignal, as the driver's client does.
    class RecordingHttpClient : public TETHttpClient
    {
    public:
        RecordingHttpClient(std::shared_ptr<ScriptedTransport> in_inner, TESettings* in_settings,
                            Kelvo::Support::ILogger* in_log, bool in_raise) :
            TETHttpClient(std::move(in_inner), "server.example", "", in_settings, in_log), m_raise(in_raise)
        {
        }

        // Hook names in call order. Signal adds the name before it raises, so a hook that ends the
        // exchange is listed as well.
        std::vector<std::string> m_calls;
        // Text given to the last HandleAccessTokenExpired call; a second call would overwrite it,
        // while m_calls would show both.
        std::string m_tokenExpiredText;

    protected:
        // Only records and returns, whatever m_raise says. The exchange therefore goes on after
        // it: a 400 still ends with its bad status, and a 200 still delivers its body.
        void HandleAccessTokenExpired(const kelvo_string& in_text) override
        {
            m_calls.push_back("HandleAccessTokenExpired");
            m_tokenExpiredText = in_text;
        }

        void HandleDisabledRetryAfter(TERetryAfterSetting& io_setting) override
        {
            Signal("HandleDisabledRetryAfter", io_setting);
        }

        void HandleMissingRetryAfterValues(TERetryAfterSetting& io_setting) override
        {
            Signal("HandleMissingRetryAfterValues", io_setting);
        }

        void HandleRetryException(TERetryAfterSetting& io_setting) override
        {
            Signal("HandleRetryException", io_setting);
        }

        void HandleTimeout(TERetryAfterSetting& io_setting) override
        {
            Signal("HandleTimeout", io_setting);
        }

    private:
        // Shared end of the four Retry-After hooks. With m_raise false it returns to the client,
        // which then has to finish the response by itself; with m_raise true the HookSignal
        // unwinds through read() up to the handler in Read.
        void Signal(const char* in_hook, TERetryAfterSetting& io_setting)
        {
            m_calls.push_back(in_hook);
            if (m_raise)
            {
                // Cleared through the reference, so the change lands in the client's own setting,
                // and before the throw, since nothing after it in this hook would run.
                io_setting.m_isCurrentResponse = false;
                // The value travels by copy, so the test can check it after the stack has unwound
                // without looking up which status entry was used.
                throw HookSignal{in_hook, io_setting.m_retryAfterValue};
            }
        }

        // Chooses between ending the exchange in the hook (true) and letting the client carry on
        // after the hook returns (false).
        bool m_raise;
    };

    /// How one response ended.
    struct Outcome
    {
        // Bytes that read() returned, at most two; stays empty when read() throws, because the
        // assignment is then skipped.
        std::string m_body;
        // Message of a transport error, empty when the read succeeded, when a hook raised or when
        // another kind of error passed through.
        std::string m_transportError;
        // Details of an error that TransportErrorOf let through, such as the authentication and
        // Retry-After errors, with its key, state and parameters.
        KelvoTest::Failure m_failure;
        // Empty unless a hook raised; tests use that to tell a hook's ending from an error's.
        std::string m_hookSignal;
        // Meaningful only when m_hookSignal is set; otherwise it keeps its 0, which is also a
        // valid delay.
        std::int32_t m_retryAfterValue = 0;
        std::vector<std::string> m_calls;
    };

    // Runs one complete exchange against a scripted response and sorts its ending into an Outcome.
    // Pass out_settings to inspect what the client left in the settings; without it they are gone
    // when the function returns. Pass in_raise as false to see what the client does once a
    // Retry-After hook has returned.
    Outcome Read(const std::string& in_response, const std::function<void(TESettings&)>& in_configure,
                 bool in_raise = true, TESettings* out_settings = nullptr, Kelvo::Support::ILogger* in_log = nullptr)
    {
        TESettings local;
        // Either object outlives the client, which is given its address: the local one is declared
        // earlier and so destroyed later.
        TESettings& settings = (nullptr == out_settings) ? local : *out_settings;
        // Settings are filled in before the client is built, so whatever it takes from them at
        // construction is already in place.
        in_configure(settings);
        auto inner = std::make_shared<ScriptedTransport>(in_response);
        RecordingHttpClient client(inner, &settings, in_log, in_raise);
        client.open();
        // One byte is enough of a request; the answer is scripted and does not depend on it.
        client.write(reinterpret_cast<const std::uint8_t*>("x"), 1);
        client.flush();
        Outcome outcome;
        // The nesting decides where an ending is reported. A HookSignal is caught innermost and
        // reaches neither helper; a transport error becomes text in the middle layer; anything
        // else passes through that layer, which leaves m_transportError empty, and is captured
        // here.
        outcome.m_failure = KelvoTest::CaptureFailure([&] {
            outcome.m_transportError = KelvoTest::TransportErrorOf([&] {
                try
                {
                    // Two bytes fit both bodies the tests script, "ok" and "xx". The string is
                    // then cut to the count returned, so a shorter read leaves no padding zeros in
                    // m_body.
                    std::string body(2, '\0');
                    const std::uint32_t got = client.read(reinterpret_cast<std::uint8_t*>(body.data()), 2);
                    outcome.m_body = body.substr(0, got);
                }
                catch (const HookSignal& signal)
                {
                    outcome.m_hookSignal = signal.m_hook;
                    outcome.m_retryAfterValue = signal.m_retryAfterValue;
                }
            });
        });
        // Copied last, so the hooks called during the read are included, and by value, because the
        // client is destroyed on return.
        outcome.m_calls = client.m_calls;
        return outcome;
    }

    // Configuration for rows that run on default settings; Read calls its function
    // unconditionally, so an empty std::function would throw.
    void NoChange(TESettings&)
    {
    }

    // Runs each response on fresh settings and checks all three possible results, body, transport
    // error and driver error, so a row also proves that the other two did not happen.
    TEST(TETHttpClientResponseTest, StatusTable)
    {
        struct Row
        {
            const char* m_name;
            std::string m_response;
            std::function<void(TESettings&)> m_configure;
            std::string m_body;
            std::string m_transportError;
            // Empty when no driver error is expected; m_parameter is then not looked at.
            std::string m_key;
            std::string m_parameter;
        };
        const auto samlBrowser = [](TESettings& s) {
            s.m_httpAuthType = 3;
            s.m_oauthMech = 1;
            s.m_oauthFlow = 0;
        };
        // Returns a function holding its own copy of the flow number, so it stays valid after this
        // call has ended. It differs from samlBrowser in m_oauthMech as well as in the flow.
        const auto oauthFlow = [](std::int32_t in_flow) {
            return [in_flow](TESettings& s) {
                s.m_httpAuthType = 3;
                s.m_oauthMech = 0;
                s.m_oauthFlow = in_flow;
            };
        };
        // The same status can end in different ways. A 401 or 403 without a server message is a
        // plain authentication error by default and "Token expired" for SAML or flow 3, but a
        // transport error for flow 1. A server message, when sent, takes the place of the generic
        // text, as the two 500 rows show. The SAML 302 counts as success and its body is
        // delivered.
        const Row rows[] = {
            {"200", HttpLengthResponse("ok"), NoChange, "ok", "", "", ""},
            {"200 without reason", "HTTP/1.1 200\r\n\r\n", NoChange, "",
             "Bad Status: No status message, status string is: HTTP/1.1 200", "", ""},
            {"no code", "HTTP/1.1\r\n\r\n", NoChange, "", "Bad Status: No status code, status string is: HTTP/1.1", "",
             ""},
            {"204", HttpEmptyResponse("204 No Content"), NoChange, "",
             "Bad Status: Unrecognized response:HTTP/1.1 204 No Content", "", ""},
            {"500 with server message", HttpLengthResponse("xx", "500 Server Error", "X-ThriftServer-Error-Message: boom\r\n"),
             NoChange, "", "HTTP Response code: 500 ,  boom", "", ""},
            {"500 without server message", HttpLengthResponse("xx", "500 Server Error"), NoChange, "",
             "Bad Status: Unrecognized response with no error message header. Status code: 500", "", ""},
            {"502 is not a retry status", HttpLengthResponse("xx", "502 Bad Gateway", "Retry-After: 5\r\n"), NoChange,
             "", "Bad Status: Unrecognized response with no error message header. Status code: 502", "", ""},
            {"403 without server message", HttpLengthResponse("xx", "403 Forbidden"), NoChange, "", "",
             "TEAuthErrorWithDetails", "Bad status with no error message: Unauthorized/Forbidden: Status code : 403"},
            {"401 with server message", HttpLengthResponse("xx", "401 Unauthorized", "X-ThriftServer-Error-Message: no\r\n"),
             NoChange, "", "", "TEAuthErrorWithDetails", "HTTP Response code: 401 ,  no"},
            {"SAML 401", HttpLengthResponse("xx", "401 Unauthorized"), samlBrowser, "", "", "TEAuthErrorWithDetails",
             "Token expired: 401"},
            {"OAuth flow 3 403", HttpLengthResponse("xx", "403 Forbidden"), oauthFlow(3), "", "",
             "TEAuthErrorWithDetails", "Token expired: 403"},
            {"OAuth flow 1 401", HttpLengthResponse("xx", "401 Unauthorized"), oauthFlow(1), "",
             "Unauthorized/Forbidden error response returned, but no token expired message received", "", ""},
            {"400 token expired", HttpLengthResponse("xx", "400 token has expired"), NoChange, "",
             "Bad Status: Unrecognized response with no error message header. Status code: 400", "", ""},
            {"SAML 302", HttpLengthResponse("ok", "302 Found", "Location: https://idp.example/x\r\n"), samlBrowser, "ok",
             "", "", ""},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings;
            const Outcome outcome = Read(row.m_response, row.m_configure, true, &settings);
            EXPECT_EQ(row.m_body, outcome.m_body);
            EXPECT_EQ(row.m_transportError, outcome.m_transportError);
            EXPECT_EQ(row.m_key, outcome.m_failure.m_keyOrText);
            if (!row.m_key.empty())
            {
                EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, outcome.m_failure.m_state);
                // ASSERT, because the next check indexes the first parameter and must not run on
                // an empty list.
                ASSERT_EQ(1u, outcome.m_failure.m_parameters.size());
                EXPECT_EQ(row.m_parameter, outcome.m_failure.m_parameters[0]);
            }
            // Whatever ends the exchange asks for a reset of the connection.
            EXPECT_EQ(row.m_body.empty(), settings.m_httpSettings.m_resetCxnWhenRetryOrException);
        }
    }

    // The response that reports the expiry also sets the authentication cookie, so clearing has to
    // win over the "abc" that arrives with it.
    TEST(TETHttpClientResponseTest, SamlTokenExpiryClearsTokenAndCookies)
    {
        TESettings settings;
        settings.m_httpAuthCookies = "hive.server2.auth";
        Read(HttpLengthResponse("xx", "401 Unauthorized", "Set-Cookie: hive.server2.auth=abc\r\n"),
             [](TESettings& s) {
                 s.m_httpAuthType = 3;
                 s.m_oauthMech = 1;
                 s.m_oauthFlow = 0;
                 // Token and flag start at the opposite of what is expected, so the checks below
                 // can pass only if the 401 changed them.
                 s.m_accessToken = "old";
                 s.m_samlSettings.m_isBrowserAuthNeeded = false;
             },
             true, &settings);
        EXPECT_TRUE(settings.m_accessToken.empty());
        EXPECT_TRUE(settings.m_samlSettings.m_isBrowserAuthNeeded);
        // at() throws for a missing name: the cookie entry has to remain, with its value emptied,
        // rather than be erased.
        EXPECT_TRUE(settings.m_httpSettings.m_cookies.at("hive.server2.auth").m_value.empty());
    }

    TEST(TETHttpClientResponseTest, TokenExpiredHookGetsTheLineOrTheValue)
    {
        {
            // Here the phrase is in the status line, and the hook must be called exactly once.
            const Outcome outcome = Read(HttpLengthResponse("xx", "400 token has expired"), NoChange);
            ASSERT_EQ(std::vector<std::string>{"HandleAccessTokenExpired"}, outcome.m_calls);
        }
        TESettings settings;
        // The client is built by hand because Outcome does not carry m_tokenExpiredText. The
        // phrase sits in a header of a successful response this time, so the body must still be
        // readable.
        auto inner = std::make_shared<ScriptedTransport>(HttpLengthResponse("ok", "200 OK", "X-Auth: token expired\r\n"));
        RecordingHttpClient client(inner, &settings, nullptr, true);
        client.open();
        client.write(reinterpret_cast<const std::uint8_t*>("x"), 1);
        client.flush();
        std::uint8_t body[2];
        client.readAll(body, 2);
        // The text is all that follows the colon, including the leading space.
        EXPECT_EQ(" token expired", client.m_tokenExpiredText);
    }

    TEST(TETHttpClientResponseTest, CapturedHeadersAndTheMaskedIdentifier)
    {
        KelvoTest::RecordingLogger logger;
        TESettings settings;
        Read(HttpLengthResponse("ok", "200 OK",
                                "Location: https://idp.example/a\r\nX-Hive-Client-Identifier: secret-id\r\n"
                                "Connection: close\r\n"),
             NoChange, true, &settings, &logger);
        // Captured values keep the space after the colon; code that uses them has to allow for it.
        EXPECT_EQ(" https://idp.example/a", settings.m_samlSettings.m_ssoRedirectLocation);
        EXPECT_EQ(" secret-id", settings.m_samlSettings.m_ssoClientIdentifier);
        EXPECT_TRUE(settings.m_httpSettings.m_isConnectionCloseReceived);
        // Checked together with the next line: the first proves that the header was logged at all,
        // the second that its value appears in none of the messages. Without the first, a client
        // that logged nothing would pass.
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "SSOClientIdentifierHeader header: *****"));
        EXPECT_FALSE(KelvoTest::AnyLogContains(logger, "secret-id"));
    }

    // Each row leads to one hook or to an error. The value is checked too, since the hooks receive
    // it even when no retry will follow, as in the disabled and timed-out rows.
    TEST(TETHttpClientResponseTest, RetryAfterTable)
    {
        struct Row
        {
            const char* m_name;
            std::string m_response;
            std::function<void(TESettings&)> m_configure;
            // Empty when the response must end in an error before any hook is called; m_value is
            // then ignored.
            std::string m_hook;
            std::int32_t m_value;
            std::string m_key;
        };
        // The default of 30 is switched on in both variants and only the listing of 503 differs,
        // so the two rows show that the list decides whether the default applies.
        const auto withDefault = [](bool in_listed) {
            return [in_listed](TESettings& s) {
                s.m_httpSettings.m_isUseDefaultRetryAfterVal = true;
                s.m_httpSettings.m_defaultRetryAfterVal = 30;
                if (in_listed)
                {
                    s.m_httpSettings.m_httpRespCodesAllowingDefaultRetryAfterVal.insert(503);
                }
            };
        };
        // A delay of 0 is a real value and goes to HandleRetryException, while an absent or
        // ignored header gives -1 and goes to HandleMissingRetryAfterValues. With 900 already
        // elapsed, a further 5 goes to HandleTimeout. A header of -5 reaches no hook and raises
        // the error.
        const Row rows[] = {
            {"503 with 30", HttpLengthResponse("xx", "503 Unavailable", "Retry-After: 30\r\n"), NoChange,
             "HandleRetryException", 30, ""},
            {"429 with 0", HttpLengthResponse("xx", "429 Too Many", "Retry-After: 0\r\n"), NoChange,
             "HandleRetryException", 0, ""},
            {"spaces", HttpLengthResponse("xx", "503 Unavailable", "Retry-After:    45  \r\n"), NoChange,
             "HandleRetryException", 45, ""},
            {"default allowed", HttpLengthResponse("xx", "503 Unavailable"), withDefault(true), "HandleRetryException",
             30, ""},
            {"default not allowed for the status", HttpLengthResponse("xx", "503 Unavailable"), withDefault(false),
             "HandleMissingRetryAfterValues", -1, ""},
            {"budget spent",
             HttpLengthResponse("xx", "503 Unavailable", "Retry-After: 5\r\n"),
             [](TESettings& s) { s.m_httpSettings.m_retryAfterSettings.at(503).m_elapsedTime = 900; }, "HandleTimeout",
             5, ""},
            {"disabled", HttpLengthResponse("xx", "429 Too Many", "Retry-After: 5\r\n"),
             [](TESettings& s) { s.m_httpSettings.m_retryAfterSettings.at(429).m_isRetryEnabled = false; },
             "HandleDisabledRetryAfter", 5, ""},
            {"header ignored by emulation", HttpLengthResponse("xx", "503 Unavailable", "Retry-After: 5\r\n"),
             [](TESettings& s) { s.m_httpSettings.m_emulateNoRetryAfter = true; }, "HandleMissingRetryAfterValues", -1,
             ""},
            {"negative", HttpLengthResponse("xx", "503 Unavailable", "Retry-After: -5\r\n"), NoChange, "", 0,
             "TEInvalidRetryAfterValueError"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings;
            const Outcome outcome = Read(row.m_response, row.m_configure, true, &settings);
            EXPECT_EQ(row.m_hook, outcome.m_hookSignal);
            if (!row.m_hook.empty())
            {
                EXPECT_EQ(row.m_value, outcome.m_retryAfterValue);
            }
            EXPECT_EQ(row.m_key, outcome.m_failure.m_keyOrText);
            if (!row.m_key.empty())
            {
                EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, outcome.m_failure.m_state);
                // The error's parameter is the status code as text, not the refused value: the row
                // with -5 reports "503".
                EXPECT_EQ(std::vector<std::string>{"503"}, outcome.m_failure.m_parameters);
            }
            // Looks at the 503 entry for each row, the 429 ones included, so it must be true for
            // the "budget spent" row and false for the rest.
            EXPECT_EQ("HandleTimeout" == row.m_hook, settings.m_httpSettings.m_retryAfterSettings.at(503).m_isRetryTimedOut);
            EXPECT_TRUE(settings.m_httpSettings.m_resetCxnWhenRetryOrException);
        }
    }

    // With in_raise false the hook returns and the client ends the read with a bad status. The
    // server's "busy" is then found in m_serverErrorMessage, not in the text of the exception.
    TEST(TETHttpClientResponseTest, RetryStatusKeepsTheServerMessageAndBaseHooksEndWithBadStatus)
    {
        TESettings settings;
        const Outcome outcome =
            Read(HttpLengthResponse("xx", "503 Unavailable", "X-ThriftServer-Error-Message: busy\r\nRetry-After: 1\r\n"),
                 NoChange, false, &settings);
        EXPECT_EQ("Bad Status: Unrecognized response with no error message header. Status code: 503",
                  outcome.m_transportError);
        EXPECT_EQ("HTTP Response code: 503 ,  busy", settings.m_httpSettings.m_serverErrorMessage.GetAsUTF8());
        EXPECT_EQ(std::vector<std::string>{"HandleRetryException"}, outcome.m_calls);
    }

    TEST(TETHttpClientResponseTest, UnreadableRetryAfterRaisesAndMarksTheConnection)
    {
        // The date form is refused like any other text: the delay is whole seconds only.
        for (const char* value : {"soon", "Sun, 06 Nov 1994 08:49:37 GMT"})
        {
            SCOPED_TRACE(value);
            TESettings settings;
            const Outcome outcome = Read(HttpLengthResponse("xx", "503 Unavailable",
                                                            std::string("Retry-After: ") + value + "\r\n"),
                                         NoChange, true, &settings);
            EXPECT_TRUE(outcome.m_failure.m_thrown);
            // The text is refused while being parsed, so no Retry-After hook is reached.
            EXPECT_TRUE(outcome.m_hookSignal.empty());
            EXPECT_TRUE(settings.m_httpSettings.m_resetCxnWhenRetryOrException);
        }
    }

    // Surrounding spaces are dropped and a sign is accepted: -3 parses here, and the refusal of
    // negative delays seen in RetryAfterTable is a separate step. Trailing text as in "7s" is an
    // error rather than a 7.
    TEST(TETHttpClientResponseTest, RetryAfterValueForms)
    {
        EXPECT_EQ(7, TETHttpClient::ParseRetryAfterValue(" 7 "));
        EXPECT_EQ(-3, TETHttpClient::ParseRetryAfterValue("-3"));
        for (const char* bad : {"", "7s", "Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 UTC",
                                "Sunday, 06-Nov-94 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        {
            SCOPED_TRACE(bad);
            EXPECT_THROW(TETHttpClient::ParseRetryAfterValue(bad), Kelvo::Support::ErrorException);
        }
    }

    TEST(TETHttpClientResponseTest, EmulatedStatusCodeReplacesTheReceivedOne)
    {
        // The scripted response is a 200 that would normally deliver its body. With 429 in its
        // place the retry path runs, and the delay of 9 still comes from the header actually
        // received.
        const Outcome outcome = Read(HttpLengthResponse("xx", "200 OK", "Retry-After: 9\r\n"), [](TESettings& s) {
            s.m_httpSettings.m_isHttpRespCodeEmulationEnabled = true;
            s.m_httpSettings.m_emulatedHttpRespCode = "429";
        });
        EXPECT_EQ("HandleRetryException", outcome.m_hookSignal);
        EXPECT_EQ(9, outcome.m_retryAfterValue);
    }
}
