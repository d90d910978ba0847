#pragma once

#include "ODBC/Descriptor/DataParamSource.h"

namespace Kelvo::ODBC
{
    /// The source handed to the data source with each piece of a parameter value the
    /// application sends with SQLPutData; the query executor keeps one per parameter.
    class PushParamSource : public DataParamSource
    {
    public:
        /// Over the live record, whose modified flag is then cleared.
        explicit PushParamSource(ImplParamDescriptorRecord& in_record);

        /// BadStateException "CannotSetParmSrcAttrDuringPushData".
        Support::SqlData* GetSqlDataForOutput() override;

        /// BadStateException "PushValueStatusUnknown".
        bool IsPushedValue() override;

        /// NoDataInputParamException "CannotReadFromDefaultParam" for the default value;
        /// null for NULL.
        const void* GetInputData(std::uint32_t& out_length) override;

        Support::SqlData* GetInputSqlData() override;
    };
}
