/*
 * Runs a filtering and a projecting relational operator over small in-memory tables and checks the
 * rows they give as well as how they treat the operand beneath them. The tests move the operand
 * into the operator but keep a raw pointer to it, through which they set faults and limits and
 * read its counters and last context. Control goes from Open through moves to Reset or Close, and
 * a condition or value reads its cells from the row the operand stands on. The probing tests also
 * change an outer value between passes, so the same select answers for one key after another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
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

    // The ids run from 10 in row order, so an id tells the 1-based row: id 12 is row 3 and id 15
    // is row 6. Positioning cases below depend on this order.
    std::vector<IntRow> KeyedRows()
    {
        // key, id: a NULL key, repeated keys.
        return {{1, 10}, {std::nullopt, 11}, {3, 12}, {1, 13}, {2, 14}, {3, 15}};
    }

    struct SelectCase
    {
        const char* m_name;
        // Compared with column 0. A NULL key makes the comparison unknown, and an unknown row is
        // dropped just as a false one is.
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
            // Taken before the move below: moving the unique_ptr hands over ownership but leaves
            // the object where it is, so the pointer stays good while the select lives. The
            // condition needs it too, to read cells of the current row.
            ScrollRelation* child = rows.get();
            auto condition = CellEquals(child, 0, testCase.m_key);
            RowCondition* test = condition.get();
            ETSelect select(std::move(rows), std::move(condition));
            ETRelationalExpr::Context context;
            context.m_cursorType = 3;
            // A limit of 1 handed on to the child would be wrong here: for key 3 the child could
            // stop after {1, 10}, and neither matching row would be found.
            context.m_rowLimit = 1;
            context.m_hasRowLimit = true;
            select.Open(context);
            EXPECT_EQ(3, child->m_lastContext.m_cursorType);
            EXPECT_FALSE(child->m_lastContext.m_hasRowLimit); // a limit on selected rows says nothing of the child's
            EXPECT_EQ(testCase.m_expected, Drain(select));
            // Checked before the second pass, as the counter is cumulative: six evaluations for
            // the six rows, whatever the number of matches.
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
        // An empty value means that the move itself must report no row; otherwise the id of the
        // row on which it must end.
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
                // The select has no row of its own: after a successful move the child stands on
                // the accepted row, so its cell is read directly.
                EXPECT_EQ(testCase.m_expectedId, child->Cell(1));
            }
            select.Close();
        }
        // Last row rejected: the search goes backwards.
        std::vector<IntRow> rows = KeyedRows();
        // Row 7 with key 7 is now the last one and fails the condition. One step back lies row 6
        // with id 15, while a forward search would find nothing.
        rows.push_back({7, 16});
        auto table = std::make_unique<ScrollRelation>(2, rows);
        ScrollRelation* child = table.get();
        child->m_moveLimit = 50;
        ETSelect select(std::move(table), CellEquals(child, 0, 3));
        select.Open(ETRelationalExpr::Context{});
        ASSERT_TRUE(select.Move({DSI::DSI_DIR_LAST, 0}));
        EXPECT_EQ(OptionalInt(15), child->Cell(1));
    }

    /// A select whose condition is "key = the outer value AND id <> 13", probing by the key.
    struct KeyedSelect
    {
        // The condition captures this, so the object must stay where it was built; a copy or move
        // would leave the lambda pointing at the old one.
        explicit KeyedSelect(std::uint64_t in_byteLimit)
        {
            auto rows = std::make_unique<ScrollRelation>(2, KeyedRows());
            child = rows.get();
            // A borrowed pointer: outerKey takes ownership on the next line, and the tests change
            // m_value through this member to play the next outer row.
            outer = new IntValue(std::nullopt);
            ETValueExprPtr outerKey(outer);
            auto condition = std::make_unique<RowCondition>(child, [this](const TableRelation& in_rows) {
                const OptionalInt key = in_rows.Cell(0);
                if (!key || !outer->m_value)
                {
                    return ET_UNKNOWN;
                }
                // The key comparison is repeated here although the select also probes by it. A
                // pass that falls back to scanning therefore gives the same rows, and {1, 13} is
                // dropped in both ways.
                return ((*key == *outer->m_value) && (OptionalInt(13) != in_rows.Cell(1))) ? ET_TRUE : ET_FALSE;
            });
            test = condition.get();
            select = std::make_unique<ETSelect>(std::move(rows), std::move(condition));
            // Pairs the child's column 0 with the outer value, both as integers. The last argument
            // bounds the bytes the kept keys may take, which decides between probing and scanning.
            select->ProbeBy(ETValueExprPtr(new CellValue(child, 0)), IntegerType(), outerKey, IntegerType(), in_byteLimit);
        }

        ScrollRelation* child = nullptr;
        IntValue* outer = nullptr;
        RowCondition* test = nullptr;
        std::unique_ptr<ETSelect> select;
    };

    TEST(ETSelectTest, AProbingPassVisitsOnlyTheRowsOfTheOuterKey)
    {
        struct ProbeCase
        {
            OptionalInt m_outer;
            std::vector<IntRow> m_expected;
            std::uint64_t m_visited; // rows of the key the condition looked at
        };
        // The outer keys come in no sorted order and two of them find nothing, so a pass must not
        // depend on where the previous one ended.
        const std::vector<ProbeCase> cases = {
            {1, {{1, 10}}, 2},  // 13 fails the rest of the condition
            {3, {{3, 12}, {3, 15}}, 2},
            {2, {{2, 14}}, 1},
            {9, {}, 0},
            {std::nullopt, {}, 0}, // NULL matches no key, not even the NULL one
        };
        // One MiB is ample for six rows, while one byte cannot hold them. The expected rows are
        // the same for both limits; the number of evaluated rows tells the two ways apart.
        for (const std::uint64_t limit : {std::uint64_t{1} << 20, std::uint64_t{1}})
        {
            const bool kept = limit > 1;
            SCOPED_TRACE(kept ? "kept by key" : "past the byte limit: scanned");
            KeyedSelect keyed(limit);
            ETRelationalExpr::Context context; // forward only
            keyed.select->Open(context);
            for (const ProbeCase& testCase : cases)
            {
                SCOPED_TRACE(testing::PrintToString(testCase.m_outer));
                keyed.outer->m_value = testCase.m_outer;
                // The outer value is set first and the pass restarted after it, so that the select
                // sees the new key when it starts over.
                keyed.select->Reset();
                const std::uint64_t evaluated = keyed.test->m_evaluationCount;
                EXPECT_EQ(testCase.m_expected, Drain(*keyed.select));
                // The counter runs on over all passes, hence the difference. For outer key 3 it
                // grows by 2 when probing, and by 6 when every row is scanned.
                EXPECT_EQ(kept ? testCase.m_visited : KeyedRows().size(), keyed.test->m_evaluationCount - evaluated);
            }
            keyed.select->Close();
        }
    }

    TEST(ETSelectTest, ANestedProbingSelectKeepsItsKeysOverCloseUntilForgotten)
    {
        KeyedSelect keyed(std::uint64_t{1} << 20);
        // Set before the first Open, so that the Close which ends the first pass already leaves
        // the keys in place.
        keyed.select->MarkAsNested();
        keyed.outer->m_value = 3;
        const ETRelationalExpr::Context context;
        keyed.select->Open(context);
        EXPECT_EQ((std::vector<IntRow>{{3, 12}, {3, 15}}), Drain(*keyed.select));
        keyed.select->Close();
        const std::uint64_t movesAfterKeeping = keyed.child->m_moves;
        // Opened again for the next enclosing row: the kept keys serve it without a scan.
        keyed.outer->m_value = 1;
        keyed.select->Open(context);
        EXPECT_EQ((std::vector<IntRow>{{1, 10}}), Drain(*keyed.select));
        keyed.select->Close();
        // Equal counters show that the second opening and its row {1, 10} cost no counted move of
        // the child, although the outer key had changed from 3 to 1.
        EXPECT_EQ(movesAfterKeeping, keyed.child->m_moves);
        // Forgotten (a new run): the operand is read again, and what it holds now counts.
        keyed.child->m_table.push_back({1, 16});
        ForgetKeptKeysUnder(keyed.select.get());
        keyed.select->Open(context);
        EXPECT_EQ((std::vector<IntRow>{{1, 10}, {1, 16}}), Drain(*keyed.select));
        EXPECT_GT(keyed.child->m_moves, movesAfterKeeping);
        keyed.select->Close();
    }

    TEST(ETSelectTest, LooksAtTheCancelFlagEvery1024Rows)
    {
        // Every key is 1 and the condition asks for 2, so a single Move has to run through the
        // rows without returning one. That makes the flag the one thing that can stop it early.
        std::vector<IntRow> rows(5000, IntRow{1, 0});
        auto table = std::make_unique<ScrollRelation>(2, rows);
        ScrollRelation* child = table.get();
        std::atomic<bool> canceled{false};
        child->m_cancelFlag = &canceled;
        child->m_cancelAtMove = 10;
        ETSelect select(std::move(table), CellEquals(child, 0, 2), &canceled);
        select.Open(ETRelationalExpr::Context{});
        // HY008 is the ODBC state for a canceled operation.
        EXPECT_EQ("HY008", AggregateTesting::SqlStateOf([&] { select.Move({DSI::DSI_DIR_NEXT, 1}); }));
        EXPECT_GE(child->m_moves, 10u);
        // The flag may go up just after a check, so up to one whole interval can pass before it is
        // seen. With an interval of 1024 that is at most 1034 moves out of 5000.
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
        // The caller does not call Close after a failed Open, so the select itself must close what
        // it had opened by then.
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
            // The list swaps the columns and adds a constant: {1, 10} becomes {10, 1, 7}, and the
            // row with the NULL key becomes {11, NULL, 7}.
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
            // Starts at a value that fits neither case, so the count must really be written: 6
            // with rows and 0 for the empty table.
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

    /// A value that counts its evaluations and fails from the given one on.
    class CountingValue : public IntValue
    {
    public:
        // The threshold counts from 1: with 1 the first evaluation fails, while 100 lies far above
        // the three evaluations the succeeding case reaches.
        CountingValue(std::int32_t in_value, std::size_t in_failsFrom) : IntValue(in_value), m_failsFrom(in_failsFrom)
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // Counted before the comparison, so an evaluation that throws is included. The failing
            // case relies on it when it expects exactly one.
            if (++m_evaluations >= m_failsFrom)
            {
                throw std::runtime_error("refused");
            }
            return IntValue::RetrieveData(io_request);
        }

        std::size_t m_evaluations = 0;
        std::size_t m_failsFrom;
    };

    // The values of the execution are computed once when the projection opens: one that
    // fails fails the opening (the operand closed again), before any row is read; one that
    // does not is kept and handed to every row, and computed again at the next opening.
    TEST(ETProjectTest, ValuesOfTheExecutionAreComputedWhenItOpens)
    {
        // Lives outside the loop because the projection is handed the bare pointer, which must
        // outlast it.
        const std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(SQL_INTEGER);
        for (const bool fails : {true, false})
        {
            SCOPED_TRACE(fails ? "failing" : "succeeding");
            auto table = std::make_unique<ScrollRelation>(2, KeyedRows());
            ScrollRelation* child = table.get();
            auto* counted = new CountingValue(7, fails ? 1 : 100);
            std::vector<ETValueExprPtr> values;
            values.push_back(ETValueExprPtr(new CellValue(child, 1)));
            values.push_back(ETValueExprPtr(counted));
            ETProject project(std::move(table), std::make_unique<ETValueList>(std::move(values)), nullptr);
            // Names list item 1, the counted value, counting from 0, and the type it is to be kept
            // in. Item 0 depends on the row and so cannot be among these.
            project.SetValuesOfTheExecution({{1, type.get()}});
            if (fails)
            {
                EXPECT_THROW(project.Open(ETRelationalExpr::Context{}), std::runtime_error);
                EXPECT_FALSE(child->IsOpen());
                EXPECT_EQ(1u, counted->m_evaluations);
                // The opening failed, so there are no rows to drain and nothing to close.
                continue;
            }
            project.Open(ETRelationalExpr::Context{});
            EXPECT_EQ(1u, counted->m_evaluations);
            std::vector<IntRow> expected;
            for (const IntRow& row : KeyedRows())
            {
                expected.push_back({row[1], 7});
            }
            EXPECT_EQ(expected, Drain(project));
            // Six rows were handed out and the count has not moved: each got the kept value.
            EXPECT_EQ(1u, counted->m_evaluations);
            project.Close();
            project.Open(ETRelationalExpr::Context{});
            EXPECT_EQ(2u, counted->m_evaluations);
            EXPECT_EQ(expected, Drain(project));
            EXPECT_EQ(2u, counted->m_evaluations);
            // Asked for in another type, the item is computed for that row.
            const std::unique_ptr<Support::SqlTypeMetadata> wide = Metadata(SQL_BIGINT);
            // The kept value is an INTEGER and cannot serve a BIGINT request. The count goes from
            // 2 to 3 by this one retrieval, which also shows that neither Reset nor Move computes
            // the value.
            ETDataRequest other(wide.get(), true);
            project.Reset();
            ASSERT_TRUE(project.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}));
            EXPECT_FALSE(project.RetrieveData(1, other));
            EXPECT_EQ(3u, counted->m_evaluations);
            project.Close();
        }
    }
}
