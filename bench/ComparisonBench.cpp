// WHERE bigint_col > ? and varchar_col = ? through the typed comparison nodes, against a plain
// loop over the same arrays in the same run. Counters: node_ms, loop_ms and their ratio, and
// fetch_ms, what the node's two operand retrievals alone cost.

#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;

    // Sizes the arrays as well as the loops: 80 MB of bigints in one benchmark, 160 MB of texts in
    // the other.
    constexpr std::size_t ROWS = 10'000'000;
    constexpr std::size_t TEXT = 16;

    /// A column over an array: the value of the current row, the row set from outside.
    template <typename Writer>
    class ArrayColumn : public ETValueExpr
    {
    public:
        // Keeps its own copy of the writer, but the writers used here capture their arrays by
        // reference, so the arrays must outlive the column.
        explicit ArrayColumn(Writer in_writer) : m_writer(in_writer)
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override {}
        ETNodeType GetNodeType() const override { return ET_NT_COLUMN_REF; }
        std::size_t GetChildCount() const override { return 0; }
        ETNode* GetChild(std::size_t) override { return nullptr; }
        Support::kelvo_wstring GetLogString() const override { return Support::kelvo_wstring("ArrayColumn"); }
        void Open() override { m_isOpen = true; }
        void Close() override { m_isOpen = false; }
        bool IsOpen() const override { return m_isOpen; }

        // Writes the current row's value straight into the request. It neither advances m_row nor
        // checks it, so the caller has to keep it below ROWS.
        bool RetrieveData(ETDataRequest& io_request) override
        {
            m_writer(io_request, m_row);
            return false;
        }

        // Public so that the timing loops can move the column without a call. For the parameter
        // operand it stays 0, since that writer ignores the row.
        std::size_t m_row = 0;

    private:
        Writer m_writer;
        bool m_isOpen = false;
    };

    std::unique_ptr<Support::SqlTypeMetadata> Metadata(std::int16_t in_sqlType)
    {
        return Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType, false);
    }

    /// The operands' own share of the node's time: both retrievals of every row, into
    /// requests like the node's, without the comparison.
    template <typename Left, typename Right>
    std::size_t FetchOnly(Support::SqlTypeMetadata* in_metadata, Left& io_left, Right& io_right)
    {
        // Both requests are built once and reused for all rows, so their construction does not
        // count as a per-row cost.
        ETDataRequest left(in_metadata, true);
        ETDataRequest right(in_metadata, true);
        std::size_t lengths = 0;
        for (std::size_t row = 0; row < ROWS; ++row)
        {
            io_left.m_row = row;
            // The requests still hold the previous row's value, so both are cleared before the
            // next retrieval.
            ClearRequestValue(left);
            ClearRequestValue(right);
            io_left.RetrieveData(left);
            io_right.RetrieveData(right);
            // Summing the lengths gives the pass a result that depends on every row; Compare hands
            // it to DoNotOptimize so that the work is kept.
            lengths += left.GetSqlData()->GetLength();
        }
        return lengths;
    }

    // Each iteration runs the node, the loop and the retrievals one after another, so all three
    // see much the same machine load. in_node and in_loop return their hit counts, which have to
    // be equal.
    template <typename NodePass, typename LoopPass, typename FetchPass>
    void Compare(benchmark::State& io_state, NodePass in_node, LoopPass in_loop, FetchPass in_fetch)
    {
        double nodeMs = 0;
        double loopMs = 0;
        double fetchMs = 0;
        for (auto _ : io_state)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const std::size_t nodeHits = in_node();
            const auto t1 = std::chrono::steady_clock::now();
            const std::size_t loopHits = in_loop();
            const auto t2 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(in_fetch());
            fetchMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t2).count();
            // A difference in hits means that the two sides did not do the same work, so the run
            // ends with an error and no counters are set.
            if (nodeHits != loopHits)
            {
                io_state.SkipWithError("the node and the loop disagree");
                return;
            }
            benchmark::DoNotOptimize(nodeHits);
            nodeMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            loopMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        // The sums cover all iterations: 600 ms of node time over 3 iterations is a node_ms of
        // 200. The ratio divides the sums directly, because the iteration count cancels out.
        const double n = static_cast<double>(io_state.iterations());
        io_state.counters["node_ms"] = nodeMs / n;
        io_state.counters["loop_ms"] = loopMs / n;
        io_state.counters["fetch_ms"] = fetchMs / n;
        io_state.counters["ratio"] = nodeMs / loopMs;
    }

    void BM_BigintGreaterThanParameter(benchmark::State& io_state)
    {
        std::vector<std::int64_t> values(ROWS);
        // The fixed seed gives the same values on every run. They spread over the full signed
        // 64-bit range, so about half of them exceed the parameter 0 and the outcome changes
        // irregularly from row to row.
        std::mt19937_64 random(42);
        for (std::int64_t& value : values)
        {
            value = static_cast<std::int64_t>(random());
        }
        const std::int64_t parameter = 0;
        const auto writeColumn = [&values](ETDataRequest& io_request, std::size_t in_row) {
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &values[in_row], sizeof(std::int64_t));
        };
        const auto writeParameter = [&parameter](ETDataRequest& io_request, std::size_t) {
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &parameter, sizeof(std::int64_t));
        };
        // The node receives this same object, and the pointer kept here lets the loop set the row
        // that the node reads next.
        auto column = Support::SharedPtr<ArrayColumn<decltype(writeColumn)>>(new ArrayColumn<decltype(writeColumn)>(writeColumn));
        auto param = Support::SharedPtr<ArrayColumn<decltype(writeParameter)>>(new ArrayColumn<decltype(writeParameter)>(writeParameter));
        auto metadata = Metadata(SQL_BIGINT);
        DSI::DSIColumnMetadata columnMetadata;
        DSIExtOperatorFunctorFactory hook;
        // The column is the left operand and the parameter the right, so SE_COMP_GT has to
        // correspond to values[row] > parameter in the plain loop.
        auto node = ETComparisonFactory::MakeNewComparison(SE_COMP_GT, metadata.get(), &columnMetadata, column, param, &hook, false);
        // Opened once before Compare starts its clocks, so the cost of opening is in none of the
        // counters.
        node->Open();
        Compare(
            io_state,
            [&]() {
                std::size_t hits = 0;
                for (std::size_t row = 0; row < ROWS; ++row)
                {
                    column->m_row = row;
                    // Adds 1 only for ET_TRUE; any other result of the node counts as no hit, as
                    // in a WHERE clause.
                    hits += (ET_TRUE == node->Evaluate());
                }
                return hits;
            },
            [&]() {
                std::size_t hits = 0;
                for (std::size_t row = 0; row < ROWS; ++row)
                {
                    // Makes the compiler produce each value in turn, so the loop stays a
                    // row-by-row one and is not folded into vector operations over the array.
                    benchmark::DoNotOptimize(values[row]);
                    hits += (values[row] > parameter);
                }
                return hits;
            },
            [&]() { return FetchOnly(metadata.get(), *column, *param); });
    }

    void BM_VarcharEqualsParameter(benchmark::State& io_state)
    {
        std::vector<char> texts(ROWS * TEXT);
        std::mt19937 random(7);
        for (char& c : texts)
        {
            // With only two letters there are 2^16 = 65,536 possible texts, so about 150 of the 10
            // million rows match. Half of the texts share the parameter's first letter and a
            // quarter its first two, so many comparisons must go beyond the first byte.
            c = static_cast<char>('a' + (random() % 2));
        }
        // A copy of row 3, bytes 48 to 63 of the array, so at least one row is certain to match.
        const std::string parameter(&texts[3 * TEXT], TEXT);
        // As a column cache hands out a value: length, then the bytes.
        const auto writeText = [](ETDataRequest& io_request, const char* in_text) {
            Support::SqlData* data = io_request.GetSqlData();
            data->SetLength(TEXT);
            // GetBuffer is called after SetLength, so the bytes go to the buffer as it stands once
            // the length is set.
            std::memcpy(data->GetBuffer(), in_text, TEXT);
        };
        // Captures writeText by reference as well, so that lambda has to live as long as the
        // column.
        const auto writeColumn = [&texts, &writeText](ETDataRequest& io_request, std::size_t in_row) {
            writeText(io_request, &texts[in_row * TEXT]);
        };
        const auto writeParameter = [&parameter, &writeText](ETDataRequest& io_request, std::size_t) {
            writeText(io_request, parameter.data());
        };
        auto column = Support::SharedPtr<ArrayColumn<decltype(writeColumn)>>(new ArrayColumn<decltype(writeColumn)>(writeColumn));
        auto param = Support::SharedPtr<ArrayColumn<decltype(writeParameter)>>(new ArrayColumn<decltype(writeParameter)>(writeParameter));
        auto metadata = Metadata(SQL_VARCHAR);
        // The binary collation gives the node a comparison by bytes, the counterpart of memcmp in
        // the plain loop.
        DSI::DSIColumnMetadata columnMetadata(Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation()));
        DSIExtOperatorFunctorFactory hook;
        auto node = ETComparisonFactory::MakeNewComparison(SE_COMP_EQ, metadata.get(), &columnMetadata, column, param, &hook, false);
        node->Open();
        Compare(
            io_state,
            [&]() {
                std::size_t hits = 0;
                for (std::size_t row = 0; row < ROWS; ++row)
                {
                    column->m_row = row;
                    hits += (ET_TRUE == node->Evaluate());
                }
                return hits;
            },
            [&]() {
                std::size_t hits = 0;
                for (std::size_t row = 0; row < ROWS; ++row)
                {
                    const char* text = &texts[row * TEXT];
                    benchmark::DoNotOptimize(text);
                    // Both sides are exactly TEXT bytes long, so the loop needs no length check
                    // before comparing.
                    hits += (0 == std::memcmp(text, parameter.data(), TEXT));
                }
                return hits;
            },
            [&]() { return FetchOnly(metadata.get(), *column, *param); });
    }
}

// With a fixed iteration count the library makes no trial runs, so the large arrays are not filled
// again to find one. The time it prints per iteration covers all three passes; the counters hold
// the separate figures.
BENCHMARK(BM_BigintGreaterThanParameter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VarcharEqualsParameter)->Unit(benchmark::kMillisecond)->Iterations(3);
