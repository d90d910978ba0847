/*
 * Exposes one set of output sources at a time and copies a set's values into the application's
 * buffers when the next set is requested. Next therefore writes the set being left before it
 * advances, and the last set is written only by the call that returns false. SetAPD pairs each
 * output source with its descriptor record; WriteOutput then picks or reuses a converter per
 * parameter, and HandleConversionResult turns the outcome into nothing, a warning or an exception.
 * The output set and the row iterator must advance together, because one supplies the set number
 * and the other the buffer row.
 */
#include "ODBC/DataProcessing/OutputParamSetIter.h"

#include "DSI/IConnection.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Output/DirectOutputConverter.h"
#include "ODBC/Output/OutputDataStrategy.h"
#include "ODBC/Output/StrategyOutputConverter.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Row numbers in diagnostics are signed 32-bit values. Set 2147483648 would come out
        // negative after the cast, so it is reported as SQL_ROW_NUMBER_UNKNOWN.
        std::int32_t OutputParamRow(std::uint32_t in_set)
        {
            return (in_set > 2147483647u) ? SQL_ROW_NUMBER_UNKNOWN : static_cast<std::int32_t>(in_set);
        }

        constexpr std::uint8_t OUTPUT_PARAM_DIRECT_CONVERTER = 0;
        constexpr std::uint8_t OUTPUT_PARAM_STRATEGY_CONVERTER = 1;

        // These are the C types whose buffers may hold only part of a value, which is why they go
        // to a strategy converter. SQL_C_DEFAULT does not match, so a parameter first written with
        // that type gets the direct converter.
        bool IsPiecewiseCType(SQLSMALLINT in_cType)
        {
            return (SQL_C_CHAR == in_cType) || (SQL_C_WCHAR == in_cType) || (SQL_C_BINARY == in_cType);
        }
    }

    OutputParamSetIter::OutputParamSetIter(Statement& in_statement, ParameterSetStatusSet& in_statusSet, std::uint16_t in_numParams)
        : m_outputSet(in_statement.GetImplicitIPD(), in_numParams),
          m_diagManager(in_statement.GetDiagManager()),
          m_connection(in_statement.GetConnection().GetDSIConnection()),
          m_statusSet(in_statusSet),
          m_paramSets(in_statusSet.GetParameterSets()),
          m_rows(in_statusSet.GetParameterSets(), false),
          m_converters(in_numParams),
          m_converterKinds(in_numParams, OUTPUT_PARAM_DIRECT_CONVERTER)
    {
        // SetAPD reads the output set's sources and parameter count, so it can run only after the
        // members are built.
        SetAPD(&in_statement.GetCurrentAPD());
    }

    OutputParamSetIter::~OutputParamSetIter() = default;

    // Rebuilds the list of source and record pairs from scratch. The pairs hold plain pointers
    // into the descriptor, so they are valid only while its records stay in place.
    void OutputParamSetIter::SetAPD(AppDescriptor* in_apd)
    {
        for (std::unique_ptr<OutputConverter>& converter : m_converters)
        {
            converter.reset();
        }
        m_converters.resize(m_outputSet.GetParameterCount());
        // The kinds are reset together with the converters because the kind alone decides which
        // static_cast WriteOutput performs.
        m_converterKinds.assign(m_outputSet.GetParameterCount(), OUTPUT_PARAM_DIRECT_CONVERTER);
        m_apd = in_apd;
        m_outputs.clear();
        if (nullptr == in_apd)
        {
            return;
        }
        for (const std::unique_ptr<ExecuteParamSource>& source : m_outputSet.GetSources())
        {
            const std::uint16_t param = source->GetParameterNumber();
            // An output parameter without a bound record is left out of the list, so its value is
            // never written anywhere.
            if (in_apd->HasRecord(param))
            {
                m_outputs.emplace_back(source.get(), &in_apd->GetRecord(param));
            }
        }
    }

    bool OutputParamSetIter::Next()
    {
        KELVO_ASSERT_MSG(nullptr != m_apd, "%s", "APD not set!");
        // False on the first call, when no set has been handed out yet and there is nothing to
        // write.
        if (m_hasCurrent)
        {
            try
            {
                // The outputs go to the row that was sent, not to the running set number. If row 2
                // of 3 was ignored, the second set is written to row 3.
                WriteOutputs(m_rows.GetCurrentApplicationIndex() + 1);
            }
            catch (...)
            {
                // The status needs the number of the failed set, so it is set before NextSet
                // changes that number. Advancing here as well keeps the set and the rows in step
                // and stops the next call from writing the failed set again.
                m_statusSet.SetStatus(m_outputSet.GetCurrentSetNumber(), DSI::PARAM_SET_ERROR);
                m_outputSet.NextSet();
                std::uint32_t unused = 0;
                m_hasCurrent = m_rows.GetNextParameterSet(unused);
                KELVO_RETHROW_TRACE();
                throw;
            }
        }
        m_outputSet.NextSet();
        std::uint32_t unused = 0;
        m_hasCurrent = m_rows.GetNextParameterSet(unused);
        return m_hasCurrent;
    }

    // The first parameter that throws ends the loop: outputs before it are already in the
    // application's buffers, those after it stay unwritten for this set.
    void OutputParamSetIter::WriteOutputs(std::uint32_t in_row)
    {
        for (const auto& [source, record] : m_outputs)
        {
            WriteOutput(*source, *record, in_row);
        }
    }

    void OutputParamSetIter::WriteOutput(ExecuteParamSource& in_source, AppDescriptorRecord& in_record, std::uint32_t in_row)
    {
        const std::uint32_t set = m_outputSet.GetCurrentSetNumber();
        const std::uint16_t param = in_source.GetParameterNumber();
        in_record.SetOffset(in_row);
        SQLLEN* const indicator = in_record.GetIndicatorPtrAtOffset();
        SQLLEN* const octetLength = in_record.GetOctetLengthPtrAtOffset();
        if (nullptr == in_record.GetDataPtr())
        {
            // Without a data buffer there is nowhere to put a value. An indicator that already
            // holds SQL_NULL_DATA lets the parameter pass untouched; otherwise the set fails.
            if ((nullptr != indicator) && (SQL_NULL_DATA == *indicator))
            {
                return;
            }
            KELVO_THROW(Support::ErrorException(
                Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH,
                Support::ODBC_ERROR,
                Support::kelvo_wstring(MessageKeys::InvalidStrOrBuffLen),
                OutputParamRow(set),
                param));
        }
        if (in_source.IsInput() || (!in_source.IsOutputWritten() && (nullptr == indicator)))
        {
            // An input/output value the data source never answered stays the application's.
            return;
        }
        Support::SqlData& value = in_source.GetValue();
        Support::SqlCData& target = in_record.GetCData();
        // Parameter numbers start at 1 and slots at 0, so parameter 3 uses slot 2. SetAPD sized
        // both vectors by the output set's parameter count.
        std::unique_ptr<OutputConverter>& converter = m_converters[param - 1];
        std::uint8_t& kind = m_converterKinds[param - 1];
        if (nullptr != converter)
        {
            // The converter was kept from an earlier set, so it is pointed at the current value
            // again; a strategy converter is also restarted before it converts once more.
            converter->SetSource(&value);
            if (OUTPUT_PARAM_STRATEGY_CONVERTER == kind)
            {
                static_cast<StrategyOutputConverter&>(*converter).Restart();
            }
        }
        else if (value.GetMetadata()->IsCharacterOrBinaryType() && IsPiecewiseCType(in_record.GetConciseType()))
        {
            // The whole value is at hand: a value that does not fit reports its full length.
            converter = std::make_unique<StrategyOutputConverter>(m_connection, m_diagManager, param, value, true);
            kind = OUTPUT_PARAM_STRATEGY_CONVERTER;
        }
        else
        {
            converter = std::make_unique<DirectOutputConverter>(m_connection, m_diagManager, param, value);
            kind = OUTPUT_PARAM_DIRECT_CONVERTER;
        }
        // The target belongs to the record and is shared by all sets, so a NULL flag from an
        // earlier set must not carry over.
        target.SetNull(false);
        std::int32_t result = 0;
        if (OUTPUT_PARAM_STRATEGY_CONVERTER == kind)
        {
            auto& strategyConverter = static_cast<StrategyOutputConverter&>(*converter);
            SQLSMALLINT cType = in_record.GetConciseType();
            // The kind was fixed when the converter was made, so this case arises only if the
            // record's type became SQL_C_DEFAULT afterwards. It is then resolved from the SQL type
            // of the value.
            if (SQL_C_DEFAULT == cType)
            {
                cType = Support::TypeConversionInfo::GetSqlTypeForTDWType(
                    Support::TypeConversionInfo::GetCDefaultType(value.GetMetadata()->GetTDWType()));
            }
            // The strategy is specific to one C type. If a record moves from SQL_C_CHAR to
            // SQL_C_WCHAR, a new strategy is created inside the same converter.
            if ((nullptr == strategyConverter.GetStrategy()) || (strategyConverter.GetStrategy()->GetCType() != cType))
            {
                strategyConverter.CreateStrategy(cType);
            }
            strategyConverter.SetRow(OutputParamRow(set));
            strategyConverter.GetStrategy()->SetTarget(&target);
            result = strategyConverter.GetStrategy()->Convert(octetLength, indicator);
        }
        else
        {
            auto& directConverter = static_cast<DirectOutputConverter&>(*converter);
            directConverter.SetTarget(target);
            result = directConverter.Convert(octetLength, indicator, OutputParamRow(set));
        }
        HandleConversionResult(result, set, param);
    }

    // Only the exceptions reach the catch block in Next and mark the set as failed. A truncation
    // posts its warning and returns, so the remaining parameters of the set are still written.
    void OutputParamSetIter::HandleConversionResult(std::int32_t in_result, std::uint32_t in_set, std::uint16_t in_param)
    {
        switch (in_result)
        {
            case OutputDataStrategy::OUTPUT_COMPLETE:
                return;
            case OutputDataStrategy::OUTPUT_NULL_WITHOUT_INDICATOR:
                throw DataWarningOrError(
                    true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(MessageKeys::NullIndPtrNotSupplied), OutputParamRow(in_set), in_param);
            case OutputDataStrategy::OUTPUT_DATA_REMAINS:
            {
                // The warnings of rowset cells go in unmapped: the parameter set's row is
                // the application's, as in every other diagnostic of the execution.
                const std::int64_t row = m_paramSets.MapDSIIParameterSetToApplicationParameterSet(in_set);
                // With row 2 ignored, set 2 maps to application row 3 and the warning names row 3.
                const TruncatedCell cell{(row > 2147483647) ? SQL_ROW_NUMBER_UNKNOWN : static_cast<std::int32_t>(row), in_param};
                m_diagManager.PostTruncationWarnings(&cell, 1);
                return;
            }
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_result));
        }
    }
}
