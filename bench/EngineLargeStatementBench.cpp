// The SQL engine on large statements of the shapes ORMs and report tools write: each size is
// parsed, built into a tree, written back as server text and freed in one process (marker
// lists by the generic generator, join chains and lists of references to one column by the
// server's dialect, which is where derived tables come from; ORDER BY lists over a table of
// as many columns as the size by the generic generator), and the cost per element (marker,
// join or sort key) is printed for every size: a cost per element that grows with the size is
// a cost that grows faster than the statement. Counters: us_per_element at each size, text_bytes_per_element
// (the written text per element) and growth, the largest size's cost per element over the
// middle size's. The smallest size's cost per element is mostly the statement's fixed cost
// (the engine, its catalog, the text around the list), so a ratio against it hides a cost
// that grows with the size; between the two larger sizes the fixed cost is small beside
// what each element adds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectProfiles.h" // tests/ is on the include path
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    /// An engine with the generator tests' tables (t has the column a) and a generator.
    class LargeStatementEnvironment : public KelvoTest::SQLizerFixture
    {
    public:
        /// in_wideColumns: the table w gets that many integer columns c1, c2, ...
        explicit LargeStatementEnvironment(std::uint32_t in_wideColumns = 0)
        {
            SetUp();
            if (0 != in_wideColumns)
            {
                const std::vector<std::u16string>& names = WideColumnNames(in_wideColumns);
                std::vector<KelvoTest::TestColumnSpec>& columns = Engine().m_tables["w"];
                columns.reserve(in_wideColumns);
                for (std::uint32_t column = 0; column < in_wideColumns; ++column)
                {
                    columns.push_back({names[column].c_str(), SQL_INTEGER});
                }
            }
        }

        /// c1 ... cN, kept for the process: the test tables hold their columns' names by
        /// pointer. The first call for the largest size makes them before any size is timed.
        static const std::vector<std::u16string>& WideColumnNames(std::uint32_t in_count)
        {
            static std::vector<std::u16string> s_names;
            while (s_names.size() < in_count)
            {
                const std::string name = "c" + std::to_string(s_names.size() + 1);
                s_names.emplace_back(name.begin(), name.end());
            }
            return s_names;
        }

        void TestBody() override
        {
        }

        /// Parses, builds and writes the text; false when a step refused it, with the refusal's
        /// message key in out_refusal (a statement nested deeper than the engine walks is
        /// refused by the parser). in_dialect: the server's dialect writes it (a Spark 3.0.1
        /// server), else the generic generator.
        bool Run(const std::u16string& in_text, bool in_dialect, std::string& out_written, std::string& out_refusal)
        {
            bool isWritten = false;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] {
                if (!Prepare(in_text.c_str()))
                {
                    return;
                }
                if (!in_dialect)
                {
                    m_generator->Generate(out_written);
                    isWritten = true;
                    return;
                }
                KelvoTest::ApplyDialectProfile(KelvoTest::SERVER_3_0_1, m_settings);
                std::unique_ptr<Kelvo::Tolva::TolvaSQLizer> dialect = Kelvo::Tolva::CreateTolvaSQLizer(
                    m_statementTree.get(), KelvoTest::ParseText(Engine(), in_text.c_str()), m_settings, nullptr);
                dialect->Generate(out_written);
                isWritten = true;
            });
            out_refusal = failure.m_thrown ? failure.m_keyOrText : std::string(isWritten ? "" : "a step refused it");
            return isWritten;
        }

    private:
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    /// `SELECT a FROM t WHERE a IN (?, ?, ...)` with in_count markers.
    std::u16string MarkerList(std::uint32_t in_count)
    {
        std::u16string text = u"SELECT a FROM t WHERE a IN (";
        text.reserve(text.size() + 3 * static_cast<std::size_t>(in_count) + 1);
        for (std::uint32_t marker = 0; marker < in_count; ++marker)
        {
            text += (0 == marker) ? u"?" : u", ?";
        }
        return text + u")";
    }

    /// `SELECT t0.a FROM t t0 JOIN t t1 ON t0.a = t1.a JOIN ...` with in_count joins.
    std::u16string JoinChain(std::uint32_t in_count)
    {
        std::string text = "SELECT t0.a FROM t t0";
        for (std::uint32_t join = 1; join <= in_count; ++join)
        {
            const std::string previous = "t" + std::to_string(join - 1);
            const std::string next = "t" + std::to_string(join);
            text += " JOIN t " + next + " ON " + previous + ".a = " + next + ".a";
        }
        return std::u16string(text.begin(), text.end());
    }

    /// `SELECT a FROM t WHERE a + 0 IN (a + 1, a + 2, ...)` with in_count values, each a
    /// reference to the same column of the same table.
    std::u16string ColumnList(std::uint32_t in_count)
    {
        std::string text = "SELECT a FROM t WHERE a + 0 IN (";
        for (std::uint32_t value = 1; value <= in_count; ++value)
        {
            text += ((1 == value) ? "a + " : ", a + ") + std::to_string(value);
        }
        text += ")";
        return std::u16string(text.begin(), text.end());
    }

    /// `SELECT c1, ..., cN FROM w ORDER BY cN, ..., c1`: every key a select-list column.
    std::u16string OrderByEveryColumn(std::uint32_t in_count)
    {
        std::string text = "SELECT ";
        for (std::uint32_t column = 1; column <= in_count; ++column)
        {
            text += ((1 == column) ? "c" : ", c") + std::to_string(column);
        }
        text += " FROM w ORDER BY ";
        for (std::uint32_t column = in_count; column >= 1; --column)
        {
            text += ((in_count == column) ? "c" : ", c") + std::to_string(column);
        }
        return std::u16string(text.begin(), text.end());
    }

    /// `SELECT c1 FROM w ORDER BY cN, ..., c2`: every key a hidden column.
    std::u16string OrderByHiddenColumns(std::uint32_t in_count)
    {
        std::string text = "SELECT c1 FROM w ORDER BY ";
        for (std::uint32_t column = in_count; column >= 2; --column)
        {
            text += ((in_count == column) ? "c" : ", c") + std::to_string(column);
        }
        return std::u16string(text.begin(), text.end());
    }

    /// `SELECT c1 AS k1, ..., cN AS kN FROM w ORDER BY kN, ..., k1`: every key an alias.
    std::u16string OrderByEveryAlias(std::uint32_t in_count)
    {
        std::string text = "SELECT ";
        for (std::uint32_t column = 1; column <= in_count; ++column)
        {
            const std::string number = std::to_string(column);
            text += ((1 == column) ? "c" : ", c") + number + " AS k" + number;
        }
        text += " FROM w ORDER BY ";
        for (std::uint32_t column = in_count; column >= 1; --column)
        {
            text += ((in_count == column) ? "k" : ", k") + std::to_string(column);
        }
        return std::u16string(text.begin(), text.end());
    }

    /// Runs every size once per iteration, smallest first, and prints the costs per element.
    /// in_wideTable: the statement of each size reads a table w of that many columns.
    void RunSizes(benchmark::State& io_state, const std::vector<std::uint32_t>& in_sizes,
                  const std::function<std::u16string(std::uint32_t)>& in_text, bool in_dialect, const char* in_unit,
                  bool in_wideTable = false)
    {
        if (in_wideTable)
        {
            LargeStatementEnvironment::WideColumnNames(in_sizes.back());
        }
        std::vector<double> seconds(in_sizes.size(), 0);
        std::vector<double> bytes(in_sizes.size(), 0);
        for (auto _ : io_state)
        {
            double total = 0;
            for (std::size_t size = 0; size < in_sizes.size(); ++size)
            {
                const std::u16string text = in_text(in_sizes[size]);
                std::string written;
                std::string refusal;
                const auto start = std::chrono::steady_clock::now();
                {
                    // The tree's teardown counts too: a statement's cost ends when its memory is given back.
                    LargeStatementEnvironment environment(in_wideTable ? in_sizes[size] : 0);
                    if (!environment.Run(text, in_dialect, written, refusal))
                    {
                        // Reported as this benchmark's error; the run goes on with the next one.
                        const std::string message =
                            "the engine refused the statement of " + std::to_string(in_sizes[size]) + in_unit + ": " + refusal;
                        io_state.SkipWithError(message.c_str());
                        return;
                    }
                }
                const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                seconds[size] += taken;
                bytes[size] = static_cast<double>(written.size());
                total += taken;
            }
            io_state.SetIterationTime(total);
        }
        const double iterations = static_cast<double>(io_state.iterations());
        for (std::size_t size = 0; size < in_sizes.size(); ++size)
        {
            const std::string label = std::to_string(in_sizes[size]) + in_unit;
            io_state.counters["us_per_element_" + label] = seconds[size] * 1e6 / iterations / in_sizes[size];
            io_state.counters["text_bytes_per_element_" + label] = bytes[size] / in_sizes[size];
        }
        const std::size_t middle = (in_sizes.size() >= 2) ? (in_sizes.size() - 2) : 0;
        io_state.counters["growth"] = (seconds.back() / in_sizes.back()) / (seconds[middle] / in_sizes[middle]);
    }

    void BM_InListOfMarkers(benchmark::State& io_state)
    {
        RunSizes(io_state, {1000, 10000, 65534}, &MarkerList, false, "_markers");
    }
    BENCHMARK(BM_InListOfMarkers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    // KELVO_BENCH_JOINS_MAX replaces the largest chain (900 joins took minutes before the
    // generator wrote chains in linear text).
    void BM_JoinChain(benchmark::State& io_state)
    {
        const char* largest = std::getenv("KELVO_BENCH_JOINS_MAX");
        const std::uint32_t last = (nullptr != largest) ? static_cast<std::uint32_t>(std::atoi(largest)) : 900;
        RunSizes(io_state, {10, 100, last}, &JoinChain, true, "_joins");
    }
    BENCHMARK(BM_JoinChain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    void BM_ColumnReferences(benchmark::State& io_state)
    {
        RunSizes(io_state, {1000, 10000, 50000}, &ColumnList, true, "_references");
    }
    BENCHMARK(BM_ColumnReferences)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    // The ORDER BY keys are matched against the select list: a look-up per key that reads the
    // whole list makes the cost per key grow with the statement.
    void BM_OrderByEveryColumn(benchmark::State& io_state)
    {
        RunSizes(io_state, {1000, 10000, 50000}, &OrderByEveryColumn, false, "_keys", true);
    }
    BENCHMARK(BM_OrderByEveryColumn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    void BM_OrderByEveryAlias(benchmark::State& io_state)
    {
        RunSizes(io_state, {1000, 10000, 50000}, &OrderByEveryAlias, false, "_keys", true);
    }
    BENCHMARK(BM_OrderByEveryAlias)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

    void BM_OrderByHiddenColumns(benchmark::State& io_state)
    {
        RunSizes(io_state, {1000, 10000, 50000}, &OrderByHiddenColumns, false, "_keys", true);
    }
    BENCHMARK(BM_OrderByHiddenColumns)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
