/*
 * Runs parameter arrays through INSERT statements and procedure calls and checks the row count
 * reported for each set or for the whole array. Execution trees work on copies of the table w, so
 * all copies write to one shared AppendedRows store, which the tests read afterwards together with
 * the number of copies. The fixtures register table and procedure makers on the current engine; a
 * new engine has none of them, so they are registered again after each NewEngine. Counts then
 * walks the executor's results and pairs each count with its set number, 0 standing for a joined
 * result.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIRowCountResult.h"
#include "LocalQueryTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/Executor/Materializer/ETModifiedRowsResultFactory.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"
#include "Support/AttributeData.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    /// What every copy of table w shares: the rows appended so far and how often the table
    /// was copied (once per execution tree made).
    struct AppendedRows
    {
        std::vector<std::int16_t> m_rows;
        int m_copies = 0;
    };

    /// A table w(k SMALLINT) that takes appended rows; writing -1 fails, as a table refusing
    /// a value does.
    class AppendingTable : public KelvoTest::EngineTestTable
    {
    public:
        // The maker captures the raw factory pointer for later copies, so the factory has to
        // outlive every table made from it.
        AppendingTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory, std::shared_ptr<AppendedRows> in_store) :
            EngineTestTable(in_factory, {{u"k", SQL_SMALLINT}}),
            m_store(std::move(in_store))
        {
            m_tableName = u"w";
            // The copy function holds the store through its own shared pointer and does not refer
            // to this table, so a copy can still be made when this table is gone. It takes m_store
            // because in_store has already been moved from.
            m_duplicate = [in_factory, store = m_store] {
                ++store->m_copies;
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(new AppendingTable(in_factory, store));
            };
        }

        void AppendRow() override
        {
            // Adds a placeholder that WriteData overwrites. If the value is refused, the 0 remains
            // as the row.
            m_store->m_rows.push_back(0);
        }

        // Needs a preceding AppendRow, because it writes to the last row and an empty vector has
        // none. The column number is ignored, as the table has a single column.
        bool WriteData(std::uint16_t /*in_column*/, Kelvo::Support::SqlData* in_data, std::uint32_t /*in_offset*/, bool /*in_useDefault*/) override
        {
            std::int16_t value = 0;
            // Copies the bytes, as the buffer is untyped memory; it must hold at least the two
            // bytes of a SMALLINT.
            std::memcpy(&value, in_data->GetBuffer(), sizeof(value));
            if (-1 == value)
            {
                SETHROW_INVALID_OPR("RefusedValue");
            }
            m_store->m_rows.back() = value;
            return false;
        }

        /// A batch that wants values back answers with the number of rows it appended.
        void OnStartDMLBatch(DSIExtDmlKind in_kind, std::int64_t in_rowCount, const std::vector<std::uint16_t>& in_requestedColumns) override
        {
            m_isReturning = !in_requestedColumns.empty();
            // Remembers the size of the shared store at the start, so that the finish can tell
            // this batch's rows from those appended earlier.
            m_batchStart = m_store->m_rows.size();
            // Calls the base's two-argument overload. The using-declaration that follows makes it
            // visible; this override would otherwise hide it by name.
            OnStartDMLBatch(in_kind, in_rowCount);
        }

        using EngineTestTable::OnStartDMLBatch;

        void OnFinishDMLBatch(std::unique_ptr<Kelvo::DSI::IResult>& io_result) override
        {
            // Whatever the caller passed in is dropped first, so a batch that asked for no columns
            // hands back null.
            io_result.reset();
            if (m_isReturning)
            {
                // The answer is the growth of the store: with 4 rows at the start and 7 now, the
                // count is 3.
                io_result = std::make_unique<Kelvo::DSI::DSIRowCountResult>(static_cast<std::int64_t>(m_store->m_rows.size() - m_batchStart));
            }
            OnFinishDMLBatch();
        }

        using EngineTestTable::OnFinishDMLBatch;

    private:
        std::shared_ptr<AppendedRows> m_store;
        // Set at the start of each batch and read at its finish; true when the batch asked for
        // columns back.
        bool m_isReturning = false;
        std::size_t m_batchStart = 0;
    };

    class ETRowCountResultFactoryTest : public KelvoTest::LocalQueryFixture
    {
    protected:
        ETRowCountResultFactoryTest()
        {
            AddTableW();
        }

        void AddTableW()
        {
            // The maker captures the fixture and reads the engine and m_store only when it runs.
            // It belongs to the current engine, which is why this has to be repeated after each
            // NewEngine.
            Engine().m_tableMakers["w"] = [this] {
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(
                    new AppendingTable(Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), m_store));
            };
        }

        /// The connection reports one count for a whole parameter array, from the next engine.
        void CoalesceRowCounts()
        {
            // The property comes first, then the engine that is to see it, then the table maker
            // that the new engine lacks.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_PARAM_ARRAY_ROW_COUNTS, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(2));
            NewEngine();
            AddTableW();
        }

        /// The row counts of the last execution with their parameter sets (-1 for a result
        /// without a count).
        std::vector<std::pair<std::uint32_t, std::int64_t>> Counts(DSIExtQueryExecutor& io_executor)
        {
            Kelvo::DSI::DSIResults* results = io_executor.GetResults();
            std::vector<std::pair<std::uint32_t, std::int64_t>> counts;
            // Goes back to the first result, so the count does not depend on how far the results
            // were read before.
            results->Reset();
            while (Kelvo::DSI::IResult* result = results->GetCurrentResult())
            {
                EXPECT_EQ(Kelvo::DSI::ROW_COUNT, result->GetResultType());
                std::uint32_t set = 0;
                // The number of the set that produced the result; it stays 0 for a result that
                // stands for the whole array.
                results->GetCurrentParamSet(set);
                std::uint64_t count = 0;
                counts.emplace_back(set, result->GetRowCount(count) ? static_cast<std::int64_t>(count) : -1);
                results->MoveToNextResult();
            }
            return counts;
        }

        // Lives as long as the fixture and survives NewEngine, so rows from one case are still
        // there in the next unless a test clears them.
        std::shared_ptr<AppendedRows> m_store = std::make_shared<AppendedRows>();
    };

    /// The prepared INSERT asked to return the column k of the rows it appends.
    class ETModifiedRowsResultFactoryTest : public ETRowCountResultFactoryTest
    {
    protected:
        ETModifiedRowsResultFactoryTest()
        {
            // The creator hook is a plain function pointer and can't carry an object, so Create
            // finds the running test through this static pointer.
            s_test = this;
            m_previous = ETResultFactoryHelper::SetCreator(&Create);
        }

        ~ETModifiedRowsResultFactoryTest() override
        {
            // The order matters. The executor goes while m_returning still exists, because its
            // factory was built on that statement and the base class would release the executor
            // only after this class's members. The hook is restored next, and s_test is cleared
            // last, since Create uses it.
            m_executor.reset();
            ETResultFactoryHelper::SetCreator(m_previous);
            s_test = nullptr;
        }

        /// The factory the helper picks for a returning copy of the statement.
        static std::unique_ptr<ETResultFactory> Create(AEStatement& in_statement, const Kelvo::Support::SharedPtr<DSIExtExecutorContext>& in_context)
        {
            // The cast relies on the fixture preparing nothing but INSERT statements. A copy is
            // used because the wrapper takes ownership of its statement, and in_statement belongs
            // to the caller.
            std::unique_ptr<AERowCountStatement> insert(static_cast<AERowCountStatement*>(in_statement.Clone()));
            // Fetched before insert is moved into the wrapper. The pointer stays valid afterwards,
            // as the move hands over ownership and leaves the node where it is.
            AENamedRelationalExpr* target = insert->GetAsInsertTarget()->GetTargetTable();
            s_test->m_returning = std::make_unique<AEModifiedRows>(KelvoTest::List({AEValueExprPtr(new AEColumn(target, 0))}), std::move(insert));
            // Takes the hook out for the next call, so that the helper makes its own choice of
            // factory; with the hook still set, it would call Create again without end.
            ETResultFactoryHelper::SetCreator(nullptr);
            std::unique_ptr<ETResultFactory> factory = ETResultFactoryHelper::Create(*s_test->m_returning, in_context);
            ETResultFactoryHelper::SetCreator(&Create);
            // A view of the factory that the caller owns; it is null when the helper chose another
            // class, which the test asserts against.
            s_test->m_factory = dynamic_cast<ETModifiedRowsResultFactory*>(factory.get());
            return factory;
        }

        static ETModifiedRowsResultFactoryTest* s_test;
        // Owned here because the factory is built on a reference to it. Each Prepare replaces it,
        // so the previous executor has to be gone by then.
        std::unique_ptr<AEModifiedRows> m_returning;
        ETModifiedRowsResultFactory* m_factory = nullptr;
        // The hook that was installed before this test, put back by the destructor.
        ETResultFactoryHelper::Creator m_previous = nullptr;
    };

    ETModifiedRowsResultFactoryTest* ETModifiedRowsResultFactoryTest::s_test = nullptr;

    TEST_F(ETModifiedRowsResultFactoryTest, EachSucceededSetReturnsItsRowsOrTheConnectionGetsOneResult)
    {
        struct Case
        {
            bool m_oneResultSet;
            std::vector<std::int16_t> m_values;
            // Set number and count of each expected result. With 4, -1, 6 the sets 1 and 3 append
            // one row each; with 4, 5, 6 the three rows come back as one result under set 0.
            std::vector<std::pair<std::uint32_t, std::int64_t>> m_results;
        };
        // The refused value fails its set, which returns nothing.
        const Case cases[] = {
            {false, {4, -1, 6}, {{1, 1}, {3, 1}}},
            {true, {4, 5, 6}, {{0, 3}}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_oneResultSet ? "one result set" : "per set");
            // The joined case has to come last: the property stays on the connection and nothing
            // sets it back.
            if (c.m_oneResultSet)
            {
                SetConnectionProperty(Kelvo::DSI::DSI_CONN_PARAM_ARRAY_SELECTS, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(2));
                NewEngine();
                AddTableW();
            }
            DSIExtQueryExecutor& executor = Prepare(u"INSERT INTO w VALUES (?)");
            ASSERT_NE(nullptr, m_factory);
            Kelvo::DSI::IColumns* columns = m_factory->GetPrepareMetadata();
            ASSERT_NE(nullptr, columns);
            EXPECT_EQ(1, columns->GetColumnCount());
            Execute(executor, c.m_values);
            // Empties the listener without looking at it: the refused -1 posts an error, which is
            // not what this test checks.
            m_statementListener.Take();
            EXPECT_EQ(c.m_results, Counts(executor));
            // The next Prepare replaces m_returning, so the executor whose factory uses it is
            // released first.
            m_executor.reset();
        }
    }

    TEST_F(ETRowCountResultFactoryTest, AnArrayInsertRunsOneTreeForEveryExecutionWithTheSameNumberOfSets)
    {
        DSIExtQueryExecutor& executor = Prepare(u"INSERT INTO w VALUES (?)");
        struct Step
        {
            std::int16_t m_sets;
            // The trees made since Prepare, added up over the steps: the second step makes none
            // and stays at 1, and the change to 50 sets brings it to 2.
            int m_trees;
        };
        // The tree made for 100 sets serves the next 100 too; 50 sets need a new one.
        const Step steps[] = {{100, 1}, {100, 1}, {50, 2}};
        // Preparing may copy the table as well, so only copies made after this point are counted
        // as trees.
        const int copiesAtPrepare = m_store->m_copies;
        std::vector<std::int16_t> expectedRows;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.m_sets) + " sets");
            std::vector<std::int16_t> values;
            std::vector<std::pair<std::uint32_t, std::int64_t>> expectedCounts;
            for (std::int16_t set = 0; set < step.m_sets; ++set)
            {
                // The values continue across the steps, 0 to 99, then 100 to 199, then 200 to 249,
                // so a value left over from an earlier execution in a reused tree would be
                // noticed.
                values.push_back(static_cast<std::int16_t>(expectedRows.size()));
                expectedRows.push_back(values.back());
                expectedCounts.emplace_back(set + 1, 1);
            }
            Execute(executor, values);
            EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
            // Every set wrote its own value through the one tree.
            EXPECT_EQ(expectedRows, m_store->m_rows);
            EXPECT_EQ(expectedCounts, Counts(executor));
            // The table is copied once per tree, which makes the copies since Prepare the number
            // of trees.
            EXPECT_EQ(step.m_trees, m_store->m_copies - copiesAtPrepare);
            executor.ClearCancel();
        }
    }

    TEST_F(ETRowCountResultFactoryTest, EachSetHasItsCountOrTheConnectionGetsTheirSum)
    {
        struct Case
        {
            bool m_coalesce;
            std::vector<std::pair<std::uint32_t, std::int64_t>> m_counts;
        };
        // With the bounds 2, 0 and 5 the SELECT gives 2, 0 and 5 rows. The set without rows still
        // has a result with count 0, and the joined count is 2 + 0 + 5 = 7.
        const Case cases[] = {
            {false, {{1, 2}, {2, 0}, {3, 5}}},
            {true, {{0, 7}}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_coalesce ? "summed" : "per set");
            if (c.m_coalesce)
            {
                CoalesceRowCounts();
            }
            // The store is shared across engines, so without this the second case would also see
            // the seven rows of the first.
            m_store->m_rows.clear();
            DSIExtQueryExecutor& executor = Prepare(u"INSERT INTO w SELECT k FROM n WHERE k <= ?");
            Execute(executor, {2, 0, 5});
            EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
            // The rows stand in the order of the sets: 1, 2 from the first, none from the second,
            // 1 to 5 from the third.
            EXPECT_EQ((std::vector<std::int16_t>{1, 2, 1, 2, 3, 4, 5}), m_store->m_rows);
            EXPECT_EQ(c.m_counts, Counts(executor));
        }
    }

    TEST_F(ETRowCountResultFactoryTest, AFailingSetLeavesTheOthersTheirCountsAndReportsItsOwnError)
    {
        DSIExtQueryExecutor& executor = Prepare(u"INSERT INTO w VALUES (?)");
        Execute(executor, {7, -1, 9});
        // The second set's value was refused: its row stays as appended, the third set still
        // ran, and only the second set's error is posted, on its row.
        EXPECT_EQ((std::vector<std::int16_t>{7, 0, 9}), m_store->m_rows);
        const std::vector<std::string> posts = m_statementListener.Take();
        ASSERT_EQ(1U, posts.size());
        EXPECT_NE(std::string::npos, posts[0].find("InvalidOperation")) << posts[0];
        EXPECT_NE(std::string::npos, posts[0].find(" 2 ")) << posts[0];
        // The refused set has no result at all, not one with count 0, and the third set keeps its
        // number 3.
        EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::int64_t>>{{1, 1}, {3, 1}}), Counts(executor));
    }

    TEST_F(ETRowCountResultFactoryTest, MoreSetsThanSixteenBitsCountEachOne)
    {
        DSIExtQueryExecutor& executor = Prepare(u"INSERT INTO w VALUES (?)");
        // One more than 65536. A set counter of 16 bits would wrap round and end at 1 in place of
        // 65537.
        const std::vector<std::int16_t> values(65537, 3);
        Execute(executor, values);
        EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
        EXPECT_EQ(65537U, m_store->m_rows.size());
        Kelvo::DSI::DSIResults* results = executor.GetResults();
        EXPECT_EQ(65537U, results->GetResultCount());
        results->Reset();
        // Overwritten by each result, so after the walk it holds the set number of the last one.
        std::uint32_t lastSet = 0;
        std::uint64_t walked = 0;
        while (nullptr != results->GetCurrentResult())
        {
            results->GetCurrentParamSet(lastSet);
            ++walked;
            results->MoveToNextResult();
        }
        EXPECT_EQ(65537U, walked);
        EXPECT_EQ(65537U, lastSet);
    }

    /// A procedure of one argument (INTEGER unless given) whose current result is a row count of 3; every
    /// call is recorded.
    class ProcedureCallTest : public ETRowCountResultFactoryTest
    {
    protected:
        ProcedureCallTest()
        {
            AddProcedure();
        }

        // Makes a fresh procedure and registers it on the current engine. A test calls it again
        // after NewEngine, or to change the declared type; each call also starts with an empty
        // list of recorded calls.
        void AddProcedure(std::int16_t in_declaredType = SQL_INTEGER, bool in_hasDefault = false)
        {
            std::vector<DSIExtParameterMetadata> declared;
            declared.emplace_back(0, Kelvo::DSI::PARAMETER_TYPE_INPUT, in_declaredType, false, in_hasDefault);
            m_procedure = Kelvo::Support::SharedPtr<KelvoTest::TestProcedure>(new KelvoTest::TestProcedure(u"p", declared));
            // The result has to be in place before the procedure is called: each call reports this
            // same count of 3.
            m_procedure->m_ownResults = std::make_unique<Kelvo::DSI::DSIResults>();
            m_procedure->m_ownResults->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(std::int64_t{3}));
            // Every request gets the same object, so the calls made by the executor are recorded
            // where the test can read them.
            Engine().m_procedures["p"] = [this] { return Kelvo::Support::SharedPtr<DSIExtProcedure>(m_procedure.Get()); };
        }

        Kelvo::Support::SharedPtr<KelvoTest::TestProcedure> m_procedure;
    };

    TEST_F(ProcedureCallTest, EverySetCallsTheProcedureAndCountsItsRows)
    {
        struct Case
        {
            bool m_coalesce;
            std::vector<std::pair<std::uint32_t, std::int64_t>> m_counts;
        };
        // Three calls with a count of 3 each give 3 per set, or 9 when joined.
        const Case cases[] = {
            {false, {{1, 3}, {2, 3}, {3, 3}}},
            {true, {{0, 9}}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_coalesce ? "summed" : "per set");
            if (c.m_coalesce)
            {
                CoalesceRowCounts();
                // CoalesceRowCounts makes a new engine and registers only the table w on it, so
                // the procedure has to be added again. This also drops the three calls recorded by
                // the first case.
                AddProcedure();
            }
            DSIExtQueryExecutor& executor = Prepare(u"{call p(?)}");
            std::vector<std::optional<std::string>> values;
            for (const std::int32_t value : {5, 6, 7})
            {
                values.emplace_back(std::string(reinterpret_cast<const char*>(&value), sizeof(value)));
            }
            ExecuteTyped(executor, SQL_INTEGER, values, false);
            EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
            EXPECT_EQ(c.m_counts, Counts(executor));
            // Each set ran the procedure with its own value.
            ASSERT_EQ(3U, m_procedure->m_calls.size());
            for (std::size_t set = 0; set < 3; ++set)
            {
                ASSERT_EQ(1U, m_procedure->m_calls[set].size());
                ASSERT_TRUE(m_procedure->m_calls[set][0].m_bytes.has_value());
                std::int32_t value = 0;
                std::memcpy(&value, m_procedure->m_calls[set][0].m_bytes->data(), sizeof(value));
                // Set indexes start at 0 here, so the calls are expected to have read 5, 6 and 7
                // in that order.
                EXPECT_EQ(static_cast<std::int32_t>(5 + set), value);
            }
            m_executor.reset();
        }
    }

    // Gives the value's bytes as they lie in memory. The argument's type decides the length, so an
    // std::int16_t gives two bytes and 42.0, a double, gives eight; that is why the callers spell
    // out the integer type.
    template <typename T>
    std::string BytesOf(T in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }

    TEST_F(ProcedureCallTest, AValueBoundInAnotherTypeReachesTheProcedureInTheDeclaredType)
    {
        struct Case
        {
            const char* m_name;
            std::int16_t m_declared;
            std::int16_t m_bound;
            std::string m_value;
            /// The bytes the procedure reads; none when the set fails with m_state.
            std::optional<std::string> m_passed;
            // The SQLSTATE looked for in the posted error; it is empty where a value is expected
            // to arrive.
            const char* m_state;
        };
        // The last two rows fail in different ways. 1 shifted by 40 is 1099511627776, beyond the
        // INTEGER maximum of 2147483647, which is 22003; the text x1 can't be read as a number at
        // all, which is 22018. The BIGINT 2000000000 still fits.
        const Case cases[] = {
            {"SMALLINT into INTEGER", SQL_INTEGER, SQL_SMALLINT, BytesOf(std::int16_t{-7}), BytesOf(std::int32_t{-7}), ""},
            {"BIGINT into INTEGER", SQL_INTEGER, SQL_BIGINT, BytesOf(std::int64_t{2000000000}), BytesOf(std::int32_t{2000000000}), ""},
            {"DOUBLE into INTEGER", SQL_INTEGER, SQL_DOUBLE, BytesOf(42.0), BytesOf(std::int32_t{42}), ""},
            {"CHAR text into INTEGER", SQL_INTEGER, SQL_CHAR, "17", BytesOf(std::int32_t{17}), ""},
            {"SMALLINT into VARCHAR", SQL_VARCHAR, SQL_SMALLINT, BytesOf(std::int16_t{-5}), std::string("-5"), ""},
            {"BIGINT into VARCHAR", SQL_VARCHAR, SQL_BIGINT, BytesOf(std::int64_t{12345678901}), std::string("12345678901"), ""},
            {"INTEGER unchanged", SQL_INTEGER, SQL_INTEGER, BytesOf(std::int32_t{9}), BytesOf(std::int32_t{9}), ""},
            {"BIGINT past INTEGER", SQL_INTEGER, SQL_BIGINT, BytesOf(std::int64_t{1} << 40), std::nullopt, "22003"},
            {"text that is no number", SQL_INTEGER, SQL_CHAR, "x1", std::nullopt, "22018"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Registered before Prepare, with a new object per case, so the calls checked below
            // can't come from an earlier case.
            AddProcedure(c.m_declared);
            DSIExtQueryExecutor& executor = Prepare(u"{call p(?)}");
            ExecuteTyped(executor, c.m_bound, {c.m_value}, false);
            const std::vector<std::string> posts = m_statementListener.Take();
            if (c.m_passed)
            {
                EXPECT_EQ(std::vector<std::string>{}, posts);
                ASSERT_EQ(1U, m_procedure->m_calls.size());
                ASSERT_EQ(1U, m_procedure->m_calls[0].size());
                // Compares the bytes together with their length, so a value passed on in its bound
                // type would fail: -7 has to arrive as four bytes, not two.
                EXPECT_EQ(c.m_passed, m_procedure->m_calls[0][0].m_bytes);
                EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::int64_t>>{{1, 3}}), Counts(executor));
            }
            else
            {
                // The conversion's own error, and the procedure never ran.
                ASSERT_EQ(1U, posts.size());
                EXPECT_NE(std::string::npos, posts[0].find(c.m_state)) << posts[0];
                EXPECT_TRUE(m_procedure->m_calls.empty());
            }
            m_executor.reset();
        }
    }

    TEST_F(ProcedureCallTest, ADefaultMarkerBoundInAnotherTypeStillLeavesTheProcedureItsDefault)
    {
        // The parameter is declared with a default, without which a default marker would be
        // refused.
        AddProcedure(SQL_INTEGER, true);
        DSIExtQueryExecutor& executor = Prepare(u"{call p(?)}");
        // The second set's empty optional is the default marker, while the first set binds a
        // SMALLINT that has to be converted to INTEGER.
        ExecuteTyped(executor, SQL_SMALLINT, {BytesOf(std::int16_t{4}), std::nullopt}, false);
        EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
        ASSERT_EQ(2U, m_procedure->m_calls.size());
        EXPECT_EQ(BytesOf(std::int32_t{4}), m_procedure->m_calls[0][0].m_bytes);
        EXPECT_TRUE(m_procedure->m_calls[1][0].m_isDefault);
        // No bytes were passed: the conversion leaves the marker alone and does not put a
        // converted value in its place.
        EXPECT_FALSE(m_procedure->m_calls[1][0].m_bytes.has_value());
    }
}
