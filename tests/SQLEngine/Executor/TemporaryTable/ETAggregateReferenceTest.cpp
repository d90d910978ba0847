// Every aggregate over random tables, grouped, equals SQLite over the same rows: the hash
// aggregates through the hash aggregation (fixed and variable-length states), the DISTINCT
// aggregates driven group by group, in memory and spilling under a 1 MiB budget. SQLite has
// no variance: it comes from exact sums of the (distinct) values and their squares.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../DSI/MemoryTestSupport.h"
#include "../ETree/Aggregate/AggregateTestSupport.h"
#include "RowsRelation.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAggrFnFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggrFns.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnFactory.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "SortTestSupport.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using Kelvo::SQLEngine::AggregateTesting::Bytes;
using Kelvo::SQLEngine::AggregateTesting::Of;
using Kelvo::SQLEngine::AggregationTesting::ColumnValue;
using Kelvo::SQLEngine::AggregationTesting::RowsRelation;

namespace
{
    using Text = std::optional<std::string>;
    using Number = std::optional<double>;

    /// One group's aggregates of v (INTEGER), s (VARCHAR) and b (VARBINARY).
    struct GroupResult
    {
        // Counts are plain integers because COUNT gives 0 for a group without values. The other
        // aggregates are optional because they are NULL there, and an empty optional must not
        // compare equal to 0.
        std::int64_t count = 0;
        Number sum, avg, min, max, var, varPop, stdDev, stdDevPop;
        Text minS, maxS, maxB, minB;
        std::int64_t countDistinct = 0;
        std::int64_t countDistinctS = 0;
        Number sumDistinct, avgDistinct, varDistinct, varPopDistinct, stdDevDistinct, stdDevPopDistinct;
    };

    using Results = std::map<std::int64_t, GroupResult>;

    /// Variance statistics from the count, sum and sum of squares of integers, exactly up to
    /// the final division: {sample variance, population variance}.
    std::pair<Number, Number> Variances(std::int64_t in_count, __int128 in_sum, __int128 in_sumOfSquares)
    {
        // A group whose values are all NULL has a count of 0. Both statistics are then NULL, and
        // returning here also keeps the divisions below away from a zero divisor.
        if (0 == in_count)
        {
            return {std::nullopt, std::nullopt};
        }
        // Count times the sum of squares, minus the squared sum. The values 1, 2 and 4 give 21 * 3
        // - 7 * 7 = 14, so the population variance is 14 / 9 and the sample variance 14 / 6. The
        // product needs 128 bits: the largest groups of the test reach about 1.5e21, beyond a
        // 64-bit integer.
        const __int128 numerator = in_sumOfSquares * in_count - in_sum * in_sum;
        const long double population = static_cast<long double>(numerator) / (static_cast<long double>(in_count) * in_count);
        Number sample;
        // A single value has a population variance of 0 but no sample variance, whose divisor
        // would be count - 1 = 0.
        if (in_count > 1)
        {
            sample = static_cast<double>(static_cast<long double>(numerator) / (static_cast<long double>(in_count) * (in_count - 1)));
        }
        return {sample, static_cast<double>(population)};
    }

    // A missing variance stays missing, so STDDEV is NULL exactly where VAR is.
    Number SquareRoot(const Number& in_value)
    {
        return in_value ? Number(std::sqrt(*in_value)) : std::nullopt;
    }

    // The cell must hold a value of at least four bytes. Callers test the optional first, since a
    // NULL cell has no data to copy.
    std::int32_t IntOf(const Bytes& in_cell)
    {
        std::int32_t value = 0;
        std::memcpy(&value, in_cell->data(), sizeof(value));
        return value;
    }

    // Loads the rows, each in the order k, v, s, b, into an in-memory table and fills the map in
    // two stages. One query delivers everything SQLite can aggregate itself, then two more deliver
    // the sums from which Variances derives the rest. The key cell is read without a check, so it
    // must never be NULL.
    Results Reference(const std::vector<std::vector<Bytes>>& in_rows)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        sqlite3_exec(db, "CREATE TABLE t(k INTEGER, v INTEGER, s TEXT, b BLOB)", nullptr, nullptr, nullptr);
        // One transaction around the whole load. Otherwise each of up to 160000 inserts would
        // commit on its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (const auto& row : in_rows)
        {
            std::int64_t key = 0;
            std::memcpy(&key, row[0]->data(), sizeof(key));
            sqlite3_bind_int64(insert, 1, key);
            // Bindings survive sqlite3_reset, so a NULL has to be bound explicitly. Skipping the
            // call would insert the value of the previous row again.
            row[1] ? sqlite3_bind_int(insert, 2, IntOf(row[1])) : sqlite3_bind_null(insert, 2);
            // An empty value is bound through a non-null address: a null one would bind NULL.
            static const char empty = 0;
            row[2] ? sqlite3_bind_text(insert, 3, row[2]->empty() ? &empty : reinterpret_cast<const char*>(row[2]->data()),
                                       static_cast<int>(row[2]->size()), SQLITE_TRANSIENT)
                   : sqlite3_bind_null(insert, 3);
            row[3] ? sqlite3_bind_blob(insert, 4, row[3]->empty() ? &empty : static_cast<const void*>(row[3]->data()), static_cast<int>(row[3]->size()),
                                       SQLITE_TRANSIENT)
                   : sqlite3_bind_null(insert, 4);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            // The statement must be reset after each step before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        Results results;
        // sqlite3_column_double returns 0.0 for NULL, so the type is asked first. Without that,
        // the SUM of a group with only NULLs would look like a real zero.
        auto number = [](sqlite3_stmt* in_query, int in_column) -> Number {
            return (SQLITE_NULL == sqlite3_column_type(in_query, in_column)) ? std::nullopt : Number(sqlite3_column_double(in_query, in_column));
        };
        // Texts and blobs are both taken as raw bytes with an explicit length, so zero bytes
        // inside a blob are kept. The pointer is fetched before the size, the order SQLite
        // recommends.
        auto bytes = [](sqlite3_stmt* in_query, int in_column) -> Text {
            if (SQLITE_NULL == sqlite3_column_type(in_query, in_column))
            {
                return std::nullopt;
            }
            const void* data = sqlite3_column_blob(in_query, in_column);
            return std::string(static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(in_query, in_column)));
        };
        sqlite3_stmt* query = nullptr;
        // The positions in this select list are the column numbers read below. MIN(s) and MAX(s)
        // use SQLite's default binary collation, and the DISTINCT aggregates skip NULLs like the
        // plain ones.
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                                "SELECT k, COUNT(v), SUM(v), AVG(v), MIN(v), MAX(v), MIN(s), MAX(s), "
                                                "MAX(b), MIN(b), COUNT(DISTINCT v), SUM(DISTINCT v), AVG(DISTINCT v), COUNT(DISTINCT s) "
                                                "FROM t GROUP BY k",
                                                -1, &query, nullptr));
        while (SQLITE_ROW == sqlite3_step(query))
        {
            // The first access creates the group. The later variance queries find the same entry
            // by key and only add to it.
            GroupResult& group = results[sqlite3_column_int64(query, 0)];
            group.count = sqlite3_column_int64(query, 1);
            group.sum = number(query, 2);
            group.avg = number(query, 3);
            group.min = number(query, 4);
            group.max = number(query, 5);
            group.minS = bytes(query, 6);
            group.maxS = bytes(query, 7);
            group.maxB = bytes(query, 8);
            group.minB = bytes(query, 9);
            group.countDistinct = sqlite3_column_int64(query, 10);
            group.sumDistinct = number(query, 11);
            group.avgDistinct = number(query, 12);
            group.countDistinctS = sqlite3_column_int64(query, 13);
        }
        sqlite3_finalize(query);

        // Exact sums of values and squares, over all values and over the distinct ones.
        const char* moments[] = {"SELECT k, COUNT(v), SUM(v), SUM(v * v) FROM t GROUP BY k",
                                 "SELECT k, COUNT(v), SUM(v), SUM(v * v) FROM (SELECT DISTINCT k, v FROM t) GROUP BY k"};
        // Pass 0 fills the plain statistics and pass 1 the DISTINCT ones. SELECT DISTINCT k, v
        // keeps one NULL row per key, so a group with nothing but NULLs still appears, with a
        // count of 0.
        for (int distinct = 0; distinct < 2; ++distinct)
        {
            EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, moments[distinct], -1, &query, nullptr));
            while (SQLITE_ROW == sqlite3_step(query))
            {
                GroupResult& group = results[sqlite3_column_int64(query, 0)];
                // The SUM of such an all-NULL group is NULL and reads as 0 here, which does no
                // harm because Variances returns early on the zero count. The squares are at most
                // 1e12, so their sums stay within 64 bits.
                const auto [sample, population] = Variances(sqlite3_column_int64(query, 1), sqlite3_column_int64(query, 2), sqlite3_column_int64(query, 3));
                (distinct ? group.varDistinct : group.var) = sample;
                (distinct ? group.varPopDistinct : group.varPop) = population;
                (distinct ? group.stdDevDistinct : group.stdDev) = SquareRoot(sample);
                (distinct ? group.stdDevPopDistinct : group.stdDevPop) = SquareRoot(population);
            }
            // Each pass prepares into the same handle, so the statement is released before the
            // next one overwrites it.
            sqlite3_finalize(query);
        }
        sqlite3_close(db);
        return results;
    }

    void ExpectNear(const Number& in_expected, const Number& in_actual, const char* in_what)
    {
        // ASSERT leaves this helper when only one side is NULL, so the dereferences below happen
        // only when both have a value.
        ASSERT_EQ(in_expected.has_value(), in_actual.has_value()) << in_what;
        if (in_expected)
        {
            // The tolerance is relative, with a floor of 1e-9. An expected 5e11 may differ by 500,
            // while an expected 0.25 may differ by 1e-9 only.
            EXPECT_NEAR(*in_expected, *in_actual, 1e-9 * std::max(1.0, std::abs(*in_expected))) << in_what;
        }
    }

    // Counts, texts and blobs must match exactly. Numbers go through ExpectNear, because the
    // engine and the reference may round averages and variances differently.
    void ExpectSame(const GroupResult& in_expected, const GroupResult& in_actual)
    {
        EXPECT_EQ(in_expected.count, in_actual.count);
        ExpectNear(in_expected.sum, in_actual.sum, "SUM");
        ExpectNear(in_expected.avg, in_actual.avg, "AVG");
        ExpectNear(in_expected.min, in_actual.min, "MIN");
        ExpectNear(in_expected.max, in_actual.max, "MAX");
        ExpectNear(in_expected.var, in_actual.var, "VAR");
        ExpectNear(in_expected.varPop, in_actual.varPop, "VAR_POP");
        ExpectNear(in_expected.stdDev, in_actual.stdDev, "STDDEV");
        ExpectNear(in_expected.stdDevPop, in_actual.stdDevPop, "STDDEV_POP");
        EXPECT_EQ(in_expected.minS, in_actual.minS);
        EXPECT_EQ(in_expected.maxS, in_actual.maxS);
        EXPECT_EQ(in_expected.maxB, in_actual.maxB);
        EXPECT_EQ(in_expected.minB, in_actual.minB);
        EXPECT_EQ(in_expected.countDistinct, in_actual.countDistinct);
        EXPECT_EQ(in_expected.countDistinctS, in_actual.countDistinctS);
        ExpectNear(in_expected.sumDistinct, in_actual.sumDistinct, "SUM DISTINCT");
        ExpectNear(in_expected.avgDistinct, in_actual.avgDistinct, "AVG DISTINCT");
        ExpectNear(in_expected.varDistinct, in_actual.varDistinct, "VAR DISTINCT");
        ExpectNear(in_expected.varPopDistinct, in_actual.varPopDistinct, "VAR_POP DISTINCT");
        ExpectNear(in_expected.stdDevDistinct, in_actual.stdDevDistinct, "STDDEV DISTINCT");
        ExpectNear(in_expected.stdDevPopDistinct, in_actual.stdDevPopDistinct, "STDDEV_POP DISTINCT");
    }

    // Picks the width and the interpretation of the buffer from the column's SQL type. Everything
    // other than INTEGER and BIGINT is read as an eight-byte double, so it must not be called on
    // text or REAL data.
    Number NumberOf(const Support::SqlData& in_data)
    {
        if (in_data.IsNull())
        {
            return std::nullopt;
        }
        const std::int16_t type = in_data.GetMetadata()->GetSqlType();
        if (SQL_INTEGER == type)
        {
            std::int32_t value = 0;
            std::memcpy(&value, in_data.GetBuffer(), sizeof(value));
            return value;
        }
        if (SQL_BIGINT == type)
        {
            std::int64_t value = 0;
            std::memcpy(&value, in_data.GetBuffer(), sizeof(value));
            // The conversion is exact up to 2^53. The largest possible sum here, 160000 values of
            // at most 1000000, is 1.6e11.
            return static_cast<double>(value);
        }
        double value = 0;
        std::memcpy(&value, in_data.GetBuffer(), sizeof(value));
        return value;
    }

    // The length comes from the data and not from a terminator, so binary cells with zero bytes
    // compare completely.
    Text TextOf(const Support::SqlData& in_data)
    {
        return in_data.IsNull() ? std::nullopt : Text(std::string(static_cast<const char*>(in_data.GetBuffer()), in_data.GetLength()));
    }

    /// The hash aggregation of (k, v, s, b) rows with every hash aggregate, and the
    /// DISTINCT aggregates run over each group's rows.
    Results Aggregate(const std::vector<std::vector<Bytes>>& in_rows, std::uint32_t in_memoryMiB, bool& out_hashSpilled, bool& out_storeSpilled)
    {
        // One manager serves both halves of this function: the hash aggregation and the value
        // stores of the DISTINCT aggregates draw on the same budget.
        DSI::MemoryManager memory(SortTesting::Budget(in_memoryMiB));
        DSI::TestSupport::TestMemoryContext context;
        auto input = SortTesting::MakeColumns({{SQL_BIGINT}, {SQL_INTEGER}, {SQL_VARCHAR, 4000}, {SQL_VARBINARY, 4000}});
        // SUM of the INTEGER column is an exact BIGINT.
        auto output = SortTesting::MakeColumns({{SQL_BIGINT}, {SQL_BIGINT}, {SQL_BIGINT}, {SQL_DOUBLE}, {SQL_INTEGER}, {SQL_INTEGER}, {SQL_DOUBLE},
                                                {SQL_DOUBLE}, {SQL_DOUBLE}, {SQL_DOUBLE}, {SQL_VARCHAR, 4000}, {SQL_VARCHAR, 4000},
                                                {SQL_VARBINARY, 4000}, {SQL_VARBINARY, 4000}});
        RowsRelation relation(*input, in_rows);
        Results results;
        {
            // The character aggregates take their collation from the aggregate's node.
            const auto textColumn = KelvoTest::Column(u"s", SQL_VARCHAR, 4000);
            const AEAggrFunction minNode(SE_FUNCT_MIN, SE_SQ_ALL, textColumn, nullptr);
            const AEAggrFunction maxNode(SE_FUNCT_MAX, SE_SQ_ALL, textColumn, nullptr);
            struct Spec
            {
                std::int32_t id;
                std::uint16_t column;
                const AEValueExpr* node;
            };
            // The order matters: entry i fills output column i + 1, since column 0 is the key. A
            // new entry therefore needs an output column at the same place and a matching index in
            // the read loop.
            const std::vector<Spec> specs = {
                {SE_FUNCT_COUNT, 1, nullptr},       {SE_FUNCT_SUM, 1, nullptr}, {SE_FUNCT_AVG, 1, nullptr},    {SE_FUNCT_MIN, 1, nullptr},
                {SE_FUNCT_MAX, 1, nullptr},         {SE_FUNCT_VAR, 1, nullptr}, {SE_FUNCT_VAR_POP, 1, nullptr}, {SE_FUNCT_STDDEV, 1, nullptr},
                {SE_FUNCT_STDDEV_POP, 1, nullptr}, {SE_FUNCT_MIN, 2, &minNode}, {SE_FUNCT_MAX, 2, &maxNode},   {SE_FUNCT_MAX, 3, nullptr},
                {SE_FUNCT_MIN, 3, nullptr},
            };
            std::vector<Support::SharedPtr<ETHashAggrFnWrapper>> wrappers;
            std::vector<ETHashAggrFnWrapper*> functions;
            for (const Spec& spec : specs)
            {
                auto function = ETHashAggrFnFactory::MakeNewHashAggrFn(spec.id, SE_SQ_ALL, input->GetColumn(spec.column)->GetMetadata(), spec.node);
                // The wrappers vector keeps the objects alive, while functions holds bare pointers
                // to them. Growth of the vector moves the smart pointers and not the objects, so
                // the addresses stay valid.
                wrappers.emplace_back(new ETHashAggrFnWrapper(std::move(function), ETValueExprPtr(new ColumnValue(relation, spec.column))));
                functions.push_back(wrappers.back().Get());
            }
            // The key and the 13 aggregates account for the 14 output columns. The enclosing block
            // ends this wrapper before the DISTINCT half starts, so only the results and the spill
            // flag outlive it.
            ETHashAggWrapperVarLengAggState wrapper(1, static_cast<std::uint16_t>(specs.size()), output.get(), &context, &relation, functions, memory);
            std::vector<ETDataRequest> requests;
            for (std::uint16_t column = 0; column < output->GetColumnCount(); ++column)
            {
                requests.emplace_back(output->GetColumn(column)->GetMetadata(), true);
                requests.back().SetMaxSize(-1);
            }
            while (wrapper.MoveToNextRow())
            {
                for (std::uint16_t column = 0; column < requests.size(); ++column)
                {
                    // The requests are reused from row to row, so the null flag left by the
                    // previous row is cleared before each read.
                    requests[column].GetSqlData()->SetNull(false);
                    wrapper.RetrieveData(column, requests[column]);
                }
                auto data = [&](std::size_t in_column) -> const Support::SqlData& { return *requests[in_column].GetSqlData(); };
                // The key can be dereferenced because no input row has a NULL key. It passes
                // through a double without loss, as the largest key is 24999 * 31 - 1000 = 773969.
                const std::int64_t key = static_cast<std::int64_t>(*NumberOf(data(0)));
                // Each key may come out once only. A second appearance would mean that the parts
                // of a group were not merged after a spill.
                EXPECT_EQ(0u, results.count(key)) << key;
                GroupResult& group = results[key];
                group.count = static_cast<std::int64_t>(*NumberOf(data(1)));
                group.sum = NumberOf(data(2));
                group.avg = NumberOf(data(3));
                group.min = NumberOf(data(4));
                group.max = NumberOf(data(5));
                group.var = NumberOf(data(6));
                group.varPop = NumberOf(data(7));
                group.stdDev = NumberOf(data(8));
                group.stdDevPop = NumberOf(data(9));
                group.minS = TextOf(data(10));
                group.maxS = TextOf(data(11));
                group.maxB = TextOf(data(12));
                group.minB = TextOf(data(13));
            }
            // Read after the last row and while the wrapper still exists, so the runs of the
            // complete aggregation are counted.
            out_hashSpilled = wrapper.GetHashMap().GetRunCount() > 0;
        }

        // DISTINCT: each group's rows through Reset, Update and RetrieveData.
        std::map<std::int64_t, std::vector<const std::vector<Bytes>*>> groups;
        // The groups hold pointers into the caller's rows instead of copies, which works because
        // the rows do not change during this call.
        for (const auto& row : in_rows)
        {
            std::int64_t key = 0;
            std::memcpy(&key, row[0]->data(), sizeof(key));
            groups[key].push_back(&row);
        }
        std::atomic<bool> canceled{false};
        // The environment points to locals of this function, so the aggregates created with it
        // have to be gone before those locals are.
        ETDistinctValueStore::Environment environment;
        environment.m_memoryContext = &context;
        environment.m_cancelFlag = &canceled;
        environment.m_nullCollation = SQL_NC_LOW;
        environment.m_memoryManager = &memory;
        // Each operand object is shared by all functions that aggregate its column. Setting its
        // value once per row is enough to feed them all.
        Support::SharedPtr<AggregateTesting::SettableValue> value(new AggregateTesting::SettableValue());
        Support::SharedPtr<AggregateTesting::SettableValue> text(new AggregateTesting::SettableValue());
        // The position in this list is the index used to read the results: 0 to 6 for the
        // aggregates of v, and 7 for the count of s appended after the loop.
        const std::vector<std::int32_t> ids = {SE_FUNCT_COUNT, SE_FUNCT_SUM, SE_FUNCT_AVG, SE_FUNCT_VAR, SE_FUNCT_VAR_POP, SE_FUNCT_STDDEV, SE_FUNCT_STDDEV_POP};
        std::vector<ETValueExprPtr> distincts;
        for (const std::int32_t id : ids)
        {
            distincts.push_back(ETAggrFnFactory::MakeNewAggrFn(id, SE_SQ_DISTINCT, input->GetColumn(1)->GetMetadata(), 0, value, environment));
        }
        distincts.push_back(ETAggrFnFactory::MakeNewAggrFn(SE_FUNCT_COUNT, SE_SQ_DISTINCT, input->GetColumn(2)->GetMetadata(), 0, text, environment));
        // Two result types are enough: BIGINT for the counts and the exact sum, DOUBLE for the
        // averages and the variance family.
        ETDataRequest count(output->GetColumn(1)->GetMetadata(), true);
        ETDataRequest real(output->GetColumn(3)->GetMetadata(), true);
        for (const auto& [key, rows] : groups)
        {
            for (const auto& function : distincts)
            {
                // The same function objects serve all groups in turn. Without the reset, values of
                // an earlier group would still count in this one.
                function->Reset();
            }
            for (const std::vector<Bytes>* row : rows)
            {
                value->m_value = (*row)[1];
                text->m_value = (*row)[2];
                for (const auto& function : distincts)
                {
                    function->Update();
                }
            }
            // Clears the null flag first because both requests are shared between functions. A
            // NULL average of one group must not leak into the next result.
            auto read = [&](ETValueExpr& io_function, ETDataRequest& io_request) {
                io_request.GetSqlData()->SetNull(false);
                io_function.RetrieveData(io_request);
                return NumberOf(*io_request.GetSqlData());
            };
            // Normally finds the entry made by the hash aggregation. A key missing there would be
            // created here with empty plain aggregates, so the comparison of the groups has to
            // reveal it and not the number of groups.
            GroupResult& group = results[key];
            group.countDistinct = static_cast<std::int64_t>(*read(*distincts[0], count));
            group.sumDistinct = read(*distincts[1], count);
            group.avgDistinct = read(*distincts[2], real);
            group.varDistinct = read(*distincts[3], real);
            group.varPopDistinct = read(*distincts[4], real);
            group.stdDevDistinct = read(*distincts[5], real);
            group.stdDevPopDistinct = read(*distincts[6], real);
            group.countDistinctS = static_cast<std::int64_t>(*read(*distincts[7], count));
        }
        // The cast relies on index 0 being the COUNT DISTINCT of v. Only the store of this one
        // function is asked, not those of the others.
        out_storeSpilled = static_cast<ETCountDistinctAggrFn&>(*distincts[0]).GetValueStore().HasSpilled();
        // The functions are released first, then the memory records of the query are cleaned up,
        // while the manager and the context still exist.
        distincts.clear();
        memory.CleanupMemoryRecords(context.GetQueryID());
        return results;
    }

    Bytes RandomBytes(std::mt19937& io_random, bool in_letters)
    {
        // One cell in eight is NULL. The others have 0 to 39 bytes, so empty values, which must
        // stay distinct from NULL, occur as well.
        if (0 == io_random() % 8)
        {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(io_random() % 40);
        // Text draws from three letters, which makes shared prefixes frequent. Binary bytes are
        // 0x00, 0x55, 0xAA or 0xFF, with or without 0x20 added; 0xFF + 0x20 is cut to 0x1F.
        for (std::uint8_t& byte : bytes)
        {
            // Character values without blanks (the collation ignores trailing ones); binary
            // values with every byte, blanks and zeros included.
            byte = in_letters ? static_cast<std::uint8_t>('a' + io_random() % 3) : static_cast<std::uint8_t>(io_random() % 4 * 0x55 + io_random() % 2 * 0x20);
        }
        return bytes;
    }

    TEST(ETAggregateReferenceTest, RandomGroupsEqualSqliteWithAndWithoutSpills)
    {
        // One data set with the spilling it has to cause. The two flags are expectations and not
        // switches, so changing the rows, the groups or the budget may require new flags.
        struct Shape
        {
            const char* name;
            int rows;
            std::uint32_t groups;
            std::int32_t valueRange;
            std::uint32_t memoryMiB;
            bool hashSpills;
            bool storeSpills;
        };
        // The second shape has about five rows in each of 25000 groups, which fills the hash table
        // but keeps each distinct set small. The third has two groups of about 80000 rows, which
        // does the reverse.
        const std::vector<Shape> shapes = {
            {"many small groups in memory", 60000, 6000, 50, 512, false, false},
            {"many small groups spilling", 120000, 25000, 2000000, 1, true, false},
            {"few large groups spilling their distinct values", 160000, 2, 2000000, 1, false, true},
        };
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE(shape.name);
            // The seed is fixed per shape and mt19937 is fully specified by the standard, so the
            // generator delivers the same sequence in each run.
            std::mt19937 random(115 + shape.rows);
            std::vector<std::vector<Bytes>> rows;
            for (int i = 0; i < shape.rows; ++i)
            {
                Bytes value;
                if (0 != random() % 6)
                {
                    // The remainder is taken unsigned and then shifted to centre the range on
                    // zero: a range of 50 gives -25 to 24. Negative values matter for MIN, SUM and
                    // the squares.
                    value = Of<std::int32_t>(static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(shape.valueRange)) - shape.valueRange / 2);
                }
                // Keys are spread out and partly negative: group 0 becomes -1000, group 1 becomes
                // -969 and group 33 becomes 23.
                rows.push_back({Of<std::int64_t>(static_cast<std::int64_t>(random() % shape.groups) * 31 - 1000), value, RandomBytes(random, true),
                                RandomBytes(random, false)});
            }
            const Results expected = Reference(rows);
            bool hashSpilled = false;
            bool storeSpilled = false;
            const Results actual = Aggregate(rows, shape.memoryMiB, hashSpilled, storeSpilled);
            EXPECT_EQ(shape.hashSpills, hashSpilled);
            EXPECT_EQ(shape.storeSpills, storeSpilled);
            ASSERT_EQ(expected.size(), actual.size());
            int reported = 0;
            for (const auto& [key, group] : expected)
            {
                SCOPED_TRACE(key);
                ExpectSame(group, actual.at(key));
                // HasFailure covers the whole test, so after the first failure each further group
                // counts, whether it matches or not. The fourth one ends the test, which keeps a
                // broken run from printing thousands of groups.
                if (::testing::Test::HasFailure() && (++reported > 3))
                {
                    return;
                }
            }
        }
    }
}
