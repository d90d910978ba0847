#include "SQLEngine/Executor/ETree/Relational/ETForwardingColumns.h"

#include "DSI/IColumn.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSI::IColumn* ETForwardingColumns::GetColumn(std::uint16_t in_column) const
    {
        DSI::IColumn* column = m_relation.GetColumn(in_column);
        KELVO_ASSERT_MSG(column, "in_column");
        return column;
    }

    std::uint16_t ETForwardingColumns::GetColumnCount() const
    {
        return m_relation.GetColumnCount();
    }

    void ETForwardingColumns::LogColumns(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        const std::uint16_t count = GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            GetColumn(column)->LogColumn(in_log);
        }
    }
}
