/*
 * Converts an output parameter's whole value in one call. SetTarget must come first: it binds the
 * target and picks the converter, which Convert then reuses until a target of another C type
 * arrives. Both read the value through the adaptor and restart it beforehand, since one conversion
 * uses up its single delivery.
 */
#include "ODBC/Output/DirectOutputConverter.h"

#include "DSI/IConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Output/OutputParamAdaptor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::ODBC
{
    DirectOutputConverter::DirectOutputConverter(
        DSI::IConnection& in_connection,
        DiagManager& in_diagManager,
        std::uint16_t in_parameterNumber,
        Support::SqlData& in_value) :
        OutputConverter(
            in_connection, in_diagManager, in_parameterNumber, std::make_unique<OutputParamAdaptor>(in_value, in_parameterNumber))
    {
    }

    DirectOutputConverter::~DirectOutputConverter() = default;

    void DirectOutputConverter::SetTarget(Support::SqlCData& in_target)
    {
        m_target = &in_target;
        const std::int16_t cType = in_target.GetMetadata()->GetCType();
        // m_cType alone cannot decide this, as its initial 0 does not mean that a converter
        // exists.
        if ((nullptr != m_sqlToCConverter) && (cType == m_cType))
        {
            return;
        }
        // The adaptor hands the value out once per conversion: peek at the holder instead.
        m_adaptor->Restart();
        Support::SqlData* const value = m_adaptor->GetData(0, 0);
        m_adaptor->Restart();
        m_sqlToCConverter = m_connection.GetSqlConverterFactory()->CreateNewSqlToCConverter(*value, in_target, &m_diagManager);
        // Set only once the factory has returned, so a throw leaves the old converter and its C
        // type paired.
        m_cType = cType;
    }

    std::int32_t DirectOutputConverter::Convert(SQLLEN* out_length, SQLLEN* out_indicator, std::int32_t in_row)
    {
        KELVO_ASSERT((nullptr != m_sqlToCConverter) && (nullptr != m_target));
        m_row = in_row;
        m_adaptor->Restart();
        // The size is the largest a 32-bit count can state, so the value is asked for in one read.
        Support::SqlData* const value = m_adaptor->GetData(0, 0xFFFFFFFFu);
        const std::unique_ptr<Support::ConversionResult> result = m_sqlToCConverter->Convert(*value, *m_target);
        if (nullptr != result)
        {
            // An error throws here, before the length or the indicator is written.
            result->Check(&m_diagManager, static_cast<std::int16_t>(m_number), m_row, true);
        }
        if (nullptr != out_length)
        {
            const std::int64_t converted = m_target->GetConvertedLength();
            // A negative converted length marks an overflow: never a raw negative number.
            *out_length = (m_adaptor->DataRemaining() || (converted < 0)) ? SQL_NO_TOTAL : static_cast<SQLLEN>(converted);
        }
        // Comes after the length is stored: if both pointers name the same variable, SQL_NULL_DATA
        // is what remains in it.
        if (m_target->IsNull())
        {
            return SetNullIndicator(out_indicator);
        }
        return 0;
    }
}
