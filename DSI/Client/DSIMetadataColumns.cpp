/*
 * Presents two separately held column lists as one zero-based sequence, with the output columns
 * first and the custom columns continuing the numbering. Lookup, counting and logging read the
 * lists afresh on each call, so a change in either list shows at once and shifts the custom
 * numbers if the output list grows.
 */
#include "DSI/Client/DSIMetadataColumns.h"

#include "DSI/BadColumnException.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    DSIMetadataColumns::DSIMetadataColumns(
        const std::vector<IColumn*>* in_outputColumns,
        const std::vector<IColumn*>* in_customColumns) :
        m_outputColumns(in_outputColumns),
        m_customColumns(in_customColumns)
    {
        // The other methods dereference both lists without a test, so a result with no custom
        // columns must pass an empty vector, not null.
        KELVO_ASSERT(in_outputColumns);
        KELVO_ASSERT(in_customColumns);
    }

    DSIMetadataColumns::~DSIMetadataColumns() = default;

    IColumn* DSIMetadataColumns::GetColumn(std::uint16_t in_column) const
    {
        if (in_column < m_outputColumns->size())
        {
            return (*m_outputColumns)[in_column];
        }
        // The subtraction cannot wrap because in_column is at least the output count here. With 3
        // output and 2 custom columns, column 4 gives custom index 1, and column 5 gives 2, which
        // falls through to the exception.
        const std::size_t custom = static_cast<std::uint16_t>(in_column - m_outputColumns->size());
        if (custom < m_customColumns->size())
        {
            return (*m_customColumns)[custom];
        }
        KELVO_THROW(BadColumnException(Support::kelvo_wstring(Support::MessageKeys::InvalidColumnNum),
                                       {Support::NumberConverter::ConvertInt32ToWString(in_column)}));
    }

    std::uint16_t DSIMetadataColumns::GetColumnCount() const
    {
        return CheckedColumnCount(m_outputColumns->size() + m_customColumns->size());
    }

    void DSIMetadataColumns::LogColumns(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        KELVO_LOG_FUNCTION_ENTRANCE(in_log, "Kelvo::DSI", "DSIMetadataColumns");
        for (const IColumn* column : *m_outputColumns)
        {
            column->LogColumn(in_log);
        }
        for (const IColumn* column : *m_customColumns)
        {
            column->LogColumn(in_log);
        }
    }
}
