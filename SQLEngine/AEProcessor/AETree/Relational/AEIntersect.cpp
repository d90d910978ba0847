/*
 * Implements the INTERSECT node as a thin layer over the shared set operation, passing it the
 * INTERSECT coercion context and the error for incompatible column types. Both constructors hand
 * the operands to the base first and then set up the metadata.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEIntersect.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/Common/SESqlError.h"

namespace Kelvo::SQLEngine
{
    AEIntersect::AEIntersect(ICoercionHandler* in_handler, AERelationalExprPtr in_left, AERelationalExprPtr in_right, bool in_isAll)
        : AESetOperation(in_handler, std::move(in_left), std::move(in_right), in_isAll, AE_LTC_INTERSECT, SE_ERR_INCOMP_INTERSECT_COLUMN_TYPES)
    {
        InitializeMetadata();
    }

    AEIntersect::AEIntersect(const AEIntersect& in_pattern, AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AESetOperation(in_pattern, std::move(in_left), std::move(in_right))
    {
        // The pattern supplies the settings, but the operands are new, so the metadata is set up
        // again for them.
        InitializeMetadata();
    }

    void AEIntersect::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitIntersect(this);
    }

    AESetOperation* AEIntersect::MakeOver(AERelationalExprPtr in_left, AERelationalExprPtr in_right) const
    {
        return new AEIntersect(*this, std::move(in_left), std::move(in_right));
    }

    Support::kelvo_wstring AEIntersect::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }
}
