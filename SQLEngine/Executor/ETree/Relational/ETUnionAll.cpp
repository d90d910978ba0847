#include "SQLEngine/Executor/ETree/Relational/ETUnionAll.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// No bookmarks.
        constexpr std::uint16_t BOOKMARK_NOT_SUPPORTED = 0;

        /// A size no bookmark may have.
        constexpr std::uint32_t INVALID_BOOKMARK_SIZE = 0xFFFF;
    }

    ETUnionAll::ETUnionAll(
        std::unique_ptr<ETRelationalExpr> in_left,
        std::unique_ptr<ETRelationalExpr> in_right,
        DSI::IColumns* in_columns) :
        m_left(std::move(in_left)),
        m_right(std::move(in_right)),
        m_columns(in_columns)
    {
        if (!m_left || !m_right || (nullptr == m_columns) || (m_left->GetColumnCount() != m_columns->GetColumnCount()) ||
            (m_right->GetColumnCount() != m_columns->GetColumnCount()))
        {
            SETHROW_INVALID_ARG();
        }
        m_bookmarkSize = ComputeBookmarkSize(m_left->GetBookmarkSize(), m_right->GetBookmarkSize());
    }

    ETUnionAll::~ETUnionAll() = default;

    void ETUnionAll::KeepColumns(std::unique_ptr<DSI::IColumns> in_columns)
    {
        KELVO_ASSERT_MSG(in_columns.get() == m_columns, "in_columns");
        m_ownedColumns = std::move(in_columns);
    }

    std::uint16_t ETUnionAll::ComputeBookmarkSize(std::uint32_t in_left, std::uint32_t in_right)
    {
        if ((INVALID_BOOKMARK_SIZE <= in_left) || (INVALID_BOOKMARK_SIZE <= in_right))
        {
            SETHROW_INVALID_ARG();
        }
        if ((BOOKMARK_NOT_SUPPORTED == in_left) || (BOOKMARK_NOT_SUPPORTED == in_right))
        {
            return BOOKMARK_NOT_SUPPORTED;
        }
        const std::uint32_t larger = std::max(in_left, in_right);
        if (INVALID_BOOKMARK_SIZE <= larger + 1)
        {
            return BOOKMARK_NOT_SUPPORTED;
        }
        return static_cast<std::uint16_t>(larger + 1);
    }

    void ETUnionAll::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETUnionAll::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_left.get();
        }
        if (1 == in_index)
        {
            return m_right.get();
        }
        SETHROW_INVALID_ARG();
    }

    void ETUnionAll::Open(const Context& in_context)
    {
        m_left->Open(in_context);
        try
        {
            m_right->Open(in_context);
        }
        catch (...)
        {
            m_left->Close();
            KELVO_RETHROW();
        }
        m_isLeftCurrent = true;
    }

    bool ETUnionAll::IsOpen() const
    {
        return m_left->IsOpen() && m_right->IsOpen();
    }

    void ETUnionAll::Close()
    {
        m_left->Close();
        m_right->Close();
        m_isLeftCurrent = true;
    }

    void ETUnionAll::Reset()
    {
        m_left->Reset();
        m_right->Reset();
        m_isLeftCurrent = true;
    }

    DSI::IColumn* ETUnionAll::GetColumn(std::uint16_t in_column) const
    {
        return m_columns->GetColumn(in_column);
    }

    DSI::IColumns* ETUnionAll::GetColumns() const
    {
        return m_columns;
    }

    std::uint16_t ETUnionAll::GetColumnCount() const
    {
        // Both operands were checked against the columns when the node was made. Asking them
        // again here would walk a chain of unions twice per link: a time that doubles with
        // each arm.
        return m_columns->GetColumnCount();
    }

    bool ETUnionAll::GetDataNeeded(std::uint16_t in_column) const
    {
        // The operand in use answers alone: asking both would walk a chain of unions twice
        // per link.
        return Current().GetDataNeeded(in_column);
    }

    bool ETUnionAll::GetRowCount(std::uint64_t& out_count)
    {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        if (!m_left->GetRowCount(left) || !m_right->GetRowCount(right) ||
            (std::numeric_limits<std::uint64_t>::max() - left < right))
        {
            return false;
        }
        out_count = left + right;
        return true;
    }

    bool ETUnionAll::IsOffsetSupported() const
    {
        return m_left->IsOffsetSupported() && m_right->IsOffsetSupported();
    }

    bool ETUnionAll::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return Current().RetrieveData(in_column, io_request);
    }

    bool ETUnionAll::MarkCell(std::uint16_t in_column)
    {
        return Current().MarkCell(in_column);
    }

    void ETUnionAll::PrepareBookmarks()
    {
        m_left->PrepareBookmarks();
        m_right->PrepareBookmarks();
        m_bookmarkSize = ComputeBookmarkSize(m_left->GetBookmarkSize(), m_right->GetBookmarkSize());
    }

    std::uint32_t ETUnionAll::GetBookmarkSize()
    {
        return m_bookmarkSize;
    }

    const void* ETUnionAll::GetBookmark()
    {
        KELVO_ASSERT_MSG(BOOKMARK_NOT_SUPPORTED != m_bookmarkSize, "BOOKMARK_NOT_SUPPORTED != m_bookmarkSize");
        ETRelationalExpr& current = Current();
        const std::uint32_t size = current.GetBookmarkSize();
        KELVO_ASSERT_MSG(size < m_bookmarkSize, "size < m_bookmarkSize");
        m_bookmark.assign(m_bookmarkSize, 0);
        std::memcpy(m_bookmark.data(), current.GetBookmark(), size);
        m_bookmark[m_bookmarkSize - 1] = m_isLeftCurrent ? 1 : 0;
        return m_bookmark.data();
    }

    bool ETUnionAll::GotoBookmark(const void* in_bookmark)
    {
        KELVO_ASSERT_MSG(BOOKMARK_NOT_SUPPORTED != m_bookmarkSize, "BOOKMARK_NOT_SUPPORTED != m_bookmarkSize");
        KELVO_ASSERT_MSG(nullptr != in_bookmark, "in_bookmark");
        const bool isLeft = 0 != static_cast<const std::uint8_t*>(in_bookmark)[m_bookmarkSize - 1];
        ETRelationalExpr& side = isLeft ? *m_left : *m_right;
        if (!side.GotoBookmark(in_bookmark))
        {
            return false;
        }
        m_isLeftCurrent = isLeft;
        return true;
    }

    bool ETUnionAll::DoMove(const ETMoveRequest& in_request)
    {
        if (m_isLeftCurrent)
        {
            if (m_left->Move(in_request))
            {
                return true;
            }
            m_isLeftCurrent = false;
        }
        return m_right->Move(in_request);
    }
}
