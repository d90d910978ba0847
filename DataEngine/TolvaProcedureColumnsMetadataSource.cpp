/*
 * Flattens the helper's list of stored procedures into one row per parameter. Two cursors give the
 * current row: the procedure last taken from the helper, and m_position in that procedure's
 * parameter list. Move advances the position and, once the list is used up, pulls further
 * procedures until one has a parameter or the helper runs out. GetMetadata then maps a column tag
 * to a value of the current procedure or parameter, so it must follow a Move that returned true.
 */
#include "DataEngine/TolvaProcedureColumnsMetadataSource.h"

#include <sqlext.h>

#include "DataEngine/TolvaMetadataHelper.h"
#include "DataEngine/TolvaProcedure.h"
#include "DataEngine/TolvaProceduresMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* PROCEDURE_COLUMNS_SOURCE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PROCEDURE_COLUMNS_SOURCE_CLASS = "TolvaProcedureColumnsMetadataSource";

        // Decides between a number and NULL by type alone. Both timestamp codes are tested because
        // ODBC 2.x and 3.x number that type differently. An SQL_INTEGER or SQL_DOUBLE parameter
        // gets NULL, not 0.
        bool ProcedureColumnHasDecimalDigits(const Support::SqlTypeMetadata& in_type)
        {
            const std::int16_t sqlType = in_type.GetSqlType();
            return (SQL_DECIMAL == sqlType) || (SQL_NUMERIC == sqlType) || in_type.IsIntervalType() ||
                   (SQL_TYPE_TIMESTAMP == sqlType) || (SQL_TIMESTAMP == sqlType);
        }

        // Differs from the decimal digits test on purpose: SQL_DOUBLE has a radix but no decimal
        // digits, a timestamp the reverse, and SQL_DECIMAL has both.
        bool ProcedureColumnHasRadix(const Support::SqlTypeMetadata& in_type)
        {
            const std::int16_t sqlType = in_type.GetSqlType();
            return (SQL_DECIMAL == sqlType) || (SQL_NUMERIC == sqlType) || (SQL_FLOAT == sqlType) || (SQL_REAL == sqlType) ||
                   (SQL_DOUBLE == sqlType);
        }

        // Treats zero and negative sizes as "no value": 255 goes out as 255, while 0 or -1 goes
        // out as NULL.
        bool ProcedureColumnOutputPositive(std::int32_t in_value, Support::SqlData* io_data)
        {
            return (in_value > 0) ? SQLEngine::OutputMetadataInt32(in_value, io_data) : SQLEngine::OutputMetadataNull(io_data);
        }
    }

    TolvaProcedureColumnsMetadataSource::TolvaProcedureColumnsMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        DSI::IDataEngine* in_dataEngine,
        std::unique_ptr<TolvaMetadataHelper> in_helper,
        Support::ILogger* in_logger)
        : DSIMetadataSource(in_restrictions, in_dataEngine), m_helper(std::move(in_helper)), m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PROCEDURE_COLUMNS_SOURCE_NAMESPACE, PROCEDURE_COLUMNS_SOURCE_CLASS);
    }

    TolvaProcedureColumnsMetadataSource::~TolvaProcedureColumnsMetadataSource() = default;

    // Only logs. The position, the open procedure and m_isStarted stay as they are, so closing
    // does not rewind the source.
    void TolvaProcedureColumnsMetadataSource::CloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PROCEDURE_COLUMNS_SOURCE_NAMESPACE, PROCEDURE_COLUMNS_SOURCE_CLASS);
    }

    bool TolvaProcedureColumnsMetadataSource::OpenNextProcedure()
    {
        if (!m_helper->GetNextProcedure(m_current))
        {
            // The null pointer is the end mark that Move tests. If the last procedure stayed here,
            // a further Move would step past its list and ask the exhausted helper again.
            m_procedure = Support::SharedPtr<TolvaProcedure>();
            return false;
        }
        if (!m_helper->OpenStoredProcedure(m_current, m_procedure))
        {
            // Does not return, so the code below runs only with an opened procedure.
            TolvaProceduresMetadataSource::ThrowStoredProcedureMetadataError(m_current);
        }
        // The old position counted in the previous procedure's list; keeping it would skip the
        // first parameters of this one.
        m_position = 0;
        return true;
    }

    // With procedures of 2, 0 and 1 parameters, the calls land on positions 0 and 1 of the first,
    // then on position 0 of the third, and the fourth call returns false.
    bool TolvaProcedureColumnsMetadataSource::Move(std::int32_t in_direction, std::int64_t /* in_offset */)
    {
        // Checked before any state changes, so a refused direction leaves the current row in
        // place.
        SQLEngine::CheckMetadataMoveDirection(in_direction);
        if (m_isStarted)
        {
            if (m_procedure.IsNull())
            {
                return false;
            }
            ++m_position;
        }
        else
        {
            // Set before the first open, so that after an empty listing the next call takes the
            // branch above, finds no procedure and returns false.
            m_isStarted = true;
            if (!OpenNextProcedure())
            {
                return false;
            }
        }
        // Procedures without parameters give no row.
        while (m_position >= m_procedure->GetTolvaParameters().size())
        {
            if (!OpenNextProcedure())
            {
                return false;
            }
        }
        return true;
    }

    // Valid only on a row. The reference points into the procedure's own list, so it must not be
    // held across a Move, which may replace the procedure.
    const TolvaParameterMetadata& TolvaProcedureColumnsMetadataSource::GetCurrentParameter() const
    {
        KELVO_ASSERT(!m_procedure.IsNull());
        return m_procedure->GetTolvaParameters().at(m_position);
    }

    // The offset and maximum size matter to text cells only; number cells are written whole and
    // ignore them.
    bool TolvaProcedureColumnsMetadataSource::GetMetadata(std::int32_t in_columnTag,
                                                          Support::SqlData* io_data,
                                                          std::int32_t in_offset,
                                                          std::int32_t in_maxSize)
    {
        using namespace SQLEngine;
        const TolvaParameterMetadata& parameter = GetCurrentParameter();
        const Support::SqlTypeMetadata& type = *parameter.GetTypeMetadata();
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(m_current.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(m_current.m_schema, io_data, in_offset, in_maxSize);
            case 4:
                return OutputMetadataString(parameter.GetRemarks(), io_data, in_offset, in_maxSize);
            case 5:
                return OutputMetadataString(m_current.m_name, io_data, in_offset, in_maxSize);
            case 10:
                return OutputMetadataString(parameter.GetName(), io_data, in_offset, in_maxSize);
            case 15:
            case 23:
                return OutputMetadataInt16(parameter.GetSqlType(), io_data);
            case 16:
                return OutputMetadataString(parameter.GetTypeName(), io_data, in_offset, in_maxSize);
            case 17:
                return ProcedureColumnOutputPositive(parameter.GetColumnSize(), io_data);
            case 18:
                return ProcedureColumnOutputPositive(parameter.GetBufferLength(), io_data);
            // The type decides here, not the value: a DECIMAL with scale 0 reports 0, whereas the
            // two size cells above turn 0 into NULL.
            case 19:
                return ProcedureColumnHasDecimalDigits(type) ? OutputMetadataInt16(parameter.GetDecimalDigits(), io_data)
                                                             : OutputMetadataNull(io_data);
            case 20:
                return ProcedureColumnHasRadix(type) ? OutputMetadataInt32(parameter.GetRadix(), io_data)
                                                     : OutputMetadataNull(io_data);
            case 21:
                // A constant: nothing in the parameter's description is consulted for nullability.
                return OutputMetadataInt16(SQL_NULLABLE_UNKNOWN, io_data);
            case 22:
                return OutputMetadataString(parameter.GetColumnDefault(), io_data, in_offset, in_maxSize);
            case 24:
                return OutputMetadataSubcode(type, io_data);
            case 25:
                // Only character and binary types have an octet length; for those a 0 is passed on
                // as 0, not as NULL.
                return (type.IsCharacterOrBinaryType() || type.IsWideCharacterType())
                           ? OutputMetadataInt32(parameter.GetOctetLength32(), io_data)
                           : OutputMetadataNull(io_data);
            case 26:
                return OutputMetadataInt32(static_cast<std::int32_t>(parameter.GetParameterIndex()), io_data);
            case 27:
                return OutputMetadataString(Support::kelvo_wstring(u""), io_data, in_offset, in_maxSize);
            case 28:
                return OutputMetadataInt16(parameter.GetColumnType(), io_data);
            case 71:
                // Gives 1 only for a column of a result set; inputs, outputs and return values all
                // give 0.
                return OutputMetadataInt16((SQL_RESULT_COL == parameter.GetColumnType()) ? 1 : 0, io_data);
            case 72:
                return OutputMetadataInt16(type.GetCustomTypeFlag(), io_data);
            default:
                return OutputMetadataNull(io_data);
        }
    }
}
