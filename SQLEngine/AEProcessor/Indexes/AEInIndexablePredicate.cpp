/*
 * Builds the index predicate for an IN list by copying the list's element pointers, not the
 * expressions, which must therefore outlive the predicate.
 */
#include "SQLEngine/AEProcessor/Indexes/AEInIndexablePredicate.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Called from the member initializer, so it has to do its own checks before it reads the
        // list.
        std::vector<AEValueExpr*> ListValues(AEInPredicate* in_inPredicate)
        {
            const AENode* right = (nullptr == in_inPredicate) ? nullptr : in_inPredicate->GetRightOperand();
            // The node type is tested before the static_cast below, which checks nothing itself; a
            // right operand of another kind ends here.
            if ((nullptr == right) || (AE_NT_VALUELIST != right->GetNodeType()))
            {
                PS_THROW_INVALID_ARG("AEInIndexablePredicate");
            }
            const auto* list = static_cast<const AEValueList*>(right);
            std::vector<AEValueExpr*> values;
            values.reserve(list->GetSize());
            for (std::size_t i = 0; i < list->GetSize(); ++i)
            {
                values.push_back(list->GetElement(i));
            }
            return values;
        }
    }

    AEInIndexablePredicate::AEInIndexablePredicate(AEInPredicate* in_inPredicate, AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        : AEIndexablePredicate(AE_IPK_IN_LIST, in_inPredicate, in_relation, in_column), m_values(ListValues(in_inPredicate))
    {
    }
}
