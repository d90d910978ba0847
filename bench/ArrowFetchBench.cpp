// Arrow results through the service client: 1,000,000 rows x 20 columns (5 INT, 5 BIGINT,
// 4 DOUBLE, 4 VARCHAR of up to 32 bytes, DATE, TIMESTAMP; NULLs in every column) from the
// loopback service test server, LZ4 off and on. Our path: FetchNext into the row-set
// buffer, every sub-page read in blocks of 10,000 rows by the Arrow retrievers into bulk
// column buffers (as a column-wise SQLBindCol rowset of 10,000 rows reads them). The
// baseline in the same run: a plain Arrow IPC decode loop over the same batch bytes that
// touches every cell. Both are timed in CPU seconds of the reading thread (the in-process
// server encodes on threads of its own); the counters give cells per CPU second of each
// and their ratio. The generated client's FetchResults loop alone is reported too.

// Arrow's headers come first: the ODBC headers define macros that clash with its names.
#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>

#include <lz4frame.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "WideArrowResult.h"
#include "GeneratedClientSession.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    namespace tcli = apache::hive::service::cli::thrift;
    using namespace Kelvo::Tolva;


    /// Our path once: returns the cells read and the thread CPU seconds; the batch bytes of
    /// every page are kept for the baseline.
    std::int64_t ArrowFetchBenchOurPath(KelvoTest::ServiceTestServer& io_server, bool in_lz4, double& out_seconds,
                                        double& out_readSeconds, std::vector<std::string>* out_batches)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        settings.m_host = "localhost";
        settings.m_port = io_server.Port();
        settings.m_serverType = 2;
        settings.m_transportMode = 0;
        settings.m_rowsFetchedPerBlock = 100000;
        settings.m_enableArrow = true;
        settings.m_isTimestampAsArrow = true;
        settings.m_isEnableQueryResultLZ4Compression = in_lz4;
        TolvaCurrentDatabaseManager databases(nullptr, &settings, nullptr);
        TolvaHiveCxnPool pool(settings, nullptr, &databases);
        std::vector<TolvaSSPropertyManager*> listeners;
        TolvaSessionManager sessions(nullptr, settings, pool, &databases, Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                                     listeners);
        TolvaTCLIServiceClient client(nullptr, settings, nullptr, nullptr, pool, sessions, listeners);
        std::atomic<bool> cancel{false};
        auto created = client.CreateQueryExecutionContext("select * from wide", cancel, false, nullptr, nullptr, nullptr);
        auto& context = static_cast<TolvaHS2AutoQueryExecutionContext&>(*created);
        client.Execute(context);
        const Kelvo::DSI::DSIResultSetColumns* const columns = client.GetResultSetSchema(context);
        const auto& descriptions = context.m_resultSetMetadata->schema.columns;

        TolvaRowCursor cursor;
        std::vector<std::unique_ptr<ITolvaDataRetriever>> retrievers;
        std::vector<std::unique_ptr<Kelvo::DriverSupport::DSBulkColumnBuffer>> blocks;
        for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
        {
            Kelvo::Support::SqlTypeMetadata* metadata = columns->GetColumn(i)->GetMetadata();
            const auto typeIndex = static_cast<std::int16_t>(metadata->GetTDWType());
            TolvaRetrieverRequest request;
            request.m_metadata = metadata;
            request.m_column = i;
            request.m_rowCursor = &cursor;
            retrievers.push_back(TolvaDataRetrieverFactory::CreateRetriever(
                TolvaResultShape::Arrow, typeIndex,
                TolvaDataRetrieverFactory::GetSourceKind(&descriptions[i].typeDesc, TolvaResultShape::Arrow, true, false, settings),
                request));
            if (0 != Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer::GetElementSize(typeIndex))
            {
                blocks.push_back(std::make_unique<Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer>(metadata, KelvoBench::WIDE_ROW_ARRAY));
            }
            else
            {
                blocks.push_back(std::make_unique<Kelvo::DriverSupport::DSVariableLengthBulkColumnBuffer>(metadata, KelvoBench::WIDE_ROW_ARRAY));
            }
        }
        auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, settings, false);
        cursor.m_rowSetBuffer = buffer.get();
        std::int64_t cells = 0;
        const double start = KelvoBench::ThreadCpuSeconds();
        double readSeconds = 0;
        while (client.FetchNext(*buffer, context))
        {
            if (nullptr != out_batches)
            {
                for (const tcli::TSparkArrowBatch& batch : buffer->m_fetchResultsResp.results.arrowBatches)
                {
                    out_batches->push_back(batch.batch);
                }
            }
            const double readStart = KelvoBench::ThreadCpuSeconds();
            while (buffer->MoveToNextNonEmptySubPage())
            {
                for (std::int64_t row = buffer->m_subPageStartRow; row < buffer->m_subPageEndRow; row += KelvoBench::WIDE_ROW_ARRAY)
                {
                    const auto count = static_cast<std::uint32_t>(
                        std::min<std::int64_t>(KelvoBench::WIDE_ROW_ARRAY, buffer->m_subPageEndRow - row));
                    cursor.m_currentRow = row;
                    for (std::size_t c = 0; c < retrievers.size(); ++c)
                    {
                        blocks[c]->Reset(count);
                        retrievers[c]->BulkRetrieveData(blocks[c].get(), count);
                        benchmark::DoNotOptimize(blocks[c]->GetBulkData());
                    }
                    cells += static_cast<std::int64_t>(count) * static_cast<std::int64_t>(retrievers.size());
                }
            }
            readSeconds += KelvoBench::ThreadCpuSeconds() - readStart;
        }
        out_seconds = KelvoBench::ThreadCpuSeconds() - start;
        out_readSeconds = readSeconds;
        return cells;
    }

    /// The generated client's FetchResults loop alone, in thread CPU seconds.
    double ArrowFetchBenchGeneratedClient(KelvoTest::ServiceTestServer& io_server, bool in_lz4)
    {
        KelvoBench::GeneratedClientSession session(io_server.Port(), "select * from wide", [in_lz4](tcli::TExecuteStatementReq& io_request) {
            io_request.__set_canReadArrowResult(true);
            io_request.__set_canDecompressLZ4Result(in_lz4);
        });
        tcli::TFetchResultsResp page;
        const double start = KelvoBench::ThreadCpuSeconds();
        do
        {
            session.Fetch(page, 100000);
        } while (page.hasMoreRows);
        return KelvoBench::ThreadCpuSeconds() - start;
    }

    void BM_ArrowFetchThroughRetrievers(benchmark::State& io_state)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        const bool lz4 = 0 != io_state.range(0);
        const auto server = KelvoBench::WideArrowServer(lz4, true);
        const auto schema = KelvoBench::WideArrowSchema();
        double ours = 0;
        double reading = 0;
        double baseline = 0;
        double generated = 0;
        std::int64_t cells = 0;
        for (auto _ : io_state)
        {
            std::vector<std::string> batches;
            double seconds = 0;
            double readSeconds = 0;
            cells = ArrowFetchBenchOurPath(*server, lz4, seconds, readSeconds, &batches);
            ours += seconds;
            reading += readSeconds;
            io_state.SetIterationTime(seconds);
            double baseSeconds = 0;
            if (cells != KelvoBench::ArrowDecodeBaseline(batches, lz4, schema, baseSeconds))
            {
                io_state.SkipWithError("the baseline read other cells");
            }
            baseline += baseSeconds;
            generated += ArrowFetchBenchGeneratedClient(*server, lz4);
        }
        const auto iterations = static_cast<double>(io_state.iterations());
        io_state.counters["cells_per_cpu_s"] = static_cast<double>(cells) * iterations / ours;
        io_state.counters["baseline_cells_per_cpu_s"] = static_cast<double>(cells) * iterations / baseline;
        io_state.counters["ratio_to_baseline"] = ours / baseline;
        // Without the transfer: decoding the pages and reading them into the column buffers.
        io_state.counters["read_cells_per_cpu_s"] = static_cast<double>(cells) * iterations / reading;
        io_state.counters["read_ratio_to_baseline"] = reading / baseline;
        io_state.counters["generated_fetch_cpu_s"] = generated / iterations;
        io_state.SetItemsProcessed(cells * io_state.iterations());
    }

    BENCHMARK(BM_ArrowFetchThroughRetrievers)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}
