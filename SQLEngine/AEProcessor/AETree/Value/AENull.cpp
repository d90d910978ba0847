/*
 * Makes the node for the NULL keyword, giving it a provisional character type and the null flag at
 * construction, so that its type can be read before any consumer retypes it.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"

#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    AENull::AENull()
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = AEMetadataUtils::MakeMetadata(SQL_WCHAR, false);
        // Must come before the move below, which leaves metadata empty.
        metadata->SetLength(1);
        SetTypeMetadata(std::move(metadata));
        SetNullValue(true);
    }

    void AENull::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitNull(this);
    }

    AENode* AENull::Clone() const
    {
        return new AENull(*this);
    }

    Support::kelvo_wstring AENull::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
