#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* COMPARISON_UNIT = "AEComparison";

        /// The operand as a literal, or none. A literal is typed through the record it shares
        /// with literals of its shape, so a comparison with a number makes no record for it.
        const AELiteral* AsLiteral(const AEValueExpr& in_operand)
        {
            return (AE_NT_VX_LITERAL == in_operand.GetNodeType()) ? in_operand.GetAsLiteral() : nullptr;
        }

        bool IsCharacterLiteral(const AELiteral* in_literal)
        {
            return (nullptr != in_literal) && (PS_LITERAL_CHARSTR == in_literal->GetLiteralType());
        }
    }

    SEComparisonType SwapComparisonType(SEComparisonType in_type)
    {
        switch (in_type)
        {
            case SE_COMP_GT:
                return SE_COMP_LT;
            case SE_COMP_GE:
                return SE_COMP_LE;
            case SE_COMP_LT:
                return SE_COMP_GT;
            case SE_COMP_LE:
                return SE_COMP_GE;
            default:
                return in_type;
        }
    }

    SEComparisonType NegateComparisonType(SEComparisonType in_type)
    {
        switch (in_type)
        {
            case SE_COMP_EQ:
                return SE_COMP_NE;
            case SE_COMP_NE:
                return SE_COMP_EQ;
            case SE_COMP_GT:
                return SE_COMP_LE;
            case SE_COMP_GE:
                return SE_COMP_LT;
            case SE_COMP_LT:
                return SE_COMP_GE;
            case SE_COMP_LE:
                return SE_COMP_GT;
            default:
                PS_THROW_INVALID_ARG(COMPARISON_UNIT);
        }
    }

    AEComparison::AEComparison(
        DSIExtDataEngineContext* in_context,
        SEComparisonType in_comparisonType,
        AEValueListOwner in_left,
        AEValueListOwner in_right)
        : AEComparisonBase(std::move(in_left), std::move(in_right)), m_context(in_context), m_comparisonType(in_comparisonType)
    {
        InitializeMetadata();
    }

    void AEComparison::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitComparison(this);
    }

    AENode* AEComparison::Clone() const
    {
        return new AEComparison(*this);
    }

    Support::kelvo_wstring AEComparison::GetLogString() const
    {
        Support::kelvo_wstring text(AEGetNodeLogText(GetNodeType()));
        text += SEGetStringForComparisonType(m_comparisonType);
        return text;
    }

    bool AEComparison::IsEquivalent(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (!IsEqual(in_another))
        {
            return false;
        }
        const AEComparison& other = *in_another->GetAsBooleanExpr()->GetAsComparison();
        if (!m_left || !m_right || !other.m_left || !other.m_right)
        {
            return false;
        }
        if ((m_comparisonType == other.m_comparisonType) && m_left->IsEquivalent(other.m_left.get()) &&
            m_right->IsEquivalent(other.m_right.get()))
        {
            return true;
        }
        return (SwapComparisonType(other.m_comparisonType) == m_comparisonType) &&
               m_left->IsEquivalent(other.m_right.get()) && m_right->IsEquivalent(other.m_left.get());
    }

    void AEComparison::NegateComparison()
    {
        m_comparisonType = NegateComparisonType(m_comparisonType);
    }

    void AEComparison::InitializeMetadata()
    {
        KELVO_ASSERT(m_context);
        ICoercionHandler* handler = m_context->GetCustomBehaviorProvider()->GetCoercionHandler();
        KELVO_ASSERT(handler);
        const AEValueExpr& left = *m_left->GetElement(0);
        const AEValueExpr& right = *m_right->GetElement(0);

        const AELiteral* const leftLiteral = AsLiteral(left);
        const AELiteral* const rightLiteral = AsLiteral(right);
        const Support::SqlTypeMetadata& leftType = (nullptr != leftLiteral) ? leftLiteral->ReadTypeRecord() : *left.GetMetadata();
        const Support::SqlTypeMetadata& rightType = (nullptr != rightLiteral) ? rightLiteral->ReadTypeRecord() : *right.GetMetadata();
        std::unique_ptr<Support::SqlTypeMetadata> type = handler->CoerceComparisonType(&leftType, &rightType);
        if (!type)
        {
            type = AEMetadataUtils::CoerceTypeMetadataForComparison(
                leftType, rightType, IsCharacterLiteral(leftLiteral), IsCharacterLiteral(rightLiteral));
        }
        // Only read: a literal operand is given no column record of its own for it.
        const DSI::DSIColumnMetadata& leftColumn = left.ReadColumnMetadata();
        const DSI::DSIColumnMetadata& rightColumn = right.ReadColumnMetadata();
        std::unique_ptr<DSI::DSIColumnMetadata> colMetadata = leftColumn.Clone();
        AEMetadataUtils::CoerceColumnMetadata(
            AE_COMPARISON_OPERATION, type->GetSqlType(), !type->IsUnsigned(), leftColumn, rightColumn, *colMetadata);
        handler->CoerceComparisonColumnMetadata(&leftColumn, &rightColumn, colMetadata.get());
        SetCoercedMetadata(std::move(type));
        SetCoercedColumnMetadata(std::move(colMetadata));
    }
}
