#include "ODBC/Descriptor/DataParamSource.h"

#include "DSI/IConnection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace Kelvo::ODBC
{
    DataParamSource::DataParamSource(ImplParamDescriptorRecord& in_record, bool in_copy)
        : ImplParamSource(in_record, in_copy),
          m_parameterData(in_record.GetDSIConnection().GetSqlDataFactory()->CreateNewSqlData(&in_record.GetMetadata()))
    {
    }

    DataParamSource::~DataParamSource() = default;

    bool DataParamSource::IsNull() const
    {
        return m_parameterData->IsNull();
    }
}
