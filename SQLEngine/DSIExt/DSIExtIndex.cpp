/*
 * Supplies the defaults that let a data engine describe an index without serving access through
 * it. The descriptive questions get the most cautious answer (no mapped columns, no bookmarks, no
 * order), while the access operations throw under their own names. The only state is the bookmark
 * pointer, which a derived class sets through SetTableBookmark and GetTableBookmark hands back.
 */
#include "SQLEngine/DSIExt/DSIExtIndex.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    DSIExtIndex::~DSIExtIndex() = default;

    const void* DSIExtIndex::GetTableBookmark() const
    {
        // The pointer starts null, and setting null again makes this raise once more, so a derived
        // class must keep it in step with its position.
        if (nullptr == m_tableBookmark)
        {
            SETHROW_INVALID_OPR("GetTableBookmark");
        }
        return m_tableBookmark;
    }

    std::map<std::uint16_t, std::uint16_t> DSIExtIndex::GetTableColumnMap() const
    {
        return {};
    }

    bool DSIExtIndex::SupportsTableBookmarks() const
    {
        return false;
    }

    bool DSIExtIndex::AllowsBookmarkOrder() const
    {
        return false;
    }

    bool DSIExtIndex::AreRowsInBookmarkOrder() const
    {
        return false;
    }

    const IBookmarkComparator* DSIExtIndex::GetBookmarkComparator() const
    {
        return nullptr;
    }

    void DSIExtIndex::Open()
    {
        SETHROW_INVALID_OPR("Open");
    }

    void DSIExtIndex::Close()
    {
        SETHROW_INVALID_OPR("Close");
    }

    void DSIExtIndex::Seek()
    {
        SETHROW_INVALID_OPR("Seek");
    }

    // Both overloads raise under the name "Seek", so the name does not tell which one was called.
    void DSIExtIndex::Seek(const DSIExtSeekCondition&)
    {
        SETHROW_INVALID_OPR("Seek");
    }

    // No return follows because the macro leaves by exception.
    bool DSIExtIndex::Rewind()
    {
        SETHROW_INVALID_OPR("Rewind");
    }

    bool DSIExtIndex::MoveToNextRow()
    {
        SETHROW_INVALID_OPR("MoveToNextRow");
    }

    bool DSIExtIndex::RetrieveData(std::uint16_t, Support::SqlData*, std::int64_t, std::int64_t)
    {
        SETHROW_INVALID_OPR("RetrieveData");
    }

    bool DSIExtIndex::WriteData(std::uint16_t, Support::SqlData*, std::uint32_t, bool)
    {
        SETHROW_INVALID_OPR("WriteData");
    }

    void DSIExtIndex::DeleteRow()
    {
        SETHROW_INVALID_OPR("DeleteRow");
    }

    void DSIExtIndex::OnStartDMLBatch(std::int32_t, std::int64_t)
    {
        SETHROW_INVALID_OPR("OnStartDMLBatch");
    }

    void DSIExtIndex::OnFinishDMLBatch()
    {
        SETHROW_INVALID_OPR("OnFinishDMLBatch");
    }

    void DSIExtIndex::OnStartRowUpdate()
    {
        SETHROW_INVALID_OPR("OnStartRowUpdate");
    }

    void DSIExtIndex::OnFinishRowUpdate()
    {
        SETHROW_INVALID_OPR("OnFinishRowUpdate");
    }
}
