#pragma once

#include <cstdint>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/Value/ETNodeListT.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// One assignment of an UPDATE's SET list: the value (already of the column's type) and
    /// the table column it goes into.
    class ETSetClause : public ETUnaryExprT<ETValueExpr, ETValueExpr, Support::SharedPtr<ETValueExpr>>
    {
    public:
        /// A null value raises SEInvalidArgumentException.
        ETSetClause(std::uint16_t in_column, ETValueExprPtr in_value);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SET_CLAUSE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSetClause");
        }

        std::uint16_t GetColumn() const
        {
            return m_column;
        }

        /// The value's data, piece by piece as the request asks.
        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_operand->RetrieveData(io_request);
        }

        bool MarkCell() override
        {
            return false;
        }

        void Update() override
        {
        }

    private:
        std::uint16_t m_column;
    };

    using ETSetClausePtr = Support::SharedPtr<ETSetClause>;

    /// The SET list of an UPDATE in its written order. The update executor opens and closes
    /// it around each parameter set.
    class ETSetClauseList : public ETNodeListT<ETNode, ETSetClause>
    {
    public:
        ETSetClauseList() = default;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SET_CLAUSE_LIST;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSetClauseList");
        }

        /// The clause at the index; past the end an assertion failure
        /// "in_index < m_nodes.size()". Open and Close take every clause in list order.
        ETSetClause* GetClause(std::size_t in_index) const;
    };
}
