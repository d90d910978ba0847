#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"

namespace Kelvo::SQLEngine
{
    /// A reference to a definition of a WITH clause: a named relation without children whose
    /// columns are the definition's. It refers to the clause without owning it.
    class AECommonTableExpr : public AETerminalExprT<AENamedRelationalExpr>
    {
    public:
        /// One data-needed mark per column of the definition, all clear.
        explicit AECommonTableExpr(const AEWithClause::CTERef& in_reference);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_COMMON_TABLE_EXPR)

        /// "AECommonTableExpr: " name " (CTE=" quoted definition name " Scope=" id ")".
        Support::kelvo_wstring GetLogString() const override;

        const AEWithClause::CTERef& GetReference() const
        {
            return m_reference;
        }

        /// Points the reference at another clause (a copy of the tree); renamed columns then
        /// read that clause's definition.
        void SetReferencedClause(AEWithClause* in_clause);

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;
        void GetCatalogName(Support::kelvo_wstring& out_name) const override;
        void GetSchemaName(Support::kelvo_wstring& out_name) const override;

        /// The reference's own alias, else the definition's name.
        void GetTableName(Support::kelvo_wstring& out_name) const override;

        /// Records the mark; SEInvalidArgumentException past the definition's columns.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        bool IsDataNeeded(std::uint16_t in_column) const;

    private:
        AECommonTableExpr(const AECommonTableExpr& in_other);

        AENamedRelationalExpr& Definition() const;

        AEWithClause::CTERef m_reference;
        std::vector<std::uint8_t> m_dataNeeded;
    };
}
