/*
 * Implements the forward-only cursor shared by derived result sets, which supply the actual row
 * walk. Move advances either through MoveToNextRow or, with a bookmark source attached, by taking
 * the source's bookmarks and jumping to each with GotoBookmark. The row counter and the source
 * pointer are the state that Move, Reset and CloseCursor share.
 */
#include "SQLEngine/DSIExt/DSIExtSimpleResultSet.h"

#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "SQLEngine/DSIExt/DSIExtBookmarkSource.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    DSIExtSimpleResultSet::DSIExtSimpleResultSet() : m_indexMetadataList(false)
    {
    }

    DSIExtSimpleResultSet::~DSIExtSimpleResultSet() = default;

    std::uint64_t DSIExtSimpleResultSet::BulkFetch(const DSI::BulkFetchRequest&)
    {
        SETHROW_INVALID_OPR("BulkFetch");
    }

    void DSIExtSimpleResultSet::CloseCursor()
    {
        m_rowCounter = -1;
        // Dropped before DoCloseCursor runs; from here on Move and Reset use the derived class's
        // own walk until a source is attached again.
        m_bookmarkSource = nullptr;
        DoCloseCursor();
    }

    void DSIExtSimpleResultSet::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        if (m_dataNeeded.size() <= in_column)
        {
            // Grows on demand and fills the gap with 0: setting column 5 first gives 6 entries,
            // with columns 0 to 4 not needed.
            m_dataNeeded.resize(static_cast<std::size_t>(in_column) + 1, 0);
        }
        m_dataNeeded[in_column] = in_dataNeeded ? 1 : 0;
    }

    bool DSIExtSimpleResultSet::GetDataNeeded(std::uint16_t in_column)
    {
        return (in_column < m_dataNeeded.size()) && (0 != m_dataNeeded[in_column]);
    }

    void DSIExtSimpleResultSet::MarkCell(const void*)
    {
    }

    DSI::ResultType DSIExtSimpleResultSet::GetResultType()
    {
        return DSI::RESULT_SET;
    }

    bool DSIExtSimpleResultSet::IsBulkFetchSupported(const DSI::BulkFetchRequest&)
    {
        // Has to agree with BulkFetch, which raises for every request.
        return false;
    }

    void DSIExtSimpleResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        if (DSI_FORWARD_ONLY != in_cursorType)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(Support::MessageKeys::CursorTypeNotSupported),
                {Support::NumberConverter::ConvertUInt32ToWString(in_cursorType)}));
        }
    }

    void DSIExtSimpleResultSet::SetFetchRowsetSize(std::uint64_t)
    {
    }

    bool DSIExtSimpleResultSet::Move(std::int32_t in_direction, std::int64_t)
    {
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR,
                Support::kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
        // Counted once per request, before the search: three rows read leave 2, and a fourth
        // request that finds nothing makes it 3. Bookmarks passed over in the loop below add
        // nothing.
        ++m_rowCounter;
        if (nullptr == m_bookmarkSource)
        {
            return MoveToNextRow();
        }
        // Entries of the source whose rows are gone are passed over.
        while (m_bookmarkSource->MoveNext())
        {
            if (GotoBookmark(m_bookmarkSource->GetBookmark()))
            {
                return true;
            }
        }
        return false;
    }

    DSI::IIndexMetadataList* DSIExtSimpleResultSet::GetIndexMetadataList()
    {
        return &m_indexMetadataList;
    }

    void DSIExtSimpleResultSet::Reset()
    {
        // With a source attached only the source is rewound. The derived class keeps its position,
        // because the next Move places it through GotoBookmark.
        if (nullptr != m_bookmarkSource)
        {
            m_bookmarkSource->Reset();
        }
        else
        {
            MoveToBeforeFirstRow();
        }
        // The next Move brings this to 0, so the first row is numbered 0.
        m_rowCounter = -1;
    }

    void DSIExtSimpleResultSet::SetBookmarkSource(DSIExtBookmarkSource* in_bookmarkSource)
    {
        // Null skips the bookmark size test, so detaching works on a result without bookmarks too.
        if ((nullptr != in_bookmarkSource) && (0 == GetBookmarkSize()))
        {
            SETHROW_INVALID_OPR("SetBookmarkSource");
        }
        // Neither the counter nor the source's own position changes here; Reset is what rewinds
        // both.
        m_bookmarkSource = in_bookmarkSource;
    }
}
