/*
 * Acts as a leaf relation with exactly one row and no columns. m_isDelivered records whether that
 * row has been handed out: DoMove sets it, and Reset and Close clear it, so the scan can be
 * repeated.
 */
#include "SQLEngine/Executor/ETree/Relational/ETDummyTable.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETDummyTable::ETDummyTable() = default;

    ETDummyTable::~ETDummyTable() = default;

    void ETDummyTable::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETDummyTable::GetChild(std::size_t)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    void ETDummyTable::Open(const Context&)
    {
        KELVO_ASSERT_MSG(!m_isOpen, "!m_isOpen");
        m_isOpen = true;
    }

    bool ETDummyTable::IsOpen() const
    {
        return m_isOpen;
    }

    void ETDummyTable::Close()
    {
        // A node that is not open may be closed too. The delivery flag is cleared here because
        // Open leaves it alone, and a reopened node has to yield its row again.
        m_isOpen = false;
        m_isDelivered = false;
    }

    void ETDummyTable::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        m_isDelivered = false;
    }

    DSI::IColumn* ETDummyTable::GetColumn(std::uint16_t) const
    {
        SETHROW_INVALID_ARG();
    }

    DSI::IColumns* ETDummyTable::GetColumns() const
    {
        // Callers have to expect null here, not an empty list.
        return nullptr;
    }

    std::uint16_t ETDummyTable::GetColumnCount() const
    {
        return 0;
    }

    bool ETDummyTable::GetDataNeeded(std::uint16_t) const
    {
        return false;
    }

    bool ETDummyTable::GetRowCount(std::uint64_t& out_count)
    {
        // The count holds whether or not the node is open or its row has been delivered.
        out_count = 1;
        return true;
    }

    bool ETDummyTable::IsOffsetSupported() const
    {
        return false;
    }

    bool ETDummyTable::RetrieveData(std::uint16_t, ETDataRequest&)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        SETHROW_INVALID_OPR("RetrieveData");
    }

    bool ETDummyTable::MarkCell(std::uint16_t)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        SETHROW_INVALID_OPR("MarkCell");
    }

    bool ETDummyTable::DoMove(const ETMoveRequest& in_request)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        // Checked before the delivery flag, so another direction raises an error even after the
        // row has been handed out.
        if (DSI::DSI_DIR_NEXT != in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        if (m_isDelivered)
        {
            return false;
        }
        m_isDelivered = true;
        return true;
    }
}
