#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEForwardingColumnT.h"

namespace Kelvo::SQLEngine
{
    /// A column of another relation seen from an enclosing clause (a select-list expression
    /// from ORDER BY, HAVING or an outer query). It reports the column information of what it
    /// stands for; the relation is not owned.
    class AEProxyColumn : public AEForwardingColumnT<AETerminalExprT<AEValueExpr>>
    {
    public:
        /// The scope must be present (assertion); SEInvalidArgumentException for a null
        /// expression or a column number past the relation's columns.
        AEProxyColumn(
            const AEValueExprPtr& in_proxiedExpr,
            const Support::SharedPtr<AEQueryScope>& in_scopeResolved,
            AERelationalExpr* in_relation,
            std::uint16_t in_column);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Without proxied expression or materialized relation: the tree manipulator sets the
        /// relation again.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_PROXY_COLUMN)

        Support::kelvo_wstring GetLogString() const override;

        /// The same relation and column number.
        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(ProxyColumn)

        /// The proxied expression and the relation.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        virtual AEValueExpr* GetProxiedExpr() const
        {
            return m_proxiedExpr.Get();
        }

        /// The expression stood for, as a copy's references are moved into the copy (null
        /// allowed).
        void SetProxiedExpr(const AEValueExprPtr& in_proxiedExpr)
        {
            m_proxiedExpr = in_proxiedExpr;
        }

        Support::SharedPtr<AEQueryScope> GetQueryScopeResolved() const
        {
            return m_qsResolved;
        }

        std::uint16_t GetColumnNum() const
        {
            return m_colNum;
        }

        AERelationalExpr* GetRelationalExpr() const
        {
            return m_relExpr;
        }

        void SetRelationalExpr(AERelationalExpr* in_relation);

        AERelationalExpr* GetMaterializedRelationalExpr() const
        {
            return m_materializedRelExpr;
        }

        void SetMaterializedRelationalExpr(AERelationalExpr* in_relation);

        /// The column that supplies the information: the relation's at the number, or the
        /// proxied expression's own. SELogicErrorException with a relation but no number;
        /// SEInvalidOperationException ("GetColumn") for a copy not yet given its relation.
        DSI::IColumn* GetColumn() const;


    protected:
        DSI::IColumn* ValueColumn() const override
        {
            return GetColumn();
        }

    private:
        AEProxyColumn(const AEProxyColumn& in_other);

        Support::SharedPtr<AEQueryScope> m_qsResolved;
        AERelationalExpr* m_materializedRelExpr = nullptr;
        AEValueExprPtr m_proxiedExpr;
        AERelationalExpr* m_relExpr;
        std::uint16_t m_colNum;
    };
}
