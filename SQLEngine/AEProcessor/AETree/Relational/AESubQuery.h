#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    using AESubQueryBase = AEUnaryExprT<AENamedRelationalExpr, AERelationalExpr, AERelationalExprPtr>;

    /// A query used as a relation: a derived table, the query of EXISTS, IN or a quantified
    /// comparison, the definition of a common table expression. It answers its correlation
    /// name as table name and no catalog or schema.
    class AESubQuery : public AESubQueryBase
    {
    public:
        /// SEInvalidArgumentException for a null operand. in_scopeKind is the kind code of
        /// the builder's enclosing scope (-1 for EXISTS and common table expressions).
        AESubQuery(
            AERelationalExprPtr in_operand,
            const Support::kelvo_wstring& in_correlationName,
            bool in_isCorrelated,
            std::int32_t in_scopeKind);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_SUBQUERY)

        /// "AESubQuery: " and the correlation name.
        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SubQuery)

        bool IsCorrelated() const
        {
            return m_isCorrelated;
        }

        std::int32_t GetScopeKind() const
        {
            return m_scopeKind;
        }

        bool IsScopeKindOne() const
        {
            return 1 == m_scopeKind;
        }

        bool IsScopeKindTwo() const
        {
            return 2 == m_scopeKind;
        }

        /// A subquery of a pivot clause (scope kind 6, made by the pivot rewrite).
        bool IsInPivotClause() const
        {
            return 6 == m_scopeKind;
        }

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;
        void GetCatalogName(Support::kelvo_wstring& out_name) const override;
        void GetSchemaName(Support::kelvo_wstring& out_name) const override;
        void GetTableName(Support::kelvo_wstring& out_name) const override;
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// The columns are the new operand's: names are read again at the next look-up.
        void SetOperand(AERelationalExprPtr in_operand) override;

        /// A correlated subquery is read again for every outer row: its tables are marked;
        /// otherwise its whole relational subtree is.
        void MarkRescannedOperands() override;

    private:
        AESubQuery(const AESubQuery& in_other);

        bool m_isCorrelated;
        std::int32_t m_scopeKind;
    };
}
