/*
 * Presents a reordered subset of another column list by translating each visible index through a
 * mapping before asking the list in use. The constructor checks the whole mapping against that
 * list's column count once, and later lookups rely on it, so the list must not shrink afterwards
 * and, when it is not owned, must outlive the view.
 */
#include "DSI/TemporaryTable/DSIColumnsView.h"

#include "DSI/IColumn.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// The list in use: the given one, else the owned one.
        IColumns* CheckAndDeref(IColumns* in_columns, const std::unique_ptr<IColumns>& in_ownedColumns)
        {
            // The raw pointer wins even when an owned list is also given. The constructor passes
            // the member, not its already moved-from parameter, so m_ownedColumns must stay
            // declared before m_columns.
            IColumns* const columns = (nullptr != in_columns) ? in_columns : in_ownedColumns.get();
            if (nullptr == columns)
            {
                ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
            }
            return columns;
        }
    }

    DSIColumnsView::DSIColumnsView(std::vector<std::uint16_t> in_mapping, std::unique_ptr<IColumns> in_ownedColumns, IColumns* in_columns) :
        m_mapping(std::move(in_mapping)),
        m_ownedColumns(std::move(in_ownedColumns)),
        m_columns(CheckAndDeref(in_columns, m_ownedColumns))
    {
        // GetColumnCount narrows the size to 16 bits; without this limit 65536 entries would be
        // reported as 0.
        if (m_mapping.size() >= 0xFFFF)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        const std::uint16_t count = m_columns->GetColumnCount();
        for (std::uint16_t column : m_mapping)
        {
            // With 3 underlying columns the entries 0 to 2 pass. Duplicates and an empty mapping
            // are accepted.
            if (column >= count)
            {
                ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
            }
        }
    }

    DSIColumnsView::DSIColumnsView(std::vector<std::uint16_t> in_mapping, std::unique_ptr<IColumns> in_ownedColumns) :
        DSIColumnsView(std::move(in_mapping), std::move(in_ownedColumns), nullptr)
    {
    }

    DSIColumnsView::~DSIColumnsView() = default;

    IColumn* DSIColumnsView::GetColumn(std::uint16_t in_columnNum) const
    {
        // With the mapping {2, 0}, visible column 0 is underlying column 2, and index 2 fails here
        // before it can read past the vector.
        KELVO_ASSERT(in_columnNum < m_mapping.size());
        return m_columns->GetColumn(m_mapping[in_columnNum]);
    }

    std::uint16_t DSIColumnsView::GetColumnCount() const
    {
        return static_cast<std::uint16_t>(m_mapping.size());
    }

    void DSIColumnsView::LogColumns(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        for (std::uint16_t column : m_mapping)
        {
            // The loop value is already an underlying index, so it goes straight to m_columns;
            // this class's own GetColumn would map it a second time.
            m_columns->GetColumn(column)->LogColumn(in_log);
        }
    }
}
