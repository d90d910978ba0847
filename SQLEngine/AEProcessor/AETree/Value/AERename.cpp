#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* RENAME_UNIT = "AERename";

        /// The refusal of a rename without an operand, apart: the label's reading then takes
        /// no frame of its own.
        [[noreturn, gnu::noinline, gnu::cold]] void ThrowNoOperand()
        {
            PS_THROW_INVALID_OPR("GetColumnMetadata", RENAME_UNIT);
        }

        /// The refusal of an empty name, apart: the constructor then takes no frame for it.
        [[noreturn, gnu::noinline, gnu::cold]] void ThrowEmptyName()
        {
            PS_THROW_INVALID_ARG(RENAME_UNIT);
        }
    }

    AERename::AERename(AEValueExprPtr in_operand, kelvo_wstring in_name)
        : AEUnaryValueExpr(std::move(in_operand), ColumnRecord::ON_DEMAND), m_label(std::move(in_name))
    {
        SetContainsParameter(m_operand->ContainsParameter());
        // No column record yet (made on demand): the label is all a name sets here.
        if (0 == m_label.GetLength())
        {
            ThrowEmptyName();
        }
    }

    void AERename::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitRename(this);
    }

    AENode* AERename::Clone() const
    {
        return new AERename(*this);
    }

    kelvo_wstring AERename::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_RENAME)) + KeptLabel();
    }

    void AERename::SetName(const kelvo_wstring& in_name)
    {
        if (0 == in_name.GetLength())
        {
            ThrowEmptyName();
        }
        m_label = in_name;
        if (m_colMetadata)
        {
            m_colMetadata->m_name = in_name;
            m_colMetadata->m_label = in_name;
            m_colMetadata->m_unnamed = false;
        }
    }

    DSI::DSIColumnMetadata* AERename::GetColumnMetadata() const
    {
        if (!m_operand)
        {
            ThrowNoOperand();
        }
        const DSI::DSIColumnMetadata& source = *m_operand->GetColumnMetadata();
        if (!m_colMetadata)
        {
            // The record the rename would have held from its making: a default one under the
            // alias.
            std::unique_ptr<DSI::DSIColumnMetadata> record = std::make_unique<DSI::DSIColumnMetadata>();
            record->m_name = m_label;
            record->m_label = m_label;
            record->m_unnamed = false;
            m_colMetadata = std::move(record);
        }
        // Asked for several times per column: after the first copy the record only needs a
        // look, not another copy of every name (the labels always differ).
        // Equal but for the label it keeps and the unnamed flag it clears: copying the
        // operand's again would change nothing.
        if (m_colMetadata->m_unnamed || !m_colMetadata->IsEqualButLabel(source))
        {
            const kelvo_wstring label = m_colMetadata->m_label;
            *m_colMetadata = source;
            m_colMetadata->m_label = label;
            m_colMetadata->m_unnamed = false;
        }
        return m_colMetadata.get();
    }

    const kelvo_wstring& AERename::KeptLabel() const
    {
        // Once made, the record holds the label (a holder of the record may have written it).
        return m_colMetadata ? m_colMetadata->m_label : m_label;
    }

    const kelvo_wstring& AERename::OwnLabel() const
    {
        // The operand's record, copied under the rename for its other attributes, never
        // replaces the label: no comparison with it is needed. The operand is still asked for
        // it, as the copy asks (a reference whose relation is gone refuses); a literal makes
        // its record when first asked and never refuses, so it is not asked: making a record
        // nothing else reads was most of the cost of reading an alias of a constant.
        if (!m_operand)
        {
            ThrowNoOperand();
        }
        const AENodeType operandType = m_operand->GetNodeType();
        if ((AE_NT_VX_LITERAL != operandType) && (AE_NT_VX_INTERVAL_LITERAL != operandType))
        {
            static_cast<void>(m_operand->GetColumnMetadata());
        }
        return KeptLabel();
    }

    kelvo_wstring AERename::GetName() const
    {
        return OwnLabel();
    }

    const kelvo_wstring* AERename::GetKeptName() const
    {
        return &OwnLabel();
    }

    kelvo_wstring AERename::GetLabel() const
    {
        return OwnLabel();
    }

    bool AERename::IsUnnamed() const
    {
        return false;
    }

    bool AERename::IsIntervalValue() const
    {
        // The type is the operand's, as GetMetadata answers it; without an operand that asks
        // the same way and fails the same way.
        const AEValueExpr* const operand = GetOperand();
        return (nullptr == operand) ? AEUnaryValueExpr::IsIntervalValue() : operand->IsIntervalValue();
    }
}
