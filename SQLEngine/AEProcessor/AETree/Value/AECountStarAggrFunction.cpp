/*
 * Builds the tree node of COUNT(*), whose type is fixed by its constructor, while visiting,
 * cloning and logging need nothing beyond the node.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"

#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    AECountStarAggrFunction::AECountStarAggrFunction()
    {
        // No operand exists to derive a type from, so it is set at construction.
        SetTypeMetadata(AEMetadataUtils::MakeMetadata(SQL_BIGINT, false));
    }

    void AECountStarAggrFunction::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCountStarAggrFunction(this);
    }

    AENode* AECountStarAggrFunction::Clone() const
    {
        return new AECountStarAggrFunction(*this);
    }

    Support::kelvo_wstring AECountStarAggrFunction::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
