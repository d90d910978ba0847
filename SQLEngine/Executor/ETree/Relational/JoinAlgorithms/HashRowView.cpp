/*
 * Forwards each call to the viewed row, first turning a key's position into the column that holds
 * the key. The column calls go through KeyColumn, which checks the view and the position. The hash
 * calls carry no column number and pass unchanged, so setting the hash here sets it in the viewed
 * row itself. A view must be in place before any forwarding call.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"

#include <sqlext.h>

#include <memory>

#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    // The view may still be null here, as SetRowView can supply it later. The key list may not: it
    // is read at once, and KeyColumn reads it again through the stored pointer, so it must outlive
    // this object and keep its size.
    HashRowView::HashRowView(IRowView* in_rowView, const std::vector<std::uint16_t>* in_keyColumns) :
        m_rowView(in_rowView),
        m_keyColumns(in_keyColumns)
    {
        KELVO_ASSERT(m_keyColumns);
        m_hashColumns.reserve(m_keyColumns->size());
        for (std::size_t column = 0; column < m_keyColumns->size(); ++column)
        {
            m_hashColumns.push_back(static_cast<std::uint16_t>(column));
        }
    }

    // With key columns {4, 5}, position 1 gives column 5 of the viewed row; position 2 fails the
    // assertion.
    std::uint16_t HashRowView::KeyColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        KELVO_ASSERT(in_column < m_keyColumns->size());
        return (*m_keyColumns)[in_column];
    }

    DSI::IColumn* HashRowView::GetColumn(std::uint16_t in_column) const
    {
        const std::uint16_t column = KeyColumn(in_column);
        return m_rowView->GetColumn(column);
    }

    const void* HashRowView::GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length)
    {
        const std::uint16_t column = KeyColumn(in_column);
        return m_rowView->GetColumnSpan(column, out_length);
    }

    std::uint64_t HashRowView::ReadInfoColumn()
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        return m_rowView->ReadInfoColumn();
    }

    void HashRowView::SetInfoColumnValue(std::uint64_t in_value)
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        m_rowView->SetInfoColumnValue(in_value);
    }

    void HashRowView::UpdateInfoColumn(const void* in_data, std::int32_t in_length)
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        m_rowView->UpdateInfoColumn(in_data, in_length);
    }

    void HashRowView::SetHashFromRow(bool in_fromRow)
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        m_rowView->SetHashFromRow(in_fromRow);
    }

    bool HashRowView::IsHashFromRow() const
    {
        KELVO_ASSERT_MSG(m_rowView, "m_rowView");
        return m_rowView->IsHashFromRow();
    }

    Support::SqlTypeMetadata* HashRowView::GetMetadata()
    {
        // Made once; a function-local static needs no lock of its own. It is kept for the
        // life of the process: the factory it borrows may be gone when statics are destroyed.
        static Support::SqlTypeMetadata* const s_hashTypeMetadata = [] {
            Support::SqlTypeMetadataFactory* factory =
                Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance();
            // The factory is needed for the first call only; later calls return the stored type
            // without asking for it.
            KELVO_ASSERT_MSG(factory, "s_instance");
            return factory->CreateNewSqlTypeMetadata(SQL_BIGINT, true).release();
        }();
        KELVO_ASSERT_MSG(s_hashTypeMetadata, "!s_hashTypeMetadata.IsNull()");
        return s_hashTypeMetadata;
    }
}
