// HiveServer1 text rows: splitting each row into cells with the client's ParseCurrentRow and
// reading four integer and four VARCHAR cells through the column retrievers, against a plain
// memchr split with from_chars and memcpy over the same rows. 1,000,000 rows of 8 columns.

#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHS1DataRetrievers.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaThriftHiveClient.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::Tolva;

    constexpr std::size_t HS1_BENCH_ROWS = 1000000;
    constexpr std::size_t HS1_BENCH_COLUMNS = 8;

    struct HS1Rows
    {
        // Builds everything the three benchmarks share: the text rows, a client with a query
        // context, and for each column a metadata object, a retriever and a data cell, all at the
        // same index. Columns 0 to 3 hold integers and 4 to 7 text, and the baseline's own column
        // test must match this split.
        HS1Rows()
        {
            Support::Testing::InstallTypedDataServices();
            m_buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
            m_buffer->m_hs1Rows.reserve(HS1_BENCH_ROWS);
            for (std::size_t i = 0; i < HS1_BENCH_ROWS; ++i)
            {
                std::string row;
                for (std::size_t c = 0; c < HS1_BENCH_COLUMNS; ++c)
                {
                    // The tab goes in front of each field but the first, so a row has seven tabs
                    // and none at its end. The last field therefore ends where the string ends.
                    row += (0 == c) ? "" : "\t";
                    // Row 2 starts with -499998, -499996, -499994, -499992 and goes on with
                    // value-2-col4 to value-2-col7. The largest integer is 999999 * 4 - 500000 =
                    // 3499996, so every integer cell fits in 32 bits.
                    row += (c < 4) ? std::to_string(static_cast<std::int64_t>(i * (c + 1)) - 500000)
                                   : "value-" + std::to_string(i % 977) + "-col" + std::to_string(c);
                }
                m_buffer->m_hs1Rows.push_back(std::move(row));
            }
            m_settings.m_serverType = 1;
            m_pool = std::make_unique<TolvaHiveCxnPool>(m_settings, nullptr, nullptr);
            m_client = std::make_unique<TolvaThriftHiveClient>(nullptr, m_settings, nullptr, *m_pool);
            m_context = m_client->CreateQueryExecutionContext("select * from t", m_cancel, false, nullptr, nullptr, nullptr);
            // The cursor gets a plain pointer and m_buffer keeps ownership, so the buffer has to
            // outlive the context. The member order gives that, since members are destroyed in
            // reverse.
            m_context->m_rowCursor.m_rowSetBuffer = m_buffer.get();
            for (std::uint16_t c = 0; c < HS1_BENCH_COLUMNS; ++c)
            {
                const bool isInteger = (c < 4);
                const std::int16_t typeIndex = isInteger ? Support::TDW_SQL_SINTEGER : Support::TDW_SQL_VARCHAR;
                m_metadata.push_back(
                    Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(isInteger ? SQL_INTEGER : SQL_VARCHAR));
                m_context->m_rowCursor.m_columnTypes.push_back(typeIndex);
                TolvaRetrieverRequest request;
                // The request takes the address of the metadata object itself, not of its slot in
                // the vector. Growing m_metadata moves only the unique_ptrs, so pointers taken for
                // earlier columns stay valid.
                request.m_metadata = m_metadata.back().get();
                request.m_column = c;
                // All eight retrievers are given the one cursor inside m_context, so the context
                // must not be replaced once they exist.
                request.m_rowCursor = &m_context->m_rowCursor;
                m_retrievers.push_back(CreateTolvaHS1DataRetriever(typeIndex, request));
                m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            }
        }

        // Declared before m_settings, which takes the addresses of these three locks when it is
        // initialized.
        Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        std::unique_ptr<TolvaRowSetBuffer> m_buffer;
        std::unique_ptr<TolvaHiveCxnPool> m_pool;
        std::unique_ptr<TolvaThriftHiveClient> m_client;
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<TolvaQueryExecutionContext> m_context;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<ITolvaDataRetriever>> m_retrievers;
        Support::SqlDataFactory m_dataFactory;
        std::vector<std::unique_ptr<Support::SqlData>> m_data;
    };

    // Builds the rows on the first call and hands the same object to every later one. It is never
    // deleted, so no destructor runs at process exit. Each benchmark calls it before its timed
    // loop, which keeps the setup out of the figures.
    HS1Rows& Rows()
    {
        static HS1Rows* const s_rows = new HS1Rows();
        return *s_rows;
    }

    void BM_HS1ParseCurrentRowAndRead(benchmark::State& io_state)
    {
        HS1Rows& rows = Rows();
        for (auto _ : io_state)
        {
            for (std::size_t row = 0; row < HS1_BENCH_ROWS; ++row)
            {
                // The row has to be split before its cells are read, because the retrievers work
                // through the shared cursor and not from the row's text directly.
                rows.m_client->ParseCurrentRow(*rows.m_buffer, static_cast<std::int64_t>(row));
                for (std::size_t c = 0; c < HS1_BENCH_COLUMNS; ++c)
                {
                    rows.m_retrievers[c]->RetrieveData(rows.m_data[c].get(), static_cast<std::int64_t>(row), 0, -1);
                }
            }
            benchmark::DoNotOptimize(rows.m_data.front()->GetBuffer());
        }
        // An item is a whole row, not a cell, so the rates of the three benchmarks compare
        // directly.
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations() * HS1_BENCH_ROWS));
    }

    /// The split alone, without the cell reads: where the time of the first goes.
    void BM_HS1ParseCurrentRowOnly(benchmark::State& io_state)
    {
        HS1Rows& rows = Rows();
        for (auto _ : io_state)
        {
            for (std::size_t row = 0; row < HS1_BENCH_ROWS; ++row)
            {
                rows.m_client->ParseCurrentRow(*rows.m_buffer, static_cast<std::int64_t>(row));
            }
            // The split leaves its cells in the cursor's m_hs1Cells. Passing their address on
            // keeps the work from being treated as unused.
            benchmark::DoNotOptimize(rows.m_context->m_rowCursor.m_hs1Cells.data());
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations() * HS1_BENCH_ROWS));
    }

    // Does the least work that yields the same eight values: one pass over each row, with the
    // integers parsed in place and the text copied to fixed arrays that the next row overwrites.
    void BM_HS1MemchrSplitBaseline(benchmark::State& io_state)
    {
        HS1Rows& rows = Rows();
        std::int32_t integers[4] = {};
        char text[4][64];
        std::size_t lengths[4] = {};
        for (auto _ : io_state)
        {
            for (const std::string& row : rows.m_buffer->m_hs1Rows)
            {
                const char* begin = row.data();
                const char* const end = row.data() + row.size();
                for (std::size_t c = 0; c < HS1_BENCH_COLUMNS; ++c)
                {
                    // The last column skips the search, as no tab follows it, and takes everything
                    // up to the end of the row.
                    const char* tab = (c + 1 < HS1_BENCH_COLUMNS)
                                          ? static_cast<const char*>(std::memchr(begin, '\t', static_cast<std::size_t>(end - begin)))
                                          : nullptr;
                    const char* const fieldEnd = (nullptr == tab) ? end : tab;
                    const std::size_t length = static_cast<std::size_t>(fieldEnd - begin);
                    if (c < 4)
                    {
                        std::from_chars(begin, fieldEnd, integers[c]);
                    }
                    else
                    {
                        // The longest text made here, such as value-976-col7, has 14 characters.
                        // The limit of 64 only matters if the generated rows change.
                        lengths[c - 4] = std::min<std::size_t>(length, sizeof(text[0]));
                        std::memcpy(text[c - 4], begin, lengths[c - 4]);
                    }
                    // Without a tab the position stays at the end, so in a row with too few fields
                    // the remaining columns would be empty rather than read past the string.
                    begin = (nullptr == tab) ? end : tab + 1;
                }
                benchmark::DoNotOptimize(integers);
                benchmark::DoNotOptimize(text);
            }
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations() * HS1_BENCH_ROWS));
    }
}

BENCHMARK(BM_HS1MemchrSplitBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HS1ParseCurrentRowAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HS1ParseCurrentRowOnly)->Unit(benchmark::kMillisecond);
