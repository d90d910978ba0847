/*
 * Joins the rows of several operands into one sequence by keeping an index, m_current, of the
 * operand in use and sending moves, cell reads and bookmarks to it. Open, Close and Reset act on
 * all operands and put the index back to 0; DoMove raises it when an operand ends, and
 * GotoBookmark sets it directly. A bookmark is the current operand's own bytes with that operand's
 * place at the tail, in a fixed width, m_bookmarkSize, shared by all operands. That width is
 * computed at construction and again in PrepareBookmarks.
 */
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

        /// The bytes that hold an operand's place among so many operands.
        std::uint32_t PlaceBytes(std::size_t in_operands)
        {
            // Places run from 0 to one less than the count, so 256 operands still fit one byte
            // (highest place 255) and 257 need two.
            if (in_operands <= 0x100)
            {
                return 1;
            }
            return (in_operands <= 0x10000) ? 2 : 4;
        }

        // Built with push_back because a braced vector list copies its elements, and a unique_ptr
        // can't be copied.
        std::vector<std::unique_ptr<ETRelationalExpr>> Pair(
            std::unique_ptr<ETRelationalExpr> in_left,
            std::unique_ptr<ETRelationalExpr> in_right)
        {
            std::vector<std::unique_ptr<ETRelationalExpr>> operands;
            operands.push_back(std::move(in_left));
            operands.push_back(std::move(in_right));
            return operands;
        }
    }

    ETUnionAll::ETUnionAll(
        std::unique_ptr<ETRelationalExpr> in_left,
        std::unique_ptr<ETRelationalExpr> in_right,
        DSI::IColumns* in_columns) :
        ETUnionAll(Pair(std::move(in_left), std::move(in_right)), in_columns)
    {
    }

    ETUnionAll::ETUnionAll(std::vector<std::unique_ptr<ETRelationalExpr>> in_operands, DSI::IColumns* in_columns) :
        m_operands(std::move(in_operands)),
        m_columns(in_columns)
    {
        if ((m_operands.size() < 2) || (nullptr == m_columns))
        {
            SETHROW_INVALID_ARG();
        }
        // This check has to come before the sizes are gathered, since OperandBookmarkSizes calls
        // through every pointer. Equal column counts let a column number be passed unchanged to
        // whichever operand is current.
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            if (!operand || (operand->GetColumnCount() != m_columns->GetColumnCount()))
            {
                SETHROW_INVALID_ARG();
            }
        }
        m_bookmarkSize = ComputeBookmarkSize(OperandBookmarkSizes());
    }

    ETUnionAll::~ETUnionAll() = default;

    void ETUnionAll::KeepColumns(std::unique_ptr<DSI::IColumns> in_columns)
    {
        KELVO_ASSERT_MSG(in_columns.get() == m_columns, "in_columns");
        m_ownedColumns = std::move(in_columns);
    }

    std::uint16_t ETUnionAll::ComputeBookmarkSize(std::uint32_t in_left, std::uint32_t in_right)
    {
        return ComputeBookmarkSize(std::vector<std::uint32_t>{in_left, in_right});
    }

    // One operand without bookmarks leaves the whole union without, as a row from it could not be
    // found again. Otherwise the width is the largest size plus the place bytes: sizes 8 and 4
    // give 8 + 1 = 9.
    std::uint16_t ETUnionAll::ComputeBookmarkSize(const std::vector<std::uint32_t>& in_sizes)
    {
        std::uint32_t largest = 0;
        bool supported = true;
        for (const std::uint32_t size : in_sizes)
        {
            if (INVALID_BOOKMARK_SIZE <= size)
            {
                SETHROW_INVALID_ARG();
            }
            supported = supported && (BOOKMARK_NOT_SUPPORTED != size);
            largest = std::max(largest, size);
        }
        if (!supported || in_sizes.empty())
        {
            return BOOKMARK_NOT_SUPPORTED;
        }
        const std::uint32_t total = largest + PlaceBytes(in_sizes.size());
        // A largest size of 65534 plus one place byte makes 65535, the invalid size, so the union
        // reports no bookmarks instead of raising. Below that the total fits the 16-bit cast.
        if (INVALID_BOOKMARK_SIZE <= total)
        {
            return BOOKMARK_NOT_SUPPORTED;
        }
        return static_cast<std::uint16_t>(total);
    }

    std::vector<std::uint32_t> ETUnionAll::OperandBookmarkSizes()
    {
        std::vector<std::uint32_t> sizes;
        sizes.reserve(m_operands.size());
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            sizes.push_back(operand->GetBookmarkSize());
        }
        return sizes;
    }

    void ETUnionAll::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETUnionAll::GetChild(std::size_t in_index)
    {
        if (in_index < m_operands.size())
        {
            return m_operands[in_index].get();
        }
        SETHROW_INVALID_ARG();
    }

    void ETUnionAll::Open(const Context& in_context)
    {
        // Counts the operands whose Open has returned, so the handler closes those and leaves out
        // the one that threw: if index 2 of 4 throws, 0 and 1 are closed.
        std::size_t opened = 0;
        try
        {
            for (; opened < m_operands.size(); ++opened)
            {
                m_operands[opened]->Open(in_context);
            }
        }
        catch (...)
        {
            for (std::size_t index = 0; index < opened; ++index)
            {
                m_operands[index]->Close();
            }
            KELVO_RETHROW();
        }
        m_current = 0;
    }

    bool ETUnionAll::IsOpen() const
    {
        return std::all_of(m_operands.begin(), m_operands.end(),
                           [](const std::unique_ptr<ETRelationalExpr>& in_operand) { return in_operand->IsOpen(); });
    }

    void ETUnionAll::Close()
    {
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            operand->Close();
        }
        m_current = 0;
    }

    void ETUnionAll::Reset()
    {
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            operand->Reset();
        }
        // Without this, a rewind from a later operand would skip the rows of those before it.
        m_current = 0;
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
        // Every operand was checked against the columns when the node was made; asking them
        // again here would walk nested unions once per operand.
        return m_columns->GetColumnCount();
    }

    bool ETUnionAll::GetDataNeeded(std::uint16_t in_column) const
    {
        // The operand in use answers alone: asking all would walk nested unions once per
        // operand.
        return Current().GetDataNeeded(in_column);
    }

    bool ETUnionAll::GetRowCount(std::uint64_t& out_count)
    {
        std::uint64_t total = 0;
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            std::uint64_t count = 0;
            // The room left is compared before adding, so the sum can't wrap round. A false answer
            // leaves the caller's out_count alone.
            if (!operand->GetRowCount(count) || (std::numeric_limits<std::uint64_t>::max() - total < count))
            {
                return false;
            }
            total += count;
        }
        out_count = total;
        return true;
    }

    bool ETUnionAll::IsOffsetSupported() const
    {
        return std::all_of(m_operands.begin(), m_operands.end(),
                           [](const std::unique_ptr<ETRelationalExpr>& in_operand) { return in_operand->IsOffsetSupported(); });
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
        for (const std::unique_ptr<ETRelationalExpr>& operand : m_operands)
        {
            operand->PrepareBookmarks();
        }
        // Asked again after the operands have prepared, so the width follows the sizes they now
        // report. A bookmark taken at another width would have its place read from the wrong
        // bytes.
        m_bookmarkSize = ComputeBookmarkSize(OperandBookmarkSizes());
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
        const std::uint32_t placeBytes = PlaceBytes(m_operands.size());
        KELVO_ASSERT_MSG(size + placeBytes <= m_bookmarkSize, "size + placeBytes <= m_bookmarkSize");
        // Zero-fills the gap between a shorter operand bookmark and the place. The buffer is
        // reused, so what the returned pointer shows lasts until the next GetBookmark call.
        m_bookmark.assign(m_bookmarkSize, 0);
        std::memcpy(m_bookmark.data(), current.GetBookmark(), size);
        std::uint64_t place = m_operands.size() - 1 - m_current;
        // Low byte first: with 300 operands and the first one current, the place is 299 (0x012B),
        // stored as 0x2B, then 0x01.
        for (std::uint32_t byte = 0; byte < placeBytes; ++byte)
        {
            m_bookmark[m_bookmarkSize - placeBytes + byte] = static_cast<std::uint8_t>(place & 0xFF);
            place >>= 8;
        }
        return m_bookmark.data();
    }

    bool ETUnionAll::GotoBookmark(const void* in_bookmark)
    {
        KELVO_ASSERT_MSG(BOOKMARK_NOT_SUPPORTED != m_bookmarkSize, "BOOKMARK_NOT_SUPPORTED != m_bookmarkSize");
        KELVO_ASSERT_MSG(nullptr != in_bookmark, "in_bookmark");
        const auto* bytes = static_cast<const std::uint8_t*>(in_bookmark);
        const std::uint32_t placeBytes = PlaceBytes(m_operands.size());
        std::uint64_t place = 0;
        // Runs from the last byte back, so the high byte enters first and is shifted up: 0x01,
        // then 0x2B, gives 299 again.
        for (std::uint32_t byte = placeBytes; byte > 0; --byte)
        {
            place = (place << 8) | bytes[m_bookmarkSize - placeBytes + byte - 1];
        }
        if (place >= m_operands.size())
        {
            return false;
        }
        const std::size_t index = m_operands.size() - 1 - static_cast<std::size_t>(place);
        // The operand's own bytes start at the front, so it gets the same pointer. m_current
        // changes only after it succeeds, so a failed jump leaves the current operand as it was.
        if (!m_operands[index]->GotoBookmark(in_bookmark))
        {
            return false;
        }
        m_current = index;
        return true;
    }

    bool ETUnionAll::DoMove(const ETMoveRequest& in_request)
    {
        // Only the current operand moves: an ended operand is not asked again, so a row costs
        // the same at any place in a long list.
        for (;; ++m_current)
        {
            if (m_operands[m_current]->Move(in_request))
            {
                return true;
            }
            // The index stops at the last operand, which keeps Current() valid after the end; a
            // further move asks that last operand again.
            if (m_current + 1 == m_operands.size())
            {
                return false;
            }
        }
    }
}
