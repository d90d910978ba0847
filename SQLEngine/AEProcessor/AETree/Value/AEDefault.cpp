/*
 * Holds the place of a DEFAULT value whose type is unknown until SetTargetMetadata supplies it,
 * after which GetMetadata can answer.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    // Null stays null: the clone of an unbound node is unbound too and needs its own
    // SetTargetMetadata call.
    AEDefault::AEDefault(const AEDefault& in_other)
        : AETerminalExprT<AEValueExpr>(in_other),
          m_targetMetadata(in_other.m_targetMetadata ? in_other.m_targetMetadata->Clone() : nullptr)
    {
    }

    void AEDefault::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDefault(this);
    }

    AENode* AEDefault::Clone() const
    {
        return new AEDefault(*this);
    }

    Support::kelvo_wstring AEDefault::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_VX_DEFAULT));
    }

    Support::SqlTypeMetadata* AEDefault::GetMetadata() const
    {
        if (!m_targetMetadata)
        {
            PS_THROW_INVALID_OPR("GetMetadata", "AEDefault");
        }
        // The node keeps ownership; a later SetTargetMetadata frees the record this pointer refers
        // to.
        return m_targetMetadata.get();
    }

    void AEDefault::SetTargetMetadata(const Support::SqlTypeMetadata& in_metadata)
    {
        m_targetMetadata = in_metadata.Clone();
    }
}
