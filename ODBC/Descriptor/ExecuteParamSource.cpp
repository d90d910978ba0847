/*
 * Guards access to one parameter's value during execution according to its direction. Input
 * sources can be read until their data has been pushed, output sources can only be written, and a
 * call in the wrong direction throws.
 */
#include "ODBC/Descriptor/ExecuteParamSource.h"

#include "DSI/ParameterExceptions.h"
#include "ODBC/MessageKeys.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    ExecuteParamSource::ExecuteParamSource(ImplParamDescriptorRecord& in_record, bool in_isInput, bool in_copy)
        : DataParamSource(in_record, in_copy), m_isInput(in_isInput)
    {
        // The value starts as NULL, so a parameter nobody fills in reads as NULL.
        m_parameterData->SetNull(true);
        // For an input/output parameter the input source leaves the modified flag alone, and only
        // the output source clears it.
        if ((SQL_PARAM_INPUT_OUTPUT != in_record.GetParameterType()) || !in_isInput)
        {
            in_record.SetModified(false);
        }
    }

    Support::SqlData* ExecuteParamSource::GetSqlDataForOutput()
    {
        if (m_isInput)
        {
            // Both paths throw; this test only picks the more precise error.
            if (IsInputDefaultValue())
            {
                KELVO_THROW(DSI::WriteToDefaultParamException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::WriteToDefaultParam)));
            }
            KELVO_THROW(DSI::WriteToInputParamException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::WriteToInputParam)));
        }
        // Marked when the pointer is handed out, before the caller has stored anything. The source
        // keeps ownership of the data.
        m_isOutputWritten = true;
        return m_parameterData.get();
    }

    void ExecuteParamSource::CheckReadableInput()
    {
        if (!m_isInput)
        {
            KELVO_THROW(DSI::ReadFromOutputParamException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotReadFromOutputParam)));
        }
        if (m_isPushed)
        {
            KELVO_THROW(DSI::NoDataInputParamException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotReadFromPushedParam)));
        }
    }

    const void* ExecuteParamSource::GetInputData(std::uint32_t& out_length)
    {
        CheckReadableInput();
        return ReadValueBytes(out_length);
    }

    Support::SqlData* ExecuteParamSource::GetInputSqlData()
    {
        CheckReadableInput();
        return m_parameterData.get();
    }
}
