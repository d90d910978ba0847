#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* STATEMENT_UNIT = "AEStatement";
    }

#define AE_STATEMENT_THROWING_CAST(in_name) AE_DEFINE_THROWING_CAST(AEStatement, in_name, STATEMENT_UNIT)
    AE_STATEMENT_CASTS(AE_STATEMENT_THROWING_CAST)
#undef AE_STATEMENT_THROWING_CAST

    AEStatement::AEStatement() = default;

    AEStatement::AEStatement(const AEStatement& in_other) : AENode(in_other)
    {
    }

    AEStatement::~AEStatement()
    {
        m_dataNeededRelations.clear();
        m_retainedExprs.clear();
        m_ownedNodes.clear();
    }

    const AEInsertTarget* AEStatement::GetAsInsertTarget() const
    {
        AEThrowFailedCast("GetAsInsertTarget", STATEMENT_UNIT, __LINE__);
    }

    const char* AEStatement::GetNodeName() const
    {
        return AEGetNodeClassName(GetNodeType());
    }

    void AEStatement::AddOwnedNode(std::unique_ptr<AENode> in_node)
    {
        if (in_node)
        {
            m_ownedNodes.push_back(std::move(in_node));
        }
    }

    void AEStatement::RetainValueExpr(const Support::SharedPtr<AEValueExpr>& in_expr)
    {
        m_retainedExprs.push_back(in_expr);
    }

    std::vector<AENamedRelationalExpr*>& AEStatement::GetDataNeededRelations()
    {
        m_dataNeededRelations.clear();
        AETreeWalker walker(this);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (!node->IsRelationalExpr())
            {
                continue;
            }
            AERelationalExpr* relation = node->GetAsRelationalExpr();
            if (relation->IsNamedRelationalExpr())
            {
                AENamedRelationalExpr* named = relation->GetAsNamedRelationalExpr();
                if (!named->GetRegisteredColumns().empty())
                {
                    m_dataNeededRelations.push_back(named);
                }
            }
        }
        return m_dataNeededRelations;
    }

    void AEStatement::ResetForExecution()
    {
        m_ownedNodes.clear();
        m_retainedExprs.clear();
        for (AENode* node : AECollectNodesWithHeldExprs(this))
        {
            if (node->IsValueExpr())
            {
                node->GetAsValueExpr()->SetExecutionNode(nullptr);
            }
            else if (node->IsRelationalExpr())
            {
                node->GetAsRelationalExpr()->SetExecutionNode(nullptr);
            }
        }
    }
}
