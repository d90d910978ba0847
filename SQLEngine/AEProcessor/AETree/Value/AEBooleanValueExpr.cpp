/*
 * Lets a search condition stand where a value is expected, with BIT as its type. The node holds
 * the condition through a single slot that the constructor and SetOperand fill and TakeOperand
 * empties. While the slot is empty, GetChild and TakeOperand throw and Validate rejects the node,
 * so a caller that takes the condition out has to install another before the tree is used again.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"

#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* BOOLEAN_VALUE_UNIT = "AEBooleanValueExpr";
    }

    AEBooleanValueExpr::AEBooleanValueExpr(AEBooleanExprPtr in_operand)
    {
        SetOperand(std::move(in_operand));
        SetTypeMetadata(AEMetadataUtils::MakeMetadata(SQL_BIT, false));
    }

    // The condition is cloned with the new node as its owner, so changing the copy's condition
    // leaves the original's alone.
    AEBooleanValueExpr::AEBooleanValueExpr(const AEBooleanValueExpr& in_other)
        : AEValueExpr(in_other), m_operand(AETemplateDetail::CloneChild(in_other.m_operand, this))
    {
    }

    AEBooleanValueExpr::~AEBooleanValueExpr() = default;

    void AEBooleanValueExpr::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitBooleanValue(this);
    }

    AENode* AEBooleanValueExpr::Clone() const
    {
        return new AEBooleanValueExpr(*this);
    }

    Support::kelvo_wstring AEBooleanValueExpr::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    const AENode* AEBooleanValueExpr::GetChild(std::uint32_t in_index) const
    {
        if (0 != in_index)
        {
            // The index is checked before the slot, so a wrong index is reported as a bad argument
            // even while the condition is taken out.
            PS_THROW_INVALID_ARG(BOOLEAN_VALUE_UNIT);
        }
        if (!m_operand)
        {
            PS_THROW_INVALID_OPR("GetChild", BOOLEAN_VALUE_UNIT);
        }
        return m_operand.get();
    }

    AENode* AEBooleanValueExpr::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEBooleanValueExpr*>(this)->GetChild(in_index));
    }

    void AEBooleanValueExpr::Validate()
    {
        if (!m_operand || !m_typeMetadata)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
        }
        // The base validation comes last, when an operand and a type are known to exist.
        AEValueExpr::Validate();
    }

    void AEBooleanValueExpr::SetOperand(AEBooleanExprPtr in_operand)
    {
        m_operand = AETemplateDetail::Attach(std::move(in_operand), this);
    }

    AEBooleanExprPtr AEBooleanValueExpr::TakeOperand()
    {
        if (!m_operand)
        {
            PS_THROW_INVALID_OPR("TakeOperand", BOOLEAN_VALUE_UNIT);
        }
        return std::move(m_operand);
    }
}
