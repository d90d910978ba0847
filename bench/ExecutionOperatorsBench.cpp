// The local query operators against plain loops over the same data, in one run:
// - selection (column = literal) over 10 million in-memory rows against a loop over the
//   std::vector<int64_t> (goal: at most 5 times the loop);
// - sort of 1 million (BIGINT, 16-byte VARCHAR) rows in memory against std::sort of the same
//   structs (goal: at most 3 times), and the same sort spilling under a 16 MiB budget.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/DSIDirection.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    // The steady clock never goes backwards, so a change of the system time cannot distort an
    // interval.
    double Seconds(std::chrono::steady_clock::time_point in_start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - in_start).count();
    }

    /// (BIGINT, VARCHAR) rows held in memory.
    class MemoryRows : public ETRelationalExpr
    {
    public:
        // Neither vector is copied, so both must outlive this object. Without texts the relation
        // has the key column alone.
        MemoryRows(const std::vector<std::int64_t>& in_keys, const std::vector<std::string>* in_texts) :
            m_keys(in_keys),
            m_texts(in_texts)
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("MemoryRows");
        }
        void Close() override
        {
            m_isOpen = false;
        }
        bool IsOpen() const override
        {
            return m_isOpen;
        }
        // Steps back to before the first row, so the next move lands on row 0. The open state is
        // left as it is.
        void Reset() override
        {
            m_position = -1;
        }
        void Open(const Context&) override
        {
            m_isOpen = true;
            m_position = -1;
        }
        // No column metadata is offered here; the benchmarks hand it to KeyEquals and ETSort
        // directly.
        DSI::IColumn* GetColumn(std::uint16_t) const override
        {
            return nullptr;
        }
        DSI::IColumns* GetColumns() const override
        {
            return nullptr;
        }
        std::uint16_t GetColumnCount() const override
        {
            return (nullptr == m_texts) ? 1 : 2;
        }
        bool GetRowCount(std::uint64_t&) override
        {
            return false; // no bound: the sort takes its full table
        }
        bool IsOffsetSupported() const override
        {
            return false;
        }
        // Reads the row at m_position without a bounds check, so a move must have succeeded first:
        // at -1 the cast would give a huge index.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            const std::size_t row = static_cast<std::size_t>(m_position);
            if (0 == in_column)
            {
                // A request may be used again for row after row, as KeyEquals does, so the null
                // flag is set each time along with the value.
                io_request.GetSqlData()->SetNull(false);
                std::memcpy(io_request.GetSqlData()->GetBuffer(), &m_keys[row], sizeof(std::int64_t));
                return false;
            }
            // Any column other than 0 is taken as the text, which needs m_texts. The selection
            // passes none and reads only column 0.
            const std::string& text = (*m_texts)[row];
            return SatisfyWith(io_request, text.data(), static_cast<std::uint32_t>(text.size()));
        }
        bool MarkCell(std::uint16_t) override
        {
            return false;
        }
        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }
        const void* GetBookmark() override
        {
            return nullptr;
        }
        bool GotoBookmark(const void*) override
        {
            return false;
        }

        std::int64_t Key() const
        {
            return m_keys[static_cast<std::size_t>(m_position)];
        }

    protected:
        // The request is ignored: each call goes one row forward, which fits callers that ask only
        // for the next row. At the end the position stays on the last row, so further calls keep
        // returning false, and an empty key vector gives false at once.
        bool DoMove(const ETMoveRequest&) override
        {
            if (m_position + 1 >= static_cast<std::int64_t>(m_keys.size()))
            {
                return false;
            }
            ++m_position;
            return true;
        }

    private:
        const std::vector<std::int64_t>& m_keys;
        const std::vector<std::string>* m_texts;
        std::int64_t m_position = -1;
        bool m_isOpen = false;
    };

    /// column 0 = literal, read through a data request as a column reference reads it.
    class KeyEquals : public ETBooleanExpr
    {
    public:
        // in_rows is borrowed. It must be the same object the selection moves, since Evaluate
        // reads whatever row that object stands on.
        KeyEquals(MemoryRows* in_rows, std::int64_t in_literal, Support::SqlTypeMetadata* in_type) :
            m_rows(in_rows),
            m_literal(in_literal),
            m_request(in_type, false)
        {
        }
        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_COMPARISON;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("KeyEquals");
        }
        void Open() override
        {
        }
        ETBoolean Evaluate() override
        {
            m_rows->RetrieveData(0, m_request);
            const Support::SqlData* data = m_request.GetSqlData();
            // Null compares as unknown, neither true nor false, following SQL's three-valued
            // logic. MemoryRows never delivers a null key, so here the test only adds its cost.
            if (data->IsNull())
            {
                return ET_UNKNOWN;
            }
            std::int64_t value = 0;
            // Copying the bytes avoids any assumption about the alignment of the buffer.
            std::memcpy(&value, data->GetBuffer(), sizeof(value));
            return (value == m_literal) ? ET_TRUE : ET_FALSE;
        }

    private:
        MemoryRows* m_rows;
        std::int64_t m_literal;
        ETDataRequest m_request;
    };

    void BM_SelectAgainstLoop(benchmark::State& io_state)
    {
        constexpr std::size_t ROWS = 10000000;
        std::mt19937_64 random(7);
        std::vector<std::int64_t> keys(ROWS);
        for (std::int64_t& key : keys)
        {
            // Keys run from 0 to 999, so the literal 7 matches about one row in a thousand,
            // roughly 10,000 of the 10 million. The time is thus mostly that of rejecting rows.
            key = static_cast<std::int64_t>(random() % 1000);
        }
        auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}});
        for (auto _ : io_state)
        {
            auto start = std::chrono::steady_clock::now();
            std::uint64_t expected = 0;
            for (const std::int64_t key : keys)
            {
                expected += (key == 7) ? 1 : 0;
            }
            // Keeps the compiler from dropping the baseline loop before its time is taken.
            benchmark::DoNotOptimize(expected);
            const double baseline = Seconds(start);

            auto rows = std::make_unique<MemoryRows>(keys, nullptr);
            // The raw pointer is taken before rows is moved from, because the order in which the
            // constructor's arguments are evaluated is not fixed.
            MemoryRows* input = rows.get();
            ETSelect select(std::move(rows), std::make_unique<KeyEquals>(input, 7, columns->GetColumn(0)->GetMetadata()));
            // The clock restarts after the operators are built, so the measured time covers Open
            // and the moves but not construction.
            start = std::chrono::steady_clock::now();
            select.Open({});
            std::uint64_t selected = 0;
            while (select.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                ++selected;
            }
            const double ours = Seconds(start);
            select.Close();
            if (selected != expected)
            {
                io_state.SkipWithError("selection and loop disagree");
            }
            // Only the operator's time is reported as the iteration's; the loop's shows up in the
            // counters. A loop of 0.01 s and a selection of 0.04 s would give a ratio of 4.
            io_state.SetIterationTime(ours);
            io_state.counters["baseline_s"] = baseline;
            io_state.counters["select_s"] = ours;
            io_state.counters["ratio"] = ours / baseline;
        }
    }

    // The text sits inside the struct, so std::sort moves whole rows of 24 bytes without touching
    // the heap.
    struct Pair
    {
        std::int64_t m_key;
        char m_text[16];
    };

    void RunSort(benchmark::State& io_state, std::uint32_t in_limitMiB)
    {
        constexpr std::size_t ROWS = 1000000;
        std::mt19937_64 random(11);
        std::vector<std::int64_t> keys(ROWS);
        std::vector<std::string> texts(ROWS);
        std::vector<Pair> pairs(ROWS);
        for (std::size_t i = 0; i < ROWS; ++i)
        {
            // The full 64 bits are used, so negative keys occur and duplicates are very unlikely.
            keys[i] = static_cast<std::int64_t>(random());
            texts[i] = std::to_string(random() % 10000000000000000ULL);
            // The number is below 10^16 and so has at most 16 digits. Padding with spaces makes
            // each text exactly 16 bytes, which the memcpy below relies on: 42 becomes "42" and 14
            // spaces.
            texts[i].resize(16, ' ');
            pairs[i].m_key = keys[i];
            std::memcpy(pairs[i].m_text, texts[i].data(), 16);
        }
        auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_VARCHAR, 16}});
        DSI::MemoryManagerSettings settings;
        settings.m_strategy = 2;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = 100;
        // The manager and the requester are declared outside the loop, so they outlive each sort
        // that is given their addresses.
        DSI::MemoryManager memory(settings);
        DSI::TestSupport::TestMemoryContext requester;
        for (auto _ : io_state)
        {
            // std::sort works in place, so each iteration needs a fresh unsorted copy. It is made
            // before the clock starts.
            std::vector<Pair> copy = pairs;
            auto start = std::chrono::steady_clock::now();
            std::sort(copy.begin(), copy.end(), [](const Pair& a, const Pair& b) { return a.m_key < b.m_key; });
            const double baseline = Seconds(start);
            benchmark::DoNotOptimize(copy.data());

            ETSort sort(&requester, std::make_unique<MemoryRows>(keys, &texts), columns.get(), {{0, true}}, 0, nullptr, nullptr,
                        SQL_NC_LOW, false, &memory);
            // Timing runs from Open to the last move, so the sort's work is counted whether it is
            // done on opening or while rows are fetched.
            start = std::chrono::steady_clock::now();
            sort.Open({});
            std::uint64_t rows = 0;
            while (sort.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                ++rows;
            }
            const double ours = Seconds(start);
            sort.Close();
            // Compares the number of rows only; their order is not verified.
            if (rows != ROWS)
            {
                io_state.SkipWithError("the sort lost rows");
            }
            io_state.SetIterationTime(ours);
            io_state.counters["baseline_s"] = baseline;
            io_state.counters["sort_s"] = ours;
            io_state.counters["ratio"] = ours / baseline;
        }
        // Runs once, after the loop, when the last sort has already been destroyed.
        memory.CleanupMemoryRecords(requester.GetQueryID());
    }

    void BM_SortInMemoryAgainstStdSort(benchmark::State& io_state)
    {
        // The rows hold about 23 MiB of plain data (1,000,000 times 24 bytes), far below this
        // limit of 4096 MiB.
        RunSort(io_state, 4096);
    }

    void BM_SortSpilling16MiBAgainstStdSort(benchmark::State& io_state)
    {
        // The same 23 MiB or so exceeds 16 MiB, so the rows cannot all be held within the budget.
        RunSort(io_state, 16);
    }
}

// UseManualTime makes the library take the times given to SetIterationTime; otherwise the baseline
// and the setup inside the loop would count too. The counters are assigned rather than summed, so
// with more than one iteration they would show the last one alone.
BENCHMARK(BM_SelectAgainstLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SortInMemoryAgainstStdSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SortSpilling16MiBAgainstStdSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
