/*
 * Downloads single result files from a loopback HTTPS server and checks how the handler reports
 * each ending: success, expired link, refused link, wrong size, bad LZ4 data, cancellation or too
 * many straggler restarts. Most tests go through HandlerTestRun, which runs a handler on the
 * calling thread and copies its results out, and then compare them with the server's recorded
 * requests and the query's log. The fixture's server and query last for a whole test, so routes,
 * settings and request counts carry over from one run to the next within it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "DataEngine/DownloadTestSupport.h"

namespace
{
    using Kelvo::Tolva::TolvaResultFileDownloadHandler;
    using Kelvo::Tolva::TolvaResultFileDownloadManager;
    using Kelvo::Tolva::TolvaResultLink;
    using KelvoTest::DownloadTestQuery;
    using KelvoTest::DownloadTestRoute;
    using KelvoTest::LoopbackHttpsFileServer;

    // Holds copies of the results, so they can be checked after the handler that produced them is
    // gone. The flags start as false and the strings empty.
    struct HandlerTestOutcome
    {
        bool m_isSuccess = false;
        bool m_isExpired = false;
        bool m_isCancelled = false;
        std::string m_error;
        std::string m_bytes;
    };

    // Runs one download to its end before reading anything, because the result getters throw on a
    // handler that has not run. Without a manager the handler gets a null pointer in its place.
    HandlerTestOutcome HandlerTestRun(DownloadTestQuery& io_query, const TolvaResultLink& in_link,
                                      TolvaResultFileDownloadManager* in_manager = nullptr)
    {
        TolvaResultFileDownloadHandler handler(&io_query.Context(), in_link, in_manager, false);
        handler.Run();
        HandlerTestOutcome outcome;
        outcome.m_isSuccess = handler.IsFileDownloadedSuccessfully();
        outcome.m_isExpired = handler.IsDownloadLinkExpired();
        outcome.m_isCancelled = handler.IsOperationCancelled();
        outcome.m_error = handler.GetErrorMessage();
        // Taking the file hands over ownership. A null pointer becomes an empty string here, and a
        // second TakeFile must return null whether or not the download succeeded.
        std::unique_ptr<std::string> file = handler.TakeFile();
        outcome.m_bytes = file ? *file : std::string();
        EXPECT_EQ(nullptr, handler.TakeFile());
        return outcome;
    }

    class HandlerFixture : public ::testing::Test
    {
    protected:
        // Declaration order matters: the server and the query are both built from m_tls.
        KelvoTest::DownloadTestTls m_tls;
        LoopbackHttpsFileServer m_server{m_tls.Server()};
        DownloadTestQuery m_query{m_tls};
    };

    TEST_F(HandlerFixture, LinkExpiryIsCheckedInWholeSecondsBeforeTheRequest)
    {
        const std::string file = KelvoTest::DownloadTestBytes(100, 1);
        m_server.SetRoute("/f", DownloadTestRoute{200, file});
        struct Case
        {
            const char* m_what;
            std::int64_t m_expiryFromNow;
            bool m_isNegative;
            bool m_isExpired;
        };
        // The remaining time is cut to whole seconds before it is compared: 10999 ms gives 10 and
        // still downloads, while 9999 ms gives 9 and counts as expired.
        const Case cases[] = {
            {"10.999 s left: 10 whole seconds, not below the buffer", 10999, false, false},
            {"9.999 s left: 9 whole seconds", 9999, false, true},
            {"expiring now", 0, false, true},
            {"expired", -1, false, true},
            {"a negative expiry downloads", 0, true, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The server's request count keeps growing over the cases, so each one compares
            // against its own starting value. An unchanged count for an expired link shows that
            // the expiry was checked before anything was sent.
            const std::size_t before = m_server.RequestsFor("/f");
            TolvaResultLink link = m_query.Link(m_server.Url("/f?sig=s3cr3t"), 0, 10, 100);
            // The -5 is an absolute expiry time below zero, which is logged and then ignored. The
            // "expired" case is different: its -1 is an offset, giving a valid time one
            // millisecond in the past.
            link.expiryTime = c.m_isNegative ? -5 : (m_query.m_clock.UtcMillisecondsNow() + c.m_expiryFromNow);
            const HandlerTestOutcome outcome = HandlerTestRun(m_query, link);
            EXPECT_EQ(c.m_isExpired, outcome.m_isExpired);
            EXPECT_EQ(!c.m_isExpired, outcome.m_isSuccess) << outcome.m_error;
            EXPECT_EQ(c.m_isExpired ? before : before + 1, m_server.RequestsFor("/f"));
            if (!c.m_isExpired)
            {
                EXPECT_EQ(file, outcome.m_bytes);
            }
        }
        EXPECT_NE(std::string::npos, m_query.AllLogText().find("Invalid result file URL link expiry. It's a negative value."));
    }

    TEST_F(HandlerFixture, UnsafeLinksAreRefusedWithoutARequest)
    {
        m_server.SetRoute("/f", DownloadTestRoute{200, "0123456789"});
        struct Case
        {
            const char* m_what;
            std::string m_url;
            std::map<std::string, std::string> m_headers;
            std::int64_t m_bytes;
        };
        // The ldap and http rows use the live server's port, so they point at a listening socket
        // and not at a dead address.
        const std::string port = std::to_string(m_server.Port());
        // The header and size rows use the server's valid HTTPS address, so only the header or the
        // size can cause their refusal. The last size is 1099511627776 bytes; the cast to 64 bits
        // comes before the shift because a 32-bit int cannot be shifted by 40.
        const Case cases[] = {
            {"a local file", "file:///etc/passwd", {}, 10},
            {"a directory server", "ldap://127.0.0.1:" + port + "/f", {}, 10},
            {"plain HTTP while TLS is required", "http://127.0.0.1:" + port + "/f", {}, 10},
            {"not a URL", "::", {}, 10},
            {"a header with CR LF", m_server.Url("/f"), {{"x-a", "v\r\nX-Injected: 1"}}, 10},
            {"a header name with LF", m_server.Url("/f"), {{"x-a\nb", "v"}}, 10},
            {"a negative size", m_server.Url("/f"), {}, -1},
            {"a size beyond any budget", m_server.Url("/f"), {}, std::int64_t(1) << 40},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            TolvaResultLink link = m_query.Link(c.m_url, 0, 1, c.m_bytes);
            link.__set_httpHeaders(c.m_headers);
            const HandlerTestOutcome outcome = HandlerTestRun(m_query, link);
            EXPECT_FALSE(outcome.m_isSuccess);
            // A refused link must not look like an expired one; the two endings are reported
            // separately.
            EXPECT_FALSE(outcome.m_isExpired);
            EXPECT_NE(std::string::npos, outcome.m_error.find("The result file link was refused: ")) << outcome.m_error;
        }
        // Checked once after the loop, this covers all the cases: none of them may have reached
        // the server.
        EXPECT_TRUE(m_server.Requests().empty());
    }

    TEST_F(HandlerFixture, ResponsesAreClassifiedByStatusAndSize)
    {
        const std::string file = KelvoTest::DownloadTestBytes(1000, 2);
        const std::string frame = KelvoTest::DownloadTestLz4(file);
        const std::string checksummed = KelvoTest::DownloadTestLz4(file, true);
        std::string wrongChecksum = checksummed;
        // XOR with a non-zero value changes the byte whatever it was. The last byte of this frame
        // belongs to the content checksum, so the compressed data stays intact and only the
        // checksum is wrong.
        wrongChecksum.back() = static_cast<char>(wrongChecksum.back() ^ 0x5a);
        struct Case
        {
            const char* m_what;
            DownloadTestRoute m_route;
            std::int64_t m_bytesNum;
            bool m_isLz4;
            std::set<std::int64_t> m_expiryCodes;
            bool m_isSuccess;
            bool m_isExpired;
            const char* m_error;
        };
        // Sizes sit right at the limits: for an expected 1000 bytes the bodies have 1000, 1001 and
        // 999. The 500 row sends exactly 1000 bytes, so the status has to decide and not the size.
        // With LZ4 the expected size is that of the decompressed data, so the body may be as large
        // as LZ4F_compressFrameBound(1000), and the row one byte above that must fail on size
        // before decompression gives its own error. The end mark and the content checksum take
        // four bytes each, hence the cuts of 4.
        const Case cases[] = {
            {"200 with the file", {200, file}, 1000, false, {}, true, false, ""},
            {"403 is expiry by default", {403, "denied"}, 1000, false, {}, false, true, "The result file URL had expired."},
            {"403 is expiry when listed", {403, "denied"}, 1000, false, {403}, false, true, "The result file URL had expired."},
            {"404 with 403 listed fails", {404, "gone"}, 1000, false, {403}, false, false, "HTTP status 404"},
            {"a 500 body of exactly bytesNum bytes is no file", {500, file}, 1000, false, {403}, false, false,
             "HTTP status 500"},
            {"a redirect is neither followed nor taken", {302, "", "Location: /elsewhere\r\n"}, 1000, false, {403}, false,
             false, "HTTP status 302"},
            {"one byte over bytesNum", {200, file + "x"}, 1000, false, {}, false, false, "had exceeded the expected file size"},
            {"one byte short", {200, file.substr(1)}, 1000, false, {}, false, false,
             "has 999 bytes which is different than the expected file size of 1000 bytes"},
            {"LZ4 of the file", {200, frame}, 1000, true, {}, true, false, ""},
            {"LZ4 decompressing to fewer bytes", {200, frame}, 1001, true, {}, false, false,
             "DSLZ4FDecompressedDataSmallerThanExpectedError"},
            {"LZ4 decompressing to more bytes", {200, frame}, 999, true, {}, false, false, "DSLZ4FCompressedDataMissedError"},
            {"LZ4 body beyond the largest frame of bytesNum", {200, std::string(LZ4F_compressFrameBound(1000, nullptr) + 1, 'z')},
             1000, true, {}, false, false, "had exceeded the expected file size"},
            {"a corrupt LZ4 frame", {200, "not a frame at all"}, 1000, true, {}, false, false, "DSLZ4FDecompressionError"},
            // All the file's bytes but not the frame's end: a cut transfer, not the file.
            {"an LZ4 frame cut before its end mark", {200, frame.substr(0, frame.size() - 4)}, 1000, true, {}, false, false,
             "DSLZ4FDecompressionError"},
            {"an LZ4 frame cut before its content checksum", {200, checksummed.substr(0, checksummed.size() - 4)}, 1000, true,
             {}, false, false, "DSLZ4FDecompressionError"},
            {"an LZ4 frame with a wrong content checksum", {200, wrongChecksum}, 1000, true, {}, false, false,
             "DSLZ4FDecompressionError"},
            {"an LZ4 frame with its content checksum", {200, checksummed}, 1000, true, {}, true, false, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            m_server.SetRoute("/f", c.m_route);
            // Route, expiry codes and LZ4 flag are all set again for each case, since the query is
            // shared and would otherwise keep the previous row's values. An empty set leaves the
            // default in force, under which 403 means expired.
            m_query.m_settings.m_resultFileUrlExpiryHttpCodes = c.m_expiryCodes;
            m_query.Context().m_isResultLZ4Compressed = c.m_isLz4;
            const HandlerTestOutcome outcome = HandlerTestRun(m_query, m_query.Link(m_server.Url("/f?sig=abc"), 0, 5, c.m_bytesNum));
            EXPECT_EQ(c.m_isSuccess, outcome.m_isSuccess) << outcome.m_error;
            EXPECT_EQ(c.m_isExpired, outcome.m_isExpired);
            if (c.m_isSuccess)
            {
                EXPECT_EQ(file, outcome.m_bytes);
                EXPECT_TRUE(outcome.m_error.empty());
            }
            else
            {
                EXPECT_NE(std::string::npos, outcome.m_error.find(c.m_error)) << outcome.m_error;
                // A decompression error reads as its message, never as the exception's dump.
                EXPECT_EQ(std::string::npos, outcome.m_error.find("Unformatted")) << outcome.m_error;
            }
        }
        // The 302 row names /elsewhere as its target; no request there shows that the redirect was
        // not followed.
        EXPECT_EQ(0u, m_server.RequestsFor("/elsewhere"));
    }

    TEST_F(HandlerFixture, TheLinkHeadersAreSentAndTheSizeCheckSettingIsHonoured)
    {
        const std::string file = KelvoTest::DownloadTestBytes(300, 3);
        // The body is 304 bytes for a link that promises 300.
        m_server.SetRoute("/f", DownloadTestRoute{200, file + "tail"});
        TolvaResultLink link = m_query.Link(m_server.Url("/f"), 0, 1, 300);
        link.__set_httpHeaders({{"x-amz-key", "k1"}, {"x-other", "v2"}});
        // "0": no check while receiving; the size still fails at the end.
        m_query.m_settings.m_isEnableLumbrelResultFileSizeCheck = Kelvo::Support::kelvo_wstring(u"0");
        HandlerTestOutcome outcome = HandlerTestRun(m_query, link);
        EXPECT_FALSE(outcome.m_isSuccess);
        EXPECT_NE(std::string::npos, outcome.m_error.find("exceeded")) << outcome.m_error;
        const KelvoTest::HttpRecordedRequest request = m_server.Requests().back();
        EXPECT_EQ("k1", request.Header("x-amz-key"));
        EXPECT_EQ("v2", request.Header("x-other"));

        // The link still carries both headers, so the setting alone must keep them from being
        // sent. The route now serves exactly 300 bytes, so this run can succeed.
        m_query.m_settings.m_isEnableAdditionalHttpHeadersForLumbrel = false;
        m_server.SetRoute("/f", DownloadTestRoute{200, file});
        outcome = HandlerTestRun(m_query, link);
        EXPECT_TRUE(outcome.m_isSuccess) << outcome.m_error;
        EXPECT_FALSE(m_server.Requests().back().HasHeader("x-amz-key"));
    }

    TEST_F(HandlerFixture, CurlErrorEmulationFailsEveryAttempt)
    {
        m_server.SetRoute("/f", DownloadTestRoute{200, "0123456789"});
        // The route would serve a correct 10-byte file, so the failure can only come from the
        // emulation. The expected text is taken from libcurl itself, which keeps the test
        // independent of its wording.
        m_query.m_settings.m_isEnableCurlErrorEmulationForLumbrel = true;
        const HandlerTestOutcome outcome = HandlerTestRun(m_query, m_query.Link(m_server.Url("/f"), 0, 1, 10));
        EXPECT_FALSE(outcome.m_isSuccess);
        EXPECT_EQ(curl_easy_strerror(static_cast<CURLcode>(55)), outcome.m_error);
    }

    TEST_F(HandlerFixture, AnUntrustedServerFailsTheTransfer)
    {
        m_server.SetRoute("/f", DownloadTestRoute{200, "0123456789"});
        KelvoTest::TestCertificateAuthority other("Other Root");
        // The client now trusts only a root that did not issue the server's certificate.
        // Verification fails during the TLS handshake, before any HTTP request is sent, so the
        // server records none.
        m_query.m_settings.m_sslSettings.m_trustedCaCertsPemFile = other.Root().m_certFile;
        const HandlerTestOutcome outcome = HandlerTestRun(m_query, m_query.Link(m_server.Url("/f"), 0, 1, 10));
        EXPECT_FALSE(outcome.m_isSuccess);
        EXPECT_FALSE(outcome.m_error.empty());
        // The certificate error reads as its message, never as the exception's dump.
        EXPECT_EQ(std::string::npos, outcome.m_error.find("Unformatted")) << outcome.m_error;
        EXPECT_TRUE(m_server.Requests().empty());
    }

    TEST_F(HandlerFixture, PooledHandlesAreReusedPerHostAndSettings)
    {
        const std::string file = KelvoTest::DownloadTestBytes(64, 4);
        m_server.SetRoute("/f", DownloadTestRoute{200, file});
        // HandlerTestRun builds a new handler each time, so a cURL handle can only pass from one
        // run to the next through this shared manager.
        TolvaResultFileDownloadManager manager(&m_query.m_logger);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(HandlerTestRun(m_query, m_query.Link(m_server.Url("/f"), 0, 1, 64), &manager).m_isSuccess);
        }
        // One kept-alive connection served all three.
        EXPECT_EQ(3u, m_server.Requests().size());
        EXPECT_NE(std::string::npos, m_query.AllLogText().find("Acquired cURL handle from pool for hostname: 127.0.0.1"));
    }

    TEST_F(HandlerFixture, ASynchronousHandlerThatNeverRanRefusesItsResults)
    {
        TolvaResultFileDownloadHandler handler(&m_query.Context(), m_query.Link(m_server.Url("/f"), 0, 1, 10), nullptr, false);
        // A plain try block is used because the message key has to be checked as well as the type.
        // ADD_FAILURE covers the case where the getter returns normally.
        try
        {
            handler.IsFileDownloadedSuccessfully();
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaResultFileDownloadNotCompletedError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        }
        EXPECT_THROW(handler.TakeFile(), Kelvo::Support::ErrorException);
    }

    // Sets up a query in which a slow download is certain to be judged a straggler. One finished
    // file out of a batch of two meets the quantile of 0.5, so the fast download switches
    // mitigation on. The slow route then stalls after 10 of 1000 bytes on each attempt, and the
    // test moves the clock forward instead of really waiting.
    TEST_F(HandlerFixture, AGatedStragglerIsRestartedOnceThenTheBudgetIsSpent)
    {
        const std::string fast = KelvoTest::DownloadTestBytes(1000, 5);
        m_server.SetRoute("/fast", DownloadTestRoute{200, fast});
        DownloadTestRoute stalled{200, KelvoTest::DownloadTestBytes(1000, 6)};
        stalled.m_stallAfter = 10;
        m_server.SetRoute("/slow", stalled);
        m_query.m_settings.m_isEnableStragglerDownloadMitigation = true;
        m_query.m_settings.m_stragglerDownloadQuantile = 0.5;
        m_query.m_settings.m_stragglerDownloadMultiplier = 1.0;
        m_query.m_settings.m_stragglerDownloadPadding = 0;
        // With a maximum of 0, the stragglers counted here exceed what the query allows. Together
        // with the synchronous fallback this turns m_isDownloadAsync off, which the last check
        // confirms.
        m_query.m_settings.m_maximumStragglersPerQuery = 0;
        m_query.m_settings.m_isEnableSynchronousDownloadFallback = true;
        m_query.Context().m_stragglerManager.SetNumUrlsInBatch(2);

        EXPECT_TRUE(HandlerTestRun(m_query, m_query.Link(m_server.Url("/fast"), 0, 1, 1000)).m_isSuccess);
        // An ASSERT, because going on without mitigation would leave the stalled transfer with
        // nothing to end it, and the join below would block.
        ASSERT_TRUE(m_query.Context().m_stragglerManager.IsMitigationActive());

        TolvaResultFileDownloadHandler handler(&m_query.Context(), m_query.Link(m_server.Url("/slow"), 1, 1, 1000), nullptr,
                                               false);
        // Run blocks while the server holds the transfer, so it needs its own thread while this
        // one advances the clock.
        std::thread download([&handler] { handler.Run(); });
        // Each time the server holds an attempt at the gate, an hour passes on the clock:
        // the attempt becomes a straggler at its next progress call.
        for (int stalled = 1; stalled <= 2; ++stalled)
        {
            // The clock may only move once the attempt has reached its stall. The second pass
            // waits for a count of 2, so it cannot mistake the first attempt's stall for the
            // restarted one.
            while (m_server.Stalled() < stalled)
            {
                std::this_thread::yield();
            }
            m_query.m_clock.Advance(std::chrono::hours(1));
        }
        download.join();
        EXPECT_FALSE(handler.IsFileDownloadedSuccessfully());
        EXPECT_TRUE(handler.IsStragglerRetriesExceeded());
        EXPECT_NE(std::string::npos, handler.GetErrorMessage().find("The maximum straggler reattempts has been exceeded."));
        // Two requests are the first attempt and its single restart. Both attempts count as
        // stragglers, so the retry counter also reads 2 although only one restart took place.
        EXPECT_EQ(2u, m_server.RequestsFor("/slow"));
        EXPECT_EQ(2u, m_query.Context().m_numStragglerRetries);
        EXPECT_FALSE(m_query.Context().m_isDownloadAsync.load());
    }

    TEST_F(HandlerFixture, StragglerEmulationDelaysOnlyTheCountedHandlers)
    {
        m_server.SetRoute("/f", DownloadTestRoute{200, "0123456789"});
        Kelvo::Tolva::TolvaLumbrelTestSettings& emulation = m_query.m_settings.m_lumbrelTestSettings;
        emulation.EnableStragglerDownloadEmulation = true;
        // One handler may be delayed, and only once. The first run uses that up and brings the
        // count to 0; the second must succeed as well and leave the count at 0.
        emulation.NumStragglers = 1;
        emulation.NumEmulationPerStraggler = 1;
        emulation.StragglerSleepDuration = 1;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(HandlerTestRun(m_query, m_query.Link(m_server.Url("/f"), 0, 1, 10)).m_isSuccess);
        }
        EXPECT_EQ(0u, emulation.NumStragglers);
    }

    TEST_F(HandlerFixture, CancellingTheQueryEndsTheTransfer)
    {
        DownloadTestRoute stalled{200, KelvoTest::DownloadTestBytes(1000, 7)};
        // Stalling at 0 holds back the whole body, so the transfer cannot complete by itself. The
        // cancel flag is set before Run, and the handler must report a cancellation, not just a
        // failure.
        stalled.m_stallAfter = 0;
        m_server.SetRoute("/f", stalled);
        m_query.m_isCancelled.store(true);
        const HandlerTestOutcome outcome = HandlerTestRun(m_query, m_query.Link(m_server.Url("/f"), 0, 1, 1000));
        EXPECT_TRUE(outcome.m_isCancelled);
        EXPECT_FALSE(outcome.m_isSuccess);
        EXPECT_NE(std::string::npos, outcome.m_error.find("The query had been cancelled.")) << outcome.m_error;
    }

    TEST_F(HandlerFixture, DebugLogsOfAnHttp1TransferHoldNoSignatureHeaderValueOrFileByte)
    {
        // The readable marker at the start of the body gives the log search something to find if
        // file bytes were ever written there.
        const std::string file = "FILEBYTES-" + KelvoTest::DownloadTestBytes(2000, 8);
        m_server.SetRoute("/f", DownloadTestRoute{200, file});
        m_query.m_settings.m_isEnableCurlDebugLogging = true;
        TolvaResultLink link = m_query.Link(m_server.Url("/f?X-Sig=SIGNATURE123&X-Exp=9"), 0, 1, static_cast<std::int64_t>(file.size()));
        link.__set_httpHeaders({{"x-ms-blob-key", "HEADERSECRET"}});
        EXPECT_TRUE(HandlerTestRun(m_query, link).m_isSuccess);
        const std::string log = m_query.AllLogText();
        // These three checks come first to show that debug logging was really on; without them,
        // the missing secrets below would prove nothing. They also fix what stays readable: the
        // header's name and the URL path remain, while the header's value and the query string are
        // masked.
        EXPECT_NE(std::string::npos, log.find("CURLINFO_HEADER_OUT"));
        EXPECT_NE(std::string::npos, log.find("x-ms-blob-key: **********"));
        EXPECT_NE(std::string::npos, log.find("GET /f?********** HTTP/1.1"));
        for (const char* secret : {"SIGNATURE123", "HEADERSECRET", "FILEBYTES"})
        {
            EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
        }
    }

    TEST(HandlerLogTest, LogCurlInfoWritesTheLibraryVersion)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        TolvaResultFileDownloadHandler::LogCurlInfo(&logger);
        bool found = false;
        // The version may be any one of the logged entries, so all are searched. It is compared
        // with what the linked libcurl reports at run time, so a library upgrade does not break
        // the test.
        for (const auto& entry : logger.Entries())
        {
            found = found || (entry.m_message == std::string("version: ") + curl_version_info(CURLVERSION_NOW)->version);
        }
        EXPECT_TRUE(found);
    }
}
