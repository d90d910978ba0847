#pragma once

#include "DSI/IColumns.h"

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// The column list of a relation that composes its columns from others: every question
    /// goes to the relation's own GetColumn and GetColumnCount.
    class ETForwardingColumns : public DSI::IColumns
    {
    public:
        explicit ETForwardingColumns(const ETRelationalExpr& in_relation) : m_relation(in_relation)
        {
        }

        /// Asserts that the relation has the column.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        std::uint16_t GetColumnCount() const override;

        void LogColumns(Support::ILogger* in_log) const override;

    private:
        const ETRelationalExpr& m_relation;
    };
}
