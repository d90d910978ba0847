/*
 * Turns each operand row into one row per group, so that columns side by side become rows. DoMove
 * steps m_currentGroup through the groups and moves the operand once the last group is done;
 * RetrieveOutput then picks a cell's source by the column's type: an operand column, a column of
 * the current group, or the group's name. Open sets the group to -1, so cells are read after a
 * successful move. ETUnpivotNoNull reads each row into a cache while moving, drops rows with a
 * NULL in a value column, and answers cell reads from the cache.
 */
#include "SQLEngine/Executor/ETree/Relational/ETUnpivot.h"

#include <limits>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETUnpivotGroupDefinition::ETUnpivotGroupDefinition(std::vector<std::uint16_t> in_childColumns,
                                                       const std::vector<Support::kelvo_wstring>& in_columnNames,
                                                       std::unique_ptr<ETValueList> in_names) :
        m_childColumns(std::move(in_childColumns)),
        m_names(std::move(in_names))
    {
        // The default name is made just when no name list is given: columns a and b give "a_b".
        if (!m_names)
        {
            for (std::size_t i = 0; i < in_columnNames.size(); ++i)
            {
                if (0 != i)
                {
                    m_defaultName += Support::kelvo_wstring(u"_");
                }
                m_defaultName += in_columnNames[i];
            }
        }
    }

    void ETUnpivotGroupDefinition::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETUnpivotGroupDefinition::GetChild(std::size_t in_index)
    {
        if (!m_names)
        {
            SETHROW_INVALID_ARG();
        }
        return m_names->GetChild(in_index);
    }

    std::uint16_t ETUnpivotGroupDefinition::GetChildColumn(std::uint16_t in_index) const
    {
        if (in_index >= m_childColumns.size())
        {
            SETHROW_INVALID_ARG();
        }
        return m_childColumns[in_index];
    }

    // With the default name in_index plays no part, so every name column of the group gets the
    // same text.
    bool ETUnpivotGroupDefinition::RetrieveName(std::uint16_t in_index, ETDataRequest& io_request)
    {
        if (m_names)
        {
            KELVO_ASSERT_MSG(in_index < m_names->GetChildCount(), "in_index < m_nodes.size()");
            return m_names->RetrieveData(in_index, io_request);
        }
        // Clears a NULL mark the request may still carry from an earlier read.
        io_request.GetSqlData()->SetNull(false);
        return SatisfyWith(io_request, m_defaultName);
    }

    void ETUnpivotGroupDefinition::Open()
    {
        if (m_names)
        {
            m_names->Open();
        }
    }

    void ETUnpivotGroupDefinition::Close()
    {
        if (m_names)
        {
            m_names->Close();
        }
    }

    void ETUnpivotGroupDefinitionList::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETUnpivotGroupDefinitionList::Open()
    {
        for (std::size_t index = 0; index < GetChildCount(); ++index)
        {
            GetGroup(index).Open();
        }
    }

    void ETUnpivotGroupDefinitionList::Close()
    {
        for (std::size_t index = 0; index < GetChildCount(); ++index)
        {
            GetGroup(index).Close();
        }
    }

    ETUnpivot::ETUnpivot(std::unique_ptr<ETRelationalExpr> in_operand,
                         std::unique_ptr<ETUnpivotGroupDefinitionList> in_groups,
                         std::vector<std::int32_t> in_columnTypes,
                         std::vector<std::uint16_t> in_retrievalColumnMapping,
                         DSI::IColumns* in_columns) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_groups(std::move(in_groups)),
        m_columnTypes(std::move(in_columnTypes)),
        m_retrievalColumnMapping(std::move(in_retrievalColumnMapping)),
        m_columns(in_columns),
        m_groupCount(0)
    {
        // The cap of 32767 groups makes the cast below lossless, and the demand for at least one
        // group keeps GetRowCount from dividing by zero. Both column vectors are indexed by the
        // same output column, hence the equal sizes. A null m_columns is let through here and
        // tested in GetColumn.
        if (!m_operand || !m_groups || (0 == m_groups->GetChildCount()) || (m_columnTypes.size() != m_retrievalColumnMapping.size()) ||
            (m_groups->GetChildCount() > std::numeric_limits<std::int16_t>::max()))
        {
            SETHROW_INVALID_ARG();
        }
        m_groupCount = static_cast<std::uint16_t>(m_groups->GetChildCount());
    }

    void ETUnpivot::KeepColumns(std::unique_ptr<DSI::IColumns> in_columns)
    {
        KELVO_ASSERT_MSG(in_columns.get() == m_columns, "in_columns");
        m_ownedColumns = std::move(in_columns);
    }

    ETUnpivot::~ETUnpivot() = default;

    void ETUnpivot::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETUnpivot::Open(const Context& in_context)
    {
        // Only the cursor type is handed down; the rest of the context keeps its defaults. A row
        // limit, for instance, counts output rows, while one operand row yields one for each
        // group.
        Context operandContext;
        operandContext.m_cursorType = in_context.m_cursorType;
        m_operand->Open(operandContext);
        // The operand is already open at this point, so a failure in the groups has to close it
        // before the exception goes on.
        try
        {
            m_groups->Open();
        }
        catch (...)
        {
            m_operand->Close();
            KELVO_RETHROW();
        }
        m_currentGroup = -1;
    }

    void ETUnpivot::Close()
    {
        m_operand->Close();
        m_groups->Close();
    }

    void ETUnpivot::Reset()
    {
        m_operand->Reset();
        // Makes the next move fetch an operand row instead of going on with the groups of the row
        // that was current before the rewind.
        m_currentGroup = -1;
    }

    DSI::IColumn* ETUnpivot::GetColumn(std::uint16_t in_column) const
    {
        if ((nullptr == m_columns) || (in_column >= GetColumnCount()))
        {
            SETHROW_INVALID_ARG();
        }
        return m_columns->GetColumn(in_column);
    }

    std::uint16_t ETUnpivot::GetColumnCount() const
    {
        return static_cast<std::uint16_t>(m_columnTypes.size());
    }

    bool ETUnpivot::GetDataNeeded(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        // A pass-through column has one operand column to ask. A value column stands for a
        // different operand column in each group, so it is answered with true, as is a name.
        if (PASS_THROUGH == m_columnTypes[in_column])
        {
            return m_operand->GetDataNeeded(m_retrievalColumnMapping[in_column]);
        }
        return true;
    }

    bool ETUnpivot::GetRowCount(std::uint64_t& out_count)
    {
        std::uint64_t rows = 0;
        // A product that might overflow counts as unknown, and out_count is then untouched. With
        // 10 rows and 3 groups the answer is 30.
        if (!m_operand->GetRowCount(rows) || (rows >= std::numeric_limits<std::uint64_t>::max() / m_groupCount))
        {
            return false;
        }
        out_count = rows * m_groupCount;
        return true;
    }

    bool ETUnpivot::DoMove(const ETMoveRequest& in_request)
    {
        KELVO_ASSERT_MSG(DSI::DSI_DIR_NEXT == in_request.m_direction, "Unpivot, invalid cursor direction: %d", in_request.m_direction);
        // With 3 groups, -1 fails the test, so the operand moves and the group becomes 0; 1 and 2
        // follow without moving the operand; at 2 the test fails again and the next operand row
        // starts at 0.
        if ((0 <= m_currentGroup) && (m_currentGroup < m_groupCount - 1))
        {
            ++m_currentGroup;
            return true;
        }
        if (!m_operand->Move(in_request))
        {
            return false;
        }
        m_currentGroup = 0;
        return true;
    }

    // The mapped number is read by type: an operand column for PASS_THROUGH, a position in the
    // group's columns for VALUE, a position in its names for NAME. With group columns 2 and 5, a
    // VALUE column mapped to 1 reads operand column 5. ETUnpivotNoNull fills its cache through
    // this method, because its own RetrieveData reads from that cache.
    bool ETUnpivot::RetrieveOutput(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(in_column < m_retrievalColumnMapping.size(), "in_column < m_retrievalColumnMapping.size()");
        KELVO_ASSERT_MSG(in_column < m_columnTypes.size(), "in_column < m_columnTypes.size()");
        const std::uint16_t mapped = m_retrievalColumnMapping[in_column];
        switch (m_columnTypes[in_column])
        {
            case PASS_THROUGH:
                return m_operand->RetrieveData(mapped, io_request);
            case VALUE:
                return m_operand->RetrieveData(m_groups->GetGroup(static_cast<std::size_t>(m_currentGroup)).GetChildColumn(mapped), io_request);
            case NAME:
                return m_groups->GetGroup(static_cast<std::size_t>(m_currentGroup)).RetrieveName(mapped, io_request);
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(m_columnTypes[in_column]));
                return false;
        }
    }

    bool ETUnpivot::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        return RetrieveOutput(in_column, io_request);
    }

    ETUnpivotNoNull::ETUnpivotNoNull(std::unique_ptr<ETRelationalExpr> in_operand,
                                     std::unique_ptr<ETUnpivotGroupDefinitionList> in_groups,
                                     std::vector<std::int32_t> in_columnTypes,
                                     std::vector<std::uint16_t> in_retrievalColumnMapping,
                                     DSI::IColumns* in_columns) :
        ETUnpivot(std::move(in_operand), std::move(in_groups), std::move(in_columnTypes), std::move(in_retrievalColumnMapping), in_columns)
    {
        // The column list, which the base class lets be null, is required here: its metadata sets
        // up each cached cell.
        if ((nullptr == m_columns) || (m_columns->GetColumnCount() < m_columnTypes.size()))
        {
            SETHROW_INVALID_ARG();
        }
        m_cachedRow.resize(m_columnTypes.size());
        m_isCellCachedFlags.assign(m_columnTypes.size(), true);
        for (std::uint16_t column = 0; column < m_columnTypes.size(); ++column)
        {
            // Whole values, whatever their length: the copy is what the caller reads.
            m_cachedRow[column].SetMetadata(m_columns->GetColumn(column)->GetMetadata(), true);
            m_cachedRow[column].SetMaxSize(-1);
        }
    }

    bool ETUnpivotNoNull::DoMove(const ETMoveRequest& in_request)
    {
        for (;;)
        {
            if (!ETUnpivot::DoMove(in_request))
            {
                return false;
            }
            bool hasNullValue = false;
            for (std::uint16_t column = 0; (column < m_cachedRow.size()) && !hasNullValue; ++column)
            {
                ETDataRequest& cell = m_cachedRow[column];
                // The cells are reused from row to row, so the offset, size limit and NULL mark
                // left by the last read are set back first.
                cell.SetOffset(0);
                cell.SetMaxSize(-1);
                cell.GetSqlData()->SetNull(false);
                RetrieveOutput(column, cell);
                // Only value columns decide: a NULL in a pass-through or name column keeps the
                // row, while a group giving 5 and NULL is dropped whole. Reading stops at the
                // first such NULL, which leaves the later cells stale, but the outer loop then
                // moves on and refills them before a row is returned.
                hasNullValue = (VALUE == m_columnTypes[column]) && cell.GetSqlData()->IsNull();
            }
            if (!hasNullValue)
            {
                return true;
            }
        }
    }

    bool ETUnpivotNoNull::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(in_column < m_isCellCachedFlags.size(), "in_column < m_isCellCachedFlags.size()");
        if (!m_isCellCachedFlags[in_column])
        {
            return RetrieveOutput(in_column, io_request);
        }
        KELVO_ASSERT_MSG(in_column < m_cachedRow.size(), "in_column < m_cachedRow.size()");
        // The answer comes from the copy made by DoMove, so asking for a column again doesn't go
        // back to the operand.
        const Support::SqlData* cached = m_cachedRow[in_column].GetSqlData();
        // NULL, an empty value and any other alike.
        return SatisfyWith(io_request, *cached);
    }
}
