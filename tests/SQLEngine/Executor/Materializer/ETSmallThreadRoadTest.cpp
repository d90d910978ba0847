// A statement the engine runs itself may be prepared on one thread and executed, read and
// freed on another with a smaller stack (an application's worker threads, a pool): the
// optimizer, the materializer, the execution tree and the tree's release walk chains of
// joins and set operations, and nested queries, one frame per level. The deepest statement
// the engine accepts on a large stack runs whole on threads of 128 KiB and 256 KiB.
#include <sqlext.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LocalQueryTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::FirstCells;
    using KelvoTest::Results;

    /// in_first, then in_next in_count - 1 times, with the element's number where it has "#".
    std::string Numbered(const std::string& in_first, const std::string& in_next, std::size_t in_count)
    {
        std::string text = in_first;
        for (std::size_t i = 1; i < in_count; ++i)
        {
            std::string next = in_next;
            for (std::size_t at = next.find('#'); std::string::npos != at; at = next.find('#'))
            {
                next.replace(at, 1, std::to_string(i));
            }
            text += next;
        }
        return text;
    }

    /// Nested around in_inner: in_before, the statement one level less deep, in_after.
    std::string Nested(const std::string& in_inner, const std::string& in_before, const std::string& in_after, std::size_t in_levels)
    {
        std::string text = in_inner;
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = in_before + text + in_after;
        }
        return text;
    }

    /// A statement of a shape for a count of its elements, and the first column of its rows
    /// when its marker (if it has one) is 3.
    struct Shape
    {
        const char* m_label;
        std::function<std::string(std::size_t)> m_text;
        bool m_hasMarker;
        FirstCells m_rows;
    };

    class SmallThreadRoadTest : public KelvoTest::LocalQueryFixture
    {
    protected:
        /// Whether the text prepares; a refusal other than the nesting error fails the test.
        bool IsPrepared(const std::string& in_text)
        {
            try
            {
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                    Engine().Prepare(kelvo_wstring::CreateFromUTF8(in_text), false);
                m_executor.reset(static_cast<DSIExtQueryExecutor*>(executor.release()));
                return true;
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                // The engine's depth, the stack of this thread or the parser's own stack.
                EXPECT_EQ("ParsingFailure", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                return false;
            }
        }

        /// The largest count of the shape that prepares on a thread of 8 MiB, below
        /// in_ceiling (which the engine's depth limit refuses on any thread).
        std::size_t DeepestOnALargeThread(const Shape& in_shape, std::size_t in_ceiling)
        {
            std::size_t accepted = 1;
            std::size_t refused = in_ceiling;
            KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
                ASSERT_TRUE(IsPrepared(in_shape.m_text(accepted)));
                ASSERT_FALSE(IsPrepared(in_shape.m_text(refused)));
                while (accepted + 1 < refused)
                {
                    const std::size_t middle = (accepted + refused) / 2;
                    (IsPrepared(in_shape.m_text(middle)) ? accepted : refused) = middle;
                }
            });
            return accepted;
        }

        /// Executes the prepared statement twice (as a statement prepared once runs again),
        /// its marker 3, and frees it; the first execution's results.
        Results ExecuteTwiceAndFree(const Shape& in_shape)
        {
            Results results;
            for (int run = 0; run < 2; ++run)
            {
                m_executor->ClearCancel();
                if (in_shape.m_hasMarker)
                {
                    Execute(*m_executor, {3});
                }
                else
                {
                    ExecutePlain(*m_executor);
                }
                if (0 == run)
                {
                    results = ReadAll(*m_executor);
                }
            }
            m_executor.reset();
            return results;
        }
    };

    /// The shapes the engine walks once per level, nested or chained.
    std::vector<Shape> Shapes()
    {
        return {
            {"nested IN (SELECT ...)", [](std::size_t in_levels) {
                 return Nested("SELECT k FROM n WHERE k = ?", "SELECT k FROM n WHERE k IN (", ")", in_levels);
             }, true, {3}},
            {"nested derived tables", [](std::size_t in_levels) {
                 return "SELECT k FROM " + Nested("n", "(SELECT k FROM ", " d)", in_levels) + " d WHERE k = ?";
             }, true, {3}},
            {"nested ABS(", [](std::size_t in_levels) {
                 return "SELECT " + Nested("k", "ABS(", ")", in_levels) + " FROM n WHERE k = ?";
             }, true, {3}},
            {"CASE in the ELSE of a CASE", [](std::size_t in_levels) {
                 return "SELECT " + Nested("k", "CASE WHEN k = 0 THEN 0 ELSE ", " END", in_levels) + " FROM n WHERE k = ?";
             }, true, {3}},
            {"UNION arms", [](std::size_t in_count) {
                 return Numbered("SELECT k FROM n WHERE k = 3", " UNION SELECT k FROM n WHERE k = 3", in_count);
             }, false, {3}},
            {"parenthesised UNION ALL arms", [](std::size_t in_count) {
                 return Numbered("(SELECT k FROM n WHERE k = 3)", " UNION ALL (SELECT k FROM n WHERE k = 4)", in_count);
             }, false, {}},
            {"joins", [](std::size_t in_count) {
                 return Numbered("SELECT t0.k FROM n t0", " JOIN n t# ON t0.k = t#.k", in_count + 1) + " WHERE t0.k = ?";
             }, true, {3}},
            // Chains the generators write in loops, and the engine's own road walks once per
            // link.
            {"OR chain", [](std::size_t in_count) {
                 return "SELECT k FROM n WHERE " + Numbered("k = ?", " OR k = -#", in_count);
             }, true, {3}},
            {"AND chain", [](std::size_t in_count) {
                 return "SELECT k FROM n WHERE " + Numbered("k = ?", " AND k <> -#", in_count);
             }, true, {3}},
            {"+ chain", [](std::size_t in_count) {
                 return "SELECT k FROM n WHERE " + Numbered("k", " + 0", in_count) + " = ?";
             }, true, {3}},
        };
    }

    /// Lists the parse holds flat and the engine turns into a chain it walks once per element:
    /// tables named with commas become a chain of cross joins, the rows of VALUES a chain of
    /// UNION ALL. No depth limit bounds them.
    std::vector<Shape> ListShapes()
    {
        return {
            {"comma cross join", [](std::size_t in_count) {
                 return "SELECT t0.k FROM " + Numbered("n t0", ", (SELECT k FROM n WHERE k = 3) t#", in_count) + " WHERE t0.k = ?";
             }, true, {3}},
            // SMALLINT rows, as the fixture reads them.
            {"VALUES rows", [](std::size_t in_count) {
                 return Numbered("VALUES (CAST(3 AS SMALLINT))", ", (CAST(4 AS SMALLINT))", in_count);
             }, false, {}},
        };
    }

    bool IsChain(const char* in_label)
    {
        for (const char* word : {"UNION", "join", "chain", "VALUES"})
        {
            if (nullptr != std::strstr(in_label, word))
            {
                return true;
            }
        }
        return false;
    }

    /// The rows a shape's statement of in_count elements gives: its own, or (for the shapes
    /// with none) 3 and then 4 for every element but the first.
    FirstCells ExpectedRows(const Shape& in_shape, std::size_t in_count)
    {
        FirstCells expected = in_shape.m_rows;
        if (expected.empty())
        {
            expected.assign(in_count, 4);
            expected[0] = 3;
        }
        return expected;
    }

    TEST_F(SmallThreadRoadTest, TheDeepestAcceptedStatementRunsAndIsFreedOnSmallThreads)
    {
        for (const Shape& shape : Shapes())
        {
            SCOPED_TRACE(shape.m_label);
            const std::size_t deepest = DeepestOnALargeThread(shape, 2000);
            SCOPED_TRACE(deepest);
            const std::string text = shape.m_text(deepest);
            for (const std::size_t stack : {std::size_t{128 * 1024}, std::size_t{256 * 1024}})
            {
                SCOPED_TRACE(stack);
                NewEngine();
                KelvoTest::RunOnStack(8 * 1024 * 1024, [&] { ASSERT_TRUE(IsPrepared(text)); });
                Results results;
                KelvoTest::RunOnStack(stack, [&] { results = ExecuteTwiceAndFree(shape); });
                ASSERT_EQ(1u, results.size());
                EXPECT_EQ(ExpectedRows(shape, deepest), results[0].second);
            }
        }
    }

    TEST_F(SmallThreadRoadTest, TheDeepestStatementASmallThreadAcceptsRunsThere)
    {
        // Prepared, executed, read and freed on the small thread itself: what its prepare
        // accepts, the rest of the road takes on that thread. The chains: the generators'
        // road, by which the prepare refuses, walks them in loops.
        for (const Shape& shape : Shapes())
        {
            if (nullptr == std::strstr(shape.m_label, "chain"))
            {
                continue;
            }
            SCOPED_TRACE(shape.m_label);
            for (const std::size_t stack : {std::size_t{128 * 1024}, std::size_t{256 * 1024}})
            {
                SCOPED_TRACE(stack);
                NewEngine();
                std::size_t accepted = 1;
                Results results;
                KelvoTest::RunOnStack(stack, [&] {
                    std::size_t refused = 2000;
                    ASSERT_FALSE(IsPrepared(shape.m_text(refused)));
                    while (accepted + 1 < refused)
                    {
                        const std::size_t middle = (accepted + refused) / 2;
                        (IsPrepared(shape.m_text(middle)) ? accepted : refused) = middle;
                    }
                    ASSERT_TRUE(IsPrepared(shape.m_text(accepted)));
                    results = ExecuteTwiceAndFree(shape);
                });
                SCOPED_TRACE(accepted);
                ASSERT_EQ(1u, results.size());
                EXPECT_EQ(ExpectedRows(shape, accepted), results[0].second);
            }
        }
    }

    TEST_F(SmallThreadRoadTest, LongListsRunOnSmallThreadsWhereverTheyArePrepared)
    {
        // More elements than a small thread's stack holds frames for, one walk's level per
        // element: prepared on a large thread or the small one, run on the small one.
        const std::size_t counts[] = {400, 1500};
        const std::vector<Shape> shapes = ListShapes();
        for (std::size_t i = 0; i < shapes.size(); ++i)
        {
            const Shape& shape = shapes[i];
            const std::size_t count = counts[i];
            SCOPED_TRACE(shape.m_label);
            const std::string text = shape.m_text(count);
            for (const std::size_t stack : {std::size_t{128 * 1024}, std::size_t{256 * 1024}})
            {
                SCOPED_TRACE(stack);
                for (const bool isPreparedThere : {false, true})
                {
                    SCOPED_TRACE(isPreparedThere);
                    NewEngine();
                    if (!isPreparedThere)
                    {
                        KelvoTest::RunOnStack(8 * 1024 * 1024, [&] { ASSERT_TRUE(IsPrepared(text)); });
                    }
                    Results results;
                    KelvoTest::RunOnStack(stack, [&] {
                        if (isPreparedThere)
                        {
                            ASSERT_TRUE(IsPrepared(text));
                        }
                        results = ExecuteTwiceAndFree(shape);
                    });
                    ASSERT_EQ(1u, results.size());
                    EXPECT_EQ(ExpectedRows(shape, count), results[0].second);
                }
            }
        }
    }

    TEST_F(SmallThreadRoadTest, TheStackChargedForALevelCoversWhatTheLevelTakes)
    {
        // What the parse charges a statement (the room its execution and release are given)
        // grows by at least what a level more takes of the stack on the engine's whole road:
        // prepare, two executions, the read of the rows and the release, measured on a thread
        // large enough to run them all itself. Each shape at two depths, the difference
        // leaving out what does not grow with the depth. Run in every build: the sanitizer's
        // frames are larger.
        const std::size_t nestedCounts[] = {40, 80};
        const std::size_t chainCounts[] = {100, 200};
        std::vector<Shape> shapes = Shapes();
        for (Shape& shape : ListShapes())
        {
            shapes.push_back(std::move(shape));
        }
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE(shape.m_label);
            const std::size_t* counts = IsChain(shape.m_label) ? chainCounts : nestedCounts;
            std::size_t used[2] = {0, 0};
            std::size_t charged[2] = {0, 0};
            for (int i = 0; i < 2; ++i)
            {
                NewEngine();
                KelvoTest::RunOnStack(8 * 1024 * 1024, [&] {
                    used[i] = KelvoTest::StackDepthOf([&] {
                        ASSERT_TRUE(IsPrepared(shape.m_text(counts[i])));
                        charged[i] = m_executor->WalkStackBytes();
                        ExecuteTwiceAndFree(shape);
                    });
                });
            }
            ASSERT_NE(0u, used[0]);
            const std::size_t levels = counts[1] - counts[0];
            const double usedPerLevel = (static_cast<double>(used[1]) - static_cast<double>(used[0])) / static_cast<double>(levels);
            const double chargedPerLevel = (static_cast<double>(charged[1]) - static_cast<double>(charged[0])) / static_cast<double>(levels);
            RecordProperty(std::string(shape.m_label) + " used per level", std::to_string(usedPerLevel));
            RecordProperty(std::string(shape.m_label) + " charged per level", std::to_string(chargedPerLevel));
            std::printf("%-32s used %8.1f charged %8.1f bytes per level (used %zu / %zu, charged %zu / %zu)\n",
                        shape.m_label, usedPerLevel, chargedPerLevel, used[0], used[1], charged[0], charged[1]);
            EXPECT_GE(chargedPerLevel, usedPerLevel);
            // What does not grow with the depth fits the room kept beside the charge.
            EXPECT_GE(charged[0] + Kelvo::Support::STACK_ROOM_RESERVE_BYTES, used[0]);
        }
    }
}
