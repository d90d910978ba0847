#pragma once

#include <cstdint>

#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// The value of one column of an operator's current row. It points into the operator,
    /// which the relational parent of the expression owns.
    class ETColumnRef : public ETValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null relation.
        ETColumnRef(ETRelationalExpr* in_relation, std::uint16_t in_columnIndex);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_COLUMN_REF;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// A leaf: SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        /// "ETColumnRef: " and the qualified column name, or for an unnamed column the
        /// operator's log string, " - column #" and the column index.
        Support::kelvo_wstring GetLogString() const override;

        bool MarkCell() override;

        bool RetrieveData(ETDataRequest& io_request) override;

        const ETColumnRef* GetAsColumnRef() const override
        {
            return this;
        }

        ETColumnRef* GetAsColumnRef() override
        {
            return this;
        }

        ETRelationalExpr* GetRelation() const
        {
            return m_relation;
        }

        std::uint16_t GetColumnIndex() const
        {
            return m_columnIndex;
        }

    private:
        ETRelationalExpr* m_relation;
        std::uint16_t m_columnIndex;
    };
}
