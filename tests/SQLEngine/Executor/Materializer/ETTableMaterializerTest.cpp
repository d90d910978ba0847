/*
 * Checks how a table with a WHERE becomes an execution node: an index read, a table read through
 * index bookmarks, or a plain scan. Each test calls Restart to describe the indexes, then Prepare
 * to parse a statement and wrap its conjuncts in filters, then
 * ETTableMaterializer::MaterializeTable with the fixture's container. The result is judged by the
 * node type and by which filters were marked as pushed down. Some tests also run the node and
 * compare the row numbers that the index entries carry as bookmarks, or read the seeks logged by
 * the test index through Slot. The order matters, since Restart discards the engine, executor and
 * statements that an earlier Prepare relied on.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtColumnCondition.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndexedTable.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/ETTableMaterializer.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::EngineTestTable;
    using KelvoTest::SortedTestIndex;

    /// The recording materializer with literals that carry their values, so that seeks find
    /// rows.
    class SeekingMaterializer : public KelvoTest::RecordingMaterializer
    {
    public:
        using RecordingMaterializer::RecordingMaterializer;

        // The seek's key comes from the literal node, so the node must hold the statement's own
        // value and metadata; otherwise a = 1 could not find the entries stored under Int(1).
        ETValueExprPtr MaterializeLiteral(AELiteral* in_node) override
        {
            return ETValueExprPtr(ETLiteralFactory::MakeNewLiteral(in_node->GetLiteralValue(), in_node->GetMetadata()));
        }
    };

    using KelvoTest::Int;

    // Gives the cell form of a wide string for a test index: the raw bytes of its UTF-16 code
    // units, two per unit, in the machine's byte order. u"xay" becomes 6 bytes, and u"x" becomes 2
    // bytes that are also the first 2 of u"xay", so prefix comparison works on the bytes. The
    // optional matches the other cells, where nullopt stands for NULL.
    std::optional<std::string> Text(const std::u16string& in_value)
    {
        return std::string(reinterpret_cast<const char*>(in_value.data()), in_value.size() * 2);
    }

    /// Tables t(a, b, c INTEGER) and w(s WVARCHAR, n INTEGER) whose indexes each test sets
    /// up, with index use on.
    class ETTableMaterializerTest : public KelvoTest::MaterializerFixture
    {
    protected:
        /// A fresh engine whose tables get their indexes from the setup when opened.
        void Restart(std::function<void(EngineTestTable&)> in_setupOfT, std::function<void(EngineTestTable&)> in_setupOfW = {},
                     const char16_t* in_coveringRead = u"Y")
        {
            // Torn down from the dependent end: the context comes from the executor, and the
            // statements and executor were made with the engine, so the engine goes last. Engine()
            // is called only after the reset, so that the tables below are registered with the new
            // engine.
            m_context = nullptr;
            m_statements.clear();
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}};
            Engine().m_tables["w"] = {{u"s", SQL_WVARCHAR, 20}, {u"n", SQL_INTEGER}};
            // An empty function is replaced by a setup that does nothing, because calling an empty
            // std::function throws. This lets a test on w pass {} for t, and a test on t leave out
            // the second argument.
            Engine().m_tableSetups["t"] = in_setupOfT ? in_setupOfT : [](EngineTestTable&) {};
            Engine().m_tableSetups["w"] = in_setupOfW ? in_setupOfW : [](EngineTestTable&) {};
            SetEngineProperty(DEP_ATTEMPT_TABLE_PUSH_DOWN, u"Y");
            SetEngineProperty(DEP_PUSH_DOWN_MODE, in_coveringRead);
            // The context is taken last, from an executor made after the tables and both
            // properties are in place, and replaces the one cleared above.
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
        }

        /// The table of the statement and one push-down filter per conjunct of its WHERE;
        /// the columns at the positions are marked needed, as the optimizer marks the
        /// columns a query reads.
        AETable* Prepare(const char16_t* in_text, const std::vector<std::uint16_t>& in_needed)
        {
            auto* select = static_cast<AESelect*>(Find(in_text, AE_NT_RX_SELECT));
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded here and null is returned; callers stop on it with ASSERT_NE.
            EXPECT_NE(nullptr, select);
            if (nullptr == select)
            {
                return nullptr;
            }
            // The statement keeps what the materializer makes for it, as during Materialize.
            m_context->SetCurrentlyMaterializingStatement(m_statements.back().get());
            // Flattens the tree of ANDs with an explicit stack. The right operand is pushed before
            // the left, so the left is popped first and the conjuncts come out in the order of the
            // text: a = 1 AND b > 5 gives a = 1, then b > 5. Only AND is split; any other
            // condition stays one conjunct. The expected marks in the tests depend on this order.
            std::vector<AEBooleanExpr*> pending{select->GetSelectCond()};
            std::vector<AEBooleanExpr*> conjuncts;
            while (!pending.empty())
            {
                AEBooleanExpr* expr = pending.back();
                pending.pop_back();
                if (AE_NT_BX_AND == expr->GetNodeType())
                {
                    auto* both = static_cast<AEBinaryBooleanExpr*>(expr);
                    pending.push_back(both->GetRightOperand());
                    pending.push_back(both->GetLeftOperand());
                    continue;
                }
                conjuncts.push_back(expr);
            }
            m_filters.clear();
            m_container = std::make_unique<ETPushDownContainer>(nullptr);
            for (AEBooleanExpr* conjunct : conjuncts)
            {
                // The fixture owns the filter and the container gets only a plain pointer. The
                // filters must therefore stay in m_filters while the container is in use, and they
                // remain there afterwards so that PushedDown can read their marks.
                m_filters.push_back(std::make_unique<ETPushDownFilter>(conjunct));
                m_container->AddFilter(m_filters.back().get());
            }
            auto* table = static_cast<AETable*>(KelvoTest::FindKind(select, AE_NT_RX_TABLE));
            if (nullptr != table)
            {
                // Positions count from zero in the table's column list, so {0, 2} on t means a and
                // c. They decide whether an index covers the query: an index on a and b covers {0,
                // 1} but not {0, 1, 2}.
                for (const std::uint16_t column : in_needed)
                {
                    table->SetDataNeeded(column, true);
                }
            }
            return table;
        }

        // One mark per conjunct, in WHERE order, meaningful once MaterializeTable has run. True
        // means the table's node answers the conjunct completely; false means the filter above
        // must still test it.
        std::vector<bool> PushedDown() const
        {
            std::vector<bool> marks;
            for (const auto& filter : m_filters)
            {
                marks.push_back(filter->WasPushedDown());
            }
            return marks;
        }

        /// The opened copy of a sorted index shares its log with the one in the list.
        static SortedTestIndex*& Slot(int in_which)
        {
            // The slots are static, so they outlive Restart and even a test. A setup fills them
            // when its table is opened, and the pointer belongs to that table's index. Read a slot
            // only in a test whose own setup has filled it, or it may still hold an index of an
            // earlier engine.
            static SortedTestIndex* slots[2] = {nullptr, nullptr};
            return slots[in_which];
        }

        /// The table rows (bookmarks) an index node finds.
        static std::vector<std::size_t> Rows(ETIndex& io_index)
        {
            // Walks the node from before its first row until Move returns false. Rows come out in
            // the order of the index keys, not of the table, and the tests compare that order
            // exactly.
            std::vector<std::size_t> rows;
            io_index.Open(ETRelationalExpr::Context{});
            while (io_index.Move({Kelvo::DSI::DSI_DIR_NEXT, 1}))
            {
                std::size_t row = 0;
                // The bookmark is read as the bytes of the std::size_t row number given to
                // AddEntry. Copying them avoids assuming that the pointer is aligned for that
                // type.
                std::memcpy(&row, io_index.GetIndex().GetTableBookmark(), sizeof(row));
                rows.push_back(row);
            }
            io_index.Close();
            return rows;
        }

        /// The table rows of every bookmark the source gives.
        static std::vector<std::size_t> Bookmarks(ETBookmarkSource& io_source)
        {
            // Does for a bookmark source what Rows does for an index node, keeping the order in
            // which the source gives them. A bookmark that came twice would appear twice in the
            // result.
            io_source.Open();
            std::vector<std::size_t> rows;
            while (io_source.MoveNext())
            {
                std::size_t row = 0;
                std::memcpy(&row, io_source.GetBookmark(), sizeof(row));
                rows.push_back(row);
            }
            io_source.Close();
            return rows;
        }

        // Declared before the container so that it is destroyed after it: the container's pointers
        // stay valid for its whole life.
        std::vector<std::unique_ptr<ETPushDownFilter>> m_filters;
        std::unique_ptr<ETPushDownContainer> m_container;
    };

    TEST_F(ETTableMaterializerTest, AnEqualityAndARangeOverACoveringIndexAreServedWhole)
    {
        // Sorted by (a, b), the entries with a = 1 are b = 3, 5, 6, 9 in rows 0, 4, 1, 3. The
        // bound b > 5 leaves out row 4, which lies exactly on it, so rows 1 and 3 remain in that
        // order. Row 2 has a large enough b but a = 2.
        Restart([](EngineTestTable& io_table) {
            SortedTestIndex& index = io_table.AddSortedIndex(u"ab", {0, 1});
            const std::vector<std::pair<std::int32_t, std::int32_t>> keys = {{1, 3}, {1, 6}, {2, 9}, {1, 9}, {1, 5}};
            for (std::size_t row = 0; row < keys.size(); ++row)
            {
                index.AddEntry({Int(keys[row].first), Int(keys[row].second)}, row);
            }
            Slot(0) = &index;
        });
        AETable* table = Prepare(u"SELECT a, b FROM t WHERE a = 1 AND b > 5", {0, 1});
        ASSERT_NE(nullptr, table);
        SeekingMaterializer materializer(m_context);
        std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
        ASSERT_EQ(ET_NT_INDEX, node->GetNodeType());
        // The caller owns the node, yet the table's tree node must point to the same object, not
        // to a copy.
        EXPECT_EQ(node.get(), table->GetExecutionNode());
        // Both conjuncts are answered by the seek: nothing is left for the filter above.
        EXPECT_EQ((std::vector<bool>{true, true}), PushedDown());

        EXPECT_EQ((std::vector<std::size_t>{1, 3}), Rows(static_cast<ETIndex&>(*node)));
        // Looked up after Rows has opened and walked the node, so that the last entry of the log
        // is the seek of that run.
        const auto& seek = Slot(0)->Log().m_seeks.back();
        // The equality on a fills the fixed leading segment, and the range then applies to the
        // next key column, b: above 5 with the bound excluded, and no upper bound.
        ASSERT_EQ(1U, seek.m_segments.size());
        EXPECT_EQ(Int(1), seek.m_segments[0]);
        EXPECT_EQ(DSIEXT_CC_RANGE, seek.m_lastKind);
        EXPECT_EQ(DSIEXT_BOUND_EXCLUSIVE, seek.m_minimumType);
        EXPECT_EQ(DSIEXT_BOUND_NONE, seek.m_maximumType);
    }

    TEST_F(ETTableMaterializerTest, ALikeWithAWildcardInsideSeeksItsPrefixAndStaysAsAResidual)
    {
        // The prefix x matches, in key order, x (row 3), xay (row 0) and xz (row 2), while ab is
        // outside it. Of these only xay also ends in y, so the seek returns two rows too many and
        // the LIKE has to stay as a filter.
        Restart({}, [](EngineTestTable& io_table) {
            SortedTestIndex& index = io_table.AddSortedIndex(u"s", {0});
            const std::vector<std::u16string> keys = {u"xay", u"ab", u"xz", u"x"};
            for (std::size_t row = 0; row < keys.size(); ++row)
            {
                index.AddEntry({Text(keys[row])}, row);
            }
            Slot(0) = &index;
        });
        AETable* table = Prepare(u"SELECT s FROM w WHERE s LIKE 'x%y'", {0});
        ASSERT_NE(nullptr, table);
        SeekingMaterializer materializer(m_context);
        std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
        ASSERT_EQ(ET_NT_INDEX, node->GetNodeType());
        // The seek finds every row starting with x; the LIKE itself still decides.
        EXPECT_EQ((std::vector<bool>{false}), PushedDown());
        EXPECT_EQ((std::vector<std::size_t>{3, 0, 2}), Rows(static_cast<ETIndex&>(*node)));
        const auto& seek = Slot(0)->Log().m_seeks.back();
        EXPECT_EQ(DSIEXT_CC_PREFIX, seek.m_lastKind);
        // A prefix seek records its prefix in m_inSet, in the same byte form as the stored keys.
        EXPECT_EQ((std::vector<std::string>{*Text(u"x")}), seek.m_inSet);
    }

    TEST_F(ETTableMaterializerTest, TwoIndexesThatDoNotCoverTheQueryAreIntersectedByBookmark)
    {
        // Row numbers are shared by both indexes, which makes their bookmarks comparable. a = 1
        // finds rows 0, 1 and 3, b = 2 finds rows 0, 2 and 3, and the intersection is 0 and 3.
        Restart([](EngineTestTable& io_table) {
            SortedTestIndex& onA = io_table.AddSortedIndex(u"a", {0});
            SortedTestIndex& onB = io_table.AddSortedIndex(u"b", {1});
            const std::vector<std::pair<std::int32_t, std::int32_t>> rows = {{1, 2}, {1, 3}, {2, 2}, {1, 2}, {3, 3}};
            for (std::size_t row = 0; row < rows.size(); ++row)
            {
                onA.AddEntry({Int(rows[row].first)}, row);
                onB.AddEntry({Int(rows[row].second)}, row);
            }
            Slot(0) = &onA;
            Slot(1) = &onB;
        });
        // Column c is in neither index, so the rows themselves have to be read from the table, and
        // the indexes can only supply bookmarks.
        AETable* table = Prepare(u"SELECT a, b, c FROM t WHERE a = 1 AND b = 2", {0, 1, 2});
        ASSERT_NE(nullptr, table);
        SeekingMaterializer materializer(m_context);
        std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
        ASSERT_EQ(ET_NT_INDEXED_TABLE, node->GetNodeType());
        EXPECT_EQ((std::vector<bool>{true, true}), PushedDown());

        auto& source = static_cast<ETBookmarkSource&>(*node->GetChild(0));
        ASSERT_EQ(ET_NT_BOOKMARK_SOURCE_INTERSECTION, source.GetNodeType());
        EXPECT_EQ((std::vector<std::size_t>{0, 3}), Bookmarks(source));
        // A seek in both logs shows that the second conjunct was answered by its own index and not
        // by testing the rows found through the first.
        EXPECT_FALSE(Slot(0)->Log().m_seeks.empty());
        EXPECT_FALSE(Slot(1)->Log().m_seeks.empty());
    }

    TEST_F(ETTableMaterializerTest, ADeleteTargetSkipsAnIndexThatAllowsNoDeletes)
    {
        struct Case
        {
            const char* m_name;
            std::uint32_t m_deleteFlags;
            bool m_isDeleteTarget;
            ETNodeType m_node;
            bool m_pushedDown;
        };
        // The last two cases differ only in the index's delete flags, so the change from a scan to
        // an index read can come from nothing else. The index holds all three columns and would
        // otherwise be usable in each case. No entries are needed, as the node is not run.
        const Case cases[] = {
            {"a read uses the index", 0, false, ET_NT_INDEX, true},
            {"a delete target skips an index with no delete flags", 0, true, ET_NT_TABLE, false},
            {"a delete target uses an index that allows deletes", 1, true, ET_NT_INDEX, true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The setup runs later, when the table is opened. Capturing by reference works because
            // c names an element of cases, which lives until the test ends.
            Restart([&c](EngineTestTable& io_table) {
                SortedTestIndex& index = io_table.AddSortedIndex(u"abc", {0, 1, 2});
                index.m_deleteFlags = c.m_deleteFlags;
            });
            AETable* table = Prepare(u"SELECT a FROM t WHERE a = 1", {0});
            ASSERT_NE(nullptr, table);
            if (c.m_isDeleteTarget)
            {
                // The table must be marked before MaterializeTable, which is where the index is
                // chosen.
                table->SetDeleteTarget();
            }
            SeekingMaterializer materializer(m_context);
            std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
            EXPECT_EQ(c.m_node, node->GetNodeType());
            EXPECT_EQ((std::vector<bool>{c.m_pushedDown}), PushedDown());
        }
    }

    TEST_F(ETTableMaterializerTest, WithoutAUsableIndexOrContainerTheTableIsScannedAndNothingIsMarked)
    {
        Restart([](EngineTestTable& io_table) {
            io_table.AddSortedIndex(u"b", {1});
        });
        // The only index is on b and does not hold c: no filter on b, no covering scan.
        AETable* table = Prepare(u"SELECT a, c FROM t WHERE a = 1", {0, 2});
        ASSERT_NE(nullptr, table);
        SeekingMaterializer materializer(m_context);
        std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
        EXPECT_EQ(ET_NT_TABLE, node->GetNodeType());
        EXPECT_EQ((std::vector<bool>{false}), PushedDown());
        // With no container there are no filters to push, and the attempt answers with null
        // instead of a node.
        EXPECT_EQ(nullptr, ETTableMaterializer::AttemptPushDown(materializer, table, nullptr));
    }
}

namespace
{
    TEST_F(ETTableMaterializerTest, ARangeWhoseBoundDoesNotFitTheColumnNeedsANotNullSeekToFallBackOn)
    {
        struct Case
        {
            const char* m_name;
            bool m_notNullSeek;
            // The expected number of children of the index node. Both cases give an index node, so
            // this count is what tells a seek (1) from reading the index whole (0).
            std::size_t m_generators;
            bool m_pushedDown;
        };
        const Case cases[] = {
            // Without a seek to fall back on, the covering index is read whole and the filter
            // stays.
            {"no not-null seek", false, 0, false},
            {"not-null seek", true, 1, true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Restart([&c](EngineTestTable& io_table) {
                SortedTestIndex& index = io_table.AddSortedIndex(u"a", {0});
                if (!c.m_notNullSeek)
                {
                    // The test index supports this seek unless it is taken out, so only the first
                    // case changes anything.
                    index.m_supportedKinds.erase({DSIEXT_CC_NOT_NULL, 0});
                }
            });
            // An INTEGER ends at 2147483647, so 30000000000 cannot be expressed as a bound of the
            // column's own type.
            AETable* table = Prepare(u"SELECT a FROM t WHERE a > 30000000000", {0});
            ASSERT_NE(nullptr, table);
            SeekingMaterializer materializer(m_context);
            std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
            ASSERT_EQ(ET_NT_INDEX, node->GetNodeType());
            EXPECT_EQ(c.m_generators, node->GetChildCount());
            EXPECT_EQ((std::vector<bool>{c.m_pushedDown}), PushedDown());
        }
    }

    TEST_F(ETTableMaterializerTest, ACoveringIndexThatCannotNameTableRowsIsNotUsedForBookmarks)
    {
        Restart([](EngineTestTable& io_table) {
            // Ranked first (two key columns) but gives no table bookmarks and cannot be opened.
            io_table.AddIndex(u"plain", {{0, DSIEXT_SORT_ASCENDING}, {1, DSIEXT_SORT_ASCENDING}}, false, false);
            // This index has only a as its key, so it answers a = 1 and leaves b = 2 to the filter
            // above, hence the marks {true, false}. Had the two-column index been chosen, both
            // conjuncts could have been matched by its key.
            SortedTestIndex& onA = io_table.AddSortedIndex(u"a", {0});
            onA.AddEntry({Int(1)}, 0);
            onA.AddEntry({Int(2)}, 1);
        });
        AETable* table = Prepare(u"SELECT a, b FROM t WHERE a = 1 AND b = 2", {0, 1});
        ASSERT_NE(nullptr, table);
        SeekingMaterializer materializer(m_context);
        std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
        ASSERT_EQ(ET_NT_INDEXED_TABLE, node->GetNodeType());
        EXPECT_EQ((std::vector<bool>{true, false}), PushedDown());
    }

    TEST_F(ETTableMaterializerTest, AnIndexCoveringTheQueryIsReadWholeOnlyWhenTheEngineAllowsIt)
    {
        // The mode is the only difference between the runs; Restart passes it to the engine as
        // DEP_PUSH_DOWN_MODE.
        for (const char16_t* mode : {u"Y", u"N"})
        {
            SCOPED_TRACE(mode[0] == u'Y' ? "allowed" : "not allowed");
            Restart([](EngineTestTable& io_table) { io_table.AddSortedIndex(u"ab", {0, 1}); }, {}, mode);
            // No filter on the leading column: only a covering read could use the index.
            AETable* table = Prepare(u"SELECT a, b FROM t WHERE b = 2", {0, 1});
            ASSERT_NE(nullptr, table);
            SeekingMaterializer materializer(m_context);
            std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
            EXPECT_EQ((mode[0] == u'Y') ? ET_NT_INDEX : ET_NT_TABLE, node->GetNodeType());
            // The mark is false in both modes: reading the index whole replaces reading the table
            // but tests no condition, so b = 2 must still be checked above.
            EXPECT_EQ((std::vector<bool>{false}), PushedDown());
        }
    }
}

namespace
{
    TEST_F(ETTableMaterializerTest, EachKindOfIndexablePredicateBecomesItsSeek)
    {
        struct Case
        {
            const char16_t* m_sql;
            // The kind of the condition after the equality segments. A plain equality is held by a
            // segment alone, so 0 is expected there.
            std::int32_t m_lastKind;
            std::vector<std::size_t> m_rows;
        };
        // In key order the index holds 1 (row 0), 2 (row 3) and 3 (row 1), with a NULL in row 2.
        // IN (3, 1, 3) therefore gives rows 0 and 1, in key order and with the repeated 3 found
        // once. IS NOT NULL gives 0, 3, 1 and leaves out row 2. The last statement joins two
        // conjuncts into one range that holds only the value 2.
        const Case cases[] = {
            {u"SELECT a FROM t WHERE a = 2", 0, {3}},
            {u"SELECT a FROM t WHERE a IN (3, 1, 3)", DSIEXT_CC_IN_SET, {0, 1}},
            {u"SELECT a FROM t WHERE a IS NOT NULL", DSIEXT_CC_NOT_NULL, {0, 3, 1}},
            {u"SELECT a FROM t WHERE a >= 2 AND a < 3", DSIEXT_CC_RANGE, {3}},
        };
        for (const Case& c : cases)
        {
            // Each char16_t is narrowed to a char, which keeps the text intact because the
            // statements are plain ASCII.
            SCOPED_TRACE(std::string(c.m_sql, c.m_sql + std::char_traits<char16_t>::length(c.m_sql)));
            Restart([](EngineTestTable& io_table) {
                SortedTestIndex& index = io_table.AddSortedIndex(u"a", {0});
                index.AddEntry({Int(1)}, 0);
                index.AddEntry({Int(3)}, 1);
                index.AddEntry({std::nullopt}, 2);
                index.AddEntry({Int(2)}, 3);
                Slot(0) = &index;
            });
            AETable* table = Prepare(c.m_sql, {0});
            ASSERT_NE(nullptr, table);
            SeekingMaterializer materializer(m_context);
            std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
            ASSERT_EQ(ET_NT_INDEX, node->GetNodeType());
            EXPECT_EQ(c.m_rows, Rows(static_cast<ETIndex&>(*node)));
            EXPECT_EQ(c.m_lastKind, Slot(0)->Log().m_seeks.back().m_lastKind);
            // The expected size follows the number of conjuncts: two for the range statement, one
            // for the others. Every one of them must be answered by the seek.
            EXPECT_EQ(std::vector<bool>(m_filters.size(), true), PushedDown());
        }
    }
}

namespace
{
    TEST_F(ETTableMaterializerTest, TheBookmarksOfAnIndexAreScreenedByTheFiltersItCanCheckOnItsOwnRows)
    {
        struct Case
        {
            const char16_t* m_sql;
            std::vector<std::size_t> m_rows;
            std::vector<bool> m_pushedDown;
        };
        // The seek a = 1 finds rows 0 and 3 with b = 2, then row 1 with b = 3, so an unscreened
        // source gives {0, 3, 1}. Only b <> 2 can be tested on the index row, and it leaves {1}.
        // The second mark is false in all three cases, so the row list is what shows whether
        // screening took place.
        const Case cases[] = {
            // b is in the index: b <> 2 drops index rows before the table is read. Screening
            // answers nothing for the select above: the filter stays.
            {u"SELECT a, b, c FROM t WHERE a = 1 AND b <> 2", {1}, {true, false}},
            // c is not in the index: its filter waits for the table's rows.
            {u"SELECT a, b, c FROM t WHERE a = 1 AND c <> 2", {0, 3, 1}, {true, false}},
            // A filter that reads another relation's row is never checked on the index.
            {u"SELECT t.a, t.b, t.c FROM t, u WHERE t.a = 1 AND t.b <> u.x", {0, 3, 1}, {true, false}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_sql, c.m_sql + std::char_traits<char16_t>::length(c.m_sql)));
            Restart([](EngineTestTable& io_table) {
                SortedTestIndex& index = io_table.AddSortedIndex(u"ab", {0, 1});
                const std::vector<std::pair<std::int32_t, std::int32_t>> keys = {{1, 2}, {1, 3}, {2, 2}, {1, 2}, {3, 3}};
                for (std::size_t row = 0; row < keys.size(); ++row)
                {
                    index.AddEntry({Int(keys[row].first), Int(keys[row].second)}, row);
                }
            });
            // Restart registers only t and w, so u has to be added to the new engine before the
            // third statement is prepared.
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}};
            // c is read too: the index does not cover the query and gives bookmarks.
            AETable* table = Prepare(c.m_sql, {0, 1, 2});
            ASSERT_NE(nullptr, table);
            // The other tests use SeekingMaterializer. Here a conjunct must really be evaluated
            // against index rows, not just turned into a seek, to get from {0, 3, 1} to {1}.
            ETKelvoMaterializer materializer(m_context);
            std::unique_ptr<ETRelationalExpr> node = ETTableMaterializer::MaterializeTable(materializer, table, m_container.get());
            ASSERT_EQ(ET_NT_INDEXED_TABLE, node->GetNodeType());
            auto& source = static_cast<ETBookmarkSource&>(*node->GetChild(0));
            ASSERT_EQ(ET_NT_INDEX_BOOKMARK_SOURCE, source.GetNodeType());
            EXPECT_EQ(c.m_rows, Bookmarks(source));
            EXPECT_EQ(c.m_pushedDown, PushedDown());
        }
    }
}
