// INSERT VALUES text for many parameter sets: each value written as a literal and the rows
// assembled into statements under the message limit, against the same text built with
// std::string and std::to_chars alone. Run with 1,000 and 10,000 sets of 10 columns to see
// that both grow linearly.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using namespace Kelvo::Support;
    using namespace Kelvo::Tolva;

    // The data constructor and the baseline both split the columns at 5 and 8: 0 to 4 are BIGINT,
    // 5 to 7 VARCHAR, 8 and 9 DOUBLE. Changing this count or a split means changing both, since
    // the baseline casts each buffer by column position alone.
    constexpr std::size_t BENCH_COLUMNS = 10;

    /// Parameter sets of 10 columns: 5 BIGINT, 3 VARCHAR of 20 bytes (one in eight needing an
    /// escape), 2 DOUBLE.
    class InsertBenchData
    {
    public:
        explicit InsertBenchData(std::size_t in_sets)
        {
            // A xorshift generator with a fixed seed, so both benchmarks get the same values for
            // the same number of sets. The seed must not be zero, because shifts and xors of zero
            // give zero again.
            std::uint64_t state = 88172645463325252ULL;
            const auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                return state;
            };
            for (std::size_t set = 0; set < in_sets; ++set)
            {
                std::vector<SqlData*> row;
                for (std::size_t column = 0; column < BENCH_COLUMNS; ++column)
                {
                    if (column < 5)
                    {
                        SqlData& data = Make(SQL_BIGINT);
                        *static_cast<std::int64_t*>(data.GetBuffer()) = static_cast<std::int64_t>(next());
                        row.push_back(&data);
                    }
                    else if (column < 8)
                    {
                        std::string text(20, 'x');
                        for (std::size_t j = 0; j < text.size(); ++j)
                        {
                            // The pattern moves by one with the set and does not depend on the
                            // column. Set 0 gives quotes at 0, 8 and 16 with letters such as b to
                            // h between them; set 1 has quotes at 7 and 15. A text therefore
                            // carries two or three.
                            text[j] = (0 == ((set + j) % 8)) ? '\'' : static_cast<char>('a' + ((set + j) % 26));
                        }
                        SqlData& data = Make(SQL_VARCHAR);
                        data.GetMetadata()->SetEncoding(ENC_UTF8);
                        // The length is set before the buffer is asked for, so the copy goes to
                        // the buffer of a value that already knows its 20 bytes. No terminator is
                        // copied; readers have to go by GetLength.
                        data.SetLength(static_cast<std::uint32_t>(text.size()));
                        std::memcpy(data.GetBuffer(), text.data(), text.size());
                        row.push_back(&data);
                    }
                    else
                    {
                        // Dividing by 64, a power of two, is exact in binary. The values run from
                        // 0 to 999999 / 64 = 15624.984375.
                        SqlData& data = Make(SQL_DOUBLE);
                        *static_cast<double*>(data.GetBuffer()) = static_cast<double>(next() % 1000000) / 64.0;
                        row.push_back(&data);
                    }
                }
                m_sets.push_back(std::move(row));
            }
        }

        const std::vector<std::vector<SqlData*>>& Sets() const
        {
            return m_sets;
        }

    private:
        // The value is created from a bare pointer to its metadata, so the metadata is stored
        // first. Both are held through unique_ptr, which keeps the returned reference and the
        // pointers in the rows valid while the vectors grow.
        SqlData& Make(std::int16_t in_sqlType)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, false));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            return *m_data.back();
        }

        SqlTypeMetadataFactory m_metadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlDataFactory m_dataFactory;
        // Declared before m_data so that the values are destroyed before the metadata they were
        // created from.
        std::vector<std::unique_ptr<SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<SqlData>> m_data;
        std::vector<std::vector<SqlData*>> m_sets;
    };

    TolvaInsertValuesWriter::Target BenchTarget()
    {
        TolvaInsertValuesWriter::Target target;
        target.m_table = "`db`.`t`";
        for (std::size_t i = 0; i < BENCH_COLUMNS; ++i)
        {
            target.m_columns.push_back("`c" + std::to_string(i) + "`");
        }
        target.m_correlationName = "t";
        return target;
    }

    void BM_InsertValues_Driver(benchmark::State& io_state)
    {
        const InsertBenchData data(static_cast<std::size_t>(io_state.range(0)));
        CriticalSection locks[3];
        // The settings are given the addresses of the locks, so the locks are declared first and
        // outlive them.
        TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        settings.m_serverMajorVersion = 3;
        std::size_t bytes = 0;
        for (auto _ : io_state)
        {
            // A new writer for each iteration keeps rows of an earlier pass out of the statements.
            // Its construction, and that of the target, is part of the measured time.
            TolvaInsertValuesWriter writer(BenchTarget(), true, false, TolvaInsertValuesWriter::MaxStatementBytes(settings));
            std::vector<std::string> row(BENCH_COLUMNS);
            for (const std::vector<SqlData*>& set : data.Sets())
            {
                for (std::size_t column = 0; column < BENCH_COLUMNS; ++column)
                {
                    // The ten strings are reused from set to set. Clearing them keeps the previous
                    // set's literal out of the new one.
                    row[column].clear();
                    GenerateParameterLiteral(*set[column], true, settings, row[column]);
                }
                writer.AddRow(row);
            }
            const std::vector<std::string> statements = writer.TakeStatements();
            // Counts the first statement alone, so the counter is less than the whole text if the
            // rows are split over several. front() needs at least one statement; the registered
            // runs add 1,000 or 10,000 rows.
            bytes = statements.front().size();
            benchmark::DoNotOptimize(statements.data());
        }
        io_state.counters["bytes"] = static_cast<double>(bytes);
        io_state.SetItemsProcessed(io_state.iterations() * io_state.range(0));
    }

    /// The same statement text, written directly: to_chars for the numbers and a copy loop
    /// with the escapes for the strings.
    void BM_InsertValues_Baseline(benchmark::State& io_state)
    {
        const InsertBenchData data(static_cast<std::size_t>(io_state.range(0)));
        std::size_t bytes = 0;
        for (auto _ : io_state)
        {
            std::string text = "INSERT INTO TABLE `db`.`t` VALUES ";
            // Room enough for the longest results: 20 characters for a BIGINT and 24 for a DOUBLE
            // in its shortest form. to_chars writes no terminator, so the text is appended up to
            // result.ptr.
            char digits[32];
            bool firstRow = true;
            for (const std::vector<SqlData*>& set : data.Sets())
            {
                text += firstRow ? "(" : ", (";
                firstRow = false;
                for (std::size_t column = 0; column < BENCH_COLUMNS; ++column)
                {
                    text += (0 == column) ? "" : ", ";
                    const SqlData& value = *set[column];
                    if (column < 5)
                    {
                        const auto result = std::to_chars(digits, digits + sizeof(digits), *static_cast<const std::int64_t*>(value.GetBuffer()));
                        text.append(digits, result.ptr);
                    }
                    else if (column < 8)
                    {
                        text += '\'';
                        // Hides the outer counter of the same name until the end of this branch;
                        // the counter is set after the rows are done.
                        const char* bytes = static_cast<const char*>(value.GetBuffer());
                        for (std::uint32_t i = 0; i < value.GetLength(); ++i)
                        {
                            // The bench texts contain quotes but no backslashes. The 20 bytes of
                            // set 0 hold three quotes and become 23, or 25 with the enclosing
                            // quotes.
                            if (('\'' == bytes[i]) || ('\\' == bytes[i]))
                            {
                                text += '\\';
                            }
                            text += bytes[i];
                        }
                        text += '\'';
                    }
                    else
                    {
                        const auto result = std::to_chars(digits, digits + sizeof(digits), *static_cast<const double*>(value.GetBuffer()));
                        text.append(digits, result.ptr);
                    }
                }
                text += ')';
            }
            bytes = text.size();
            benchmark::DoNotOptimize(text.data());
        }
        io_state.counters["bytes"] = static_cast<double>(bytes);
        io_state.SetItemsProcessed(io_state.iterations() * io_state.range(0));
    }

    BENCHMARK(BM_InsertValues_Driver)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
    BENCHMARK(BM_InsertValues_Baseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}
