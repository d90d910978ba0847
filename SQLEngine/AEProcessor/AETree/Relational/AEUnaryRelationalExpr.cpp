#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"

namespace Kelvo::SQLEngine
{
    AEUnaryRelationalExpr::AEUnaryRelationalExpr(AERelationalExprPtr&& in_operand) : AEUnaryRelationalExprBase(std::move(in_operand))
    {
    }

    void AEUnaryRelationalExpr::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        RequireOperand("AEUnaryRelationalExpr", __LINE__).SetDataNeeded(in_column, in_isNeeded);
    }

    AERelationalExpr& AEUnaryRelationalExpr::RequireOperand(const char* in_unit, int in_line) const
    {
        if (!m_operand)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(in_unit, in_line)));
        }
        return *m_operand;
    }
}
