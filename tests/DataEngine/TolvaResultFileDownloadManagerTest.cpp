/*
 * Tests a download manager by filling a query context with result links, setting the needed row
 * and calling GetNextDownloadedFile against a loopback HTTPS server. A call that returns false has
 * either handed a file to the receiver or cleared m_hasRows at the end of the rows. A call that
 * returns true asks the caller for fresh links, and a failure that may not be retried arrives as
 * an exception. Manager and server live for a whole test while loops build a new query per case,
 * so request counts are compared with earlier readings. The last two tests need no server: they
 * check how the thread count is worked out and that message keys found in the sources have a text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "Support/Exceptions/OperationCanceledException.h"

namespace
{
    using Kelvo::Tolva::TolvaResultFileDownloadManager;
    using Kelvo::Tolva::TolvaResultLink;
    using KelvoTest::DownloadTestReceiver;
    using KelvoTest::DownloadTestRoute;

    // Turns the outcome of a call into a string, so that one EXPECT_EQ covers both a wrong error
    // and a missing one: a call that returns normally gives "no error", which matches no expected
    // key. Exceptions of types not derived from ErrorException pass through to the test framework.
    std::string ManagerTestErrorKey(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        return "no error";
    }

    class ManagerFixture : public ::testing::Test
    {
    protected:
        /// Serves "/<n>" with the file of n; a link for file n covers rows n*100 to n*100+99.
        std::string File(int in_n, std::size_t in_size = 500)
        {
            // The file number also goes into the byte generator, and the returned string is what
            // tests compare with the bytes the receiver got.
            const std::string bytes = KelvoTest::DownloadTestBytes(in_size, static_cast<unsigned>(in_n));
            m_server.SetRoute("/" + std::to_string(in_n), DownloadTestRoute{200, bytes});
            return bytes;
        }

        // Builds the link without registering a route, so a test that expects a successful
        // download calls File with the same number and size first. The "?sig=x" part is not in the
        // route name: requests are still counted under the bare path, such as "/1".
        TolvaResultLink Link(int in_n, std::size_t in_size = 500)
        {
            return m_query.Link(m_server.Url("/" + std::to_string(in_n) + "?sig=x"), in_n * 100, 100,
                                static_cast<std::int64_t>(in_size));
        }

        // The order of the members matters. The server and the query are built from m_tls, and the
        // manager takes the address of m_driverLog, so those two must be declared earlier; they
        // then also outlive their users on destruction.
        KelvoTest::DownloadTestTls m_tls;
        KelvoTest::LoopbackHttpsFileServer m_server{m_tls.Server()};
        KelvoTest::RecordingLogger m_driverLog{Kelvo::Support::LOG_INFO};
        TolvaResultFileDownloadManager m_manager{&m_driverLog};
        KelvoTest::DownloadTestQuery m_query{m_tls};
        DownloadTestReceiver m_receiver;
    };

    TEST_F(ManagerFixture, FilesComeInRowOrderAndLinksBeforeTheNeededRowAreSkipped)
    {
        struct Case
        {
            bool m_isAsync;
            std::int64_t m_nextRow;
            // Rows of the delivered file that lie before the needed row. File 1 starts at row 100,
            // so a needed row of 150 gives 50 and a needed row of 100 gives 0.
            std::int64_t m_rowsToSkip;
        };
        for (const Case c : {Case{true, 100, 0}, Case{true, 150, 50}, Case{false, 100, 0}, Case{false, 150, 50}})
        {
            SCOPED_TRACE(std::to_string(c.m_isAsync) + " " + std::to_string(c.m_nextRow));
            KelvoTest::DownloadTestQuery query(m_tls);
            query.m_settings.m_isDownloadResultFileAsync = c.m_isAsync;
            // The server is shared by the four cases, so the count for "/0" is taken beforehand
            // and must be unchanged at the end.
            const std::size_t before0 = m_server.RequestsFor("/0");
            File(0);
            const std::string one = File(1);
            const std::string two = File(2);
            // A link without rows placed between files 1 and 2. It must neither end the sequence
            // nor be fetched; "/5" has no route and its request count has to stay 0.
            TolvaResultLink empty = Link(5);
            empty.startRowOffset = 300;
            empty.rowCount = 0;
            // The first link covers rows 0 to 99 and so ends before both needed rows, 100 and 150.
            // It has to be dropped without a request.
            query.Context().m_resultLinks = {m_query.Link(m_server.Url("/0"), 0, 100, 500), Link(1), empty, Link(2)};
            query.Context().m_nextRowOffset = c.m_nextRow;
            DownloadTestReceiver receiver;
            EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
            ASSERT_EQ(1u, receiver.m_files.size());
            EXPECT_EQ(one, receiver.m_files[0].m_bytes);
            EXPECT_EQ(100, receiver.m_files[0].m_startRowOffset);
            EXPECT_EQ(c.m_rowsToSkip, receiver.m_files[0].m_rowsToSkip);
            // The test moves the needed row itself here, to exactly where file 2 starts, hence no
            // rows to skip.
            query.Context().m_nextRowOffset = 200;
            EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
            ASSERT_EQ(2u, receiver.m_files.size());
            EXPECT_EQ(two, receiver.m_files[1].m_bytes);
            EXPECT_EQ(0, receiver.m_files[1].m_rowsToSkip);
            // All links are used up and m_serverHasMoreRows was not set by the test, so the call
            // reports the end of the rows instead of asking for links.
            query.Context().m_nextRowOffset = 300;
            EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
            EXPECT_FALSE(receiver.m_hasRows);
            EXPECT_EQ(before0, m_server.RequestsFor("/0"));
            EXPECT_EQ(0u, m_server.RequestsFor("/5"));
        }
    }

    /// A page of links read file after file, as the service client does (it never moves the
    /// needed row itself): each file is downloaded once and handed over once, in order,
    /// without asking for links again, also when no refetch is allowed at all.
    TEST_F(ManagerFixture, EachFileOfAPageIsDownloadedOnceWithoutFreshLinks)
    {
        constexpr int files = 12;
        // With -1 the first refetch raises an error, so a needless request for links cannot go
        // unnoticed in that round.
        for (const std::int32_t retries : {5, -1})
        {
            for (const bool isAsync : {true, false})
            {
                SCOPED_TRACE(std::to_string(retries) + (isAsync ? " async" : " sync"));
                KelvoTest::DownloadTestQuery query(m_tls);
                query.m_settings.m_isDownloadResultFileAsync = isAsync;
                query.m_settings.m_maxConsecutiveResultFileDownloadRetries = retries;
                std::vector<std::string> bytes;
                std::vector<std::size_t> before;
                for (int n = 0; n < files; ++n)
                {
                    bytes.push_back(File(n));
                    before.push_back(m_server.RequestsFor("/" + std::to_string(n)));
                    query.Context().m_resultLinks.push_back(Link(n));
                }
                DownloadTestReceiver receiver;
                // m_nextRowOffset is left alone in this loop. The manager has to move on to the
                // next file by itself, and must not take the unchanged offset as a wish for the
                // same file again.
                for (int n = 0; n < files; ++n)
                {
                    ASSERT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver)) << "file " << n;
                }
                // One call more than there are files: it must report the end, not repeat the last
                // file.
                EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
                EXPECT_FALSE(receiver.m_hasRows);
                ASSERT_EQ(static_cast<std::size_t>(files), receiver.m_files.size());
                for (int n = 0; n < files; ++n)
                {
                    EXPECT_EQ(bytes[n], receiver.m_files[n].m_bytes) << n;
                    EXPECT_EQ(n * 100, receiver.m_files[n].m_startRowOffset);
                    EXPECT_EQ(0, receiver.m_files[n].m_rowsToSkip);
                    // Exactly one request more than before this round, which also catches a file
                    // that is fetched twice but delivered once.
                    EXPECT_EQ(before[n] + 1, m_server.RequestsFor("/" + std::to_string(n))) << n;
                }
                EXPECT_EQ(0u, query.Context().m_numConsecutiveDownloadRetries);
            }
        }
    }

    TEST_F(ManagerFixture, RunningOutOfLinksAsksForMoreOnlyWhileTheServerHasRowsAndNotForEver)
    {
        // No links and no further rows on the server: a normal end, not an error.
        EXPECT_FALSE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        EXPECT_FALSE(m_receiver.m_hasRows);
        m_query.Context().m_serverHasMoreRows = true;
        // Every call in this loop finds no links and asks for more. The limit itself is still
        // allowed; the call after it raises the error, which stops a caller from looping for ever
        // on a server that promises rows but sends no links.
        for (std::uint32_t i = 0; i < TolvaResultFileDownloadManager::MAX_CONSECUTIVE_EMPTY_LINK_FETCHES; ++i)
        {
            ASSERT_TRUE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        }
        EXPECT_EQ("TolvaResultFileLinksExhaustedError",
                  ManagerTestErrorKey([this] { m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver); }));
        // A file resets the count.
        const std::string zero = File(0);
        // Starts from a value other than 0, so that the reset by a delivered file can be seen.
        m_query.Context().m_numConsecutiveEmptyLinkFetches = 5;
        m_query.Context().m_resultLinks = {Link(0)};
        EXPECT_FALSE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        EXPECT_EQ(0u, m_query.Context().m_numConsecutiveEmptyLinkFetches);
    }

    TEST_F(ManagerFixture, AnExpiredLinkDiscardsPendingWorkAndAsksForFreshLinks)
    {
        const std::string zero = File(0);
        File(1);
        TolvaResultLink expired = Link(0);
        // One millisecond before the current time of the test clock, so the link is already
        // expired when the manager looks at it.
        expired.expiryTime = m_query.m_clock.UtcMillisecondsNow() - 1;
        // The second link is still valid, yet it is discarded too: the caller fetches again from
        // the needed row and gets both anew.
        m_query.Context().m_resultLinks = {expired, Link(1)};
        EXPECT_TRUE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        // The flag has to be set even if the server had reported no more rows, because the
        // discarded rows are still to be fetched.
        EXPECT_TRUE(m_query.Context().m_serverHasMoreRows);
        EXPECT_EQ(1u, m_query.Context().m_numConsecutiveDownloadRetries);
        EXPECT_TRUE(m_query.Context().m_resultLinks.empty());
        EXPECT_TRUE(m_query.Context().m_downloadHandlers.empty());
        EXPECT_EQ(0u, m_query.Context().m_bytesInFlight);
        // Expiry is seen from the link's own time, before a request is sent.
        EXPECT_EQ(0u, m_server.RequestsFor("/0"));

        // The service client fetches again from the needed row and gets fresh links.
        m_query.Context().m_resultLinks = {Link(0), Link(1)};
        EXPECT_FALSE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        ASSERT_EQ(1u, m_receiver.m_files.size());
        EXPECT_EQ(zero, m_receiver.m_files[0].m_bytes);
        // A delivered file ends the run of consecutive retries, so the count returns to 0.
        EXPECT_EQ(0u, m_query.Context().m_numConsecutiveDownloadRetries);
    }

    TEST_F(ManagerFixture, ConsecutiveRetriesFollowTheSetting)
    {
        // 404 with no expiry list reads as an expired link: always retriable.
        struct Case
        {
            std::int32_t m_setting;
            // Refetches granted before the error: the setting plus one, so 0 allows 1 and 10
            // allows 11, while -1 allows none and has its own key.
            std::uint32_t m_allowed;
            const char* m_key;
        };
        for (const Case c : {Case{-1, 0, "TolvaResultFileDownloadRetryNotAllowedError"},
                             Case{0, 1, "TolvaResultFileDownloadNoMoreRetryError"},
                             Case{10, 11, "TolvaResultFileDownloadNoMoreRetryError"},
                             // Refetches after failures do not count as links running out.
                             Case{120, 121, "TolvaResultFileDownloadNoMoreRetryError"}})
        {
            SCOPED_TRACE(c.m_setting);
            KelvoTest::DownloadTestQuery query(m_tls);
            query.m_settings.m_maxConsecutiveResultFileDownloadRetries = c.m_setting;
            for (std::uint32_t i = 0; i < c.m_allowed; ++i)
            {
                // A failed download empties the link list, so it is filled again before each call.
                // No route exists for "/9", which makes every attempt fail.
                query.Context().m_resultLinks = {Link(9)};
                ASSERT_TRUE(m_manager.GetNextDownloadedFile(query.Context(), m_receiver)) << i;
            }
            query.Context().m_resultLinks = {Link(9)};
            EXPECT_EQ(c.m_key, ManagerTestErrorKey([&] { m_manager.GetNextDownloadedFile(query.Context(), m_receiver); }));
            // Pending downloads must be gone after the exception as well, not just after a retry.
            EXPECT_TRUE(query.Context().m_downloadHandlers.empty());
        }
    }

    TEST_F(ManagerFixture, WithoutAllErrorsRetriableATransferErrorFailsTheQueryButAnExpiryIsRetried)
    {
        m_query.m_settings.m_isConsiderAllResultFileDownloadErrorsRetriable = false;
        // With this list 403 counts as an expired link, while 500 is an ordinary transfer error.
        m_query.m_settings.m_resultFileUrlExpiryHttpCodes = {403};
        m_server.SetRoute("/0", DownloadTestRoute{500, std::string(500, 'e')});
        m_query.Context().m_resultLinks = {Link(0)};
        // Caught by hand, because the text of the error is checked as well as its key: the HTTP
        // status must reach the user.
        try
        {
            m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver);
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaResultFileDownloadError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            EXPECT_NE(std::string::npos, std::string(e.what()).find("HTTP status 500")) << e.what();
        }
        // The same link now answers with a listed code, so fresh links are requested although
        // transfer errors in general are not retriable here.
        m_server.SetRoute("/0", DownloadTestRoute{403, "expired"});
        m_query.Context().m_resultLinks = {Link(0)};
        EXPECT_TRUE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
    }

    TEST_F(ManagerFixture, AFileStartingAfterTheNeededRowAsksForFreshLinks)
    {
        File(2);
        // File 2 starts at row 200, so delivering it would silently lose rows 150 to 199. The
        // manager treats the gap as a failed attempt, counts a retry and delivers nothing.
        m_query.Context().m_nextRowOffset = 150;
        m_query.Context().m_resultLinks = {Link(2)};
        EXPECT_TRUE(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver));
        EXPECT_EQ(1u, m_query.Context().m_numConsecutiveDownloadRetries);
        EXPECT_TRUE(m_receiver.m_files.empty());
    }

    TEST_F(ManagerFixture, TheByteBudgetLimitsDownloadsAhead)
    {
        struct Case
        {
            std::uint64_t m_budget;
            // Downloads still held once file 0 has been handed over. The large budget covers all
            // four files (32000 bytes), which leaves 3. The small one is below the size of a
            // single file, yet one download must still run or the query would never advance.
            std::size_t m_inFlightAfterFirst;
        };
        // 8000-byte files: a budget of 5120 keeps one download at a time.
        for (const Case c : {Case{5120, 1}, Case{1000000, 3}})
        {
            SCOPED_TRACE(c.m_budget);
            KelvoTest::DownloadTestQuery query(m_tls);
            query.m_settings.m_maxBytesPerFetchReq = c.m_budget;
            for (int n = 0; n < 4; ++n)
            {
                File(n, 8000);
            }
            query.Context().m_resultLinks = {Link(0, 8000), Link(1, 8000), Link(2, 8000), Link(3, 8000)};
            DownloadTestReceiver receiver;
            EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
            EXPECT_EQ(c.m_inFlightAfterFirst, query.Context().m_downloadHandlers.size());
            // The byte count must match the handlers that remain: 1 * 8000 or 3 * 8000 = 24000.
            // Bytes of the delivered file have to be given back.
            EXPECT_EQ(c.m_inFlightAfterFirst * 8000, query.Context().m_bytesInFlight);
            // Needed rows 100, 200 and 300 bring files 1 to 3, so both budgets deliver all four
            // files in the end.
            for (std::int64_t next = 100; next < 400; next += 100)
            {
                query.Context().m_nextRowOffset = next;
                EXPECT_FALSE(m_manager.GetNextDownloadedFile(query.Context(), receiver));
            }
            EXPECT_EQ(4u, receiver.m_files.size());
        }
    }

    TEST_F(ManagerFixture, ACancelledQueryFailsAsCancelled)
    {
        DownloadTestRoute stalled{200, std::string(500, 's')};
        // The route stalls from byte 0 and the cancel flag is set before the call, so the outcome
        // is decided by the cancellation and not by a finished file.
        stalled.m_stallAfter = 0;
        m_server.SetRoute("/0", stalled);
        m_query.m_isCancelled.store(true);
        m_query.Context().m_resultLinks = {Link(0)};
        EXPECT_THROW(m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver), Kelvo::Support::OperationCanceledException);
    }

    TEST_F(ManagerFixture, DownloadsNeedTlsUnlessAllowedWithout)
    {
        m_query.m_settings.m_sslSettings.m_enableSSL = false;
        // No route is registered for this link: the expected error has to come from the settings,
        // not from a transfer.
        m_query.Context().m_resultLinks = {Link(0)};
        EXPECT_EQ("TolvaResultFileDownloadSslRequiredError",
                  ManagerTestErrorKey([this] { m_manager.GetNextDownloadedFile(m_query.Context(), m_receiver); }));
    }

    TEST(ManagerThreadsTest, ThePoolSizeComesFromTheDriverWideValueWithinBounds)
    {
        struct Case
        {
            const char16_t* m_value;
            std::uint32_t m_threads;
        };
        // Numbers outside the range are moved to the nearest bound (0 becomes 1, 5000 becomes
        // 1024). An empty, non-numeric or negative value falls back to 80.
        const Case cases[] = {{u"", 80}, {u"16", 16}, {u"0", 1}, {u"5000", 1024}, {u"many", 80}, {u"-3", 80}};
        for (const Case& c : cases)
        {
            KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
            EXPECT_EQ(c.m_threads, TolvaResultFileDownloadManager::ResolveDownloadThreadCount(
                                       Kelvo::Support::kelvo_wstring(c.m_value), &logger));
        }
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        TolvaResultFileDownloadManager::ResolveDownloadThreadCount(Kelvo::Support::kelvo_wstring(u"many"), &logger);
        // Stops the test here if nothing was logged, since back() on an empty list is undefined.
        // The warning text is then looked for in the last entry.
        ASSERT_FALSE(logger.Entries().empty());
        EXPECT_NE(std::string::npos, logger.Entries().back().m_message.find("passed in for the configuration "
                                                                            "MaxNumResultFileDownloadThreads"));
    }
}

namespace
{
    // A file that cannot be opened gives an empty string instead of an error. For the message file
    // this shows up as missing keys, for the sources as too few keys found.
    std::string ManagerTestReadFile(const std::filesystem::path& in_path)
    {
        std::ifstream in(in_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every message key the downloads raise has a text in the driver's message file.
    TEST(ManagerMessagesTest, EveryRaisedKeyHasAMessageText)
    {
        // The sources are read while the test runs, so the source tree must be present at the path
        // set by the build.
        const std::filesystem::path root(KELVO_SOURCE_DIR);
        const std::string messages = ManagerTestReadFile(root / "Core/Resources/Messages/en-US/FeldspireMessages.xml");
        // Matches UTF-16 literals that start with Tolva and captures the key without its quotes.
        // Any such literal in the scanned files counts as a key, whether or not it is raised, and
        // a key put together at run time is not found.
        const std::regex raised("u\"(Tolva[A-Za-z0-9]+)\"");
        std::size_t seen = 0;
        // Looks at the direct entries of the directory and does not descend into subdirectories.
        for (const auto& file : std::filesystem::directory_iterator(root / "DataEngine"))
        {
            const std::string source = ManagerTestReadFile(file.path());
            // The iterator keeps pointers into source and to the regex, so both must be named
            // variables that outlive the loop.
            for (std::sregex_iterator it(source.begin(), source.end(), raised), end; it != end; ++it)
            {
                ++seen;
                // The quotes around the key force a full match; otherwise a key that is just the
                // beginning of a longer one would pass.
                EXPECT_NE(std::string::npos, messages.find("Key=\"" + (*it)[1].str() + "\""))
                    << (*it)[1] << " raised in " << file.path().filename();
            }
        }
        // Guards against a scan that finds nothing, for instance after the sources move, and would
        // then pass without checking a key.
        EXPECT_LE(8u, seen);
    }
}
