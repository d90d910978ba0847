/*
 * Lets both sides of a hash join be read through the same column numbers, 0 to n - 1. A view holds
 * pointers only, so its source and column list must outlive it, and its row must be set before a
 * cell is read. The getter then goes from view column to operand column to stored column and asks
 * the row properties for the bytes.
 */
#include "SQLEngine/Executor/TemporaryTable/HashRowView.h"

#include "DSI/TemporaryTable/RowProperties.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    HashRowView::HashRowView(const HashRowSource* in_source, const std::vector<std::uint16_t>* in_hashColumns)
        : m_source(in_source), m_hashColumns(in_hashColumns)
    {
        KELVO_ASSERT(m_source);
        KELVO_ASSERT(m_hashColumns);
        m_columns.reserve(m_hashColumns->size());
        for (std::size_t column = 0; column < m_hashColumns->size(); ++column)
        {
            m_columns.push_back(static_cast<std::uint16_t>(column));
        }
    }

    HashRowCellSpan HashRowViewDataGetter::GetColumnDataSpan(const HashRowView& in_view, std::uint16_t in_columnNumber)
    {
        const HashRowSource* source = in_view.GetSource();
        const std::vector<std::uint16_t>& in_hashColumns = in_view.GetHashColumns();
        KELVO_ASSERT(source->m_rowProperties && source->m_dataNeeded && in_view.GetRow());
        KELVO_ASSERT(in_columnNumber < in_hashColumns.size());
        const std::vector<std::int32_t>& dataNeeded = *source->m_dataNeeded;
        KELVO_ASSERT(in_hashColumns[in_columnNumber] < dataNeeded.size());
        // With hash columns {4, 2} and dataNeeded[2] = 0, view column 1 is operand column 2, held
        // in stored column 0. An entry of -1 has to stop here, as the cast below would turn it
        // into column 65535.
        KELVO_ASSERT(dataNeeded[in_hashColumns[in_columnNumber]] >= 0);
        HashRowCellSpan span;
        span.m_data = source->m_rowProperties->RetrieveData(
            static_cast<std::uint16_t>(dataNeeded[in_hashColumns[in_columnNumber]]), in_view.GetRow(), span.m_length);
        return span;
    }
}
