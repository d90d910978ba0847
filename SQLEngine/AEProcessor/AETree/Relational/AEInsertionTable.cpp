/*
 * Presents the VALUES rows of an INSERT as a relation whose columns are the target columns and
 * whose children are the value lists. The constructor takes ownership of both, checks each row
 * against the column count and makes itself the row's parent; later methods rely on those checks
 * and do not repeat them. Child access works on the rows, column access on the target columns.
 * Cloning copies both, so the two trees share neither rows nor column records.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"

#include <string>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* INSERTION_UNIT = "AEInsertionTable";

        /// A copy of every column's type and description, owned by the copy.
        std::unique_ptr<DSI::IColumns> CopyColumns(const DSI::IColumns& in_columns)
        {
            auto copy = std::make_unique<DSI::DSIResultSetColumns>(true);
            for (std::uint16_t index = 0; index < in_columns.GetColumnCount(); ++index)
            {
                const DSI::IColumn& column = *in_columns.GetColumn(index);
                // A column may have no description; the copy then gets a default-constructed one,
                // so each copied column has a record of its own.
                const DSI::DSIColumnMetadata* description = column.GetColumnMetadata();
                copy->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(
                    column.GetMetadata()->Clone(),
                    (nullptr != description) ? description->Clone() : std::make_unique<DSI::DSIColumnMetadata>()));
            }
            return copy;
        }
    }

    AEInsertionTable::AEInsertionTable(std::unique_ptr<DSI::IColumns> in_targetColumns, std::vector<std::unique_ptr<AEValueList>> in_rows)
        : m_targetColumns(std::move(in_targetColumns)), m_rows(std::move(in_rows))
    {
        // Both arguments are already held by members here, so a throw from this body destroys the
        // columns and the rows with them.
        if (!m_targetColumns)
        {
            PS_THROW_INVALID_ARG(INSERTION_UNIT);
        }
        const std::uint16_t columns = m_targetColumns->GetColumnCount();
        for (const std::unique_ptr<AEValueList>& row : m_rows)
        {
            if (!row)
            {
                PS_THROW_INVALID_ARG(INSERTION_UNIT);
            }
            // With 3 target columns, a row of 2 values throws with the texts "3" and "2", in that
            // order. An empty row list passes and gives a relation without children.
            if (row->GetSize() != columns)
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INVALID_NUM_INSERT_VALUES),
                    AEMakeTextParams({Support::kelvo_wstring(std::to_string(columns)), Support::kelvo_wstring(std::to_string(row->GetSize()))}));
            }
            row->SetParent(this);
        }
    }

    AEInsertionTable::AEInsertionTable(const AEInsertionTable& in_other)
        : AERelationalExpr(in_other), m_targetColumns(CopyColumns(*in_other.m_targetColumns))
    {
        m_rows.reserve(in_other.m_rows.size());
        for (const std::unique_ptr<AEValueList>& row : in_other.m_rows)
        {
            // The clone gets the new table as its parent, not the source. Widths are not compared
            // again, since the source's rows passed that check.
            m_rows.push_back(AETemplateDetail::CloneChild(row, this));
        }
    }

    void AEInsertionTable::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitInsertionTable(this);
    }

    AENode* AEInsertionTable::Clone() const
    {
        return new AEInsertionTable(*this);
    }

    Support::kelvo_wstring AEInsertionTable::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_INSERTION_TABLE));
    }

    std::uint32_t AEInsertionTable::GetChildCount() const
    {
        return static_cast<std::uint32_t>(m_rows.size());
    }

    const AENode* AEInsertionTable::GetChild(std::uint32_t in_index) const
    {
        // With 2 rows, indexes 0 and 1 are valid and 2 throws; a table without rows throws for
        // every index.
        if (in_index >= m_rows.size())
        {
            PS_THROW_INVALID_ARG(INSERTION_UNIT);
        }
        return m_rows[in_index].get();
    }

    AENode* AEInsertionTable::GetChild(std::uint32_t in_index)
    {
        // The cast to const selects the other overload, which holds the range check; without it
        // this method would call itself endlessly.
        return const_cast<AENode*>(static_cast<const AEInsertionTable*>(this)->GetChild(in_index));
    }

    void AEInsertionTable::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        for (const std::unique_ptr<AEValueList>& row : m_rows)
        {
            // Appends to what the caller has collected so far; the rows stay owned by this table.
            io_dependencies.push_back(row.get());
        }
    }

    std::uint16_t AEInsertionTable::GetColumnCount() const
    {
        return m_targetColumns->GetColumnCount();
    }

    DSI::IColumn* AEInsertionTable::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_targetColumns->GetColumnCount())
        {
            PS_THROW_INVALID_ARG(INSERTION_UNIT);
        }
        return m_targetColumns->GetColumn(in_column);
    }

    // The column number is not checked here, unlike in GetColumn.
    void AEInsertionTable::SetDataNeeded(std::uint16_t /* in_column */, bool /* in_isNeeded */)
    {
    }
}
