/*
 * Presents a pushed parameter value as input only: reads first pass a check that refuses the
 * default value, while asking for an output buffer, or whether the value is pushed, throws.
 */
#include "ODBC/Descriptor/PushParamSource.h"

#include "DSI/ParameterExceptions.h"
#include "ODBC/MessageKeys.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    PushParamSource::PushParamSource(ImplParamDescriptorRecord& in_record) : DataParamSource(in_record, false)
    {
        in_record.SetModified(false);
    }

    Support::SqlData* PushParamSource::GetSqlDataForOutput()
    {
        KELVO_THROW(Support::BadStateException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotSetParmSrcAttrDuringPushData)));
    }

    bool PushParamSource::IsPushedValue()
    {
        KELVO_THROW(Support::BadStateException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::PushValueStatusUnknown)));
    }

    const void* PushParamSource::GetInputData(std::uint32_t& out_length)
    {
        // Called for its check alone: the result is dropped, and a default value throws before
        // ReadValueBytes can touch out_length.
        GetInputSqlData();
        return ReadValueBytes(out_length);
    }

    Support::SqlData* PushParamSource::GetInputSqlData()
    {
        if (IsInputDefaultValue())
        {
            KELVO_THROW(DSI::NoDataInputParamException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotReadFromDefaultParam)));
        }
        return m_parameterData.get();
    }
}
