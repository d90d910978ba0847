/*
 * Implements a single column assignment and the ordered list of them that update branches use. A
 * clause adapts its value to its column as soon as it is built; the list can repeat that step for
 * DEFAULT markers and, when validated, rejects a column assigned twice.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"

#include <set>
#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEAssignment.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AESetClause::AESetClause(Support::SharedPtr<AEColumn> in_column, AEValueExprPtr in_value)
        : AESetClauseBase(std::move(in_column), std::move(in_value))
    {
        // The base constructor has already refused null operands, so both can be dereferenced
        // here.
        AEAdaptAssignedValue(*GetValue(), *GetColumn()->GetMetadata());
    }

    void AESetClause::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSetClause(this);
    }

    AENode* AESetClause::Clone() const
    {
        // A plain copy; the strict check is left to the Clone of the statements.
        return new AESetClause(*this);
    }

    Support::kelvo_wstring AESetClause::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_SET_CLAUSE));
    }

    void AESetClauseList::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSetClauseList(this);
    }

    AENode* AESetClauseList::Clone() const
    {
        return new AESetClauseList(*this);
    }

    Support::kelvo_wstring AESetClauseList::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_SET_CLAUSE_LIST));
    }

    void AESetClauseList::Validate()
    {
        // An empty list must not be validated.
        KELVO_ASSERT(0 != GetChildCount());
        std::set<std::u16string> names;
        for (std::size_t index = 0; index < GetSize(); ++index)
        {
            const Support::kelvo_wstring name = GetElement(index)->GetColumn()->GetName();
            // For SET a = 1, b = 2, a = 3 the insertion fails at index 2 and the error names a.
            if (!names.insert(name.GetAsPlatformWString()).second)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATED_UPDATE_COL_NAME), AEMakeTextParams({name}));
            }
        }
        // The clauses themselves are validated only once the names are known to be distinct.
        AENode::Validate();
    }

    void AESetClauseList::UpdateDefaultMetadata()
    {
        for (std::size_t index = 0; index < GetSize(); ++index)
        {
            AESetClause* setClause = GetElement(index);
            KELVO_ASSERT(setClause && (2 == setClause->GetChildCount()));
            // Other values are left alone, including literals, which the clause constructor has
            // already passed through AEAdaptAssignedValue.
            if (AE_NT_VX_DEFAULT == setClause->GetValue()->GetNodeType())
            {
                AEAdaptAssignedValue(*setClause->GetValue(), *setClause->GetColumn()->GetMetadata());
            }
        }
    }
}
