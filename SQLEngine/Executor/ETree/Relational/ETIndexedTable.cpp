#include "SQLEngine/Executor/ETree/Relational/ETIndexedTable.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETIndexedTable::ETIndexedTable(
        Support::SharedPtr<DSIExtResultSet> in_table,
        bool in_supplyNullRow,
        std::unique_ptr<ETBookmarkSource> in_bookmarkSource) :
        ETTable(std::move(in_table), in_supplyNullRow),
        m_bookmarkSource(std::move(in_bookmarkSource))
    {
        if (!m_bookmarkSource)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETIndexedTable::~ETIndexedTable()
    {
        // The data-engine table may outlive this node: it must not keep the source.
        if (m_isPositioned)
        {
            m_table->SetBookmarkSource(nullptr);
        }
    }

    void ETIndexedTable::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETIndexedTable::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_bookmarkSource.get();
    }

    Support::kelvo_wstring ETIndexedTable::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETIndexedTable");
    }

    void ETIndexedTable::Open(const Context& in_context)
    {
        if (static_cast<std::int32_t>(DSI_FORWARD_ONLY) != in_context.m_cursorType)
        {
            SETHROW_INVALID_ARG();
        }
        Context forwardOnly;
        forwardOnly.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
        ETTable::Open(forwardOnly);
    }

    bool ETIndexedTable::DoMove(const ETMoveRequest& in_request)
    {
        KELVO_ASSERT_MSG(!m_table.IsNull(), "!m_deiTable.IsNull()");
        if (DSI::DSI_DIR_NEXT != in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        if (!m_isPositioned)
        {
            m_bookmarkSource->Open();
            m_table->SetBookmarkSource(m_bookmarkSource.get());
            m_isPositioned = true;
        }
        return ETTable::DoMove(in_request);
    }

    void ETIndexedTable::Close()
    {
        if (m_isPositioned)
        {
            m_table->SetBookmarkSource(nullptr);
            m_bookmarkSource->Close();
            m_isPositioned = false;
        }
        ETTable::Close();
    }

    bool ETIndexedTable::GetRowCount(std::uint64_t&)
    {
        return false;
    }
}
