#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    AEBinaryRelationalExpr::AEBinaryRelationalExpr(AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AEBinaryRelationalExprBase(std::move(in_left), std::move(in_right))
    {
    }

    AEBinaryRelationalExpr::AEBinaryRelationalExpr(
        const AEBinaryRelationalExpr& in_pattern,
        AERelationalExprPtr in_left,
        AERelationalExprPtr in_right)
        : AEBinaryRelationalExprBase(
              std::move(in_left),
              std::move(in_right),
              static_cast<const AERelationalExpr&>(in_pattern))
    {
    }

    void AEBinaryRelationalExpr::RequireOperands(const char* in_unit, int in_line) const
    {
        if (!m_left || !m_right)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(in_unit, in_line)));
        }
    }

    std::uint16_t AEBinaryRelationalExpr::GetSideBySideColumnCount(const char* in_unit) const
    {
        RequireOperands(in_unit, __LINE__);
        return AESumColumnCounts(m_left->GetColumnCount(), m_right->GetColumnCount());
    }

    DSI::IColumn* AEBinaryRelationalExpr::GetSideBySideColumn(std::uint16_t in_column, const char* in_unit) const
    {
        RequireOperands(in_unit, __LINE__);
        const std::uint32_t leftCount = m_left->GetColumnCount();
        if (in_column < leftCount)
        {
            return m_left->GetColumn(in_column);
        }
        if (in_column < leftCount + m_right->GetColumnCount())
        {
            return m_right->GetColumn(static_cast<std::uint16_t>(in_column - leftCount));
        }
        KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(in_unit, __LINE__)));
    }

    void AEBinaryRelationalExpr::SetSideBySideDataNeeded(std::uint16_t in_column, bool in_isNeeded, const char* in_unit)
    {
        RequireOperands(in_unit, __LINE__);
        const std::uint16_t leftCount = m_left->GetColumnCount();
        if (in_column < leftCount)
        {
            m_left->SetDataNeeded(in_column, in_isNeeded);
            return;
        }
        m_right->SetDataNeeded(static_cast<std::uint16_t>(in_column - leftCount), in_isNeeded);
    }

    bool AEBinaryRelationalExpr::FindSideBySideQColumn(
        const AEQColumnName& in_name,
        bool in_plain,
        bool in_quoted,
        AEColumnInfo& io_columnInfo,
        const char* in_unit) const
    {
        if (0 == in_name.m_column.GetLength())
        {
            KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(in_unit, __LINE__)));
        }
        RequireOperands(in_unit, __LINE__);
        // The left operand first: a name both have resolves to the left.
        if (m_left->FindQColumn(in_name, in_plain, in_quoted, io_columnInfo))
        {
            return true;
        }
        return m_right->FindQColumn(in_name, in_plain, in_quoted, io_columnInfo);
    }
}
