#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"

#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* SET_OPERATION_UNIT = "AESetOperation";
    }

    AESetOperation::AESetOperation(
        ICoercionHandler* in_handler,
        AERelationalExprPtr in_left,
        AERelationalExprPtr in_right,
        bool in_isAll,
        std::int32_t in_lookupCode,
        std::int32_t in_sqlError)
        : AEBinaryRelationalExpr(std::move(in_left), std::move(in_right)),
          m_isAll(in_isAll),
          m_coercionHandler(in_handler),
          m_lookupCode(in_lookupCode),
          m_sqlError(in_sqlError)
    {
        InitializeMetadata();
    }

    AESetOperation::AESetOperation(const AESetOperation& in_other)
        : AEBinaryRelationalExpr(in_other),
          m_isAll(in_other.m_isAll),
          m_coercionHandler(in_other.m_coercionHandler),
          m_lookupCode(in_other.m_lookupCode),
          m_sqlError(in_other.m_sqlError)
    {
        InitializeMetadata();
    }

    AESetOperation::~AESetOperation() = default;

    void AESetOperation::InitializeMetadata()
    {
        if (nullptr == m_coercionHandler)
        {
            PS_THROW_INVALID_ARG(SET_OPERATION_UNIT);
        }
        m_columns = AEMetadataUtils::GetMetadataColsForSetOperation(*m_coercionHandler, *m_left, *m_right, m_lookupCode, m_sqlError);
    }

    std::uint16_t AESetOperation::GetColumnCount() const
    {
        return m_columns->GetColumnCount();
    }

    DSI::IColumn* AESetOperation::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            PS_THROW_INVALID_ARG(SET_OPERATION_UNIT);
        }
        return m_columns->GetColumn(in_column);
    }

    void AESetOperation::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        m_left->SetDataNeeded(in_column, in_isNeeded);
        m_right->SetDataNeeded(in_column, in_isNeeded);
    }
}
