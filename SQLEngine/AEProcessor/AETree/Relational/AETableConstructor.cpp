#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* CONSTRUCTOR_UNIT = "AETableConstructor";
    }

    AETableConstructor::AETableConstructor(std::unique_ptr<AEValueList> in_row) : AETableConstructorBase(std::move(in_row))
    {
    }

    void AETableConstructor::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitTableConstructor(this);
    }

    AENode* AETableConstructor::Clone() const
    {
        return new AETableConstructor(*this);
    }

    Support::kelvo_wstring AETableConstructor::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_TABLE_CONSTRUCTOR));
    }

    const AEValueList& AETableConstructor::Row(int in_line) const
    {
        if (!m_operand)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(CONSTRUCTOR_UNIT, in_line)));
        }
        return *m_operand;
    }

    std::uint16_t AETableConstructor::GetColumnCount() const
    {
        return Row(__LINE__).GetColumnCount();
    }

    DSI::IColumn* AETableConstructor::GetColumn(std::uint16_t in_column) const
    {
        const AEValueList& row = Row(__LINE__);
        if (in_column >= row.GetSize())
        {
            PS_THROW_INVALID_ARG(CONSTRUCTOR_UNIT);
        }
        return row.GetElement(in_column);
    }
}
