#include <cstdint>
#include <cstring>
#include <memory>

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
        bool RetrieveData(std::uint16_t, ETDataRequest&) override { return false; }
        bool MarkCell(std::uint16_t) override { return false; }
        std::uint32_t GetBookmarkSize() override { return m_bookmarkSize; }

        const void* GetBookmark() override
        {
            std::memset(m_bookmark, 0, sizeof(m_bookmark));
            std::memcpy(m_bookmark, &m_row, m_bookmarkSize);
            return m_bookmark;
        }

        bool GotoBookmark(const void* in_bookmark) override
        {
            std::uint64_t row = 0;
            std::memcpy(&row, in_bookmark, m_bookmarkSize);
            if ((0 == row) || (row > m_rows))
            {
                return false;
            }
            m_row = row;
            return true;
        }

        std::uint64_t m_row = 0;

    protected:
        bool DoMove(const ETMoveRequest&) override
        {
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
        EXPECT_EQ(9U, ETUnionAll::ComputeBookmarkSize(4, 8));
        EXPECT_EQ(9U, ETUnionAll::ComputeBookmarkSize(8, 4));
        EXPECT_EQ(0U, ETUnionAll::ComputeBookmarkSize(0, 8));
        EXPECT_EQ(0U, ETUnionAll::ComputeBookmarkSize(65534, 4));
        EXPECT_THROW(ETUnionAll::ComputeBookmarkSize(65535, 4), Kelvo::SQLEngine::SEInvalidArgumentException);

        OneColumn columns;
        const ETMoveRequest next{Kelvo::DSI::DSI_DIR_NEXT, 0};
        {
            auto left = std::make_unique<BookmarkedRows>(4, 2);
            auto right = std::make_unique<BookmarkedRows>(8, 3);
            BookmarkedRows* rightRows = right.get();
            ETUnionAll all(std::move(left), std::move(right), &columns);
            EXPECT_EQ(9U, all.GetBookmarkSize());
            std::uint64_t count = 0;
            ASSERT_TRUE(all.GetRowCount(count));
            EXPECT_EQ(5U, count);
            all.Open(ETRelationalExpr::Context{});
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_TRUE(all.Move(next));
            }
            // Second row of the right side.
            unsigned char taken[9];
            std::memcpy(taken, all.GetBookmark(), 9);
            EXPECT_EQ(0, taken[8]);
            all.Reset();
            ASSERT_TRUE(all.Move(next));
            ASSERT_TRUE(all.GotoBookmark(taken));
            EXPECT_EQ(2U, rightRows->m_row);
            ASSERT_TRUE(all.Move(next));
            EXPECT_EQ(3U, rightRows->m_row);
            EXPECT_FALSE(all.Move(next));
            all.Close();
        }
        {
            ETUnionAll all(std::make_unique<BookmarkedRows>(4, 0), std::make_unique<BookmarkedRows>(0, 2), &columns);
            EXPECT_EQ(0U, all.GetBookmarkSize());
            all.Open(ETRelationalExpr::Context{});
            EXPECT_TRUE(all.Move(next));
            EXPECT_TRUE(all.Move(next));
            EXPECT_FALSE(all.Move(next));
            all.Close();
        }
    }
}
