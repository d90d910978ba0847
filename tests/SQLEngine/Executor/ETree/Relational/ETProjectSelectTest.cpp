#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "../Aggregate/AggregateTestSupport.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Relational/ETProject.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    std::vector<IntRow> KeyedRows()
    {
        // key, id: a NULL key, repeated keys.
        return {{1, 10}, {std::nullopt, 11}, {3, 12}, {1, 13}, {2, 14}, {3, 15}};
    }

    struct SelectCase
    {
        const char* m_name;
        std::int32_t m_key;
        std::vector<IntRow> m_expected;
    };

    TEST(ETSelectTest, PassesOnlyRowsWhoseConditionIsTrue)
    {
        const std::vector<SelectCase> cases = {
            {"repeated key, NULL skipped as unknown", 1, {{1, 10}, {1, 13}}},
            {"last row matches", 3, {{3, 12}, {3, 15}}},
            {"no row matches", 9, {}},
        };
        for (const SelectCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            auto rows = std::make_unique<ScrollRelation>(2, KeyedRows());
            ScrollRelation* child = rows.get();
            auto condition = CellEquals(child, 0, testCase.m_key);
            RowCondition* test = condition.get();
            ETSelect select(std::move(rows), std::move(condition));
            ETRelationalExpr::Context context;
            context.m_cursorType = 3;
            context.m_rowLimit = 1;
            context.m_hasRowLimit = true;
            select.Open(context);
            EXPECT_EQ(3, child->m_lastContext.m_cursorType);
            EXPECT_FALSE(child->m_lastContext.m_hasRowLimit); // a limit on selected rows says nothing of the child's
            EXPECT_EQ(testCase.m_expected, Drain(select));
            EXPECT_EQ(KeyedRows().size(), test->m_evaluationCount); // every child row was looked at once
            std::uint64_t count = 99;
            EXPECT_FALSE(select.GetRowCount(count)); // even though the child knows its count
            select.Reset();
            EXPECT_EQ(testCase.m_expected, Drain(select));
            select.Close();
            EXPECT_FALSE(child->IsOpen());
        }
    }

    struct PositioningCase
    {
        const char* m_name;
        ETMoveRequest m_request;
        std::optional<std::int32_t> m_expectedId;
    };

    TEST(ETSelectTest, PositioningMoveOnARejectedRowSearchesOnInItsDirection)
    {
        // Only key 3 passes: rows 3 and 6 (ids 12 and 15).
        const std::vector<PositioningCase> cases = {
            {"first row rejected", {DSI::DSI_DIR_FIRST, 0}, 12},
            {"absolute 2 rejected", {DSI::DSI_DIR_ABSOLUTE, 2}, 12},
            {"absolute 4 rejected, nothing after 6", {DSI::DSI_DIR_ABSOLUTE, 4}, 15},
            {"last row accepted", {DSI::DSI_DIR_LAST, 0}, 15},
            {"relative 2 from before the start", {DSI::DSI_DIR_RELATIVE, 2}, 12},
        };
        for (const PositioningCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            auto rows = std::make_unique<ScrollRelation>(2, KeyedRows());
            ScrollRelation* child = rows.get();
            child->m_moveLimit = 50; // a repeated positioning move would never end
            ETSelect select(std::move(rows), CellEquals(child, 0, 3));
            select.Open(ETRelationalExpr::Context{});
            ASSERT_EQ(testCase.m_expectedId.has_value(), select.Move(testCase.m_request));
            if (testCase.m_expectedId)
            {
                EXPECT_EQ(testCase.m_expectedId, child->Cell(1));
            }
            select.Close();
        }
        // Last row rejected: the search goes backwards.
        std::vector<IntRow> rows = KeyedRows();
        rows.push_back({7, 16});
        auto table = std::make_unique<ScrollRelation>(2, rows);
        ScrollRelation* child = table.get();
        child->m_moveLimit = 50;
        ETSelect select(std::move(table), CellEquals(child, 0, 3));
        select.Open(ETRelationalExpr::Context{});
        ASSERT_TRUE(select.Move({DSI::DSI_DIR_LAST, 0}));
        EXPECT_EQ(OptionalInt(15), child->Cell(1));
    }

    TEST(ETSelectTest, LooksAtTheCancelFlagEvery1024Rows)
    {
        std::vector<IntRow> rows(5000, IntRow{1, 0});
        auto table = std::make_unique<ScrollRelation>(2, rows);
        ScrollRelation* child = table.get();
        std::atomic<bool> canceled{false};
        child->m_cancelFlag = &canceled;
        child->m_cancelAtMove = 10;
        ETSelect select(std::move(table), CellEquals(child, 0, 2), &canceled);
        select.Open(ETRelationalExpr::Context{});
        EXPECT_EQ("HY008", AggregateTesting::SqlStateOf([&] { select.Move({DSI::DSI_DIR_NEXT, 1}); }));
        EXPECT_GE(child->m_moves, 10u);
        EXPECT_LE(child->m_moves, 10u + ETSelect::CANCEL_CHECK_ROWS);
    }

    TEST(ETSelectTest, FailedChildOpenClosesTheConditionAgain)
    {
        auto table = std::make_unique<ScrollRelation>(2, KeyedRows());
        ScrollRelation* child = table.get();
        child->m_failOpen = true;
        auto condition = CellEquals(child, 0, 1);
        RowCondition* test = condition.get();
        ETSelect select(std::move(table), std::move(condition));
        EXPECT_ANY_THROW(select.Open(ETRelationalExpr::Context{}));
        EXPECT_FALSE(test->IsOpen());
        EXPECT_THROW(ETSelect(nullptr, std::make_unique<FixedBoolean>(ET_TRUE)), SEInvalidArgumentException);
    }

    TEST(ETProjectTest, ComputesItsListPerChildRow)
    {
        for (const bool empty : {false, true})
        {
            SCOPED_TRACE(empty);
            auto table = std::make_unique<ScrollRelation>(2, empty ? std::vector<IntRow>{} : KeyedRows());
            ScrollRelation* child = table.get();
            std::vector<ETValueExprPtr> values;
            values.push_back(ETValueExprPtr(new CellValue(child, 1)));
            values.push_back(ETValueExprPtr(new CellValue(child, 0)));
            values.push_back(Int(7));
            ETProject project(std::move(table), std::make_unique<ETValueList>(std::move(values)), nullptr);
            EXPECT_EQ(3u, project.GetColumnCount());
            ETRelationalExpr::Context context;
            context.m_rowLimit = 2;
            context.m_hasRowLimit = true;
            project.Open(context);
            EXPECT_TRUE(child->m_lastContext.m_hasRowLimit); // a projection keeps every row
            std::vector<IntRow> expected;
            for (const IntRow& row : empty ? std::vector<IntRow>{} : KeyedRows())
            {
                expected.push_back({row[1], row[0], 7});
            }
            EXPECT_EQ(expected, Drain(project));
            std::uint64_t count = 99;
            ASSERT_TRUE(project.GetRowCount(count));
            EXPECT_EQ(expected.size(), count);
            for (std::uint16_t column = 0; column < 3; ++column)
            {
                EXPECT_TRUE(project.GetDataNeeded(column));
            }
            project.Close();
            EXPECT_FALSE(child->IsOpen());
        }
    }
}
