#pragma once

#include <cstdint>

#include "HiveClient/TolvaProcedureCatalog.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    /// One parameter of a stored procedure, with what SQLProcedureColumns reports beside
    /// what the SQL engine keeps to bind a call: remarks, COLUMN_TYPE, sizes, radix, the
    /// default and the server's type name, all taken from one row of the server's
    /// information_schema parameters answer.
    class TolvaParameterMetadata : public SQLEngine::DSIExtParameterMetadata
    {
    public:
        /// The direction is the ODBC parameter kind (1 input, 2 input/output, 4 output,
        /// 5 return value); the record is the server's row.
        TolvaParameterMetadata(std::uint16_t in_ordinal,
                               std::int32_t in_direction,
                               std::int16_t in_sqlType,
                               bool in_isUnsigned,
                               const TolvaProcedureParameter& in_record,
                               bool in_hasDefault);

        ~TolvaParameterMetadata() override;

        TolvaParameterMetadata(const TolvaParameterMetadata&) = default;
        TolvaParameterMetadata& operator=(const TolvaParameterMetadata&) = default;
        TolvaParameterMetadata(TolvaParameterMetadata&&) noexcept = default;
        TolvaParameterMetadata& operator=(TolvaParameterMetadata&&) noexcept = default;

        /// The parameter's comment; NULL when the server gave none.
        virtual const Support::kelvo_wstring& GetRemarks() const;

        /// SQLProcedureColumns' COLUMN_TYPE of the mode and is_result texts (ASCII case
        /// ignored): is_result "yes" is a return value whatever the mode; otherwise "inout",
        /// "out" and "in", and SQL_PARAM_TYPE_UNKNOWN for anything else.
        static std::int16_t GetColumnTypeOf(const std::string& in_mode, const std::string& in_isResult);

        /// The kind the SQL engine binds the parameter as: like GetColumnTypeOf, but an
        /// unknown mode binds as input.
        static std::int32_t GetDirectionOf(const std::string& in_mode, const std::string& in_isResult);

        std::int16_t GetColumnType() const
        {
            return m_columnType;
        }

        std::int32_t GetBufferLength() const
        {
            return m_bufferLength;
        }

        std::int16_t GetDecimalDigits() const
        {
            return m_decimalDigits;
        }

        std::int32_t GetRadix() const
        {
            return m_radix;
        }

        const Support::kelvo_wstring& GetColumnDefault() const
        {
            return m_columnDefault;
        }

        const Support::kelvo_wstring& GetTypeName() const
        {
            return m_typeName;
        }

        std::int32_t GetColumnSize() const
        {
            return m_columnSize;
        }

        std::int32_t GetOctetLength32() const
        {
            return m_octetLength;
        }

    private:
        Support::kelvo_wstring m_remarks;
        std::int16_t m_columnType;
        /// character_octet_length when above 0, else numeric_precision.
        std::int32_t m_bufferLength;
        std::int16_t m_decimalDigits;
        std::int32_t m_radix;
        Support::kelvo_wstring m_columnDefault;
        Support::kelvo_wstring m_typeName;
        /// numeric_precision when above 0, else character_maximum_length.
        std::int32_t m_columnSize;
        std::int32_t m_octetLength;
    };
}
