#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"

namespace Kelvo::SQLEngine
{
    using AECommonTableExprScopeBase =
        AEBinaryExprT<AERelationalExpr, AEWithClause, AERelationalExpr, std::unique_ptr<AEWithClause>, AERelationalExprPtr>;

    /// A query with a WITH clause. Children: 0 the clause, 1 the query; the columns are the
    /// query's. The query goes before the clause, so no reference outlives its definition.
    class AECommonTableExprScope : public AECommonTableExprScopeBase
    {
    public:
        /// SEInvalidArgumentException for a null clause or query. in_scopeId comes from the
        /// data-engine context.
        AECommonTableExprScope(std::unique_ptr<AEWithClause> in_withClause, AERelationalExprPtr in_query, std::uint32_t in_scopeId);

        ~AECommonTableExprScope() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// The query's references point at the copy's clause.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_COMMON_TABLE_EXPR_SCOPE)

        /// "AECommonTableExprScope " and the scope id.
        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetScopeId() const
        {
            return m_scopeId;
        }

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

    private:
        AECommonTableExprScope(const AECommonTableExprScope& in_other);

        std::uint32_t m_scopeId;
    };
}
