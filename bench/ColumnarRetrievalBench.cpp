// Block reads of a columnar page through the column retrievers into bulk column buffers,
// against a plain loop copying the same TColumn values.

#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <memory>
#include <vector>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::Tolva;

    // The block loops step by BENCH_BLOCK and index start + i with no end check, so BENCH_ROWS has
    // to stay a multiple of it: 1,000,000 / 10,000 gives 100 full blocks.
    constexpr std::uint32_t BENCH_ROWS = 1000000;
    constexpr std::uint32_t BENCH_BLOCK = 10000;

    // Column c has the same index in the page's columns, m_metadata, m_retrievers and m_blocks.
    // Requests and cursor hold plain pointers into this object, so it must stay at one address
    // while the retrievers are in use.
    struct ColumnarPage
    {
        ColumnarPage()
        {
            m_buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
            auto& columns = m_buffer->m_fetchResultsResp.results.columns;
            columns.resize(4);
            // Row 27, for example, holds 27, 27,000,081, 13.5 and "abcdefghijklmnob" (27 % 26 = 1
            // picks 'b'). Each text is 15 fixed letters plus one, 16 bytes, which the plain loop's
            // slots rely on.
            for (std::uint32_t i = 0; i < BENCH_ROWS; ++i)
            {
                columns[0].i32Val.values.push_back(static_cast<std::int32_t>(i));
                // The cast comes before the product because the last rows reach about 10^12, which
                // 32 bits cannot hold.
                columns[1].i64Val.values.push_back(static_cast<std::int64_t>(i) * 1000003);
                columns[2].doubleVal.values.push_back(i * 0.5);
                columns[3].stringVal.values.emplace_back("abcdefghijklmno" + std::string(1, static_cast<char>('a' + i % 26)));
            }
            // One cleared bit per row, 125,000 bytes for 1,000,000 rows. Only the integer column
            // gets such a bitmap; the other three keep their default nulls.
            columns[0].i32Val.nulls = std::string(BENCH_ROWS / 8, '\0');
            m_buffer->m_rowSetRowCount = BENCH_ROWS;
            m_buffer->NewRowSetFetched();
            m_buffer->MoveToNextNonEmptySubPage();
            m_cursor.m_rowSetBuffer = m_buffer.get();

            // The three arrays run in parallel, and entry c must fit the member filled in
            // columns[c]: entry 1 pairs SQL_BIGINT, TDW_SQL_SBIGINT and NATIVE_INT64 with i64Val.
            const std::int16_t SQL_TYPES[] = {SQL_INTEGER, SQL_BIGINT, SQL_DOUBLE, SQL_VARCHAR};
            const std::int16_t TYPE_INDEXES[] = {Support::TDW_SQL_SINTEGER, Support::TDW_SQL_SBIGINT, Support::TDW_SQL_DOUBLE,
                                                 Support::TDW_SQL_VARCHAR};
            const std::int16_t SOURCES[] = {NATIVE_INT32, NATIVE_INT64, NATIVE_DOUBLE64, NATIVE_STRING};
            for (std::uint16_t c = 0; c < 4; ++c)
            {
                m_metadata.push_back(Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_TYPES[c]));
                TolvaRetrieverRequest request;
                // The request borrows the metadata. Each one sits behind its own unique_ptr, so
                // growing the vector does not move it.
                request.m_metadata = m_metadata.back().get();
                request.m_column = c;
                request.m_rowCursor = &m_cursor;
                m_retrievers.push_back(
                    TolvaDataRetrieverFactory::CreateRetriever(TolvaResultShape::Columnar, TYPE_INDEXES[c], SOURCES[c], request));
                // Column 3 is the one text column, so it alone takes the variable-length buffer.
                if (3 == c)
                {
                    m_blocks.push_back(std::make_unique<DriverSupport::DSVariableLengthBulkColumnBuffer>(m_metadata.back().get(), BENCH_BLOCK));
                }
                else
                {
                    m_blocks.push_back(std::make_unique<DriverSupport::DSFixedLengthBulkColumnBuffer>(m_metadata.back().get(), BENCH_BLOCK));
                }
            }
        }

        // Declared ahead of m_settings, which is given the locks' addresses: they are built before
        // it and destroyed after it.
        Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        // Members are destroyed in reverse order, so blocks and retrievers go before the metadata,
        // cursor and row set buffer that they were set up with.
        std::unique_ptr<TolvaRowSetBuffer> m_buffer;
        TolvaRowCursor m_cursor;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<ITolvaDataRetriever>> m_retrievers;
        std::vector<std::unique_ptr<DriverSupport::DSBulkColumnBuffer>> m_blocks;
    };

    /// Processor seconds per pass of the plain loop, from its last run: the retriever
    /// benchmark reports its own time as a multiple of it ("x_plain_loop"), measured in
    /// processor time so that other load on the machine weighs on neither side.
    double g_plainSecondsPerPass = 0;

    // Call it after the benchmark loop, when iterations() is the number of passes made: 2
    // processor seconds over 40 passes give 0.05. std::clock counts the whole process, so time
    // spent on its other threads is included.
    double ProcessorSecondsPerPass(std::clock_t in_begin, const benchmark::State& in_state)
    {
        return static_cast<double>(std::clock() - in_begin) / CLOCKS_PER_SEC / static_cast<double>(in_state.iterations());
    }

    // The first caller builds the page and later calls share it. It is never freed, and both
    // benchmarks ask for it before starting their clock, so filling a million rows is not
    // measured.
    ColumnarPage& Page()
    {
        static ColumnarPage* const s_page = new ColumnarPage();
        return *s_page;
    }

    void BM_RetrieverBlocks(benchmark::State& io_state)
    {
        ColumnarPage& page = Page();
        const std::clock_t begin = std::clock();
        for (auto _ : io_state)
        {
            for (std::uint32_t start = 0; start < BENCH_ROWS; start += BENCH_BLOCK)
            {
                // The benchmark places the cursor itself, at 0, 10,000 and so on up to 990,000,
                // and all four columns of a block are read from that row.
                page.m_cursor.m_currentRow = start;
                for (std::size_t c = 0; c < 4; ++c)
                {
                    // The same four buffers serve every block, so each is reset before it is
                    // filled again.
                    page.m_blocks[c]->Reset(BENCH_BLOCK);
                    page.m_retrievers[c]->BulkRetrieveData(page.m_blocks[c].get(), BENCH_BLOCK);
                }
                benchmark::DoNotOptimize(page.m_blocks[3]->GetBulkData().m_cells);
            }
        }
        // The baseline is 0 until the plain loop has run, for instance when a filter selects only
        // this benchmark. The counter is then left out instead of dividing by zero.
        if (g_plainSecondsPerPass > 0)
        {
            io_state.counters["x_plain_loop"] = ProcessorSecondsPerPass(begin, io_state) / g_plainSecondsPerPass;
        }
        // An item is a row, not a value: the four columns of one row count once, here and in the
        // plain loop.
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * BENCH_ROWS);
    }

    /// The baseline: the same values copied by a plain loop into plain blocks of the same
    /// shapes (fixed slots with length words; packed bytes with cells).
    void BM_PlainCopyLoop(benchmark::State& io_state)
    {
        ColumnarPage& page = Page();
        const auto& columns = page.m_buffer->m_fetchResultsResp.results.columns;
        // All target blocks are allocated before the clock starts and reused, so the baseline
        // measures copying and not allocation.
        std::vector<std::int32_t> ints(BENCH_BLOCK);
        std::vector<std::int64_t> bigints(BENCH_BLOCK);
        std::vector<double> doubles(BENCH_BLOCK);
        // Three ranges of BENCH_BLOCK length words: integers from 0, bigints from 10,000, doubles
        // from 20,000.
        std::vector<std::int32_t> lengths(BENCH_BLOCK * 3);
        std::vector<char> bytes(BENCH_BLOCK * 16);
        std::vector<Support::BulkSourceCell> cells(BENCH_BLOCK);
        const std::clock_t begin = std::clock();
        for (auto _ : io_state)
        {
            for (std::uint32_t start = 0; start < BENCH_ROWS; start += BENCH_BLOCK)
            {
                // Each column is copied in a loop of its own, matching the column-by-column order
                // of the retrievers.
                for (std::uint32_t i = 0; i < BENCH_BLOCK; ++i)
                {
                    ints[i] = columns[0].i32Val.values[start + i];
                    lengths[i] = 4;
                }
                for (std::uint32_t i = 0; i < BENCH_BLOCK; ++i)
                {
                    bigints[i] = columns[1].i64Val.values[start + i];
                    lengths[BENCH_BLOCK + i] = 8;
                }
                for (std::uint32_t i = 0; i < BENCH_BLOCK; ++i)
                {
                    doubles[i] = columns[2].doubleVal.values[start + i];
                    lengths[2 * BENCH_BLOCK + i] = 8;
                }
                for (std::uint32_t i = 0; i < BENCH_BLOCK; ++i)
                {
                    const std::string& text = columns[3].stringVal.values[start + i];
                    // Row 27 of a block goes to bytes[432], and its cell points there with length
                    // 16. A text longer than 16 bytes would run into the next slot, or past the
                    // vector in the last row.
                    std::memcpy(&bytes[i * 16], text.data(), text.size());
                    cells[i] = {&bytes[i * 16], static_cast<std::int32_t>(text.size())};
                }
                benchmark::DoNotOptimize(ints.data());
                benchmark::DoNotOptimize(bigints.data());
                benchmark::DoNotOptimize(doubles.data());
                benchmark::DoNotOptimize(cells.data());
            }
        }
        // Each run overwrites the figure, so the short runs the library makes to choose an
        // iteration count are replaced by the final one.
        g_plainSecondsPerPass = ProcessorSecondsPerPass(begin, io_state);
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * BENCH_ROWS);
    }
}

// Benchmarks run in the order they are registered, so the baseline goes first to have its time
// ready for the ratio.
BENCHMARK(BM_PlainCopyLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RetrieverBlocks)->Unit(benchmark::kMillisecond);
