// GROUP BY with COUNT, COUNT(*), SUM, MIN and MAX through the hash aggregation wrapper gives
// what SQLite gives over the same rows, in memory and spilling under a 1 MiB budget, and
// again after a reset.

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../DSI/MemoryTestSupport.h"
#include "../ETree/Aggregate/AggregateTestSupport.h"
#include "DSI/DSIDirection.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "RowsRelation.h"
#include "SortTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using Kelvo::SQLEngine::AggregateTesting::Bytes;
using Kelvo::SQLEngine::AggregateTesting::Of;
using Kelvo::SQLEngine::AggregationTesting::ColumnValue;
using Kelvo::SQLEngine::AggregationTesting::RowsRelation;

namespace
{
    /// Per group: COUNT(v), COUNT(*), SUM(v), MIN(v), MAX(v).
    using Aggregates = std::tuple<std::int64_t, std::int64_t, std::optional<double>, std::optional<std::int32_t>, std::optional<std::int32_t>>;
    using Groups = std::map<std::optional<std::string>, Aggregates>;

    // A null cell stays null, and a filled one must hold at least four bytes in the machine's own
    // byte order. The value is copied out because a byte vector gives no promise that its data is
    // aligned for an int.
    std::optional<std::int32_t> IntCell(const Bytes& in_cell)
    {
        if (!in_cell)
        {
            return std::nullopt;
        }
        std::int32_t value = 0;
        std::memcpy(&value, in_cell->data(), sizeof(value));
        return value;
    }

    /// SQLite's GROUP BY over (k, v) rows; keys are compared as text without trailing
    /// blanks when in_trimKeys is set, as the character collation groups them.
    Groups Reference(const std::vector<std::vector<Bytes>>& in_rows, bool in_textKeys)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        // The key column's declared type follows the key kind, so SQLite keeps text keys as text
        // and integer keys as 64-bit integers and groups them by that type.
        sqlite3_exec(db, in_textKeys ? "CREATE TABLE t(k TEXT, v INTEGER)" : "CREATE TABLE t(k INTEGER, v INTEGER)", nullptr, nullptr, nullptr);
        // One transaction spans the inserts, so SQLite does not commit after each of the hundreds
        // of thousands of rows a test may pass.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
        for (const auto& row : in_rows)
        {
            if (!row[0])
            {
                sqlite3_bind_null(insert, 1);
            }
            else if (in_textKeys)
            {
                // The length is passed explicitly because the cell's bytes have no terminator, and
                // SQLITE_TRANSIENT makes SQLite take its own copy of them.
                sqlite3_bind_text(insert, 1, reinterpret_cast<const char*>(row[0]->data()), static_cast<int>(row[0]->size()), SQLITE_TRANSIENT);
            }
            else
            {
                // A key that is not text is read as eight bytes, so integer keys must come as
                // 64-bit cells; a narrower cell would be read past its end.
                std::int64_t key = 0;
                std::memcpy(&key, row[0]->data(), sizeof(key));
                sqlite3_bind_int64(insert, 1, key);
            }
            const auto value = IntCell(row[1]);
            value ? sqlite3_bind_int(insert, 2, *value) : sqlite3_bind_null(insert, 2);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            // Resetting lets the statement run again. It does not clear the bindings, but the loop
            // binds both parameters for each row, so no value carries over from the row before.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* query = nullptr;
        // Text keys group as SQLite compares them, trailing blanks counted, as the server does.
        const char* sql = "SELECT k, COUNT(v), COUNT(*), SUM(v), MIN(v), MAX(v) FROM t GROUP BY k";
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql, -1, &query, nullptr));
        Groups groups;
        while (SQLITE_ROW == sqlite3_step(query))
        {
            // Keys of both kinds become text so that one map type serves them: the integer -5
            // becomes "-5". A NULL key stays an empty optional and so remains apart from the empty
            // string.
            std::optional<std::string> key;
            if (SQLITE_NULL != sqlite3_column_type(query, 0))
            {
                key = in_textKeys ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)))
                                  : std::to_string(sqlite3_column_int64(query, 0));
            }
            auto optionalInt = [&](int in_column) -> std::optional<std::int32_t> {
                if (SQLITE_NULL == sqlite3_column_type(query, in_column))
                {
                    return std::nullopt;
                }
                return sqlite3_column_int(query, in_column);
            };
            // SUM over a group with only NULL values is NULL and stays an empty optional.
            // Otherwise SQLite's integer sum is widened to double to match the wrapper's
            // SQL_DOUBLE column. The sums here stay exact: 400000 values of at most 1000000 in
            // size reach 4e11, far below 2^53, so the results can be compared for equality.
            std::optional<double> sum;
            if (SQLITE_NULL != sqlite3_column_type(query, 3))
            {
                sum = static_cast<double>(sqlite3_column_int64(query, 3));
            }
            groups[key] = Aggregates{sqlite3_column_int64(query, 1), sqlite3_column_int64(query, 2), sum, optionalInt(4), optionalInt(5)};
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        return groups;
    }

    /// The wrapper over (k, v) rows with the five aggregates of v.
    /// The declared length of a key column: texts of up to 4000 characters.
    std::uint32_t KeyLength(std::int16_t in_keyType)
    {
        return ((SQL_VARCHAR == in_keyType) || (SQL_WVARCHAR == in_keyType)) ? 4000 : 0;
    }

    // Holds what one aggregation needs, from memory budget to result requests, and builds it once.
    // Run drains the wrapper into a map, and Rerun does so again over the same rows, so a test can
    // compare the first pass with later ones on the same wrapper.
    class Aggregation
    {
    public:
        Aggregation(std::int16_t in_keyType, std::vector<std::vector<Bytes>> in_rows, std::uint32_t in_memoryMiB) :
            m_memory(SortTesting::Budget(in_memoryMiB)),
            m_input(SortTesting::MakeColumns({{in_keyType, KeyLength(in_keyType)}, {SQL_INTEGER}})),
            m_output(SortTesting::MakeColumns({{in_keyType, KeyLength(in_keyType)}, {SQL_BIGINT}, {SQL_BIGINT},
                                               {SQL_DOUBLE}, {SQL_INTEGER}, {SQL_INTEGER}})),
            m_relation(*m_input, std::move(in_rows))
        {
            Support::SqlTypeMetadata* value = m_input->GetColumn(1)->GetMetadata();
            // A new operand expression is made per call, so the four aggregates that read v do not
            // share one. All of them read column 1 of the same relation.
            auto operand = [&] { return ETValueExprPtr(new ColumnValue(m_relation, 1)); };
            m_aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETCountHashAggrFn<1>>(value, 0), operand()));
            // COUNT(*) looks at no value, so it gets neither metadata nor an operand; it also
            // counts rows where v is NULL.
            m_aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETCountHashAggrFn<2>>(nullptr, 0), nullptr));
            m_aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETSumHashAggrFn<double, std::int32_t>>(value, 0), operand()));
            m_aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETMinHashAggrFn<std::int32_t>>(value, 0), operand()));
            m_aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETMaxHashAggrFn<std::int32_t>>(value, 0), operand()));
            // The wrapper is handed plain pointers, in the order of the output columns after the
            // key. The shared pointers in m_aggregates keep the functions alive while the wrapper
            // uses them.
            std::vector<ETHashAggrFnWrapper*> functions;
            for (const auto& aggregate : m_aggregates)
            {
                functions.push_back(aggregate.Get());
            }
            // The 1 and the 5 match the single key column and the five functions, which together
            // fill the six columns of m_output. Adding an aggregate means changing the output
            // columns, this call, the loops over six columns and the Aggregates tuple together.
            m_wrapper = std::make_unique<ETHashAggWrapperFixedLengAggState>(1, 5, m_output.get(), &m_context, &m_relation, functions, m_memory);
            for (std::uint16_t column = 0; column < 6; ++column)
            {
                m_requests.emplace_back(m_output->GetColumn(column)->GetMetadata(), true);
                m_requests.back().SetMaxSize(-1);
            }
        }

        // Reads groups until the wrapper has no more and collects them in a map, so the order in
        // which groups come out, which hashing and spilling may change, does not affect a
        // comparison.
        Groups Run()
        {
            Groups groups;
            while (m_wrapper->MoveToNextRow())
            {
                for (std::uint16_t column = 0; column < 6; ++column)
                {
                    // The requests are reused from group to group, so the null mark left by the
                    // group before is cleared before the next value is fetched.
                    m_requests[column].GetSqlData()->SetNull(false);
                    m_wrapper->RetrieveData(column, m_requests[column]);
                }
                std::optional<std::string> key;
                const Support::SqlData* keyData = m_requests[0].GetSqlData();
                if (!keyData->IsNull())
                {
                    if (keyData->GetMetadata()->IsCharacterOrBinaryType())
                    {
                        // The key is built from buffer and length, not from a terminated string,
                        // so the zero bytes inside wide text and trailing blanks survive.
                        key = std::string(static_cast<const char*>(keyData->GetBuffer()), keyData->GetLength());
                    }
                    else
                    {
                        std::int64_t number = 0;
                        std::memcpy(&number, keyData->GetBuffer(), sizeof(number));
                        key = std::to_string(number);
                    }
                }
                // The second argument serves only to pick the result type: get(3, double()) copies
                // eight bytes as a double, get(4, std::int32_t()) four bytes as an int. The type
                // must fit the column's SQL type, since the bytes are copied without conversion.
                auto get = [&](std::uint16_t in_column, auto in_zero) -> std::optional<decltype(in_zero)> {
                    const Support::SqlData* data = m_requests[in_column].GetSqlData();
                    if (data->IsNull())
                    {
                        return std::nullopt;
                    }
                    decltype(in_zero) value{};
                    std::memcpy(&value, data->GetBuffer(), sizeof(value));
                    return value;
                };
                // The check comes before the assignment, because a second row for the same key
                // would overwrite the first and the map would show no trace of it. Such a
                // duplicate would appear if parts of a group written out at different times were
                // not merged.
                EXPECT_EQ(0u, groups.count(key)) << "group " << key.value_or("NULL") << " came out twice";
                // COUNT is never NULL, so the two counts are dereferenced directly. SUM, MIN and
                // MAX stay optional, as a group with only NULL values has none of them.
                groups[key] = Aggregates{*get(1, std::int64_t()), *get(2, std::int64_t()), get(3, double()), get(4, std::int32_t()),
                                         get(5, std::int32_t())};
            }
            return groups;
        }

        /// Runs again from the start of the input.
        Groups Rerun()
        {
            // The wrapper and the relation are put back separately, both before Run starts to pull
            // rows, so that the second pass sees the full input again.
            m_wrapper->Reset();
            m_relation.Reset();
            return Run();
        }

        // The order of these members matters. They are initialised from top to bottom, and
        // m_relation is built from m_input. They are destroyed from bottom to top, so the wrapper
        // goes before the aggregates, relation, columns and context it was given pointers to.
        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_context;
        std::unique_ptr<DSI::DSIResultSetColumns> m_input;
        std::unique_ptr<DSI::DSIResultSetColumns> m_output;
        RowsRelation m_relation;
        std::vector<Support::SharedPtr<ETHashAggrFnWrapper>> m_aggregates;
        std::unique_ptr<ETHashAggWrapper> m_wrapper;
        std::vector<ETDataRequest> m_requests;
    };

    // Gives NULL about once in in_nullOneIn calls, otherwise a value centred on zero: a range of
    // 2000000 yields -1000000 to 999999. The remainder is made signed before half the range is
    // taken off, so small draws turn negative instead of wrapping around.
    Bytes IntOrNull(std::mt19937& io_random, std::uint32_t in_nullOneIn, std::int32_t in_range)
    {
        if (0 == io_random() % in_nullOneIn)
        {
            return std::nullopt;
        }
        return Of<std::int32_t>(static_cast<std::int32_t>(io_random() % static_cast<std::uint32_t>(in_range)) - in_range / 2);
    }

    TEST(ETHashAggWrapperTest, BigintGroupsEqualSqliteWithAndWithoutSpills)
    {
        // A fixed seed gives the same rows on each run, so a failure can be repeated.
        std::mt19937 random(114);
        std::vector<std::vector<Bytes>> rows;
        for (int i = 0; i < 400000; ++i)
        {
            // About one key in fifty is NULL. The others are spread evenly with a step of 7919,
            // from -300000000 to 491892081, so both signs occur, and different draws always give
            // different keys.
            Bytes key = (0 == random() % 50) ? std::nullopt : Of<std::int64_t>(static_cast<std::int64_t>(random() % 100000) * 7919 - 300000000);
            rows.push_back({key, IntOrNull(random, 5, 2000000)});
        }
        const Groups expected = Reference(rows, false);
        // Guards the test data itself. Some 392000 non-null keys drawn from 100000 choices leave
        // about two percent unseen, so around 98000 groups are expected; far fewer would make the
        // spill case weaker.
        EXPECT_GT(expected.size(), 95000u);
        struct Case
        {
            std::uint32_t memoryMiB;
            bool spills;
        };
        for (const Case c : {Case{512, false}, Case{1, true}})
        {
            SCOPED_TRACE(c.memoryMiB);
            Aggregation aggregation(SQL_BIGINT, rows, c.memoryMiB);
            EXPECT_EQ(expected, aggregation.Run());
            // Read after the first pass and before any reset, so it tells whether that pass itself
            // wrote runs: none with 512 MiB, at least one with 1 MiB.
            EXPECT_EQ(c.spills, aggregation.m_wrapper->GetHashMap().GetRunCount() > 0);
            EXPECT_EQ(expected, aggregation.Rerun());
            // The second rerun starts from a wrapper that has already been reset once, so state
            // left behind by a reset would show here.
            EXPECT_EQ(expected, aggregation.Rerun());
        }
    }

    TEST(ETHashAggWrapperTest, LongCharacterKeysEqualSqliteWhileSpilling)
    {
        std::mt19937 random(1140);
        std::vector<std::vector<Bytes>> rows;
        for (int i = 0; i < 60000; ++i)
        {
            Bytes key;
            if (0 != random() % 40)
            {
                const std::uint32_t group = random() % 3000;
                // Keys up to 1200 bytes that differ at their ends; some carry trailing blanks.
                std::string text(group % 1200, static_cast<char>('a' + group % 26));
                // The group number at the end keeps groups apart even where the fill is alike.
                // Group 1 gives "b1" and group 1201 gives "f1201", both with one fill character.
                // The longest key has 1199 fill characters, four digits and two blanks, 1205 bytes
                // in all, well within the declared 4000.
                text += std::to_string(group);
                // A quarter of the keys get a suffix, either two blanks or a tab. One group number
                // can therefore appear as three different keys, and the 3000 numbers can yield up
                // to 9000 groups besides NULL.
                if (0 == random() % 4)
                {
                    text += (0 == random() % 2) ? "  " : "\t";
                }
                key = std::vector<std::uint8_t>(text.begin(), text.end());
            }
            rows.push_back({key, IntOrNull(random, 7, 100000)});
        }
        const Groups expected = Reference(rows, true);
        Aggregation aggregation(SQL_VARCHAR, rows, 1);
        // Keys that differ only in trailing blanks are groups of their own.
        EXPECT_EQ(expected, aggregation.Run());
        // Without this check the test could pass entirely in memory and prove nothing about
        // spilled long keys.
        EXPECT_GT(aggregation.m_wrapper->GetHashMap().GetRunCount(), 0u);
        EXPECT_EQ(expected, aggregation.Rerun());
    }

    TEST(ETHashAggWrapperTest, TrailingBlanksNullsAndEmptyStrings)
    {
        // An empty string becomes a cell that is present but holds no bytes, which differs from
        // the missing cell that stands for NULL.
        auto text = [](const std::string& in_text) -> Bytes { return std::vector<std::uint8_t>(in_text.begin(), in_text.end()); };
        // The tab row has a NULL v, so its group counts one row but no values and has no SUM, MIN
        // or MAX. The two empty keys fall into one group with sum 5 + 6 = 11, apart from the NULL
        // key's group.
        const std::vector<std::vector<Bytes>> rows = {
            {text("ab"), Of<std::int32_t>(1)}, {text("ab "), Of<std::int32_t>(2)}, {text("ab\t"), std::nullopt},
            {std::nullopt, Of<std::int32_t>(4)}, {text(""), Of<std::int32_t>(5)}, {text(""), Of<std::int32_t>(6)},
        };
        Aggregation aggregation(SQL_VARCHAR, rows, 512);
        // Trailing blanks count: 'ab', 'ab ' and 'ab\t' are three groups.
        const Groups expected = {
            {std::string("ab"), Aggregates{1, 1, 1.0, 1, 1}},
            {std::string("ab "), Aggregates{1, 1, 2.0, 2, 2}},
            {std::string("ab\t"), Aggregates{0, 1, std::nullopt, std::nullopt, std::nullopt}},
            {std::nullopt, Aggregates{1, 1, 4.0, 4, 4}},
            {std::string(""), Aggregates{2, 2, 11.0, 5, 6}},
        };
        EXPECT_EQ(expected, aggregation.Run());
    }

    // Values that differ only in trailing blanks are groups of their own, as on the server,
    // each shown as its rows held it: 'cherry ' keeps its blank, in memory and after a reset;
    // for wide text (the engine's own string values) as for narrow.
    TEST(ETHashAggWrapperTest, ValuesDifferingInTrailingBlanksAreGroupsOfTheirOwn)
    {
        for (const std::int16_t keyType : {SQL_VARCHAR, SQL_WVARCHAR})
        {
            SCOPED_TRACE(keyType);
            // The text's bytes: ASCII as they are, or each as a UTF-16LE code unit.
            auto bytes = [&](const std::string& in_text) {
                std::string out;
                for (const char c : in_text)
                {
                    out.push_back(c);
                    if (SQL_WVARCHAR == keyType)
                    {
                        out.push_back('\0');
                    }
                }
                return out;
            };
            auto text = [&](const std::string& in_text) -> Bytes {
                const std::string out = bytes(in_text);
                return std::vector<std::uint8_t>(out.begin(), out.end());
            };
            const std::vector<std::vector<Bytes>> rows = {
                {text("cherry "), Of<std::int32_t>(1)},
                {text("apple"), Of<std::int32_t>(2)},
                {text("cherry"), Of<std::int32_t>(3)},
                {text("kiwi\t"), Of<std::int32_t>(4)},
                {text("apple  "), Of<std::int32_t>(5)},
            };
            Aggregation aggregation(keyType, rows, 512);
            // The expected keys go through the same bytes helper as the input, because Run returns
            // the key buffer byte for byte: for wide text "kiwi\t" is ten bytes, with a zero after
            // each character.
            const Groups expected = {
                {bytes("cherry "), Aggregates{1, 1, 1.0, 1, 1}},
                {bytes("cherry"), Aggregates{1, 1, 3.0, 3, 3}},
                {bytes("apple"), Aggregates{1, 1, 2.0, 2, 2}},
                {bytes("apple  "), Aggregates{1, 1, 5.0, 5, 5}},
                {bytes("kiwi\t"), Aggregates{1, 1, 4.0, 4, 4}},
            };
            EXPECT_EQ(expected, aggregation.Run());
            EXPECT_EQ(expected, aggregation.Rerun());
        }
    }

    // With a grouping key, no rows means no groups, so the very first move fails. Only an
    // aggregate without GROUP BY gives a row for empty input.
    TEST(ETHashAggWrapperTest, EmptyInputHasNoGroups)
    {
        Aggregation aggregation(SQL_BIGINT, {}, 512);
        EXPECT_FALSE(aggregation.m_wrapper->MoveToNextRow());
    }

    /// An aggregate with a variable-length state: the longest text of its group (of equal
    /// lengths the greater), kept in the state allocator under a handle.
    namespace LongestText
    {
        // The fixed part of the state; the text itself lives in the allocator. A handle of 0 means
        // that the group has no text yet. The struct holds plain integers only, so it can be
        // copied to and from raw state memory with memcpy.
        struct State
        {
            std::uint64_t m_handle;
            std::uint32_t m_size;
        };

        // Returns a copy of the text, which stays valid when the allocation is later resized or
        // freed. A state without a text gives an empty optional, while a stored empty text would
        // give an empty string.
        std::optional<std::string> Read(IAggStateAllocator* in_allocator, const void* in_state)
        {
            State state;
            std::memcpy(&state, in_state, sizeof(state));
            if (0 == state.m_handle)
            {
                return std::nullopt;
            }
            const auto* bytes = static_cast<const char*>(in_allocator->GetAllocation(state.m_handle));
            return std::string(bytes, in_allocator->GetAllocationSize(state.m_handle));
        }

        // Replaces the text of a state that has already been constructed: it creates an allocation
        // for the first text, resizes the existing one after that, and frees it when given no
        // value. Reading the old handle first is what prevents a leak, so the state must never
        // hold random bytes.
        void Write(IAggStateAllocator* io_allocator, void* io_state, const std::optional<std::string>& in_value)
        {
            State state;
            std::memcpy(&state, io_state, sizeof(state));
            if (!in_value)
            {
                if (0 != state.m_handle)
                {
                    io_allocator->Free(state.m_handle);
                }
                // Setting the handle back to 0 after the free makes a second clearing harmless and
                // lets the next text create a new allocation.
                state = State{0, 0};
            }
            else
            {
                if (0 == state.m_handle)
                {
                    state.m_handle = io_allocator->Create(in_value->size());
                }
                else
                {
                    io_allocator->Resize(state.m_handle, in_value->size());
                }
                state.m_size = static_cast<std::uint32_t>(in_value->size());
                // The address is asked for only after Create or Resize, since an address taken
                // before a resize might no longer be valid.
                std::memcpy(io_allocator->GetAllocation(state.m_handle), in_value->data(), in_value->size());
            }
            std::memcpy(io_state, &state, sizeof(state));
        }

        // Longer text wins, and among equal lengths the greater: "ab" beats "b", and "b" beats
        // "a". This is a strict total order, so the winner depends neither on the order of the
        // rows nor on how partial states are merged.
        bool Longer(const std::string& in_left, const std::string& in_right)
        {
            return (in_left.size() != in_right.size()) ? (in_left.size() > in_right.size()) : (in_left > in_right);
        }

        class Manager final : public ETHashAggregateFn::AggrFnStateManager
        {
        public:
            using AggrFnStateManager::AggrFnStateManager;

            void ConstructState(void* io_state) override
            {
                // Placement new writes over raw memory without reading it, so nothing is freed
                // here. The other methods need this to have run, as they trust the handle they
                // find.
                new (io_state) State{0, 0};
            }

            void DestroyState(IAggStateAllocator* io_allocator, void* io_state) override
            {
                Write(io_allocator, io_state, std::nullopt);
            }

            // Both texts are read as copies before the result is written, so the result state may
            // be the same as one of the inputs. If only one side has a text it is taken, and if
            // neither has, the result is cleared. The result state must be constructed beforehand,
            // because Write looks at its handle.
            void MergeState(IAggStateAllocator* io_leftAllocator, const void* in_leftState, IAggStateAllocator* io_rightAllocator,
                            const void* in_rightState, IAggStateAllocator* io_resultAllocator, void* io_resultState) override
            {
                const auto left = Read(io_leftAllocator, in_leftState);
                const auto right = Read(io_rightAllocator, in_rightState);
                std::optional<std::string> result = left ? left : right;
                if (left && right)
                {
                    result = Longer(*left, *right) ? left : right;
                }
                Write(io_resultAllocator, io_resultState, result);
            }

            void ResetState(IAggStateAllocator* io_allocator, void* io_state) override
            {
                // Frees the text and leaves a valid empty state, so the same memory can take new
                // rows without being constructed again.
                Write(io_allocator, io_state, std::nullopt);
            }

            bool RetrieveDataFromState(IAggStateAllocator* io_allocator, ETDataRequest& io_request, const void* in_state) override
            {
                const auto value = Read(io_allocator, in_state);
                Support::SqlData* data = io_request.GetSqlData();
                data->SetNull(!value);
                if (value)
                {
                    // The length is set before the buffer is asked for, so the copy goes to the
                    // buffer as it stands for the new size. For a group without a text, only the
                    // null mark is set.
                    data->SetLength(static_cast<std::uint32_t>(value->size()));
                    std::memcpy(data->GetBuffer(), value->data(), value->size());
                }
                return false;
            }
        };

        class Updater final : public ETHashAggregateFn::AggrFnStateUpdater
        {
        public:
            using AggrFnStateUpdater::AggrFnStateUpdater;

            void UpdateState(IAggStateAllocator* io_allocator, void* io_state) override
            {
                // When no operand is delivered the state is left alone. A group whose texts are
                // all NULL thus keeps handle 0 and comes out as NULL.
                if (!FetchOperand())
                {
                    return;
                }
                const Support::SqlData* data = m_request.GetSqlData();
                const std::string value(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                const auto current = Read(io_allocator, io_state);
                // The state is written only when the new text wins, so shorter or equal texts
                // cause no resize or copy.
                if (!current || Longer(value, *current))
                {
                    Write(io_allocator, io_state, value);
                }
            }
        };
    }

    // Ties the state, its manager and its updater into one aggregate function. The fixed-length
    // wrapper refuses it with an exception, so it needs the wrapper for variable-length states.
    class LongestTextFn final : public ETFixedStateHashAggrFn<LongestText::State, LongestText::Manager, LongestText::Updater>
    {
    public:
        explicit LongestTextFn(Support::SqlTypeMetadata* in_metadata) : ETFixedStateHashAggrFn(in_metadata, SE_FUNCT_MAX, 0, true)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("LongestTextFn");
        }
    };

    TEST(ETHashAggWrapperTest, VariableLengthStatesSpillWithTheirEntries)
    {
        // Many groups fill the row buffer; few groups with long texts fill the state memory.
        struct Shape
        {
            int rows;
            std::uint32_t groups;
            std::uint32_t longestText;
        };
        // The first shape has about seven rows in each of 6000 groups with texts of up to 400
        // bytes. The second has only 40 groups, but texts of up to 20000 bytes, so their states
        // alone can come close to 800000 bytes of a 1 MiB budget.
        for (const Shape shape : {Shape{40000, 6000, 400}, Shape{1500, 40, 20000}})
        {
            SCOPED_TRACE(shape.groups);
            std::mt19937 random(11400);
            std::vector<std::vector<Bytes>> rows;
            std::map<std::optional<std::string>, std::pair<std::optional<std::string>, std::int64_t>> expected;
            for (int i = 0; i < shape.rows; ++i)
            {
                const std::int64_t group = static_cast<std::int64_t>(random() % shape.groups);
                Bytes text;
                if (0 != random() % 6)
                {
                    const std::string value(1 + random() % shape.longestText, static_cast<char>('a' + random() % 26));
                    text = std::vector<std::uint8_t>(value.begin(), value.end());
                    // The expected longest text is kept with the same Longer rule that the
                    // aggregate uses, so ties in length are settled alike on both sides.
                    auto& longest = expected[std::to_string(group)].first;
                    if (!longest || LongestText::Longer(value, *longest))
                    {
                        longest = value;
                    }
                }
                // Counted outside the branch above, so rows with a NULL text count too, and a
                // group that has only such rows still gets an entry, with no text.
                expected[std::to_string(group)].second += 1;
                rows.push_back({Of<std::int64_t>(group), text});
            }
            for (const std::uint32_t memoryMiB : {512u, 1u})
            {
                SCOPED_TRACE(memoryMiB);
                DSI::MemoryManager memory(SortTesting::Budget(memoryMiB));
                DSI::TestSupport::TestMemoryContext context;
                auto input = SortTesting::MakeColumns({{SQL_BIGINT}, {SQL_VARCHAR, 4000}});
                auto output = SortTesting::MakeColumns({{SQL_BIGINT}, {SQL_VARCHAR, 4000}, {SQL_BIGINT}});
                RowsRelation relation(*input, rows);
                Support::SharedPtr<ETHashAggrFnWrapper> longest(
                    new ETHashAggrFnWrapper(std::make_unique<LongestTextFn>(input->GetColumn(1)->GetMetadata()), ETValueExprPtr(new ColumnValue(relation, 1))));
                Support::SharedPtr<ETHashAggrFnWrapper> count(new ETHashAggrFnWrapper(std::make_unique<ETCountHashAggrFn<2>>(nullptr, 0), nullptr));
                EXPECT_THROW(ETHashAggWrapperFixedLengAggState(1, 2, output.get(), &context, &relation, {longest.Get(), count.Get()}, memory),
                             SEInvalidArgumentException);
                ETHashAggWrapperVarLengAggState wrapper(1, 2, output.get(), &context, &relation, {longest.Get(), count.Get()}, memory);
                std::vector<ETDataRequest> requests;
                for (std::uint16_t column = 0; column < 3; ++column)
                {
                    requests.emplace_back(output->GetColumn(column)->GetMetadata(), true);
                }
                for (int pass = 0; pass < 2; ++pass)
                {
                    SCOPED_TRACE(pass);
                    // The reset also runs before the first pass, so it must do no harm to a
                    // wrapper that has not yet read a row; the second pass then repeats the work
                    // after real use.
                    wrapper.Reset();
                    relation.Reset();
                    std::map<std::optional<std::string>, std::pair<std::optional<std::string>, std::int64_t>> groups;
                    while (wrapper.MoveToNextRow())
                    {
                        for (std::uint16_t column = 0; column < 3; ++column)
                        {
                            wrapper.RetrieveData(column, requests[column]);
                        }
                        std::int64_t key = 0;
                        std::int64_t rowCount = 0;
                        // Key and count are read without a null check: this test makes no NULL
                        // keys, and a count is never NULL. Only the text column can be NULL.
                        std::memcpy(&key, requests[0].GetSqlData()->GetBuffer(), sizeof(key));
                        std::memcpy(&rowCount, requests[2].GetSqlData()->GetBuffer(), sizeof(rowCount));
                        std::optional<std::string> text;
                        if (!requests[1].GetSqlData()->IsNull())
                        {
                            text = std::string(static_cast<const char*>(requests[1].GetSqlData()->GetBuffer()), requests[1].GetSqlData()->GetLength());
                        }
                        EXPECT_EQ(0u, groups.count(std::to_string(key)));
                        groups[std::to_string(key)] = {text, rowCount};
                    }
                    // Compared inside EXPECT_TRUE, so a failure does not print two maps whose
                    // texts may be thousands of characters long.
                    EXPECT_TRUE(expected == groups);
                    // Checked after both passes and for both shapes: the small budget must have
                    // written at least one run, and the large one none.
                    EXPECT_EQ(1u == memoryMiB, wrapper.GetHashMap().GetRunCount() > 0);
                }
            }
        }
    }
}
