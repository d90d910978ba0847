/*
 * Builds a stored procedure's parameter list from the text rows of the server's parameters answer
 * and exposes it to the SQL engine. Each row is read into a typed record, the record yields the
 * SQL type, direction and sizes, and the result is stored as driver-specific metadata. The engine
 * receives a separate list of base-class copies, made on first request. The object only describes
 * a procedure: it offers no results, and Execute ends in an exception.
 */
#include "DataEngine/TolvaProcedure.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <sql.h>

#include "DSI/DSIExceptionUtilities.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        // Columns of the parameters answer after catalog, schema and procedure name.
        enum ProcedureParameterColumn : std::size_t
        {
            // Values count up from here, ending with COMMENT at 15, and must follow the column
            // order of the answer; an entry inserted in the middle shifts all those after it.
            PARAMETER_NAME = 3,
            PARAMETER_MODE,
            IS_RESULT,
            DATA_TYPE,
            FULL_DATA_TYPE,
            NUMERIC_PRECISION,
            NUMERIC_PRECISION_RADIX,
            NUMERIC_SCALE,
            CHARACTER_MAXIMUM_LENGTH,
            CHARACTER_OCTET_LENGTH,
            ORDINAL_POSITION,
            PARAMETER_DEFAULT,
            COMMENT
        };

        // A row that is too short and a NULL cell both read as empty text. The bounds test has to
        // come before the cell is touched.
        std::string ProcedureCellText(const std::vector<std::optional<std::string>>& in_row, std::size_t in_column)
        {
            return ((in_column < in_row.size()) && in_row[in_column]) ? *in_row[in_column] : std::string();
        }

        /// A number cell; NULL or text that is no number reads as 0.
        std::int64_t ProcedureCellNumber(const std::vector<std::optional<std::string>>& in_row, std::size_t in_column)
        {
            const std::string text = ProcedureCellText(in_row, in_column);
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be consumed: "10" gives 10, while "10a" stops early and gives 0.
            // Empty text and values beyond 64 bits report an error and also give 0.
            return ((std::errc() == error) && (end == text.data() + text.size())) ? value : 0;
        }

        // NULL, missing and empty cells all give no value, which the constructor relies on to
        // decide whether a parameter has a default.
        std::optional<kelvo_wstring> ProcedureCellWide(const std::vector<std::optional<std::string>>& in_row,
                                                       std::size_t in_column)
        {
            const std::string text = ProcedureCellText(in_row, in_column);
            if (text.empty())
            {
                return std::nullopt;
            }
            return kelvo_wstring::CreateFromUTF8(text);
        }
    }

    TolvaProcedureParameter TolvaProcedure::ReadParameterRecord(const std::vector<std::optional<std::string>>& in_row)
    {
        TolvaProcedureParameter record;
        record.m_name = ProcedureCellText(in_row, PARAMETER_NAME);
        record.m_mode = ProcedureCellText(in_row, PARAMETER_MODE);
        record.m_isResult = ProcedureCellText(in_row, IS_RESULT);
        record.m_dataType = ProcedureCellText(in_row, DATA_TYPE);
        record.m_fullDataType = ProcedureCellText(in_row, FULL_DATA_TYPE);
        record.m_numericPrecision = static_cast<std::int32_t>(ProcedureCellNumber(in_row, NUMERIC_PRECISION));
        record.m_numericPrecisionRadix = static_cast<std::int32_t>(ProcedureCellNumber(in_row, NUMERIC_PRECISION_RADIX));
        record.m_numericScale = static_cast<std::int32_t>(ProcedureCellNumber(in_row, NUMERIC_SCALE));
        // Both character lengths stay 64-bit in the record; narrowing is left to the places that
        // use them.
        record.m_characterMaximumLength = ProcedureCellNumber(in_row, CHARACTER_MAXIMUM_LENGTH);
        record.m_characterOctetLength = ProcedureCellNumber(in_row, CHARACTER_OCTET_LENGTH);
        record.m_ordinalPosition = static_cast<std::int32_t>(ProcedureCellNumber(in_row, ORDINAL_POSITION));
        record.m_default = ProcedureCellWide(in_row, PARAMETER_DEFAULT);
        record.m_comment = ProcedureCellWide(in_row, COMMENT);
        return record;
    }

    // Parameters keep the order of the answer's rows; the ordinal is stored but not used for
    // sorting.
    TolvaProcedure::TolvaProcedure(const kelvo_wstring& in_catalogName,
                                   const kelvo_wstring& in_schemaName,
                                   const TolvaStoredProcedureDescription& in_description,
                                   const TolvaSettings& in_settings)
        : DSIExtProcedure(in_catalogName, in_schemaName, kelvo_wstring::CreateFromUTF8(in_description.m_name)),
          m_remarks(in_description.m_remarks)
    {
        m_parameters.reserve(in_description.m_parameterRows.size());
        for (const std::vector<std::optional<std::string>>& row : in_description.m_parameterRows)
        {
            const TolvaProcedureParameter record = ReadParameterRecord(row);
            // The type is looked up by the full type text, while the reported type name comes from
            // the shorter m_dataType.
            const std::int16_t sqlType = TolvaHiveResultSetUtilities::GetSqlTypeForTypeName(record.m_fullDataType, in_settings);
            const bool hasDefault = record.m_default.has_value();
            TolvaParameterMetadata& parameter = m_parameters.emplace_back(
                static_cast<std::uint16_t>(record.m_ordinalPosition),
                TolvaParameterMetadata::GetDirectionOf(record.m_mode, record.m_isResult), sqlType, false, record, hasDefault);
            parameter.SetName(kelvo_wstring::CreateFromUTF8(record.m_name));
            // Length and precision prefer different sources. A row with maximum length 255 and
            // octet length 1020 gets length 255 and precision 1020; one with only numeric
            // precision 10 gets 10 for both.
            parameter.SetLength((record.m_numericPrecision > 0) ? record.m_numericPrecision : record.m_characterMaximumLength);
            parameter.SetNullability(SQL_NULLABLE_UNKNOWN);
            const std::int64_t precision =
                (record.m_characterOctetLength > 0) ? record.m_characterOctetLength : record.m_numericPrecision;
            // The engine's precision is 16-bit; a longer octet length is kept in the
            // parameter's own octet length.
            parameter.SetPrecision(static_cast<std::int16_t>(std::min<std::int64_t>(precision, INT16_MAX)));
        }
    }

    TolvaProcedure::~TolvaProcedure() = default;

    // A vector of derived objects cannot be passed as a vector of their base, so the base parts
    // are copied into a second list. The returned pointer refers to a member and is valid only
    // while this procedure lives; changes made through it do not reach m_parameters.
    std::vector<SQLEngine::DSIExtParameterMetadata>* TolvaProcedure::GetParameters()
    {
        if (m_parameters.empty())
        {
            return nullptr;
        }
        // Filled once, so later calls return the same list, including anything the caller changed
        // in it.
        if (m_baseParameters.empty())
        {
            m_baseParameters.reserve(m_parameters.size());
            for (const TolvaParameterMetadata& parameter : m_parameters)
            {
                m_baseParameters.emplace_back(static_cast<const SQLEngine::DSIExtParameterMetadata&>(parameter));
            }
        }
        return &m_baseParameters;
    }

    // The arguments are left untouched, so no output parameter is ever written.
    void TolvaProcedure::Execute(SQLEngine::DSIExtProcedureArguments& /* in_arguments */)
    {
        DSI::DSIExceptionUtilities::DSIThrowFunctionNotSupportedException();
    }

    DSI::DSIResults* TolvaProcedure::GetResultsImpl()
    {
        // Consistent with Execute, which never completes and so has no results to offer.
        return nullptr;
    }
}
