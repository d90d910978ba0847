#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* STATEMENT_UNIT = "AEStatement";
    }

#define AE_STATEMENT_THROWING_CAST(in_name) AE_DEFINE_THROWING_CAST(AEStatement, in_name, STATEMENT_UNIT)
    AE_STATEMENT_CASTS(AE_STATEMENT_THROWING_CAST)
#undef AE_STATEMENT_THROWING_CAST

    AEStatement::AEStatement(const AEStatement& in_other) : AENode(in_other), m_scopeRegistry(in_other.m_scopeRegistry)
    {
    }

    void AEStatement::ReleaseAttachments() noexcept
    {
        m_attachments->m_dataNeededRelations.clear();
        m_attachments->m_retainedExprs.clear();
        m_attachments->m_ownedNodes.clear();
        m_scopeRegistry.reset();
        m_attachments->m_parameterData.clear();
        delete m_attachments;
        m_attachments = nullptr;
    }

    AEStatement::Attachments& AEStatement::Attached()
    {
        if (!m_attachments)
        {
            m_attachments = new Attachments();
        }
        return *m_attachments;
    }

    const std::map<std::uint16_t, Support::SharedPtr<ETParameterData>>& AEStatement::GetParameterData() const
    {
        // Never destroyed: a statement may outlive the statics of the process at exit.
        static const auto* const s_none = new std::map<std::uint16_t, Support::SharedPtr<ETParameterData>>();
        return m_attachments ? m_attachments->m_parameterData : *s_none;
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
            Attached().m_ownedNodes.push_back(std::move(in_node));
        }
    }

    void AEStatement::RetainValueExpr(const Support::SharedPtr<AEValueExpr>& in_expr)
    {
        Attached().m_retainedExprs.push_back(in_expr);
    }

    std::vector<AENamedRelationalExpr*>& AEStatement::GetDataNeededRelations()
    {
        std::vector<AENamedRelationalExpr*>& relations = Attached().m_dataNeededRelations;
        relations.clear();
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
                    relations.push_back(named);
                }
            }
        }
        return relations;
    }

    void AEStatement::ResetForExecution()
    {
        if (m_attachments)
        {
            m_attachments->m_ownedNodes.clear();
            m_attachments->m_retainedExprs.clear();
            m_attachments->m_parameterData.clear();
        }
        for (AENode* node : AECollectNodesWithHeldExprs(this))
        {
            if (AE_NT_VX_PARAMETER == node->GetNodeType())
            {
                static_cast<AEParameter*>(node)->SetExecutionParameterData(Support::SharedPtr<ETParameterData>());
            }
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

    Support::SharedPtr<ETParameterData> AEStatement::GetOrCreateParameterData(std::uint16_t in_paramNumber)
    {
        if ((0 == in_paramNumber) || (AE_DEFAULT_VALUE_PARAMETER_NUMBER == in_paramNumber))
        {
            SETHROW_INVALID_ARG();
        }
        Support::SharedPtr<ETParameterData>& data = Attached().m_parameterData[in_paramNumber];
        if (data.IsNull())
        {
            data = Support::SharedPtr<ETParameterData>(new ETParameterData(nullptr, 0, false, nullptr));
        }
        return data;
    }
}
