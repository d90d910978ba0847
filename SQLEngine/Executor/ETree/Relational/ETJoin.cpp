#include "SQLEngine/Executor/ETree/Relational/ETJoin.h"

#include <cstring>

#include "DSI/IColumn.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETJoin::ETJoin(ETRelationalExprPtr in_left, ETRelationalExprPtr in_right) :
        m_leftOperand(std::move(in_left)),
        m_rightOperand(std::move(in_right)),
        m_leftColumnCount(0),
        m_columns(*this)
    {
        if (!m_leftOperand || !m_rightOperand)
        {
            SETHROW_INVALID_ARG();
        }
        m_leftColumnCount = m_leftOperand->GetColumnCount();
    }

    std::uint32_t ETJoin::GetBookmarkSize()
    {
        if (!m_bookmarkSizesCached)
        {
            // The sizes are kept in 16 bits; a larger bookmark cannot be carried whole, so
            // the join offers none rather than a cut one.
            const auto fit = [](std::uint32_t in_size) {
                return static_cast<std::uint16_t>((in_size > UINT16_MAX) ? 0 : in_size);
            };
            m_leftBookmarkSize = fit(m_leftOperand->GetBookmarkSize());
            m_rightBookmarkSize = fit(m_rightOperand->GetBookmarkSize());
            m_bookmarkSizesCached = true;
        }
        if ((0 == m_leftBookmarkSize) || (0 == m_rightBookmarkSize))
        {
            return 0;
        }
        return static_cast<std::uint32_t>(m_leftBookmarkSize) + m_rightBookmarkSize;
    }

    void ETJoin::CheckBookmarksUsable(bool in_shortText)
    {
        KELVO_ASSERT_MSG(m_bookmarkSizesCached, "m_bookmarkSizesCached");
        if (in_shortText)
        {
            KELVO_ASSERT_MSG(0 != GetBookmarkSize(), "BOOKMARK_NOT_SUPPORTED != GetBookmarkSize()");
        }
        else
        {
            KELVO_ASSERT_MSG(0 != GetBookmarkSize(), "BOOKMARK_NOT_SUPPORTED != this->GetBookmarkSize()");
        }
    }

    const void* ETJoin::GetBookmark()
    {
        CheckBookmarksUsable(false);
        m_bookmark.resize(static_cast<std::size_t>(m_leftBookmarkSize) + m_rightBookmarkSize);
        std::memcpy(m_bookmark.data(), m_leftOperand->GetBookmark(), m_leftBookmarkSize);
        std::memcpy(m_bookmark.data() + m_leftBookmarkSize, m_rightOperand->GetBookmark(), m_rightBookmarkSize);
        return m_bookmark.data();
    }

    bool ETJoin::GotoBookmark(const void* in_bookmark)
    {
        CheckBookmarksUsable(false);
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(in_bookmark);
        return m_leftOperand->GotoBookmark(bytes) && m_rightOperand->GotoBookmark(bytes + m_leftBookmarkSize);
    }

    DSI::IColumn* ETJoin::GetColumn(std::uint16_t in_column) const
    {
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->GetColumn(in_column);
        }
        return m_rightOperand->GetColumn(static_cast<std::uint16_t>(in_column - m_leftColumnCount));
    }

    DSI::IColumns* ETJoin::GetColumns() const
    {
        return const_cast<ETForwardingColumns*>(&m_columns);
    }

    std::uint16_t ETJoin::GetColumnCount() const
    {
        return static_cast<std::uint16_t>(m_leftColumnCount + m_rightOperand->GetColumnCount());
    }

    bool ETJoin::GetDataNeeded(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        if (in_column < m_leftColumnCount)
        {
            return m_leftOperand->GetDataNeeded(in_column);
        }
        return m_rightOperand->GetDataNeeded(static_cast<std::uint16_t>(in_column - m_leftColumnCount));
    }

    bool ETJoin::GetRowCount(std::uint64_t& /*out_count*/)
    {
        return false;
    }

    bool ETJoin::IsOffsetSupported() const
    {
        return m_leftOperand->IsOffsetSupported() && m_rightOperand->IsOffsetSupported();
    }

    ETNode* ETJoin::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_leftOperand.get();
        }
        if (1 == in_index)
        {
            return m_rightOperand.get();
        }
        SETHROW_INVALID_ARG();
    }

    bool ETJoin::RetrieveNull(ETDataRequest& io_request)
    {
        io_request.GetSqlData()->SetNull(true);
        return false;
    }

    ETRelationalExpr::Context ETJoin::OperandContext(const Context& in_context)
    {
        Context context;
        context.m_cursorType = in_context.m_cursorType;
        return context;
    }
}
