/*
 * Presents an operand relation and a list of value expressions as one relation with a single
 * column numbering. Indexes below m_operandColCount go to the operand unchanged; the others have
 * that count subtracted and go to m_addedColumns for the description and to m_values for the data,
 * so these two must be in the same order. Moves and bookmarks concern the operand alone, and an
 * added value is fetched from the list when it is asked for.
 */
#include "SQLEngine/Executor/ETree/Relational/ETAddColRelation.h"

#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETAddColRelation::ETAddColRelation(ETRelationalExpr* in_operand, ETValueList* in_values,
                                       std::unique_ptr<DSI::IColumns> in_addedColumns,
                                       Support::IWarningListener* in_warningListener) :
        m_operand(in_operand),
        m_values(in_values),
        m_addedColumns(std::move(in_addedColumns)),
        m_warningListener(in_warningListener),
        m_operandColCount(0),
        m_colCount(0)
    {
        if ((nullptr == m_operand) || (nullptr == m_values) || !m_addedColumns)
        {
            SETHROW_INVALID_ARG();
        }
        // The counts can be read only after the null check, so the initializer list just sets them
        // to 0.
        m_operandColCount = m_operand->GetColumnCount();
        // Added as std::size_t, so that 65530 + 10 reaches the check as 65540 instead of wrapping
        // to 4 in 16 bits.
        m_colCount = DSI::IColumns::CheckedColumnCount(static_cast<std::size_t>(m_operandColCount) + m_values->GetChildCount());
    }

    ETAddColRelation::~ETAddColRelation() = default;

    void ETAddColRelation::AcceptVisitor(ETNodeVisitor* /*in_visitor*/)
    {
        SETHROW_INVALID_OPR("AcceptVisitor");
    }

    ETNode* ETAddColRelation::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_operand;
        }
        if (1 == in_index)
        {
            return m_values;
        }
        SETHROW_INVALID_ARG();
    }

    void ETAddColRelation::Open(const Context& in_context)
    {
        m_operand->Open(in_context);
        try
        {
            m_values->Open();
        }
        catch (...)
        {
            // Without this the operand would stay open although the caller got an exception from
            // Open.
            m_operand->Close();
            KELVO_RETHROW();
        }
    }

    void ETAddColRelation::Close()
    {
        m_operand->Close();
        m_values->Close();
    }

    bool ETAddColRelation::IsOpen() const
    {
        return m_operand->IsOpen() && m_values->IsOpen();
    }

    void ETAddColRelation::Reset()
    {
        m_operand->Reset();
        m_values->Reset();
    }

    DSI::IColumn* ETAddColRelation::GetColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < m_colCount, "in_column < m_colCount");
        if (in_column < m_operandColCount)
        {
            return m_operand->GetColumn(in_column);
        }
        return m_addedColumns->GetColumn(static_cast<std::uint16_t>(in_column - m_operandColCount));
    }

    DSI::IColumns* ETAddColRelation::GetColumns() const
    {
        if (!m_columns)
        {
            // Built on first use and kept, so later calls return the same object. It refers to
            // this relation and must not be used after it. The cast is needed because the method
            // is const.
            const_cast<ETAddColRelation*>(this)->m_columns = std::make_unique<ETForwardingColumns>(*this);
        }
        return m_columns.get();
    }

    bool ETAddColRelation::GetDataNeeded(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < m_colCount, "in_column < m_colCount");
        return (in_column >= m_operandColCount) || m_operand->GetDataNeeded(in_column);
    }

    bool ETAddColRelation::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (in_column < m_operandColCount)
        {
            return m_operand->RetrieveData(in_column, io_request);
        }
        // With 3 operand columns and 2 values, column 3 is value 0 and column 4 is value 1; column
        // 5 fails the assertion.
        const std::size_t index = static_cast<std::size_t>(in_column - m_operandColCount);
        KELVO_ASSERT_MSG(index < m_values->GetChildCount(), "in_index < m_nodes.size()");
        return m_values->RetrieveData(index, io_request);
    }

    bool ETAddColRelation::MarkCell(std::uint16_t in_column)
    {
        // The count is tested first, so the operand is not asked about a column it does not have.
        return (in_column < m_operandColCount) && m_operand->MarkCell(in_column);
    }
}
