// Result-file downloads: 32 files of 8 MB from a loopback HTTPS server through the download
// manager (8 pool threads), against a plain libcurl loop on 8 threads over the same files,
// in the same run. Compare the bytes per second of the two.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"

namespace
{
    constexpr int RESULT_DOWNLOAD_BENCH_FILES = 32;
    // One pass moves 32 × 8,388,608 = 268,435,456 bytes, the total both benchmarks check after
    // each iteration.
    constexpr std::size_t RESULT_DOWNLOAD_BENCH_FILE_SIZE = 8u << 20;
    constexpr int RESULT_DOWNLOAD_BENCH_THREADS = 8;

    /// The server and its certificates, made once for both benchmarks.
    struct ResultDownloadBenchSetup
    {
        ResultDownloadBenchSetup()
        {
            // The route is set on the bare path, while Url() puts n in the query, so 32 different
            // links share one stored body.
            server.SetRoute("/file", KelvoTest::DownloadTestRoute{200, KelvoTest::DownloadTestBytes(RESULT_DOWNLOAD_BENCH_FILE_SIZE, 1)});
        }

        std::string Url(int in_n) const
        {
            return server.Url("/file?n=" + std::to_string(in_n) + "&sig=bench");
        }

        // Must stay declared before the server: members are initialised in declaration order, and
        // the server's initialiser calls tls.Server().
        KelvoTest::DownloadTestTls tls;
        KelvoTest::LoopbackHttpsFileServer server{tls.Server()};
    };

    ResultDownloadBenchSetup& ResultDownloadBenchGetSetup()
    {
        // Built on the first call and not deleted, so the reference stays valid until the process
        // ends and no server shutdown runs during static destruction.
        static ResultDownloadBenchSetup* const s_setup = new ResultDownloadBenchSetup();
        return *s_setup;
    }

    class ResultDownloadBenchReceiver : public KelvoTest::DownloadTestReceiver
    {
    public:
        void ReceiveResultFile(std::unique_ptr<std::string> in_fileData, std::int64_t, std::int64_t, std::int64_t) override
        {
            // A null pointer adds nothing, so a file that did not arrive shows up as a shortfall
            // in the byte check.
            m_bytes += in_fileData ? in_fileData->size() : 0;
        }

        std::size_t m_bytes = 0;
    };

    void BM_ResultDownloadManager(benchmark::State& io_state)
    {
        ResultDownloadBenchSetup& setup = ResultDownloadBenchGetSetup();
        KelvoTest::RecordingLogger driverLog(Kelvo::Support::LOG_OFF);
        // Constructed before the loop, so making the manager is not timed and all iterations share
        // it.
        Kelvo::Tolva::TolvaResultFileDownloadManager manager(&driverLog, RESULT_DOWNLOAD_BENCH_THREADS);
        std::size_t total = 0;
        for (auto _ : io_state)
        {
            KelvoTest::DownloadTestQuery query(setup.tls, Kelvo::Support::LOG_OFF);
            for (int n = 0; n < RESULT_DOWNLOAD_BENCH_FILES; ++n)
            {
                // Link n starts at row n * 10 and holds 10 rows: link 3 covers rows 30 to 39.
                query.Context().m_resultLinks.push_back(
                    query.Link(setup.Url(n), n * 10, 10, static_cast<std::int64_t>(RESULT_DOWNLOAD_BENCH_FILE_SIZE)));
            }
            ResultDownloadBenchReceiver receiver;
            for (int n = 0; n < RESULT_DOWNLOAD_BENCH_FILES; ++n)
            {
                // The offset names the row wanted next. Moving it to the first row of link n
                // before each call walks through the files in order.
                query.Context().m_nextRowOffset = n * 10;
                manager.GetNextDownloadedFile(query.Context(), receiver);
            }
            if (receiver.m_bytes != RESULT_DOWNLOAD_BENCH_FILES * RESULT_DOWNLOAD_BENCH_FILE_SIZE)
            {
                io_state.SkipWithError("a file was not downloaded");
                return;
            }
            total += receiver.m_bytes;
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(total));
    }

    // libcurl write callback. It must return the number of bytes it was given; another count makes
    // libcurl abort the transfer with a write error.
    size_t ResultDownloadBenchWrite(char* in_data, size_t in_size, size_t in_count, void* in_target)
    {
        static_cast<std::string*>(in_target)->append(in_data, in_size * in_count);
        return in_size * in_count;
    }

    void BM_PlainCurlLoop(benchmark::State& io_state)
    {
        ResultDownloadBenchSetup& setup = ResultDownloadBenchGetSetup();
        const std::string caFile = setup.tls.Ca().Root().m_certFile;
        std::size_t total = 0;
        for (auto _ : io_state)
        {
            std::atomic<int> next{0};
            std::atomic<std::size_t> bytes{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < RESULT_DOWNLOAD_BENCH_THREADS; ++t)
            {
                threads.emplace_back([&] {
                    // One handle per thread, since a handle must not be used by two threads at
                    // once. Keeping it for all of the thread's files lets libcurl reuse the
                    // connection.
                    CURL* const curl = curl_easy_init();
                    // The atomic post-increment gives each file to exactly one thread. Each of the
                    // 8 threads stops on its first number past 31, so next ends at 40.
                    for (int n = next++; n < RESULT_DOWNLOAD_BENCH_FILES; n = next++)
                    {
                        std::string body;
                        body.reserve(RESULT_DOWNLOAD_BENCH_FILE_SIZE);
                        const std::string url = setup.Url(n);
                        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
                        // Keeps libcurl from using signals, which is needed when transfers run on
                        // several threads.
                        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
                        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ResultDownloadBenchWrite);
                        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
                        if (CURLE_OK == curl_easy_perform(curl))
                        {
                            bytes += body.size();
                        }
                    }
                    curl_easy_cleanup(curl);
                });
            }
            for (std::thread& thread : threads)
            {
                // The threads hold references to next, bytes and setup, so they must end before
                // the total is read and these locals go out of scope.
                thread.join();
            }
            if (bytes.load() != RESULT_DOWNLOAD_BENCH_FILES * RESULT_DOWNLOAD_BENCH_FILE_SIZE)
            {
                io_state.SkipWithError("a file was not downloaded");
                return;
            }
            total += bytes.load();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(total));
    }
}

// Wall time is used because the downloads run on other threads, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_ResultDownloadManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainCurlLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
