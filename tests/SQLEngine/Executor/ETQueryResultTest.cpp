/*
 * Checks how ETQueryResult strings the results of several parameter sets together, either joined
 * into one result or stepped through one by one, and how the ETResultSet beneath it opens, moves
 * and closes. The fixture's ResultSet helper puts an in-memory relation into an ETQuery with its
 * own memory manager and returns the result set, which the tests hand to AddResult with a
 * parameter set number. Raw pointers to the relations stay with the tests, so they can watch the
 * open state and switch on failures from outside. A cursor has to be opened with SetCursorType
 * before Read or Move is used on it. The fixture's shared memory manager lets the tests demand
 * that nothing stays allocated once the sets are closed.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../../DSI/MemoryTestSupport.h"
#include "DSI/DSIException.h"
#include "DSI/MemoryManager.h"
#include "ETree/Aggregate/AggregateTestSupport.h"
#include "ETree/ETreeTestSupport.h"
#include "TemporaryTable/SortTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETQueryResult.h"
#include "SQLEngine/Executor/ETResultSet.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using ETTesting::OptionalInt;
    using ETTesting::VectorRelation;

    /// A one-column relation that may not know its row count.
    class CountedRelation : public VectorRelation
    {
    public:
        using VectorRelation::VectorRelation;

        // With m_knowsCount cleared, the call returns false and leaves out_count untouched, so a
        // caller may only use the count after a true return.
        bool GetRowCount(std::uint64_t& out_count) override
        {
            if (!m_knowsCount)
            {
                return false;
            }
            return VectorRelation::GetRowCount(out_count);
        }

        // Read at each GetRowCount call, so a test can flip it through its raw pointer while the
        // relation already sits inside a result.
        bool m_knowsCount = true;
    };

    // Owns the memory manager and the requester that every query built by ResultSet charges, so a
    // test can check the total allocation of all its sets in one place.
    class ETQueryResultTest : public KelvoTest::AERelationalFixture
    {
    protected:
        ETQueryResultTest() : m_memory(SortTesting::Budget(64))
        {
        }

        // Drops what the manager recorded for this query id. It has to happen in the destructor
        // body, while both members are still alive.
        ~ETQueryResultTest() override
        {
            m_memory.CleanupMemoryRecords(m_requester.GetQueryID());
        }

        /// A result set over the rows; out_relation receives the operator (owned by the query).
        std::unique_ptr<ETResultSet> ResultSet(std::vector<OptionalInt> in_rows, CountedRelation** out_relation = nullptr,
                                               const char* in_literal = "1", std::int32_t in_kind = PS_LITERAL_USINT)
        {
            auto relation = std::make_unique<CountedRelation>(std::move(in_rows));
            // The pointer is taken before the relation is moved into the ETQuery, as the
            // unique_ptr is empty afterwards. It is valid only as long as that query lives.
            if (nullptr != out_relation)
            {
                *out_relation = relation.get();
            }
            // The scope manager gets no consumers and no nested scopes, since the whole operator
            // tree is a single relation.
            auto memory = std::make_unique<ETMemoryManager>(
                &m_requester, std::make_unique<MemScopeManager>(std::vector<MemConsumer*>{}, std::vector<std::unique_ptr<MemScopeManager>>{}), &m_memory);
            Support::SharedPtr<ETQuery> query(new ETQuery(std::move(relation), std::move(memory)));
            // The select list has one column, and its type comes from this literal.
            // AddResultRefusesNullAndSetsOfAnotherShape passes a character literal here to get a
            // set of another shape.
            auto* aeQuery = new AEQuery(Row({KelvoTest::Literal(in_kind, in_literal)}));
            return std::make_unique<ETResultSet>(aeQuery, true, query);
        }

        /// Every value the result gives through Move(next) and RetrieveData.
        static std::vector<OptionalInt> Read(DSI::IResult& io_result)
        {
            std::vector<OptionalInt> values;
            // One request and its holder serve every row, so each RetrieveData overwrites the last
            // value. The value is therefore copied out before the next Move.
            ETDataRequest request(ETTesting::IntegerType(), false);
            Support::SqlData* holder = request.GetSqlData();
            while (io_result.Move(DSI::DSI_DIR_NEXT, 1))
            {
                io_result.RetrieveData(0, holder, std::int32_t{0}, std::int32_t{-1});
                OptionalInt value;
                // For NULL the buffer is not looked at and the pushed value stays nullopt, which
                // keeps NULL distinct from 0.
                if (!holder->IsNull())
                {
                    std::int32_t raw = 0;
                    std::memcpy(&raw, holder->GetBuffer(), sizeof(raw));
                    value = raw;
                }
                values.push_back(value);
            }
            return values;
        }

        // Declared before m_requester, so it is destroyed after it.
        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_requester;
    };

    // Runs the same three sets, the middle one empty, in both modes. Joined, the five rows must
    // flow across the empty set without a break; separately, the empty set must still appear as a
    // result of its own.
    TEST_F(ETQueryResultTest, CoalescedSetsReadAsOneAroundAnEmptySet)
    {
        for (const bool coalesce : {true, false})
        {
            SCOPED_TRACE(coalesce);
            // Filled by ResultSet, while the relations themselves belong to the result. The checks
            // at the end of the loop body run while result is still alive, so the pointers are
            // valid there.
            CountedRelation* relations[3] = {};
            ETQueryResult result(coalesce);
            // release() hands the set over to the result. The second argument is the parameter set
            // number that GetCurrentParamSet later gives back.
            result.AddResult(ResultSet({1, 2}, &relations[0]).release(), 1);
            result.AddResult(ResultSet({}, &relations[1]).release(), 2);
            result.AddResult(ResultSet({3, std::nullopt, 5}, &relations[2]).release(), 3);
            std::uint32_t paramSet = 0;
            if (coalesce)
            {
                EXPECT_EQ(1u, result.GetResultCount());
                EXPECT_FALSE(result.GetCurrentParamSet(paramSet)); // one result stands for three sets
                // In joined mode the query result is its own current result, so the caller opens
                // and reads it directly.
                ASSERT_EQ(static_cast<DSI::IResult*>(&result), result.GetCurrentResult());
                result.SetCursorType(0);
                EXPECT_TRUE(relations[0]->IsOpen());
                EXPECT_FALSE(relations[2]->IsOpen()); // one set open at a time
                EXPECT_EQ((std::vector<OptionalInt>{1, 2, 3, std::nullopt, 5}), Read(result));
                // The single result is used up after one step: Next returns false and no current
                // result remains.
                EXPECT_FALSE(result.Next());
                EXPECT_EQ(nullptr, result.GetCurrentResult());
            }
            else
            {
                EXPECT_EQ(3u, result.GetResultCount());
                std::vector<std::vector<OptionalInt>> perSet;
                std::vector<std::uint32_t> sets;
                // The first set is current without any Next call, so the body runs before the
                // first step: three passes read sets 1, 2 and 3, and the third Next ends the loop.
                do
                {
                    ASSERT_TRUE(result.GetCurrentParamSet(paramSet));
                    sets.push_back(paramSet);
                    DSI::IResult* current = result.GetCurrentResult();
                    current->SetCursorType(0);
                    perSet.push_back(Read(*current));
                    current->CloseCursor();
                } while (result.Next());
                EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3}), sets);
                EXPECT_EQ((std::vector<std::vector<OptionalInt>>{{1, 2}, {}, {3, std::nullopt, 5}}), perSet);
                EXPECT_EQ(nullptr, result.GetCurrentResult());
                EXPECT_FALSE(result.Next()); // never steps past the end
            }
            // The joined branch never calls CloseCursor, so there reading to the end and stepping
            // on must have closed each relation.
            for (CountedRelation* relation : relations)
            {
                EXPECT_FALSE(relation->IsOpen());
            }
            // Holds while the result still exists: the memory goes back on closing, not only on
            // destruction.
            EXPECT_EQ(0u, m_memory.GetAllocatedMemorySize());
        }
    }

    // The sum is 2 + 3 = 5. Once one set cannot tell its count, the whole is unknown, and no
    // partial sum of 2 may be given.
    TEST_F(ETQueryResultTest, CoalescedRowCountIsTheSumOrUnknown)
    {
        CountedRelation* second = nullptr;
        ETQueryResult result(true);
        result.AddResult(ResultSet({1, 2}).release(), 1);
        result.AddResult(ResultSet({3, 4, 5}, &second).release(), 2);
        std::uint64_t count = 0;
        EXPECT_TRUE(result.HasRowCount());
        ASSERT_TRUE(result.GetRowCount(count));
        EXPECT_EQ(5u, count);
        // The count was already read once as 5, so this also shows that the earlier answer is not
        // kept.
        second->m_knowsCount = false;
        EXPECT_FALSE(result.HasRowCount());
        EXPECT_FALSE(result.GetRowCount(count));
    }

    // Joining hides the parameter set number only when several sets are joined. The number 7
    // differs from the set's position, so a result that returned an index would fail.
    TEST_F(ETQueryResultTest, SingleCoalescedSetTellsItsParameterSet)
    {
        ETQueryResult result(true);
        result.AddResult(ResultSet({1}).release(), 7);
        std::uint32_t paramSet = 0;
        EXPECT_TRUE(result.GetCurrentParamSet(paramSet));
        EXPECT_EQ(7u, paramSet);
    }

    TEST_F(ETQueryResultTest, ResultSetRefusesMovesItCannotServe)
    {
        std::unique_ptr<ETResultSet> set = ResultSet({1, 2});
        // Not opened yet: the reason, an invalid cursor state, not an operation's name.
        const auto fetch = [&] { set->Move(DSI::DSI_DIR_NEXT, 1); };
        // SqlStateOf and ErrorKeyOf each run the call anew, so the unopened set is moved twice and
        // must refuse both times alike.
        EXPECT_EQ("24000", AggregateTesting::SqlStateOf(fetch));
        EXPECT_EQ("ResultSetNotOpen", AggregateTesting::ErrorKeyOf(fetch));
        set->SetCursorType(0);
        // Every direction tried here differs from DSI_DIR_NEXT, the only one the set serves in
        // these tests.
        for (const std::int32_t direction : {0, 1, 3, 4, 6})
        {
            // Declared inside the loop because SqlStateOf appends to the vector; a shared one
            // would hold two entries on the second pass.
            std::vector<std::string> parameters;
            EXPECT_EQ("HY000", AggregateTesting::SqlStateOf([&] { set->Move(direction, 1); }, &parameters));
            EXPECT_EQ("ResultSetTraverseDirNotSupported", AggregateTesting::ErrorKeyOf([&] { set->Move(direction, 1); }));
            // An assertion rather than an expectation, as the next check indexes the first
            // element.
            ASSERT_EQ(1u, parameters.size());
            EXPECT_EQ(std::to_string(direction), parameters[0]);
        }
        EXPECT_TRUE(set->Move(DSI::DSI_DIR_NEXT, 1)); // the refusals moved nothing
        set->CloseCursor();
        EXPECT_FALSE(set->IsOpen());
        EXPECT_EQ("ResultSetNotOpen", AggregateTesting::ErrorKeyOf(fetch));
    }

    // A failed open has to undo itself completely: the error reaches the caller, the set counts as
    // closed, the allocated memory is back at zero, and the same set can be opened again.
    TEST_F(ETQueryResultTest, FailedOpenLeavesTheSetClosedWithItsMemoryGivenBack)
    {
        CountedRelation* relation = nullptr;
        std::unique_ptr<ETResultSet> set = ResultSet({1}, &relation);
        relation->m_failOpen = true;
        EXPECT_ANY_THROW(set->SetCursorType(0));
        EXPECT_FALSE(set->IsOpen());
        EXPECT_EQ("ResultSetNotOpen", AggregateTesting::ErrorKeyOf([&] { set->Move(DSI::DSI_DIR_NEXT, 1); }));
        EXPECT_EQ(0u, m_memory.GetAllocatedMemorySize());
        relation->m_failOpen = false;
        set->SetCursorType(0); // a later open is not refused as a second allocation
        EXPECT_TRUE(set->IsOpen());
        set->CloseCursor();
    }

    TEST_F(ETQueryResultTest, AddResultRefusesNullAndSetsOfAnotherShape)
    {
        // Separate mode, so that GetResultCount gives the number of accepted sets; a joined result
        // would report 1 whatever was added.
        ETQueryResult result(false);
        EXPECT_THROW(result.AddResult(nullptr, 1), SEInvalidArgumentException);
        result.AddResult(ResultSet({1}).release(), 1);
        // The first accepted set fixes the shape: a character column does not match its integer
        // column.
        EXPECT_THROW(result.AddResult(ResultSet({1}, nullptr, "'x'", PS_LITERAL_CHARSTR).release(), 2), SEInvalidArgumentException);
        // The refused set left no trace, and the matching set added next is still accepted as the
        // second.
        EXPECT_EQ(1u, result.GetResultCount());
        result.AddResult(ResultSet({2}).release(), 2);
        EXPECT_EQ(2u, result.GetResultCount());
    }
}
