/*
 * Implements the node that compares a value with the rows of a subquery under a quantifier.
 * Construction stores the operands, operator and quantifier, then settles the comparison type and
 * its column metadata. It shares AEInPredicate's static helpers for listing the subquery's columns
 * and for the engine's type rules, so a change to those affects both predicates.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    AEQuantifiedComparison::AEQuantifiedComparison(
        DSIExtDataEngineContext* in_context,
        SEComparisonType in_comparisonType,
        SECompQuantifier in_quantifier,
        std::unique_ptr<AEValueList> in_left,
        AERelationalExprPtr in_subquery)
        : AEQuantifiedComparisonBase(std::move(in_left), std::move(in_subquery)),
          m_context(in_context),
          m_comparisonType(in_comparisonType),
          m_quantifier(in_quantifier)
    {
        InitializeMetadata();
    }

    void AEQuantifiedComparison::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitQuantifiedComparison(this);
    }

    AENode* AEQuantifiedComparison::Clone() const
    {
        return new AEQuantifiedComparison(*this);
    }

    Support::kelvo_wstring AEQuantifiedComparison::GetLogString() const
    {
        // The operator is appended to the node's text, but the quantifier is not, so ALL and ANY
        // log alike.
        Support::kelvo_wstring text(AEGetNodeLogText(GetNodeType()));
        text += SEGetStringForComparisonType(m_comparisonType);
        return text;
    }

    void AEQuantifiedComparison::InitializeMetadata()
    {
        KELVO_ASSERT(m_context);
        ICoercionHandler* handler = m_context->GetCustomBehaviorProvider()->GetCoercionHandler();
        KELVO_ASSERT(handler);
        const AEValueExpr& leftValue = *m_left->GetElement(0);
        const Support::SqlTypeMetadata& left = *leftValue.GetMetadata();

        // The subquery's query holds the columns; a bare relation stands for itself.
        const AERelationalExpr& query = (AE_NT_RX_SUBQUERY == m_right->GetNodeType())
            ? *m_right->GetChild(0)->GetAsRelationalExpr()
            : *m_right;
        // Throws for a relation without columns, which is what makes the front() calls below
        // valid.
        const std::vector<AEInPredicate::RightValue> values = AEInPredicate::GetRelationValues(query);

        std::unique_ptr<DSI::DSIColumnMetadata> rightColMetadata;
        // The handler is asked first, with the left value and the first column. A null result
        // hands the decision to the engine's rules.
        std::unique_ptr<Support::SqlTypeMetadata> type = handler->CoerceComparisonType(&left, values.front().m_metadata);
        if (type)
        {
            // Column metadata is requested only once the handler has settled on this value, since
            // a literal creates its record on request.
            rightColMetadata = values.front().m_column->GetColumnMetadata()->Clone();
        }
        else
        {
            // Considers every right value and also fills rightColMetadata, so both branches leave
            // it set for the steps below.
            type = AEInPredicate::ComputeStandardType(left, values, rightColMetadata);
        }
        // A copy of the left value's column metadata is the starting point; the engine's rules
        // change it before the handler does.
        std::unique_ptr<DSI::DSIColumnMetadata> colMetadata = leftValue.GetColumnMetadata()->Clone();
        AEMetadataUtils::CoerceColumnMetadata(
            AE_COMPARISON_OPERATION,
            type->GetSqlType(),
            !type->IsUnsigned(),
            *leftValue.GetColumnMetadata(),
            *rightColMetadata,
            *colMetadata);
        handler->CoerceComparisonColumnMetadata(leftValue.GetColumnMetadata(), rightColMetadata.get(), colMetadata.get());
        // The type is moved away only now, because the column metadata step above still reads its
        // SQL type and signedness.
        SetCoercedMetadata(std::move(type));
        SetCoercedColumnMetadata(std::move(colMetadata));
    }
}
