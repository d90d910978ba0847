/*
 * Serves an in-memory parameter value through the adaptor interface in a single GetData call, and
 * swaps in the next set's value through ResetSqlData.
 */
#include "ODBC/Output/OutputParamAdaptor.h"

#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    OutputParamAdaptor::OutputParamAdaptor(Support::SqlData& in_value, std::uint16_t in_number) :
        OutputDataAdaptor(&in_value, in_number)
    {
    }

    OutputParamAdaptor::~OutputParamAdaptor() = default;

    Support::SqlData* OutputParamAdaptor::GetData(std::int64_t, std::uint32_t)
    {
        if (m_retrieved)
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::NoMoreDataToGet));
        }
        m_retrieved = true;
        m_remaining = 0;
        return m_data;
    }

    void OutputParamAdaptor::ResetSqlData(Support::SqlData* in_data)
    {
        KELVO_ASSERT(nullptr != in_data);
        m_data = in_data;
        // The metadata has to follow the value, since m_metadata would otherwise still describe
        // the previous holder.
        m_metadata = in_data->GetMetadata();
    }
}
