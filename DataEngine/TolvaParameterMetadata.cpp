/*
 * Turns one row of a procedure's parameter description into the values SQLProcedureColumns
 * reports, and maps the server's mode texts to ODBC parameter kinds. The constructor derives every
 * reported value once, so the getters only hand back stored members. Both static mappings share
 * one decision: the binding direction is computed from the column type, so the two can differ only
 * for an unrecognised mode.
 */
#include "DataEngine/TolvaParameterMetadata.h"

#include <sql.h>
#include <sqlext.h>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    // The two sizes prefer opposite sources: with precision 10 and octet length 20, the buffer
    // length is 20 but the column size is 10. An absent comment or default becomes a
    // default-constructed string.
    TolvaParameterMetadata::TolvaParameterMetadata(std::uint16_t in_ordinal,
                                                   std::int32_t in_direction,
                                                   std::int16_t in_sqlType,
                                                   bool in_isUnsigned,
                                                   const TolvaProcedureParameter& in_record,
                                                   bool in_hasDefault)
        : DSIExtParameterMetadata(in_ordinal, in_direction, in_sqlType, in_isUnsigned, in_hasDefault),
          m_remarks(in_record.m_comment.value_or(kelvo_wstring())),
          m_columnType(GetColumnTypeOf(in_record.m_mode, in_record.m_isResult)),
          m_bufferLength((in_record.m_characterOctetLength > 0) ? static_cast<std::int32_t>(in_record.m_characterOctetLength)
                                                                 : in_record.m_numericPrecision),
          m_decimalDigits(static_cast<std::int16_t>(in_record.m_numericScale)),
          m_radix(in_record.m_numericPrecisionRadix),
          m_columnDefault(in_record.m_default.value_or(kelvo_wstring())),
          m_typeName(kelvo_wstring::CreateFromUTF8(in_record.m_dataType)),
          // The low 32 bits, as the ODBC column is 32-bit.
          m_columnSize((in_record.m_numericPrecision > 0) ? in_record.m_numericPrecision
                                                           : static_cast<std::int32_t>(in_record.m_characterMaximumLength)),
          m_octetLength(static_cast<std::int32_t>(in_record.m_characterOctetLength))
    {
    }

    TolvaParameterMetadata::~TolvaParameterMetadata() = default;

    const kelvo_wstring& TolvaParameterMetadata::GetRemarks() const
    {
        return m_remarks;
    }

    std::int16_t TolvaParameterMetadata::GetColumnTypeOf(const std::string& in_mode, const std::string& in_isResult)
    {
        // Tested first because a result row may also carry a mode, which must not decide its kind.
        if (Support::EqualsNoCase(in_isResult, "yes"))
        {
            return SQL_RETURN_VALUE;
        }
        if (Support::EqualsNoCase(in_mode, "inout"))
        {
            return SQL_PARAM_INPUT_OUTPUT;
        }
        if (Support::EqualsNoCase(in_mode, "out"))
        {
            return SQL_PARAM_OUTPUT;
        }
        if (Support::EqualsNoCase(in_mode, "in"))
        {
            return SQL_PARAM_INPUT;
        }
        return SQL_PARAM_TYPE_UNKNOWN;
    }

    std::int32_t TolvaParameterMetadata::GetDirectionOf(const std::string& in_mode, const std::string& in_isResult)
    {
        const std::int16_t columnType = GetColumnTypeOf(in_mode, in_isResult);
        // A mode such as "variadic" is reported as SQL_PARAM_TYPE_UNKNOWN but bound as
        // SQL_PARAM_INPUT; a return value stays SQL_RETURN_VALUE in both.
        return (SQL_PARAM_TYPE_UNKNOWN == columnType) ? SQL_PARAM_INPUT : columnType;
    }
}
