/*
 * Runs ETUnionAll over stub operands whose rows are only counters, so the expected position after
 * any run of moves can be worked out by hand. A stub numbers its rows from 1, steps through them
 * in DoMove, and turns the row number into bookmark bytes and back. The tests keep raw pointers to
 * operands the union owns and read their positions directly, which shows the operand a move or a
 * bookmark reached. Calls follow the order Open, Move or GotoBookmark, Reset, Close, while
 * bookmark sizes and row counts are asked for before Open.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnionAll.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    /// Rows of one column of 4-byte or 8-byte bookmarks, as many as asked.
    class BookmarkedRows : public ETRelationalExpr
    {
    public:
        BookmarkedRows(std::uint32_t in_bookmarkSize, std::uint64_t in_rows) : m_bookmarkSize(in_bookmarkSize), m_rows(in_rows)
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override {}
        ETNodeType GetNodeType() const override { return ET_NT_TABLE; }
        std::size_t GetChildCount() const override { return 0; }
        ETNode* GetChild(std::size_t) override { return nullptr; }
        Kelvo::Support::kelvo_wstring GetLogString() const override { return Kelvo::Support::kelvo_wstring("BookmarkedRows"); }
        void Open(const Context&) override { m_isOpen = true; m_row = 0; }
        bool IsOpen() const override { return m_isOpen; }
        void Close() override { m_isOpen = false; }
        void Reset() override { m_row = 0; }
        Kelvo::DSI::IColumn* GetColumn(std::uint16_t) const override { return nullptr; }
        Kelvo::DSI::IColumns* GetColumns() const override { return nullptr; }
        std::uint16_t GetColumnCount() const override { return 1; }
        bool GetRowCount(std::uint64_t& out_count) override { out_count = m_rows; return true; }
        bool IsOffsetSupported() const override { return false; }
        // Leaves the request unfilled: the tests judge a row by the position of its operand and
        // not by cell values.
        bool RetrieveData(std::uint16_t, ETDataRequest&) override { return false; }
        bool MarkCell(std::uint16_t) override { return false; }
        std::uint32_t GetBookmarkSize() override { return m_bookmarkSize; }

        const void* GetBookmark() override
        {
            // All eight bytes are cleared first, so a 4-byte bookmark leaves no remains behind it.
            // The result points into this object and the next call overwrites it, so a caller that
            // keeps a bookmark must copy it.
            std::memset(m_bookmark, 0, sizeof(m_bookmark));
            std::memcpy(m_bookmark, &m_row, m_bookmarkSize);
            return m_bookmark;
        }

        bool GotoBookmark(const void* in_bookmark) override
        {
            // Starts at zero because a 4-byte bookmark fills only half of the variable.
            std::uint64_t row = 0;
            std::memcpy(&row, in_bookmark, m_bookmarkSize);
            // Rows count from 1, so 0 (before the first row) and numbers above m_rows are refused,
            // and the current row stays as it was.
            if ((0 == row) || (row > m_rows))
            {
                return false;
            }
            m_row = row;
            return true;
        }

        // Zero means before the first row. It is public so that a test can see where the union has
        // put this operand.
        std::uint64_t m_row = 0;

    protected:
        bool DoMove(const ETMoveRequest&) override
        {
            // At the end the row number stays at m_rows, so further moves keep returning false and
            // GetRowCount still agrees with the last row.
            if (m_row >= m_rows)
            {
                return false;
            }
            ++m_row;
            return true;
        }

    private:
        std::uint32_t m_bookmarkSize;
        std::uint64_t m_rows;
        bool m_isOpen = false;
        // Eight bytes are the widest bookmark the class can hold, so m_bookmarkSize must not be
        // larger.
        unsigned char m_bookmark[8] = {};
    };

    /// A column list of one column nobody reads.
    class OneColumn : public Kelvo::DSI::IColumns
    {
    public:
        Kelvo::DSI::IColumn* GetColumn(std::uint16_t) const override { return nullptr; }
        std::uint16_t GetColumnCount() const override { return 1; }
        void LogColumns(Kelvo::Support::ILogger*) const override {}
    };

    TEST(ETUnionAllTest, BookmarksCarryTheSideAndAnEmptyLeftGivesTheRightRowsAtOnce)
    {
        // The wider operand decides and one byte is added for the side: max(4, 8) + 1 = 9, in
        // either order.
        EXPECT_EQ(9U, ETUnionAll::ComputeBookmarkSize(4, 8));
        EXPECT_EQ(9U, ETUnionAll::ComputeBookmarkSize(8, 4));
        // An operand without bookmarks leaves the union without them too.
        EXPECT_EQ(0U, ETUnionAll::ComputeBookmarkSize(0, 8));
        // 65534 plus the side byte is 65535, for which the answer is 0, no bookmarks; an operand
        // size of 65535 is refused outright.
        EXPECT_EQ(0U, ETUnionAll::ComputeBookmarkSize(65534, 4));
        EXPECT_THROW(ETUnionAll::ComputeBookmarkSize(65535, 4), Kelvo::SQLEngine::SEInvalidArgumentException);

        OneColumn columns;
        const ETMoveRequest next{Kelvo::DSI::DSI_DIR_NEXT, 0};
        {
            auto left = std::make_unique<BookmarkedRows>(4, 2);
            auto right = std::make_unique<BookmarkedRows>(8, 3);
            // Taken before the move below hands the operand over; it stays valid as long as the
            // union lives.
            BookmarkedRows* rightRows = right.get();
            ETUnionAll all(std::move(left), std::move(right), &columns);
            EXPECT_EQ(9U, all.GetBookmarkSize());
            std::uint64_t count = 0;
            ASSERT_TRUE(all.GetRowCount(count));
            EXPECT_EQ(5U, count);
            all.Open(ETRelationalExpr::Context{});
            // Four moves use up the two left rows and stop on row 2 of the right side.
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_TRUE(all.Move(next));
            }
            // Second row of the right side.
            unsigned char taken[9];
            // Copied because the bookmark has to outlast the Reset and the moves that follow.
            std::memcpy(taken, all.GetBookmark(), 9);
            // The side byte comes after the eight bytes of the widest operand bookmark, and 0
            // stands for the right side.
            EXPECT_EQ(0, taken[8]);
            all.Reset();
            // Puts the union back on the left side, so the bookmark has to switch sides as well as
            // rows.
            ASSERT_TRUE(all.Move(next));
            ASSERT_TRUE(all.GotoBookmark(taken));
            EXPECT_EQ(2U, rightRows->m_row);
            ASSERT_TRUE(all.Move(next));
            EXPECT_EQ(3U, rightRows->m_row);
            EXPECT_FALSE(all.Move(next));
            all.Close();
        }
        {
            // The right side has a bookmark size of 0, so the union has none. The first Move must
            // already deliver a right row and not report the end of the empty left side.
            ETUnionAll all(std::make_unique<BookmarkedRows>(4, 0), std::make_unique<BookmarkedRows>(0, 2), &columns);
            EXPECT_EQ(0U, all.GetBookmarkSize());
            all.Open(ETRelationalExpr::Context{});
            EXPECT_TRUE(all.Move(next));
            EXPECT_TRUE(all.Move(next));
            EXPECT_FALSE(all.Move(next));
            all.Close();
        }
    }

    TEST(ETUnionAllTest, ManyOperandsGiveTheirRowsInTurnAndBookmarksNameTheOperand)
    {
        // Sizes of 2 and 300 operands: one byte of place, then two.
        EXPECT_EQ(9U, ETUnionAll::ComputeBookmarkSize(std::vector<std::uint32_t>{4, 8}));
        // One byte cannot number 300 operands, so two are added: 8 + 2 = 10.
        EXPECT_EQ(10U, ETUnionAll::ComputeBookmarkSize(std::vector<std::uint32_t>(300, 8)));
        EXPECT_EQ(0U, ETUnionAll::ComputeBookmarkSize(std::vector<std::uint32_t>{4, 0, 8}));

        OneColumn columns;
        const ETMoveRequest next{Kelvo::DSI::DSI_DIR_NEXT, 0};
        {
            // Rows 2, 0, 1, 3: the empty operand is passed over.
            std::vector<std::unique_ptr<ETRelationalExpr>> operands;
            // Keeps typed access to the operands after the vector that owns them has been moved
            // into the union.
            std::vector<BookmarkedRows*> rows;
            for (const std::uint64_t count : {2, 0, 1, 3})
            {
                operands.push_back(std::make_unique<BookmarkedRows>(8, count));
                rows.push_back(static_cast<BookmarkedRows*>(operands.back().get()));
            }
            ETUnionAll all(std::move(operands), &columns);
            EXPECT_EQ(4U, all.GetChildCount());
            EXPECT_EQ(rows[2], all.GetChild(2));
            EXPECT_THROW(all.GetChild(4), Kelvo::SQLEngine::SEInvalidArgumentException);
            std::uint64_t count = 0;
            ASSERT_TRUE(all.GetRowCount(count));
            EXPECT_EQ(6U, count);
            ASSERT_EQ(9U, all.GetBookmarkSize());
            all.Open(ETRelationalExpr::Context{});
            unsigned char third[9];
            for (int i = 0; i < 3; ++i)
            {
                ASSERT_TRUE(all.Move(next));
            }
            // The third operand's only row, its place counted from the last operand.
            EXPECT_EQ(1U, rows[2]->m_row);
            std::memcpy(third, all.GetBookmark(), 9);
            // The place is counted from the end: of four operands, index 2 has place 4 - 1 - 2 =
            // 1.
            EXPECT_EQ(1, third[8]);
            for (int i = 0; i < 3; ++i)
            {
                ASSERT_TRUE(all.Move(next));
            }
            EXPECT_EQ(3U, rows[3]->m_row);
            EXPECT_FALSE(all.Move(next));
            EXPECT_FALSE(all.Move(next));
            // The union is past its end here, so the bookmark must also bring it back to an
            // operand it had already finished.
            ASSERT_TRUE(all.GotoBookmark(third));
            EXPECT_EQ(0, std::memcmp(third, all.GetBookmark(), 9));
            // A place past the operands names none.
            third[8] = 4;
            // Four operands have the places 0 to 3.
            EXPECT_FALSE(all.GotoBookmark(third));
            all.Reset();
            for (int i = 0; i < 6; ++i)
            {
                ASSERT_TRUE(all.Move(next));
            }
            EXPECT_FALSE(all.Move(next));
            all.Close();
        }
        {
            std::vector<std::unique_ptr<ETRelationalExpr>> one;
            one.push_back(std::make_unique<BookmarkedRows>(8, 1));
            // A union needs at least two operands; the constructor itself refuses a single one.
            EXPECT_THROW(ETUnionAll(std::move(one), &columns), Kelvo::SQLEngine::SEInvalidArgumentException);
        }
    }
}
