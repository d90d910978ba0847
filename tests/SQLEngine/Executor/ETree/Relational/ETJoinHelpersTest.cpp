/*
 * Checks two small helpers of the join executor against in-memory operands. The first puts
 * computed value columns behind the columns of an operand relation, and the tests follow it from
 * construction through Open, draining and Close, including an Open that fails halfway. The second
 * takes its column description from a relation but reads its cells from whichever join unit was
 * set last, so a unit has to be set before data can be retrieved.
 */
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/ETAddColRelation.h"
#include "SQLEngine/Executor/ETree/Relational/ETJoinedUnitWrapper.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        TEST(ETAddColRelationTest, AppendsComputedColumnsAfterTheOperand)
        {
            TableRelation operand(2, {{OptionalInt(1), 10}, {OptionalInt(2), 20}});
            const Support::SharedPtr<IntValue> added = Int(99);
            ETValueList values({added});
            ETAddColRelation relation(&operand, &values,
                                      DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}}), nullptr);
            EXPECT_EQ(3, relation.GetColumnCount());
            // Both operands can be fetched with GetChild, yet the count is 0, so a walk over the
            // children that goes by the count visits neither of them.
            EXPECT_EQ(0u, relation.GetChildCount());
            EXPECT_EQ(&operand, relation.GetChild(0));
            EXPECT_EQ(&values, relation.GetChild(1));
            EXPECT_THROW(relation.GetChild(2), SEInvalidArgumentException);
            EXPECT_THROW(relation.AcceptVisitor(nullptr), SEInvalidOperationException);
            EXPECT_TRUE(relation.GetDataNeeded(2));
            EXPECT_THROW(relation.GetDataNeeded(3), std::runtime_error);
            EXPECT_THROW(relation.GetColumn(3), std::runtime_error);
            ASSERT_NE(nullptr, relation.GetColumn(2));
            EXPECT_EQ(3, relation.GetColumns()->GetColumnCount());

            relation.Open(ETRelationalExpr::Context{});
            EXPECT_TRUE(added->IsOpen());
            // Columns 0 and 1 come from the operand's row and column 2 from the value list, so the
            // rows (1, 10) and (2, 20) each gain the same 99.
            EXPECT_EQ((std::vector<IntRow>{{OptionalInt(1), 10, 99}, {OptionalInt(2), 20, 99}}), Drain(relation));
            EXPECT_FALSE(relation.MarkCell(2));
            relation.Close();
            EXPECT_FALSE(operand.IsOpen());
        }

        TEST(ETAddColRelationTest, FailingValuesCloseTheOperandAgain)
        {
            TableRelation operand(1, {});
            const Support::SharedPtr<IntValue> added = Int(1);
            added->m_failOpen = true;
            ETValueList values({added});
            ETAddColRelation relation(&operand, &values, DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}}), nullptr);
            // The throw comes from the added value, whose m_failOpen is set. The operand must not
            // stay open afterwards, since the caller got an exception and has no opened relation
            // to close.
            EXPECT_THROW(relation.Open(ETRelationalExpr::Context{}), std::runtime_error);
            EXPECT_FALSE(operand.IsOpen());
        }

        /// A unit whose one cell is a fixed value.
        class FixedUnit : public IJoinUnit
        {
        public:
            bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
            {
                // The column number is part of the value: column 1 reads as 100 + 1 = 101, so a
                // wrapper passing on a wrong column would show.
                SetInt(io_request, static_cast<std::int32_t>(100 + in_column));
                return false;
            }
            bool MarkCell(std::uint16_t) override
            {
                return true;
            }
            void Release() override
            {
            }
            bool MoveToNextRow() override
            {
                return false;
            }
            void Match() override
            {
            }
            std::uint64_t Position(std::uint64_t in_key) override
            {
                return in_key;
            }
        };

        TEST(ETJoinedUnitWrapperTest, ReadsTheUnitWithTheRelationsColumns)
        {
            TableRelation relation(2, {});
            ETJoinedUnitWrapper wrapper(&relation);
            EXPECT_EQ(2, wrapper.GetColumnCount());
            EXPECT_TRUE(wrapper.IsOpen());
            ETDataRequest request(IntegerType(), false);
            // The wrapper reports itself open from construction, but without a unit there is
            // nothing to read, so retrieving must throw instead of following a null unit.
            EXPECT_THROW(wrapper.RetrieveData(0, request), SEInvalidOperationException);
            FixedUnit unit;
            wrapper.SetJoinUnit(&unit);
            wrapper.RetrieveData(1, request);
            EXPECT_EQ(OptionalInt(101), IntOf(request));
            // A unit is set by now, and these calls are still refused: the wrapper serves cells of
            // the current unit and does not act as a relation that can be moved or walked.
            EXPECT_THROW(wrapper.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0}), SEInvalidOperationException);
            EXPECT_THROW(wrapper.GetBookmarkSize(), SEInvalidOperationException);
            EXPECT_THROW(wrapper.GetChild(0), SEInvalidOperationException);
        }
    }
}
