#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The rows of the operand that satisfy a condition (WHERE, HAVING). Children: 0 the
    /// operand, 1 the condition.
    class AESelect : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand or condition.
        AESelect(AERelationalExprPtr in_operand, AEBooleanExprPtr in_condition);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        /// The operand goes first: its relations tell the references of the node's own
        /// expressions at once that they are gone, instead of each reference unregistering.
        /// In line: folded into the deleting destructor.
        ~AESelect() override
        {
            m_operand.reset();
        }

        AE_NODE_KIND_IS(AE_NT_RX_SELECT)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return 2;
        }

        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(Select)

        /// The operand's; AEInvalidAetException without one.
        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IIndexMetadataList& GetIndexes() override;

        AEBooleanExpr* GetSelectCond() const
        {
            return m_condition.get();
        }

        /// SEInvalidArgumentException for null; SEInvalidOperationException ("SetSelectCond")
        /// while a condition is held.
        void SetSelectCond(AEBooleanExprPtr in_condition);

        /// SEInvalidOperationException ("TakeSelectCond") when none is held.
        AEBooleanExprPtr TakeSelectCond();

    private:
        AESelect(const AESelect& in_other);

        AEBooleanExprPtr m_condition;
    };
}
