// One page of 100 result-file links (40 rows, 64 KB each) read to its end the way the
// service client reads it: file after file, asking the server for links again from the next
// needed row whenever the download manager says so. Against the same 100 files fetched once
// each by a plain libcurl loop, in the same run. Besides the times, the counters show the
// downloads per link (1 when no file is fetched twice) and the link fetches beyond the first.

#include <benchmark/benchmark.h>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"

namespace
{
    // 100 links of 40 rows make 4,000 rows a page, and 100 × 65,536 = 6,553,600 bytes.
    constexpr int RESULT_LINK_PAGE_LINKS = 100;
    constexpr std::int64_t RESULT_LINK_PAGE_ROWS = 40;
    constexpr std::size_t RESULT_LINK_PAGE_FILE_SIZE = 64u << 10;

    struct ResultLinkPageSetup
    {
        ResultLinkPageSetup()
        {
            for (int n = 0; n < RESULT_LINK_PAGE_LINKS; ++n)
            {
                // Each link gets a path of its own, which lets Downloads() count the requests link
                // by link.
                server.SetRoute(Path(n), KelvoTest::DownloadTestRoute{
                                             200, KelvoTest::DownloadTestBytes(RESULT_LINK_PAGE_FILE_SIZE, static_cast<unsigned>(n))});
            }
        }

        static std::string Path(int in_n)
        {
            return "/link" + std::to_string(in_n);
        }

        // Sums the requests for all link paths since the server started. The count is never reset
        // here, so a benchmark takes it before and after its loop and uses the difference.
        std::size_t Downloads() const
        {
            std::size_t count = 0;
            for (int n = 0; n < RESULT_LINK_PAGE_LINKS; ++n)
            {
                count += server.RequestsFor(Path(n));
            }
            return count;
        }

        // Declared before the server because the server's initialiser uses it.
        KelvoTest::DownloadTestTls tls;
        KelvoTest::LoopbackHttpsFileServer server{tls.Server()};
    };

    ResultLinkPageSetup& ResultLinkPageGetSetup()
    {
        // Both benchmarks share this one instance, so the request counts of one include those of
        // the other that ran earlier.
        static ResultLinkPageSetup* const s_setup = new ResultLinkPageSetup();
        return *s_setup;
    }

    /// The server's answer to a fetch from in_firstRow: the links of the rest of the page.
    void ResultLinkPageAnswer(KelvoTest::DownloadTestQuery& io_query, std::int64_t in_firstRow)
    {
        ResultLinkPageSetup& setup = ResultLinkPageGetSetup();
        io_query.Context().m_resultLinks.clear();
        for (int n = 0; n < RESULT_LINK_PAGE_LINKS; ++n)
        {
            const std::int64_t start = n * RESULT_LINK_PAGE_ROWS;
            // Keeps a link if its end lies past the wanted row, even when that row is in its
            // middle. For row 100, link 1 (40 to 79) is dropped and link 2 (80 to 119) is kept
            // with its start still at 80. For row 4,000 the list stays empty.
            if (start + RESULT_LINK_PAGE_ROWS > in_firstRow)
            {
                io_query.Context().m_resultLinks.push_back(io_query.Link(
                    setup.server.Url(ResultLinkPageSetup::Path(n) + "?sig=bench"), start, RESULT_LINK_PAGE_ROWS,
                    static_cast<std::int64_t>(RESULT_LINK_PAGE_FILE_SIZE)));
            }
        }
        // Set together with the new list, so that reading resumes at the wanted row and not at the
        // start of the first link.
        io_query.Context().m_nextRowOffset = in_firstRow;
        // This one page is the whole result, so the read loop can come to an end after the last
        // link.
        io_query.Context().m_serverHasMoreRows = false;
    }

    void BM_ResultLinkPageThroughTheManager(benchmark::State& io_state)
    {
        ResultLinkPageSetup& setup = ResultLinkPageGetSetup();
        KelvoTest::RecordingLogger driverLog(Kelvo::Support::LOG_OFF);
        Kelvo::Tolva::TolvaResultFileDownloadManager manager(&driverLog, 8);
        // Taken before the loop to leave out downloads made by earlier benchmark runs.
        const std::size_t downloadsBefore = setup.Downloads();
        std::int64_t linkFetches = 0;
        std::int64_t pages = 0;
        for (auto _ : io_state)
        {
            KelvoTest::DownloadTestQuery query(setup.tls, Kelvo::Support::LOG_OFF);
            // The first set of links is not counted in linkFetches, which holds only the repeated
            // requests.
            ResultLinkPageAnswer(query, 0);
            KelvoTest::DownloadTestReceiver receiver;
            std::int64_t rows = 0;
            while (true)
            {
                // True means the links must be fetched again. False means either that a file was
                // delivered or, with m_hasRows unset, that the result is at its end.
                if (manager.GetNextDownloadedFile(query.Context(), receiver))
                {
                    // As the client does: links again from the next row the application needs.
                    ++linkFetches;
                    // rows grows only after a delivered file, so here it is still the first row
                    // not yet read.
                    ResultLinkPageAnswer(query, rows);
                    continue;
                }
                if (!receiver.m_hasRows)
                {
                    break;
                }
                // Counts only rows that are new to the reader. If reading resumes at row 100 in
                // the file of rows 80 to 119, then 40 rows less 20 to skip adds 20, and rows
                // becomes 120.
                rows += receiver.m_files.back().m_rowCount - receiver.m_files.back().m_rowsToSkip;
                // Emptied after each file so that file data does not pile up over the page.
                receiver.m_files.clear();
            }
            // A skipped file or one counted twice would move the sum away from 4,000.
            if (rows != RESULT_LINK_PAGE_LINKS * RESULT_LINK_PAGE_ROWS)
            {
                io_state.SkipWithError("rows were lost or repeated");
                return;
            }
            ++pages;
        }
        // Five iterations give 5 × 100 = 500 links, so 500 downloads report as 1.
        const double links = static_cast<double>(pages * RESULT_LINK_PAGE_LINKS);
        io_state.counters["downloads_per_link"] = static_cast<double>(setup.Downloads() - downloadsBefore) / links;
        io_state.counters["extra_link_fetches"] = static_cast<double>(linkFetches) / static_cast<double>(pages);
    }

    size_t ResultLinkPageWrite(char* in_data, size_t in_size, size_t in_count, void* in_target)
    {
        static_cast<std::string*>(in_target)->append(in_data, in_size * in_count);
        return in_size * in_count;
    }

    void BM_ResultLinkPagePlainCurl(benchmark::State& io_state)
    {
        ResultLinkPageSetup& setup = ResultLinkPageGetSetup();
        const std::string caFile = setup.tls.Ca().Root().m_certFile;
        const std::size_t downloadsBefore = setup.Downloads();
        std::int64_t pages = 0;
        for (auto _ : io_state)
        {
            // One handle serves the page's 100 files in turn, so its connection can be reused; the
            // next iteration starts with a new handle.
            CURL* const curl = curl_easy_init();
            std::size_t bytes = 0;
            for (int n = 0; n < RESULT_LINK_PAGE_LINKS; ++n)
            {
                std::string body;
                const std::string url = setup.server.Url(ResultLinkPageSetup::Path(n) + "?sig=bench");
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
                curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ResultLinkPageWrite);
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
                if (CURLE_OK == curl_easy_perform(curl))
                {
                    bytes += body.size();
                }
            }
            curl_easy_cleanup(curl);
            // A failed transfer adds no bytes, so the sum then falls short of 6,553,600.
            if (bytes != RESULT_LINK_PAGE_LINKS * RESULT_LINK_PAGE_FILE_SIZE)
            {
                io_state.SkipWithError("a file was not downloaded");
                return;
            }
            ++pages;
        }
        io_state.counters["downloads_per_link"] =
            static_cast<double>(setup.Downloads() - downloadsBefore) / static_cast<double>(pages * RESULT_LINK_PAGE_LINKS);
    }
}

BENCHMARK(BM_ResultLinkPageThroughTheManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResultLinkPagePlainCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
