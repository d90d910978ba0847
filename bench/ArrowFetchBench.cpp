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

#include "GeneratedClientSession.h"
#include "Core/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaSettings.h"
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

    constexpr int ARROW_FETCH_BENCH_ROWS = 1000000;
    constexpr int ARROW_FETCH_BENCH_COLUMNS = 20;
    constexpr std::uint32_t ARROW_FETCH_BENCH_ROW_ARRAY = 10000;

    double ArrowFetchBenchThreadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    std::unique_ptr<KelvoTest::ServiceTestServer> ArrowFetchBenchServer(bool in_lz4)
    {
        auto server = std::make_unique<KelvoTest::ServiceTestServer>();
        KelvoTest::ServiceScenario scenario;
        scenario.m_pattern = "select \\* from wide";
        scenario.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
        scenario.m_lz4 = in_lz4;
        scenario.m_timestampsAsArrow = true;
        scenario.m_rowsPerBatch = 20000;
        for (int i = 0; i < 5; ++i)
        {
            scenario.m_columns.push_back({"i" + std::to_string(i), tcli::TTypeId::INT_TYPE});
        }
        for (int i = 0; i < 5; ++i)
        {
            scenario.m_columns.push_back({"l" + std::to_string(i), tcli::TTypeId::BIGINT_TYPE});
        }
        for (int i = 0; i < 4; ++i)
        {
            scenario.m_columns.push_back({"d" + std::to_string(i), tcli::TTypeId::DOUBLE_TYPE});
        }
        for (int i = 0; i < 4; ++i)
        {
            scenario.m_columns.push_back({"s" + std::to_string(i), tcli::TTypeId::VARCHAR_TYPE, {{"characterMaximumLength", 32}}});
        }
        scenario.m_columns.push_back({"day", tcli::TTypeId::DATE_TYPE});
        scenario.m_columns.push_back({"ts", tcli::TTypeId::TIMESTAMP_TYPE});
        scenario.m_rows.reserve(ARROW_FETCH_BENCH_ROWS);
        for (int r = 0; r < ARROW_FETCH_BENCH_ROWS; ++r)
        {
            std::vector<KelvoTest::ServiceCell> row;
            row.reserve(ARROW_FETCH_BENCH_COLUMNS);
            for (int c = 0; c < 10; ++c)
            {
                row.emplace_back(std::to_string(r * (c + 1)));
            }
            for (int c = 0; c < 4; ++c)
            {
                row.emplace_back(std::to_string(r) + ".25");
            }
            for (int c = 0; c < 4; ++c)
            {
                row.emplace_back(std::string(static_cast<std::size_t>(r % 33), static_cast<char>('a' + c)));
            }
            row.emplace_back("2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
            row.emplace_back("2024-03-1" + std::to_string(r % 10) + " 12:34:56." + std::to_string(100000 + r % 900000));
            // One NULL in every row, in a different column each time.
            row[static_cast<std::size_t>(r % ARROW_FETCH_BENCH_COLUMNS)].reset();
            scenario.m_rows.push_back(std::move(row));
        }
        server->AddScenario(std::move(scenario));
        KelvoTest::ServiceScenario set;
        set.m_pattern = "(set|use) .*";
        set.m_hasResultSet = false;
        server->AddScenario(set);
        return server;
    }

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
                blocks.push_back(std::make_unique<Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer>(metadata, ARROW_FETCH_BENCH_ROW_ARRAY));
            }
            else
            {
                blocks.push_back(std::make_unique<Kelvo::DriverSupport::DSVariableLengthBulkColumnBuffer>(metadata, ARROW_FETCH_BENCH_ROW_ARRAY));
            }
        }
        auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, settings, false);
        cursor.m_rowSetBuffer = buffer.get();
        std::int64_t cells = 0;
        const double start = ArrowFetchBenchThreadSeconds();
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
            const double readStart = ArrowFetchBenchThreadSeconds();
            while (buffer->MoveToNextNonEmptySubPage())
            {
                for (std::int64_t row = buffer->m_subPageStartRow; row < buffer->m_subPageEndRow; row += ARROW_FETCH_BENCH_ROW_ARRAY)
                {
                    const auto count = static_cast<std::uint32_t>(
                        std::min<std::int64_t>(ARROW_FETCH_BENCH_ROW_ARRAY, buffer->m_subPageEndRow - row));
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
            readSeconds += ArrowFetchBenchThreadSeconds() - readStart;
        }
        out_seconds = ArrowFetchBenchThreadSeconds() - start;
        out_readSeconds = readSeconds;
        return cells;
    }

    /// The baseline: each batch decoded with Arrow alone, every cell touched.
    std::int64_t ArrowFetchBenchBaseline(const std::vector<std::string>& in_batches, bool in_lz4,
                                         const std::shared_ptr<arrow::Schema>& in_schema, double& out_seconds)
    {
        const double start = ArrowFetchBenchThreadSeconds();
        std::int64_t cells = 0;
        std::int64_t sum = 0;
        std::string plain;
        LZ4F_dctx* context = nullptr;
        LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
        for (const std::string& bytes : in_batches)
        {
            const std::string* message = &bytes;
            if (in_lz4)
            {
                // Plain LZ4: the frames carry no content size, so the output grows as needed.
                plain.resize(std::max(plain.size(), bytes.size() * 4));
                std::size_t written = 0;
                std::size_t read = 0;
                std::size_t hint = 1;
                while ((0 != hint) && (read < bytes.size()))
                {
                    if (written == plain.size())
                    {
                        plain.resize(plain.size() * 2);
                    }
                    std::size_t space = plain.size() - written;
                    std::size_t consumed = bytes.size() - read;
                    hint = LZ4F_decompress(context, plain.data() + written, &space, bytes.data() + read, &consumed, nullptr);
                    if (LZ4F_isError(hint))
                    {
                        return -1;
                    }
                    written += space;
                    read += consumed;
                }
                plain.resize(written);
                message = &plain;
            }
            auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(message->data()),
                                                          static_cast<std::int64_t>(message->size()));
            arrow::io::BufferReader reader(buffer);
            arrow::ipc::IpcReadOptions options = arrow::ipc::IpcReadOptions::Defaults();
            options.use_threads = false;
            options.memory_pool = arrow::system_memory_pool();
            auto batch = arrow::ipc::ReadRecordBatch(in_schema, nullptr, options, &reader).ValueOrDie();
            for (const auto& column : batch->columns())
            {
                const std::int64_t length = column->length();
                switch (column->type_id())
                {
                case arrow::Type::INT32:
                case arrow::Type::DATE32:
                {
                    const auto* values = column->data()->GetValues<std::int32_t>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += column->IsNull(i) ? 0 : values[i];
                    }
                    break;
                }
                case arrow::Type::INT64:
                case arrow::Type::TIMESTAMP:
                {
                    const auto* values = column->data()->GetValues<std::int64_t>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += column->IsNull(i) ? 0 : values[i];
                    }
                    break;
                }
                case arrow::Type::DOUBLE:
                {
                    const auto* values = column->data()->GetValues<double>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += column->IsNull(i) ? 0 : static_cast<std::int64_t>(values[i]);
                    }
                    break;
                }
                default:
                {
                    const auto& strings = static_cast<const arrow::StringArray&>(*column);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += strings.IsNull(i) ? 0 : static_cast<std::int64_t>(strings.GetView(i).size());
                    }
                    break;
                }
                }
                cells += length;
            }
        }
        LZ4F_freeDecompressionContext(context);
        benchmark::DoNotOptimize(sum);
        out_seconds = ArrowFetchBenchThreadSeconds() - start;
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
        const double start = ArrowFetchBenchThreadSeconds();
        do
        {
            session.Fetch(page, 100000);
        } while (page.hasMoreRows);
        return ArrowFetchBenchThreadSeconds() - start;
    }

    std::shared_ptr<arrow::Schema> ArrowFetchBenchSchema()
    {
        arrow::FieldVector fields;
        for (int i = 0; i < 5; ++i)
        {
            fields.push_back(arrow::field("i" + std::to_string(i), arrow::int32()));
        }
        for (int i = 0; i < 5; ++i)
        {
            fields.push_back(arrow::field("l" + std::to_string(i), arrow::int64()));
        }
        for (int i = 0; i < 4; ++i)
        {
            fields.push_back(arrow::field("d" + std::to_string(i), arrow::float64()));
        }
        for (int i = 0; i < 4; ++i)
        {
            fields.push_back(arrow::field("s" + std::to_string(i), arrow::utf8()));
        }
        fields.push_back(arrow::field("day", arrow::date32()));
        fields.push_back(arrow::field("ts", arrow::time64(arrow::TimeUnit::MICRO)));
        return arrow::schema(fields);
    }

    void BM_ArrowFetchThroughRetrievers(benchmark::State& io_state)
    {
        Kelvo::Support::Testing::InstallTypedDataServices();
        const bool lz4 = 0 != io_state.range(0);
        const auto server = ArrowFetchBenchServer(lz4);
        const auto schema = ArrowFetchBenchSchema();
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
            if (cells != ArrowFetchBenchBaseline(batches, lz4, schema, baseSeconds))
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
