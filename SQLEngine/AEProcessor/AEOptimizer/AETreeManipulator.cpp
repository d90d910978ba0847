#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"

#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void AETreeManipulator::SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr)
    {
        KELVO_ASSERT(in_expr);
        AETreeWalker walker(in_expr);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            const AENodeType type = node->GetNodeType();
            if (AE_NT_VX_COLUMN == type)
            {
                AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                KELVO_ASSERT_MSG(column.HasNamedRelation() && column.GetNamedRelationalExpr(), "Column NamedRelationalExpr is null");
                column.GetNamedRelationalExpr()->SetDataNeeded(column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr(), true);
            }
            else if (AE_NT_VX_PROXY_COLUMN == type)
            {
                AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
                KELVO_ASSERT_MSG(proxy.GetRelationalExpr(), "ProxyColumn RelationalExpr is null");
                proxy.GetRelationalExpr()->SetDataNeeded(proxy.GetColumnNum(), true);
            }
        }
    }

    void AETreeManipulator::UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(in_relation);
        KELVO_ASSERT(in_root);
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PROXY_COLUMN != node->GetNodeType())
            {
                continue;
            }
            AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
            if (proxy.GetQueryScopeResolved() != in_scope)
            {
                continue;
            }
            KELVO_ASSERT(SE_INVALID_COLUMN_NUMBER != proxy.GetColumnNum());
            proxy.SetRelationalExpr(in_relation);
        }
    }
}
