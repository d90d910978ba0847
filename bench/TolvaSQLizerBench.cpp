// The dialect generator with parameter values written into the text, against the same texts
// built with std::string and std::to_chars alone in the same run:
// - InsertValues: GenerateInsertValues of an INSERT of 10 columns (5 BIGINT, 3 VARCHAR,
//   2 DOUBLE) over 1,000 and 10,000 parameter sets, one multi-row statement.
// - SelectPerSet: a 20-column SELECT with one marker generated again for every one of
//   1,000 and 10,000 parameter sets, as the query executor does without native parameters.
// Counters: generate_ms, baseline_ms and their ratio, which should stay within 5; the
// 10,000 runs should take about 10 times the 1,000 ones (linear).

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "DataEngine/SQLizer/TolvaSQLizerTestSupport.h" // tests/ is on the include path
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using Kelvo::Support::SqlData;

    // The split into 5, 3 and 2 columns is repeated in the table definition, in InsertRow and in
    // the baseline, and the three have to agree. Column names are built from one digit, so 10 is
    // the most this scheme can name.
    constexpr int INSERT_COLUMNS = 10;
    constexpr int SELECT_COLUMNS = 20;

    // Calls must pass exactly an int64_t or a double. A plain int converts equally well to either
    // overload and the call would not compile.
    void AppendNumber(std::int64_t in_value, std::string& io_text)
    {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), in_value);
        io_text.append(buffer, result.ptr);
    }

    /// A DOUBLE as the generator writes one: the shortest exact digits with an exponent, so
    /// that the server reads a DOUBLE and not a DECIMAL.
    void AppendNumber(double in_value, std::string& io_text)
    {
        // 0.5 becomes 5e-01 and 999.5 becomes 9.995e+02. The longest such text has 24 characters,
        // so the buffer suffices and the error code is not looked at.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), in_value, std::chars_format::scientific);
        io_text.append(buffer, result.ptr);
    }

    /// The engine with the benchmark's tables, the connection's settings and the values.
    class DialectBenchEnvironment : public KelvoTest::SQLizerFixture
    {
    public:
        DialectBenchEnvironment()
        {
            // The environment is created directly by the benchmarks and not by a test runner, so
            // the fixture's preparation has to be called by hand before Engine() is used.
            SetUp();
            // The engine's table records point at their names: the names live as long as it.
            for (int i = 0; i < INSERT_COLUMNS; ++i)
            {
                m_insertNames.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
            }
            Engine().m_tables["w"] = {};
            // A second loop on purpose: c_str() is taken once m_insertNames has stopped growing.
            // Names this short are usually stored inside the string object, so a reallocation of
            // the vector would move the characters and leave earlier pointers dangling.
            for (int i = 0; i < INSERT_COLUMNS; ++i)
            {
                Engine().m_tables["w"].push_back(
                    {m_insertNames[i].c_str(), static_cast<std::int16_t>((i < 5) ? SQL_BIGINT : ((i < 8) ? SQL_VARCHAR : SQL_DOUBLE))});
            }
            for (int i = 0; i < SELECT_COLUMNS; ++i)
            {
                m_selectNames.push_back(u"k" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
            }
            for (const std::u16string& name : m_selectNames)
            {
                Engine().m_tables["x"].push_back({name.c_str(), SQL_INTEGER});
            }
            m_settings.m_serverMajorVersion = 3;
            m_settings.m_serverMinorVersion = 0;
            m_settings.m_serverPatchVersion = 1;
            m_settings.m_hiveVersionLevel = 4;
            m_settings.m_hiveMajorVersion = 2;
            m_settings.m_hiveMinorVersion = 3;
        }

        // Overridden so that the class can be instantiated; the benchmarks do not call it.
        void TestBody() override
        {
        }

        // Gives null when the statement cannot be prepared, which the benchmarks turn into a
        // skipped run. The generator is created from a bare pointer to the environment's statement
        // tree and from its settings, so the environment has to outlive it; both benchmarks
        // declare the environment first.
        std::unique_ptr<Kelvo::Tolva::TolvaSQLizer> Dialect(const std::u16string& in_text)
        {
            if (!Prepare(in_text.c_str()))
            {
                return nullptr;
            }
            return Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), KelvoTest::ParseText(Engine(), in_text.c_str()),
                                                    m_settings, nullptr);
        }

        // The environment owns the value and its metadata until it is destroyed. Callers keep bare
        // pointers, which stay valid because growing the vectors moves the unique_ptrs and not the
        // values.
        SqlData* Make(std::int16_t in_sqlType)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, false));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            return m_data.back().get();
        }

        /// The values of one INSERT row, set by set.
        std::vector<SqlData*> InsertRow(std::int64_t in_set, std::vector<std::string>& out_texts)
        {
            std::vector<SqlData*> row;
            for (int i = 0; i < INSERT_COLUMNS; ++i)
            {
                if (i < 5)
                {
                    SqlData* data = Make(SQL_BIGINT);
                    *static_cast<std::int64_t*>(data->GetBuffer()) = in_set * 1000 + i;
                    row.push_back(data);
                }
                else if (i < 8)
                {
                    // Set 7, column 5 gives value_7_5_abcdef. The text has no quote or backslash,
                    // which lets the baseline copy it without looking for escapes.
                    const std::string text = "value_" + std::to_string(in_set) + "_" + std::to_string(i) + "_abcdef";
                    SqlData* data = Make(SQL_VARCHAR);
                    data->SetLength(static_cast<std::uint32_t>(text.size()));
                    std::memcpy(data->GetBuffer(), text.data(), text.size());
                    // Texts are appended by set and then by column, three for a set. The baseline
                    // reads them back by position and relies on this order.
                    out_texts.push_back(text);
                    row.push_back(data);
                }
                else
                {
                    SqlData* data = Make(SQL_DOUBLE);
                    *static_cast<double*>(data->GetBuffer()) = static_cast<double>(in_set) + 0.5;
                    row.push_back(data);
                }
            }
            return row;
        }

        std::vector<std::u16string> m_insertNames;
        std::vector<std::u16string> m_selectNames;
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        Kelvo::Support::SqlTypeMetadataFactory m_metadataFactory{Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE};
        Kelvo::Support::SqlDataFactory m_dataFactory;
        // Has to stay before m_data, so that the values go first on destruction and the metadata
        // they were created from goes after them.
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<SqlData>> m_data;
    };

    // Takes the totals over the iterations and reports means. Totals of 30 and 10 ms over 5
    // iterations give 6, 2 and a ratio of 3. It must be called after the loop, when iterations()
    // is the number that were run.
    void Report(benchmark::State& io_state, double in_generateMs, double in_baselineMs)
    {
        const double n = static_cast<double>(io_state.iterations());
        io_state.counters["generate_ms"] = in_generateMs / n;
        io_state.counters["baseline_ms"] = in_baselineMs / n;
        io_state.counters["ratio"] = in_generateMs / in_baselineMs;
    }

    void BM_InsertValues(benchmark::State& io_state)
    {
        const auto sets = static_cast<std::int64_t>(io_state.range(0));
        DialectBenchEnvironment environment;
        std::u16string text = u"INSERT INTO w VALUES (";
        for (int i = 0; i < INSERT_COLUMNS; ++i)
        {
            text += (0 == i) ? u"?" : u", ?";
        }
        text += u")";
        const auto dialect = environment.Dialect(text);
        if (!dialect)
        {
            io_state.SkipWithError("the statement was not built");
            return;
        }
        std::vector<std::vector<SqlData*>> rows;
        std::vector<std::string> texts;
        for (std::int64_t set = 0; set < sets; ++set)
        {
            rows.push_back(environment.InsertRow(set, texts));
        }
        // Computes the numbers again by the formulas of InsertRow instead of reading the buffers,
        // so the two must change together. nextText starts at 0 in each call, which lets the
        // lambda run once for the check and again in each iteration; set 2, column 6 takes text 2
        // * 3 + 1 = 7.
        const auto baseline = [&]() {
            std::string out = "INSERT INTO TABLE `w` VALUES ";
            std::size_t nextText = 0;
            for (std::int64_t set = 0; set < sets; ++set)
            {
                out += (0 == set) ? "(" : ", (";
                for (int i = 0; i < INSERT_COLUMNS; ++i)
                {
                    out += (0 == i) ? "" : ", ";
                    if (i < 5)
                    {
                        AppendNumber(set * 1000 + i, out);
                    }
                    else if (i < 8)
                    {
                        out += '\'';
                        out += texts[nextText++];
                        out += '\'';
                    }
                    else
                    {
                        AppendNumber(static_cast<double>(set) + 0.5, out);
                    }
                }
                out += ')';
            }
            return out;
        };
        {
            // One untimed pass proves that both sides write the same bytes before their times are
            // compared. The count is tested first, so statements[0] is not read from an empty
            // vector, and a text split into several statements also ends the run.
            KelvoTest::ValueSets check(rows);
            const std::vector<std::string> statements = dialect->GenerateInsertValues(&check);
            if ((1 != statements.size()) || (statements[0] != baseline()))
            {
                io_state.SkipWithError("the baseline writes another text than the generator");
                return;
            }
        }
        double generateMs = 0;
        double baselineMs = 0;
        for (auto _ : io_state)
        {
            // Each pass gets its own ValueSets, created before t0 so that the counters leave it
            // out. The two results live until the end of the iteration, so freeing them is not
            // counted either.
            KelvoTest::ValueSets iteration(rows);
            const auto t0 = std::chrono::steady_clock::now();
            const std::vector<std::string> statements = dialect->GenerateInsertValues(&iteration);
            benchmark::DoNotOptimize(statements.data());
            const auto t1 = std::chrono::steady_clock::now();
            const std::string written = baseline();
            benchmark::DoNotOptimize(written.data());
            const auto t2 = std::chrono::steady_clock::now();
            generateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            baselineMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        Report(io_state, generateMs, baselineMs);
    }

    void BM_SelectPerSet(benchmark::State& io_state)
    {
        const auto sets = static_cast<std::int32_t>(io_state.range(0));
        DialectBenchEnvironment environment;
        std::u16string text = u"SELECT ";
        for (int i = 0; i < SELECT_COLUMNS; ++i)
        {
            text += ((0 == i) ? u"" : u", ") + environment.m_selectNames[i];
        }
        text += u" FROM x WHERE ka = ?";
        const auto dialect = environment.Dialect(text);
        if (!dialect)
        {
            io_state.SkipWithError("the statement was not built");
            return;
        }
        // Without parameter sources the generator is expected to leave the marker in the text.
        // Cutting at that one '?' gives the baseline its fixed parts, and at + 1 drops the marker
        // itself.
        std::string marker;
        dialect->Generate(marker);
        const std::size_t at = marker.find('?');
        const std::string head = marker.substr(0, at);
        const std::string tail = marker.substr(at + 1);
        std::vector<SqlData*> values;
        for (std::int32_t set = 0; set < sets; ++set)
        {
            SqlData* data = environment.Make(SQL_INTEGER);
            *static_cast<std::int32_t*>(data->GetBuffer()) = set;
            values.push_back(data);
        }
        // The sources are created before the loop, so the timed part just switches pointers. The
        // vector owns them and has to live until the last Generate.
        std::vector<std::unique_ptr<KelvoTest::ValueSource>> sources;
        for (SqlData* value : values)
        {
            sources.push_back(std::make_unique<KelvoTest::ValueSource>(1, value));
        }
        double generateMs = 0;
        double baselineMs = 0;
        bool same = true;
        for (auto _ : io_state)
        {
            std::string generated;
            // One vector for every set, as the query executor fills its own for each set.
            std::vector<Kelvo::DSI::IParameterSource*> current(1);
            const auto t0 = std::chrono::steady_clock::now();
            for (std::int32_t set = 0; set < sets; ++set)
            {
                current[0] = sources[set].get();
                // Sets are numbered from 1 here, while the loop counts from 0.
                dialect->SetParamSources(current, static_cast<std::uint32_t>(set + 1));
                // The string is not cleared between sets, so the comparison below holds only if
                // Generate replaces the old text instead of adding to it.
                dialect->Generate(generated);
                benchmark::DoNotOptimize(generated.data());
            }
            const auto t1 = std::chrono::steady_clock::now();
            std::string written;
            for (std::int32_t set = 0; set < sets; ++set)
            {
                written.clear();
                written += head;
                // The cast picks the integer overload; an int32_t alone would be ambiguous between
                // the two.
                AppendNumber(static_cast<std::int64_t>(set), written);
                written += tail;
                benchmark::DoNotOptimize(written.data());
            }
            const auto t2 = std::chrono::steady_clock::now();
            // Both strings hold the text of the last set at this point, value 999 in the run of
            // 1,000, so that is the one compared. This comes after t2 and is not in the counters.
            // One mismatch keeps same false for the rest of the run.
            same = same && (generated == written);
            generateMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
            baselineMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        if (!same)
        {
            io_state.SkipWithError("the baseline writes another text than the generator");
            return;
        }
        Report(io_state, generateMs, baselineMs);
    }

    // The argument is the number of parameter sets. The library's own time for an iteration covers
    // the generator and the baseline together, so the counters are the figures that tell them
    // apart.
    BENCHMARK(BM_InsertValues)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_SelectPerSet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}
