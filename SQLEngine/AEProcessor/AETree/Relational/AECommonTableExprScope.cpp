#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"

namespace Kelvo::SQLEngine
{
    AECommonTableExprScope::AECommonTableExprScope(
        std::unique_ptr<AEWithClause> in_withClause,
        AERelationalExprPtr in_query,
        std::uint32_t in_scopeId)
        : AECommonTableExprScopeBase(std::move(in_withClause), std::move(in_query)), m_scopeId(in_scopeId)
    {
    }

    AECommonTableExprScope::AECommonTableExprScope(const AECommonTableExprScope& in_other)
        : AECommonTableExprScopeBase(in_other), m_scopeId(in_other.m_scopeId)
    {
        // References of the copy that still name the source's clause name the copy's.
        const AEWithClause* source = in_other.m_left.get();
        AETreeWalker walker(this);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_RX_COMMON_TABLE_EXPR != node->GetNodeType())
            {
                continue;
            }
            auto& reference = *static_cast<AECommonTableExpr*>(node->GetAsRelationalExpr()->GetAsNamedRelationalExpr());
            if (reference.GetReference().m_clause == source)
            {
                reference.SetReferencedClause(m_left.get());
            }
        }
    }

    AECommonTableExprScope::~AECommonTableExprScope()
    {
        m_right.reset();
        m_left.reset();
    }

    void AECommonTableExprScope::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCommonTableExprScope(this);
    }

    AENode* AECommonTableExprScope::Clone() const
    {
        return new AECommonTableExprScope(*this);
    }

    Support::kelvo_wstring AECommonTableExprScope::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_COMMON_TABLE_EXPR_SCOPE)) +
               Support::kelvo_wstring(std::to_string(m_scopeId));
    }

    std::uint16_t AECommonTableExprScope::GetColumnCount() const
    {
        return m_right->GetColumnCount();
    }

    DSI::IColumn* AECommonTableExprScope::GetColumn(std::uint16_t in_column) const
    {
        return m_right->GetColumn(in_column);
    }

    void AECommonTableExprScope::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        m_right->SetDataNeeded(in_column, in_isNeeded);
    }
}
