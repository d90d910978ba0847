#pragma once

#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// A select-list expression under a new name (its alias): the value and type are the
    /// operand's, the column name and label the alias.
    class AERename : public AEUnaryValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand or an empty name. The name is taken
        /// by value: a made name (an alias read, EXPR_n) moves in rather than being held twice.
        AERename(AEValueExprPtr in_operand, Support::kelvo_wstring in_name);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_RENAME)

        /// "AERename: " and the label.
        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Rename)

        /// SEInvalidArgumentException for an empty name.
        void SetName(const Support::kelvo_wstring& in_name);

        /// The operand's column metadata under the alias: refreshed from the operand when
        /// that changed, the label kept.
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;

        Support::kelvo_wstring GetName() const override;
        const Support::kelvo_wstring* GetKeptName() const override;
        Support::kelvo_wstring GetLabel() const override;
        bool IsUnnamed() const override;
        /// The operand's answer: its type is the operand's.
        bool IsIntervalValue() const override;

    private:
        AERename(const AERename& in_other) = default;

        /// The alias, read where the rename keeps it.
        const Support::kelvo_wstring& OwnLabel() const;

        /// The label as the rename holds it, without asking the operand.
        const Support::kelvo_wstring& KeptLabel() const;

        // The alias, kept apart from the column record: the record (the operand's under the
        // alias) is made when first asked for, and a statement that only reads the alias, as
        // one that names an unnamed select item does, makes none.
        Support::kelvo_wstring m_label;
    };
}
