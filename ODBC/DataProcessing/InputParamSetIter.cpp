/*
 * Walks the application's parameter rows and turns each one into a set of input source values.
 * Next advances the row iterator and the input set together, then PullInput runs the bound values
 * through the ParamValueConverter. A data-at-execution value is not converted there: it comes from
 * the pre-converted store if that holds the parameter, otherwise the source is marked as pushed.
 * Stored values are consumed in row order, so a row that fails must still use up its own.
 */
#include "ODBC/DataProcessing/InputParamSetIter.h"

#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    namespace
    {
        bool IsInputDataAtExecLength(const SQLLEN* in_octetLength)
        {
            // SQL_LEN_DATA_AT_EXEC(n) encodes an announced length as the offset minus n: with the
            // offset at -100, a length of 20 arrives as -120. SQL_NTS (-3) and SQL_DEFAULT_PARAM
            // (-5) lie above the offset and so do not match.
            return (nullptr != in_octetLength) &&
                ((SQL_DATA_AT_EXEC == *in_octetLength) || (*in_octetLength <= SQL_LEN_DATA_AT_EXEC_OFFSET));
        }
    }

    InputParamSetIter::InputParamSetIter(
        Statement& in_statement,
        std::uint16_t in_numParams,
        const ParameterSets& in_paramSets,
        ParamValueConverter in_converter,
        PreConvertedPushedParameterData* in_preConverted)
        : m_apd(in_statement.GetCurrentAPD()),
          m_inputSet(in_statement.GetImplicitIPD(), in_numParams),
          m_paramSets(in_paramSets),
          m_rows(in_paramSets, false),
          m_preConverted(in_preConverted),
          m_converter(std::move(in_converter)),
          m_numParams(in_numParams)
    {
    }

    InputParamSetIter::~InputParamSetIter()
    {
        // Drops the cached converters while the input set and its sources still exist, since
        // members are destroyed only after this body.
        m_converter.ClearConverters();
    }

    bool InputParamSetIter::Next()
    {
        std::uint32_t applicationIndex = 0;
        if (!m_rows.GetNextParameterSet(applicationIndex))
        {
            return false;
        }
        // Both positions move before PullInput can throw, so a call after a failed row goes on
        // with the following one. The set number must also be current, because PullInput puts it
        // into its diagnostics.
        m_inputSet.NextSet();
        // The iterator's index is 0-based and descriptor offsets are 1-based: index 4 is row 5.
        PullInput(applicationIndex + 1);
        return true;
    }

    bool InputParamSetIter::IsPushedParameter(DSI::IParameterSource& in_source, AppDescriptor& in_apd, std::uint32_t in_row)
    {
        const std::uint16_t param = in_source.GetParameterNumber();
        KELVO_ASSERT_MSG(in_apd.HasRecord(param), "%s", "in_apd.HasRecord(parameterNumber)");
        AppDescriptorRecord& record = in_apd.GetRecord(param);
        record.SetOffset(in_row);
        const SQLLEN* const indicator = record.GetIndicatorPtrAtOffset();
        // SQL_NULL_DATA in the indicator wins over the length, the same precedence ConvertParam
        // applies. With separate arrays holding -1 and -2 the value is NULL, not pushed.
        if ((nullptr != indicator) && (SQL_NULL_DATA == *indicator))
        {
            return false;
        }
        return IsInputDataAtExecLength(record.GetOctetLengthPtrAtOffset());
    }

    void InputParamSetIter::PullInput(std::uint32_t in_row)
    {
        const auto& sources = m_inputSet.GetSources();
        const std::uint32_t setNumber = m_inputSet.GetCurrentSetNumber();
        std::size_t index = 0;
        try
        {
            for (; index < sources.size(); ++index)
            {
                ExecuteParamSource& source = *sources[index];
                const std::uint16_t param = source.GetParameterNumber();
                KELVO_ASSERT_MSG(m_apd.HasRecord(param), "%s", "m_apd.HasRecord(parameterNumber)");
                AppDescriptorRecord& record = m_apd.GetRecord(param);
                record.SetOffset(in_row);
                // The sources are reused for each set, so the flags left by the previous row are
                // cleared first.
                source.GetValue().SetNull(false);
                source.SetPushed(false);
                source.SetInputDefaultValue(false);
                const SQLLEN* const indicator = record.GetIndicatorPtrAtOffset();
                const SQLLEN* const octetLength = record.GetOctetLengthPtrAtOffset();
                // ConvertParam would take a null data pointer with an indicator of, say, 10 for a
                // NULL value, so an indicator that promises data is rejected here.
                if ((nullptr == record.GetDataPtr()) && (nullptr != indicator) &&
                    ((*indicator >= 0) || (SQL_NTS == *indicator)))
                {
                    ParamValueConverter::ThrowInvalidUseOfNullPointerException(setNumber, param);
                }
                // False means a data-at-execution value; NULLs, defaults and converted values are
                // finished at this point.
                if (m_converter.ConvertParam(octetLength, indicator, record.GetCData(), setNumber, param, source))
                {
                    continue;
                }
                if ((nullptr != m_preConverted) && m_preConverted->IsPreConvertedPushedParam(param))
                {
                    if (!m_preConverted->GetNextConvertedValue(param, source.GetValue()))
                    {
                        // The store had no value to give for this row, so the parameter falls back
                        // to its default.
                        source.SetInputDefaultValue(true);
                    }
                }
                else
                {
                    source.SetPushed(true);
                }
            }
        }
        catch (...)
        {
            KELVO_ERROR_TRACE();
            // Later rows read their stored values in order: this row's must be passed over.
            for (; (nullptr != m_preConverted) && (index < sources.size()); ++index)
            {
                ExecuteParamSource& source = *sources[index];
                const std::uint16_t param = source.GetParameterNumber();
                if (IsPushedParameter(source, m_apd, in_row) && m_preConverted->IsPreConvertedPushedParam(param))
                {
                    m_preConverted->SkipNextConvertedValue(param);
                }
            }
            KELVO_RETHROW_TRACE();
            throw;
        }
    }
}
