/*
 * Produces the SQLProcedureColumns rows one at a time: Move selects a row and GetMetadata then
 * formats single cells of it. GetNextProcedure supplies the outer walk over matching procedures,
 * while Move itself steps through the parameters and StepResultWalk through the columns of the
 * results. The position lives in the phase flags, m_parameterPosition and m_columnCounter, so
 * GetMetadata is meaningful only after a Move that returned true. Type names are loaded during
 * construction and only looked up afterwards.
 */
#include "SQLEngine/DSIExt/DSIExtProcedureColumnsMetadataSource.h"

#include <sqlext.h>

#include <cstring>

#include "DSI/DSIDirection.h"
#include "DSI/DSIResults.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "DSI/IStatement.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/Variant.h"

namespace Kelvo::SQLEngine
{
    DSIExtProcedureColumnsMetadataSource::DSIExtProcedureColumnsMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIExtPartiallyFilteredMetadataSource(in_restrictions, std::move(in_metadataHelper), 5, in_dataEngine)
    {
        // Called from the body because the type query goes through GetDataEngine, which needs the
        // base class to be constructed first.
        InitializeTypeNames();
    }

    DSIExtProcedureColumnsMetadataSource::~DSIExtProcedureColumnsMetadataSource() = default;

    // Fills m_typeNames by running the type information query to its end. Only columns 0 (name)
    // and 1 (type code) are requested and read.
    void DSIExtProcedureColumnsMetadataSource::InitializeTypeNames()
    {
        std::unique_ptr<DSI::IResult> typeInfo = GetDataEngine()->MakeNewMetadataResult(
            13, {Support::Variant(std::int16_t{0})}, Support::kelvo_wstring(u"\\"), Support::kelvo_wstring(u"\""), false);
        typeInfo->SetDataNeeded(0, true);
        typeInfo->SetDataNeeded(1, true);
        typeInfo->SetCursorType(0);
        DSI::IColumns* columns = typeInfo->GetSelectColumns();
        Support::SqlTypeMetadata* nameMeta = columns->GetColumn(0)->GetMetadata();
        Support::SqlTypeMetadata* typeMeta = columns->GetColumn(1)->GetMetadata();
        KELVO_ASSERT(nameMeta->IsAnyCharacterType());
        // DATA_TYPE of SQLGetTypeInfo is a SMALLINT column.
        KELVO_ASSERT(SQL_SMALLINT == typeMeta->GetSqlType());
        Support::SqlDataFactory* factory = GetDataEngine()->GetStatement()->GetParentConnection()->GetSqlDataFactory();
        // One pair of holders serves the whole loop; each is built from its column's own metadata,
        // so its type matches what RetrieveData delivers.
        const std::unique_ptr<Support::SqlData> nameData = factory->CreateNewSqlData(nameMeta);
        const std::unique_ptr<Support::SqlData> typeData = factory->CreateNewSqlData(typeMeta);
        while (typeInfo->Move(DSI::DSI_DIR_NEXT, 0))
        {
            typeInfo->RetrieveData(1, typeData.get(), std::uint64_t{0}, -1);
            KELVO_ASSERT(!typeData->IsNull());
            std::int16_t type = 0;
            // Copies exactly the two bytes of a SMALLINT, which is why the SQL type of the column
            // is asserted above. A different integer width would be read wrongly here.
            std::memcpy(&type, typeData->GetBuffer(), sizeof(type));
            // Tested before the name is fetched, so a repeated code costs no second read. If code
            // 4 arrives as "int" and later as "int identity", the map keeps "int".
            if (0 != m_typeNames.count(type))
            {
                continue;
            }
            typeInfo->RetrieveData(0, nameData.get(), std::uint64_t{0}, -1);
            KELVO_ASSERT(!nameData->IsNull());
            m_typeNames.emplace(type, Support::kelvo_wstring(nameData.get()));
        }
    }

    // The three raw pointers were obtained through the current procedure, so they are cleared
    // together with the reference to it. m_isStarted is left alone: once a walk has begun, a Move
    // after closing finds no procedure and returns false instead of starting over.
    void DSIExtProcedureColumnsMetadataSource::CloseCursor()
    {
        m_currentProcedure = Support::SharedPtr<DSIExtProcedure>();
        m_results = nullptr;
        m_currentResult = nullptr;
        m_columns = nullptr;
    }

    // Advances to the next identifier whose procedure can be opened and resets the walk state for
    // it. It doesn't set m_isParameterPhase; Move does that after each success.
    bool DSIExtProcedureColumnsMetadataSource::GetNextProcedure()
    {
        while (GetNextMatchingIdentifier())
        {
            const DSIExtIdentifier& procedure = GetCurrentIdentifier();
            m_currentProcedure = GetDataEngine()->OpenProcedure(procedure.m_catalog, procedure.m_schema, procedure.m_name);
            // A listed procedure that no longer opens is logged and skipped, so one missing object
            // doesn't end the whole listing.
            if (m_currentProcedure.IsNull())
            {
                LogMetadataObjectVanished(GetDataEngine()->GetStatement()->GetLog(), "DSIExtProcedureColumnsMetadataSource",
                    "OpenProcedure", "ProcedureName", procedure.m_catalog, procedure.m_schema, procedure.m_name);
                continue;
            }
            m_currentProcedure->GetResults();
            // StepResultWalk reads a false m_isResultWalking as the signal to fetch this
            // procedure's own result list.
            m_isParameterIterating = false;
            m_isResultWalking = false;
            m_hasReturnValue = false;
            return true;
        }
        // Leaves m_currentProcedure null, which Move relies on to keep returning false after the
        // end.
        CloseCursor();
        return false;
    }

    // Resumes from the saved position on each call and ignores the offset. A procedure with two
    // parameters and one result of three columns gives five rows: parameter positions 0 and 1,
    // then column counters 0, 1 and 2. The sixth call runs past both walks and tries the next
    // procedure.
    bool DSIExtProcedureColumnsMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        if (!m_isStarted)
        {
            m_isStarted = true;
            if (!GetNextProcedure())
            {
                return false;
            }
            m_isParameterPhase = true;
        }
        // Reached after the last row or after CloseCursor; the loop below dereferences the
        // procedure without a check.
        if (m_currentProcedure.IsNull())
        {
            return false;
        }
        for (;;)
        {
            if (m_isParameterPhase)
            {
                const std::vector<DSIExtParameterMetadata>* parameters = m_currentProcedure->GetParameters();
                if (m_isParameterIterating)
                {
                    // Advances first and tests afterwards: with two parameters, the third call
                    // reaches position 2, ends this walk and falls through to the result columns
                    // within the same call.
                    ++m_parameterPosition;
                    if ((nullptr != parameters) && (m_parameterPosition < parameters->size()))
                    {
                        return true;
                    }
                    m_isParameterIterating = false;
                }
                else if ((nullptr != parameters) && !parameters->empty())
                {
                    m_parameterPosition = 0;
                    m_isParameterIterating = true;
                    // Only the first parameter is examined, so a return value has to be in front
                    // to count. The answer is kept because it shifts the ordinals of all the
                    // parameters after it.
                    m_hasReturnValue = (SQL_RETURN_VALUE == parameters->front().GetParameterType());
                    return true;
                }
                // Reached when the parameters are null, empty or used up. GetMetadata reads the
                // same flag to choose its source, so it must be false before a result column is
                // returned as a row.
                m_isParameterPhase = false;
            }
            if (StepResultWalk())
            {
                return true;
            }
            // Looping on instead of returning means that a procedure with neither parameters nor
            // result columns adds no row.
            if (!GetNextProcedure())
            {
                return false;
            }
            m_isParameterPhase = true;
        }
    }

    // Must be called after every change of position in m_results, since m_columns and the counter
    // describe one result only. With no current result, m_columns becomes null and StepResultWalk
    // passes over it.
    void DSIExtProcedureColumnsMetadataSource::TakeCurrentResult()
    {
        m_currentResult = m_results->GetCurrentResult();
        m_columns = (nullptr == m_currentResult) ? nullptr : m_currentResult->GetSelectColumns();
        m_columnCounter = 0;
    }

    // Treats the columns of successive results as one sequence. For a result of two columns, then
    // a row count, then a result of one column, the counter reads 0, 1 and then 0 again.
    bool DSIExtProcedureColumnsMetadataSource::StepResultWalk()
    {
        if (!m_isResultWalking)
        {
            m_isResultWalking = true;
            m_results = m_currentProcedure->GetResults();
            // Rewinds the list before the first result is taken, so the walk doesn't depend on
            // where the list stood before.
            m_results->Reset();
            TakeCurrentResult();
        }
        else
        {
            // Steps past the column returned last time; the loop then checks whether the new
            // position still lies within the result.
            ++m_columnCounter;
        }
        for (;;)
        {
            // A row count has no columns and adds no rows.
            if ((nullptr != m_columns) && (m_columnCounter < m_columns->GetColumnCount()))
            {
                return true;
            }
            if (!m_results->MoveToNextResult())
            {
                // Clearing the flag makes the next call open a fresh walk, which by then belongs
                // to another procedure.
                m_isResultWalking = false;
                return false;
            }
            TakeCurrentResult();
        }
    }

    // Formats one cell of the current row. Exactly one of parameter and column is set, depending
    // on the phase, and the type and nullability are taken from it so that most cases need no
    // distinction.
    bool DSIExtProcedureColumnsMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        const DSIExtIdentifier& procedure = GetCurrentIdentifier();
        const bool isParameter = m_isParameterPhase;
        // The checked at() throws if the position is outside the parameter list, as it would be
        // without a current parameter row.
        const DSIExtParameterMetadata* parameter =
            isParameter ? &m_currentProcedure->GetParameters()->at(m_parameterPosition) : nullptr;
        if (!isParameter)
        {
            KELVO_ASSERT(m_columns);
        }
        const DSI::IColumn* column = isParameter ? nullptr : m_columns->GetColumn(m_columnCounter);
        const Support::SqlTypeMetadata& type = isParameter ? *parameter->GetTypeMetadata() : *column->GetMetadata();
        const bool isReturnValue = isParameter && (SQL_RETURN_VALUE == parameter->GetParameterType());
        const std::int32_t nullability = isParameter ? parameter->GetNullability() : column->IsNullable();
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(procedure.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(procedure.m_schema, io_data, in_offset, in_maxSize);
            case 5:
                return OutputMetadataString(procedure.m_name, io_data, in_offset, in_maxSize);
            case 10:
                return OutputMetadataString(isParameter ? parameter->GetName() : column->GetName(), io_data, in_offset, in_maxSize);
            case 15:
                // The ODBC version matters because date and time codes differ: a date is 9 in ODBC
                // 2 and 91 in ODBC 3.
                return OutputMetadataInt16(MapMetadataDateTimeType(type.GetSqlType(), IsODBC2()), io_data);
            case 16:
            {
                // Looks up the type's own code, not the version-mapped one of the case above. A
                // code that the type query didn't list falls back to the generic name from the
                // type utilities.
                const auto found = m_typeNames.find(type.GetSqlType());
                if (m_typeNames.end() != found)
                {
                    return OutputMetadataString(found->second, io_data, in_offset, in_maxSize);
                }
                return OutputMetadataString(
                    Support::kelvo_wstring::CreateFromUTF8(
                        GetDataEngine()->GetContext()->GetSqlDataTypeUtilities()->GetStringForSqlType(type.GetSqlType())),
                    io_data, in_offset, in_maxSize);
            }
            case 17:
                return OutputMetadataInt32(GetMetadataColumnSize(type), io_data);
            case 18:
                return OutputMetadataInt32(
                    GetMetadataBufferLength(type, *GetDataEngine()->GetStatement()->GetParentConnection()), io_data);
            case 25:
                if (type.IsCharacterOrBinaryType())
                {
                    return OutputMetadataInt32(ClampMetadataLength(type.GetOctetLength()), io_data);
                }
                return OutputMetadataNull(io_data);
            case 19:
                // Scale and seconds precision share this cell: DECIMAL(10,2) gives 2, a type with
                // fractional seconds gives its precision, and the rest give null.
                if (type.IsExactNumericType())
                {
                    return OutputMetadataInt16(type.GetScale(), io_data);
                }
                if (HasMetadataSecondsPrecision(type))
                {
                    return OutputMetadataInt16(type.GetPrecision(), io_data);
                }
                return OutputMetadataNull(io_data);
            case 20:
                if (type.IsExactNumericType() || type.IsApproximateNumericType())
                {
                    return OutputMetadataInt32(type.GetNumPrecRadix(), io_data);
                }
                return OutputMetadataNull(io_data);
            case 21:
                // A return value is reported as not nullable whatever its metadata says; the
                // textual form in case 27 applies the same rule, and the two must agree.
                if (isReturnValue)
                {
                    return OutputMetadataInt16(SQL_NO_NULLS, io_data);
                }
                return OutputMetadataInt16(GetMetadataNullable(nullability), io_data);
            case 23:
                return OutputMetadataInt16(type.GetVerboseType(), io_data);
            case 24:
                return OutputMetadataSubcode(type, io_data);
            case 26:
                if (isParameter)
                {
                    // With a return value in front, positions 0, 1, 2 become ordinals 0, 1, 2, so
                    // the first real parameter is still 1. Without one, the same positions become
                    // 1, 2, 3.
                    return OutputMetadataInt32(
                        static_cast<std::int32_t>(m_parameterPosition) + (m_hasReturnValue ? 0 : 1), io_data);
                }
                return OutputMetadataInt32(m_columnCounter + 1, io_data);
            case 27:
            {
                // Unknown nullability gives an empty string, distinct from both "YES" and "NO".
                const char16_t* text = (isReturnValue || (SQL_NO_NULLS == nullability))
                    ? u"NO"
                    : ((SQL_NULLABLE == nullability) ? u"YES" : u"");
                return OutputMetadataString(Support::kelvo_wstring(text), io_data, in_offset, in_maxSize);
            }
            case 28:
                // A result column has no parameter type of its own, so the ODBC constant for
                // result columns is used.
                return OutputMetadataInt16(
                    isParameter ? static_cast<std::int16_t>(parameter->GetParameterType()) : std::int16_t{SQL_RESULT_COL}, io_data);
            case 58:
                if (type.IsIntegerType() || type.IsApproximateNumericType() || type.IsExactNumericType())
                {
                    return OutputMetadataInt16(type.IsUnsigned() ? 1 : 0, io_data);
                }
                return OutputMetadataNull(io_data);
            case 71:
                return OutputMetadataInt16(isParameter ? 0 : 1, io_data);
            case 72:
                return OutputMetadataInt16(type.GetCustomTypeFlag(), io_data);
            // These tags are accepted but have no value here, so they give null, whereas an
            // unlisted tag is an error.
            case 4:
            case 22:
            case 79:
            case 80:
            case 98:
            case 99:
            case 100:
            case 101:
            case 110:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
