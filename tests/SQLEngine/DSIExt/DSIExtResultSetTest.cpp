/*
 * Drives an in-memory table and a sorted result through cursor calls, and checks row position, row
 * counter, diagnostics and the calls that reach the table underneath. Each SimpleResultSet test
 * builds its own EngineTestTable, sets its public fields, and reads tallies such as m_closes,
 * m_rewinds and m_gotos after the moves. In the sorted tests a source table is handed to
 * DSIExtSortedResultSet, whose constructor copies and orders the rows; Names then walks the result
 * to its end and collects the first column as text. Refusals run inside CaptureFailure, so their
 * key and parameters can be compared.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/BulkFetchRequest.h"
#include "DSI/DSIDirection.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/Pipeline/DSIExtSortedResultSet.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::EngineTestTable;
    using KelvoTest::Failure;
    using Kelvo::Support::SharedPtr;

    // Gives each row one default cell and a false deleted flag, so a test starts with all rows
    // live and marks the deleted ones itself.
    SharedPtr<EngineTestTable> MakeResultSetTestTable(std::size_t in_rows)
    {
        SharedPtr<EngineTestTable> table(new EngineTestTable());
        table->m_rows.resize(in_rows, std::vector<KelvoTest::Cell>{KelvoTest::Cell()});
        table->m_deleted.resize(in_rows, false);
        return table;
    }

    // Replays a script of calls on one table of two rows. The counter is -1 before the first row,
    // 0 on the first row, and goes on counting after the end: the third and fourth moves find no
    // row and still give 2 and 3.
    TEST(SimpleResultSet, RowCounterFollowsMovesResetAndClose)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(2);
        struct Step
        {
            const char* m_call;
            std::int64_t m_counterAfter;
        };
        // The order matters, since each expected value builds on the steps before it. "start"
        // matches no branch below and so checks the counter of a table that has not been touched.
        const std::vector<Step> steps = {
            {"start", -1}, {"move", 0}, {"move", 1}, {"move", 2}, {"move", 3}, {"reset", -1},
            {"move", 0},   {"close", -1}, {"move", 0}, {"inject", std::int64_t{1} << 31}, {"move", (std::int64_t{1} << 31) + 1},
            {"reset", -1},
        };
        for (const Step& step : steps)
        {
            // As a std::string the name is compared by its text; two const char pointers would be
            // compared by address.
            const std::string call = step.m_call;
            if ("move" == call)
            {
                table->Move(Kelvo::DSI::DSI_DIR_NEXT, 1);
            }
            else if ("reset" == call)
            {
                table->Reset();
            }
            else if ("close" == call)
            {
                table->CloseCursor();
            }
            else if ("inject" == call)
            {
                // A scan of more than 2^31 moves: the counter must not wrap.
                table->SetRowCounter((std::int64_t{1} << 31) - 1);
                // Starting from 2^31 - 1, this one move must give 2^31, which a signed 32-bit
                // counter cannot hold. The "move" step after it checks 2^31 + 1.
                table->Move(Kelvo::DSI::DSI_DIR_NEXT, 1);
            }
            EXPECT_EQ(step.m_counterAfter, table->GetRowCounter()) << "after " << call;
        }
        EXPECT_EQ(1, table->m_closes);
        // The two "reset" steps account for both rewinds. The close put the counter back to -1
        // without adding a rewind.
        EXPECT_EQ(2, table->m_rewinds);
    }

    // A refused direction must throw before anything moves. With three rows, one move precedes the
    // refusals and two follow them, so the fourth accepted move returns false only if no refused
    // call used up a row.
    TEST(SimpleResultSet, MovesNextOnlyAndLeavesTheCounterOnRefusal)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(3);
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        // The refused directions; 2 is left out of the list.
        for (const std::int32_t direction : {0, 1, 3, 4, 5, 6})
        {
            const Failure failure = CaptureFailure([&] { table->Move(direction, 0); });
            // Stops the test here when nothing was thrown, as the fields compared next would then
            // describe no failure.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ("ResultSetTraverseDirNotSupported", failure.m_keyOrText);
            // The diagnostic carries the refused direction as decimal text in its single
            // parameter.
            EXPECT_EQ(std::vector<std::string>{std::to_string(direction)}, failure.m_parameters);
            EXPECT_EQ(0, table->GetRowCounter());
        }
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_FALSE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
    }

    // Checks settings that need no rows, so the table is empty. SetCursorType(0) is called outside
    // CaptureFailure: an exception from it would fail the test, while type 1 has to be refused.
    TEST(SimpleResultSet, CursorTypeAndDataNeededFlags)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(0);
        table->SetCursorType(0);
        const Failure failure = CaptureFailure([&] { table->SetCursorType(1); });
        EXPECT_EQ("CursorTypeNotSupported", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"1"}, failure.m_parameters);

        EXPECT_FALSE(table->GetDataNeeded(0));
        // Asking about a column that was never set answers false, even for the largest 16-bit
        // number.
        EXPECT_FALSE(table->GetDataNeeded(std::numeric_limits<std::uint16_t>::max()));
        table->SetDataNeeded(9, true);
        // Covers columns on both sides of 9, so a flag stored at the wrong index, or set for a
        // whole range, shows up.
        for (std::uint16_t column = 0; column < 12; ++column)
        {
            EXPECT_EQ(9 == column, table->GetDataNeeded(column)) << column;
        }
        table->SetDataNeeded(9, false);
        EXPECT_FALSE(table->GetDataNeeded(9));
        EXPECT_EQ(Kelvo::DSI::RESULT_SET, table->GetResultType());
        EXPECT_EQ(0u, table->GetIndexMetadataList()->GetCount());
        std::uint64_t count = 0;
        // The false result says that no count is available; the value left in count is not
        // checked.
        EXPECT_FALSE(table->GetRowCount(count));
    }

    // Each entry pairs a hook's name with a call that must throw InvalidOperation and give that
    // same name as the first parameter. A hook added to the list has to report its own name
    // exactly.
    TEST(SimpleResultSet, HooksAPlainResultCannotServeRefuse)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(1);
        // The lambdas capture by reference and run in the loop below, while table is still in
        // scope.
        const std::vector<std::pair<const char*, std::function<void()>>> refused = {
            {"BulkFetch", [&] { table->BulkFetch(Kelvo::DSI::BulkFetchRequest(std::span<const std::uint16_t>())); }},
            {"AppendRow", [&] { table->AppendRow(); }},
            {"CreateIndex", [&] { table->CreateIndex(kelvo_wstring(u"i"), {0}, true); }},
            {"DeleteRow", [&] { table->DeleteRow(); }},
            {"DropIndex", [&] { table->DropIndex(kelvo_wstring(u"i")); }},
            {"OpenIndex", [&] { table->OpenIndex(nullptr); }},
            {"ResolveColumn", [&] { table->ResolveColumn(kelvo_wstring(u"c")); }},
            {"WriteData", [&] { table->WriteData(0, nullptr, 0, true); }},
            {"GetBookmark", [&] { table->GetBookmark(); }},
            {"GotoBookmark", [&] { table->GotoBookmark(nullptr); }},
            {"OnStartDMLBatch", [&] { table->OnStartDMLBatch(DSIEXT_DML_INSERT, 5, {0}); }},
            {"SetBookmarkSource", [&] {
                 // This table leaves m_hasBookmarks at its default, and a source is refused. The
                 // bookmark tests further down set the field to true before they pass one.
                 KelvoTest::TestBookmarkSource source({0});
                 table->SetBookmarkSource(&source);
             }},
        };
        for (const auto& [name, call] : refused)
        {
            const Failure failure = CaptureFailure(call);
            ASSERT_TRUE(failure.m_thrown) << name;
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText) << name;
            // Guards the index in the next check, which would read past the end of an empty list.
            ASSERT_FALSE(failure.m_parameters.empty()) << name;
            // One side is a std::string, so this compares text and not pointers.
            EXPECT_EQ(name, failure.m_parameters[0]);
        }
        // What a plain result accepts.
        table->OnStartDMLBatch(DSIEXT_DML_INSERT, 5, {});
        // The batch result is passed as an lvalue and must be null afterwards. Starting with a
        // real object makes that check meaningful.
        std::unique_ptr<Kelvo::DSI::IResult> batchResult(new EngineTestTable());
        table->OnFinishDMLBatch(batchResult);
        EXPECT_EQ(nullptr, batchResult);
        // A null source is accepted although the table has just refused a real one.
        table->SetBookmarkSource(nullptr);
        EXPECT_FALSE(table->IsOffsetSupported());
        EXPECT_EQ(0u, table->GetBookmarkSize());
    }

    // The source lists rows 3, 1, 4, 0 and the table marks 1 and 3 as deleted, so the visible rows
    // are 4 and then 0. The order comes from the source, not from the table.
    TEST(SimpleResultSet, BookmarkSourceChoosesTheRowsAndSkipsDeletedOnes)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(5);
        table->m_hasBookmarks = true;
        table->m_deleted = {false, true, false, true, false};
        // The source lives on the stack and is passed by address, so ownership stays with the
        // test.
        KelvoTest::TestBookmarkSource source({3, 1, 4, 0});
        table->SetBookmarkSource(&source);

        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(4u, table->Position());
        // One Move tried bookmarks 3, 1 and 4 before it found a live row: three steps of the
        // source and three jumps of the table. The row counter still rises by one per Move, so
        // skipped rows are not counted.
        EXPECT_EQ(3, source.m_moves);
        EXPECT_EQ(3, table->m_gotos);
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(0u, table->Position());
        EXPECT_FALSE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        // Two rows were served as 0 and 1; the move that found the end brings the counter to 2.
        EXPECT_EQ(2, table->GetRowCounter());

        table->Reset();
        EXPECT_EQ(1, source.m_resets);
        // With a source attached, Reset restarts the source and leaves the table's own scan alone.
        // The next move therefore lands on row 4 again.
        EXPECT_EQ(0, table->m_rewinds);
        EXPECT_EQ(-1, table->GetRowCounter());
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(4u, table->Position());

        // Closing detaches the source: the table walks its own rows again.
        table->CloseCursor();
        table->Reset();
        // Still 1: the Reset after the close no longer reaches the source.
        EXPECT_EQ(1, source.m_resets);
        EXPECT_TRUE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(0u, table->Position());
    }

    // The table has two live rows, but an empty source means no rows at all. It must not be taken
    // for a missing source, which would let the table walk its own rows.
    TEST(SimpleResultSet, EmptyBookmarkSourceEndsWithoutVisitingRows)
    {
        SharedPtr<EngineTestTable> table = MakeResultSetTestTable(2);
        table->m_hasBookmarks = true;
        KelvoTest::TestBookmarkSource source({});
        table->SetBookmarkSource(&source);
        EXPECT_FALSE(table->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(0, table->m_gotos);
    }

    // A bookmark exists only between a successful MoveNext and the next one that fails, so
    // GetBookmark is refused both before the first row and after the last.
    TEST(BookmarkSource, NoCurrentBookmarkIsRefused)
    {
        KelvoTest::TestBookmarkSource source({7});
        const Failure before = CaptureFailure([&] { source.GetBookmark(); });
        EXPECT_EQ("InvalidOperation", before.m_keyOrText);
        ASSERT_TRUE(source.MoveNext());
        // GetBookmark returns an untyped pointer; this source's bookmarks are read as std::size_t.
        EXPECT_EQ(7u, *static_cast<const std::size_t*>(source.GetBookmark()));
        EXPECT_FALSE(source.MoveNext());
        EXPECT_TRUE(CaptureFailure([&] { source.GetBookmark(); }).m_thrown);
    }
}

namespace
{
    // Helpers for the sorted tests: Source builds the input, Sorted wraps it, and Names reads the
    // outcome. Connection and statement come from the base fixture.
    class SortedResultSetTest : public KelvoTest::EngineFixture
    {
    protected:
        /// A source over (name, number) rows, names of at most in_nameLength characters;
        /// ownership goes to the caller.
        std::unique_ptr<Kelvo::DSI::IResult> Source(std::vector<std::vector<KelvoTest::Cell>> in_rows, EngineTestTable** out_table = nullptr,
                                                    std::int64_t in_nameLength = 10)
        {
            auto table = std::make_unique<EngineTestTable>(
                m_connection->GetSqlTypeMetadataFactory(),
                std::vector<KelvoTest::TestColumnSpec>{{u"n", SQL_WVARCHAR, in_nameLength}, {u"k", SQL_SMALLINT}});
            table->m_rows = std::move(in_rows);
            // The raw pointer lets a test read the source's tallies after ownership has moved on.
            // It is valid only while the new owner keeps the table.
            if (nullptr != out_table)
            {
                *out_table = table.get();
            }
            return std::unique_ptr<Kelvo::DSI::IResult>(table.release());
        }

        // The default specs sort by the number in column 1 first and then by the name in column 0,
        // both ascending. SQL_NC_LOW ranks NULL below other values, so NULL comes first within an
        // ascending key. The constructor already does the reading and sorting, so failures of the
        // copy surface here.
        std::unique_ptr<DSIExtSortedResultSet> Sorted(std::unique_ptr<Kelvo::DSI::IResult> in_source, DSIExtCustomBehaviorProvider* in_provider,
                                                      std::vector<DSIExtSortSpec> in_sortSpecs = {{1, true}, {0, true}}, bool in_compress = false)
        {
            return std::make_unique<DSIExtSortedResultSet>(m_statement.get(), Engine().GetContext(), std::move(in_source),
                std::move(in_sortSpecs), in_provider, SQL_NC_LOW, in_compress);
        }

        // Moves with in_firstDirection once and with DSI_DIR_NEXT after that, until Move returns
        // false. The result is therefore past its last row on return, and a second pass needs a
        // CloseCursor first.
        std::vector<std::string> Names(Kelvo::DSI::IResult& io_result, std::int32_t in_firstDirection)
        {
            // One holder serves all rows, so a value that follows a NULL row also has to clear the
            // null flag.
            KelvoTest::ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
            std::vector<std::string> names;
            for (std::int32_t direction = in_firstDirection; io_result.Move(direction, 0); direction = Kelvo::DSI::DSI_DIR_NEXT)
            {
                io_result.RetrieveData(0, holder.m_data.get(), std::uint64_t{0}, -1);
                names.push_back(holder.m_data->IsNull() ? "NULL" : holder.Text());
            }
            return names;
        }
    };

    // Number 1 belongs to "b" alone, which comes first. The three rows with number 2 are ordered
    // by name: NULL, then "a", then "c".
    TEST_F(SortedResultSetTest, ReadsAtConstructionAndServesInSortOrder)
    {
        EngineTestTable* source = nullptr;
        std::unique_ptr<DSIExtSortedResultSet> sorted = Sorted(Source({
            {std::u16string(u"c"), std::int16_t{2}}, {std::u16string(u"b"), std::int16_t{1}},
            {KelvoTest::Cell(), std::int16_t{2}}, {std::u16string(u"a"), std::int16_t{2}},
        }, &source), Engine().GetContext()->GetCustomBehaviorProvider());
        // The source was read and closed before any move.
        EXPECT_EQ(1, source->m_closes);
        // The first move goes to the first row whatever direction it names.
        EXPECT_EQ((std::vector<std::string>{"b", "NULL", "a", "c"}), Names(*sorted, 0));
        // Direction 0 was accepted above as the first move; once the cursor has started, other
        // directions than next are refused.
        EXPECT_EQ("ResultSetTraverseDirNotSupported", CaptureFailure([&] { sorted->Move(1, 0); }).m_keyOrText);
        EXPECT_EQ(2u, sorted->GetSelectColumns()->GetColumnCount());
        EXPECT_EQ("CursorTypeNotSupported", CaptureFailure([&] { sorted->SetCursorType(1); }).m_keyOrText);
        sorted->SetCursorType(0);
    }

    // The sort must be stable. Number 0 keeps its source order "y", "", "w", and number 1 keeps
    // "x", NULL, wide. The empty string and NULL have to stay distinct.
    TEST_F(SortedResultSetTest, RowsEqualOnTheSortKeysKeepTheSourceOrderAndValuesStayWhole)
    {
        // The same text in UTF-8, as Names returns it, and in UTF-16, as the source holds it. The
        // accented letter takes two bytes in one and one unit in the other; with 181 characters
        // the text fits the declared length of 200.
        const std::string wide = "\xc3\xa9" + std::string(180, 'w');
        const std::u16string wide16 = u"\u00e9" + std::u16string(180, u'w');
        // Sorted by the number only, in both layouts the connection may ask for.
        for (const bool compress : {false, true})
        {
            std::unique_ptr<DSIExtSortedResultSet> sorted = Sorted(
                Source({{std::u16string(u"x"), std::int16_t{1}}, {std::u16string(u"y"), std::int16_t{0}}, {KelvoTest::Cell(), std::int16_t{1}},
                        {std::u16string(), std::int16_t{0}}, {wide16, std::int16_t{1}}, {std::u16string(u"w"), std::int16_t{0}}},
                       nullptr, 200),
                Engine().GetContext()->GetCustomBehaviorProvider(), {{1, true}}, compress);
            const std::vector<std::string> expected{"y", "", "w", "x", "NULL", wide};
            EXPECT_EQ(expected, Names(*sorted, Kelvo::DSI::DSI_DIR_NEXT)) << compress;
            // The rows stay for a new pass.
            sorted->CloseCursor();
            EXPECT_EQ(expected, Names(*sorted, Kelvo::DSI::DSI_DIR_NEXT)) << compress;
        }
    }

    // The declared length of 2000 UTF-16 characters, 4000 bytes, makes the rows large; the longest
    // text here has just 702. The counts 260, 261 and 262 sit on both sides of the point where one
    // block is full.
    TEST_F(SortedResultSetTest, ManyWideRowsComeBackWholeInOrder)
    {
        // Rows of about 4 KB: 261 fill one 1 MiB block; more rows take further blocks, whose
        // rows are sorted across blocks.
        for (const int count : {1, 2, 200, 260, 261, 262, 300, 700})
        {
            std::vector<std::vector<KelvoTest::Cell>> rows;
            for (int i = 0; i < count; ++i)
            {
                // Shuffles the keys without repeats: 7919 is prime and larger than any count, so i
                // * 7919 % count hits each key from 0 to count - 1 once. With count 200, rows 0, 1
                // and 2 get keys 0, 119 and 38.
                const int key = static_cast<int>((static_cast<long long>(i) * 7919) % count);
                // The length varies with the key, so a value cut short or mixed with another row's
                // differs from the expected text. Key 3 gives "3vvv".
                const std::string text = std::to_string(key) + std::string(static_cast<std::size_t>(key % 1900), 'v');
                rows.push_back({std::u16string(text.begin(), text.end()), static_cast<std::int16_t>(key)});
            }
            std::unique_ptr<DSIExtSortedResultSet> sorted =
                Sorted(Source(std::move(rows), nullptr, 2000), Engine().GetContext()->GetCustomBehaviorProvider());
            std::vector<std::string> expected;
            for (int key = 0; key < count; ++key)
            {
                expected.push_back(std::to_string(key) + std::string(static_cast<std::size_t>(key % 1900), 'v'));
            }
            EXPECT_EQ(expected, Names(*sorted, Kelvo::DSI::DSI_DIR_NEXT)) << count;
        }
    }

    TEST_F(SortedResultSetTest, StatementCancelStopsTheCopy)
    {
        // The sort polls the statement's own cancel flag, not one of its own that nobody sets.
        Engine().GetContext()->SetCanceled(true);
        // The constructor does the copying, so building the result is enough to meet the flag; no
        // move is needed.
        const auto failure = CaptureFailure([&] {
            Sorted(Source({{std::u16string(u"b"), std::int16_t{1}}, {std::u16string(u"a"), std::int16_t{2}}}),
                   Engine().GetContext()->GetCustomBehaviorProvider());
        });
        // Cleared before the second sort, which uses the same context and must run to its end. Its
        // two rows share number 2, so the name decides: "a" before "b".
        Engine().GetContext()->SetCanceled(false);
        EXPECT_EQ("OperationCanceled", failure.m_keyOrText);
        std::unique_ptr<DSIExtSortedResultSet> sorted = Sorted(Source({{std::u16string(u"b"), std::int16_t{2}}, {std::u16string(u"a"), std::int16_t{2}}}),
                                                               Engine().GetContext()->GetCustomBehaviorProvider());
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names(*sorted, Kelvo::DSI::DSI_DIR_NEXT));
    }

    // An empty source is valid and gives a result whose first move returns false. A null source
    // and a null provider are both refused with InvalidArgument.
    TEST_F(SortedResultSetTest, EmptySourceAndRefusedArguments)
    {
        std::unique_ptr<DSIExtSortedResultSet> empty = Sorted(Source({}), Engine().GetContext()->GetCustomBehaviorProvider());
        EXPECT_FALSE(empty->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { Sorted(nullptr, Engine().GetContext()->GetCustomBehaviorProvider()); }).m_keyOrText);
        EngineTestTable* source = nullptr;
        std::unique_ptr<Kelvo::DSI::IResult> kept = Source({{std::u16string(u"a"), std::int16_t{1}}}, &source);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { Sorted(std::move(kept), nullptr); }).m_keyOrText);
    }
}
