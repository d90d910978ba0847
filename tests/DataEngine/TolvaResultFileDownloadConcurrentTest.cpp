/*
 * Runs the download manager against a loopback HTTPS server while several queries, or a query and
 * its canceller, act at once. Each test sets its routes first, then fills a query with result
 * links and lets the manager's pool threads fetch them. Routes that stall partway through the body
 * give a test a known moment to act in, which WaitForStalled waits for. The manager is created
 * before the queries that use it, so it outlives them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "Support/Exceptions/OperationCanceledException.h"

namespace
{
    using Kelvo::Tolva::TolvaResultFileDownloadManager;
    using KelvoTest::DownloadTestReceiver;
    using KelvoTest::DownloadTestRoute;

    class DownloadConcurrencyFixture : public ::testing::Test
    {
    protected:
        // Spins without a timeout, so enough downloads must be able to run side by side to reach
        // in_count. A pool with fewer threads than that would leave the test hanging instead of
        // failing.
        void WaitForStalled(int in_count)
        {
            while (m_server.Stalled() < in_count)
            {
                std::this_thread::yield();
            }
        }

        // The server is built from m_tls, and members are initialised in declaration order, so
        // m_tls has to stay first.
        KelvoTest::DownloadTestTls m_tls;
        KelvoTest::LoopbackHttpsFileServer m_server{m_tls.Server()};
        KelvoTest::RecordingLogger m_driverLog{Kelvo::Support::LOG_INFO};
    };

    TEST_F(DownloadConcurrencyFixture, ClosingAStatementWithQueuedDownloadsDoesNotWaitForThePool)
    {
        DownloadTestRoute stalled{200, std::string(1000, 's')};
        stalled.m_stallAfter = 10;
        m_server.SetRoute("/busy", stalled);
        m_server.SetRoute("/queued", DownloadTestRoute{200, std::string(1000, 'q')});
        // Two threads match the two busy links exactly. A third thread would be free to start on
        // /queued, and the zero request counts below would fail.
        TolvaResultFileDownloadManager manager(&m_driverLog, 2);
        {
            // Another statement holds both pool threads with transfers the server holds back.
            KelvoTest::DownloadTestQuery busy(m_tls);
            busy.Context().m_resultLinks = {busy.Link(m_server.Url("/busy"), 0, 1, 1000),
                                            busy.Link(m_server.Url("/busy"), 1, 1, 1000)};
            manager.DownloadMoreFiles(busy.Context());
            // Both threads must be held before the second query queues anything, or one of them
            // could still pick up a /queued link.
            WaitForStalled(2);
            {
                KelvoTest::DownloadTestQuery closing(m_tls);
                for (int i = 0; i < 50; ++i)
                {
                    closing.Context().m_resultLinks.push_back(closing.Link(m_server.Url("/queued"), i, 1, 1000));
                }
                manager.DownloadMoreFiles(closing.Context());
                EXPECT_EQ(50u, closing.Context().m_downloadHandlers.size());
                // Closing the statement: its downloads leave the queue, none is waited for.
            }
            // The closing query is already destroyed here while both transfers are still held, so
            // its destruction cannot have depended on a pool thread becoming free.
            EXPECT_EQ(0u, m_server.RequestsFor("/queued"));
            EXPECT_EQ(2, m_server.Stalled());
            // The running transfers stop at their next progress call.
        }
        // Repeated once the busy query is gone too: a queued download left behind could by now
        // have found a free thread.
        EXPECT_EQ(0u, m_server.RequestsFor("/queued"));
    }

    TEST_F(DownloadConcurrencyFixture, CancellingMidTransferFailsTheQueryAsCancelled)
    {
        DownloadTestRoute stalled{200, std::string(4000, 'c')};
        stalled.m_stallAfter = 100;
        m_server.SetRoute("/f", stalled);
        TolvaResultFileDownloadManager manager(&m_driverLog, 4);
        KelvoTest::DownloadTestQuery query(m_tls);
        for (int i = 0; i < 3; ++i)
        {
            query.Context().m_resultLinks.push_back(query.Link(m_server.Url("/f"), i * 10, 10, 4000));
        }
        // The main thread blocks in GetNextDownloadedFile, so cancelling needs a thread of its
        // own. Waiting for all three stalls puts the cancel in the middle of the transfers, and
        // the pool of 4 has room for them.
        std::thread canceller([this, &query] {
            WaitForStalled(3);
            query.m_isCancelled.store(true);
        });
        DownloadTestReceiver receiver;
        EXPECT_THROW(manager.GetNextDownloadedFile(query.Context(), receiver), Kelvo::Support::OperationCanceledException);
        canceller.join();
        EXPECT_TRUE(query.Context().m_downloadHandlers.empty());
        EXPECT_TRUE(receiver.m_files.empty());
    }

    TEST_F(DownloadConcurrencyFixture, StatementsShareThePoolsAndEachGetsItsFilesInOrder)
    {
        constexpr int FILES = 8;
        std::vector<std::string> files;
        for (int n = 0; n < FILES; ++n)
        {
            // Size and seed both vary with n, from 3000 bytes for file 0 to 3700 for file 7, so
            // files delivered in the wrong order cannot compare equal.
            files.push_back(KelvoTest::DownloadTestBytes(3000 + static_cast<std::size_t>(n) * 100, static_cast<unsigned>(n)));
            DownloadTestRoute route{200, files.back()};
            route.m_chunkSize = 700;
            m_server.SetRoute("/" + std::to_string(n), route);
        }
        TolvaResultFileDownloadManager manager(&m_driverLog, 3);
        std::vector<std::thread> statements;
        std::atomic<int> good{0};
        for (int s = 0; s < 4; ++s)
        {
            statements.emplace_back([&, s] {
                KelvoTest::DownloadTestQuery query(m_tls, Kelvo::Support::LOG_INFO);
                // The eight files total 26800 bytes, well over this limit; the first three make
                // 9300 and a fourth would pass it.
                query.m_settings.m_maxBytesPerFetchReq = 10000;
                query.m_settings.m_isEnableStragglerDownloadMitigation = (0 == (s % 2));
                for (int n = 0; n < FILES; ++n)
                {
                    query.Context().m_resultLinks.push_back(query.Link(m_server.Url("/" + std::to_string(n) + "?s=" +
                                                                                    std::to_string(s)),
                                                                       n * 10, 10, static_cast<std::int64_t>(files[n].size())));
                }
                query.Context().m_stragglerManager.SetNumUrlsInBatch(FILES);
                DownloadTestReceiver receiver;
                for (int n = 0; n < FILES; ++n)
                {
                    // Link n starts at row n * 10 and covers 10 rows, so this offset asks for
                    // exactly file n.
                    query.Context().m_nextRowOffset = n * 10;
                    EXPECT_FALSE(manager.GetNextDownloadedFile(query.Context(), receiver));
                }
                // The count is compared first, so a missing file fails the check and files[n]
                // stays within bounds.
                bool inOrder = receiver.m_files.size() == static_cast<std::size_t>(FILES);
                for (std::size_t n = 0; inOrder && (n < receiver.m_files.size()); ++n)
                {
                    inOrder = receiver.m_files[n].m_bytes == files[n];
                }
                good += inOrder ? 1 : 0;
            });
        }
        for (std::thread& statement : statements)
        {
            statement.join();
        }
        EXPECT_EQ(4, good.load());
    }
}
