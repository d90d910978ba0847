#pragma once

#include "ODBC/Descriptor/ImplParamSource.h"

namespace Kelvo::ODBC
{
    /// The source the data source describes a prepared statement's parameter through: its
    /// setters write the live IPD record; it holds no value, so the value operations raise
    /// BadStateException ("CannotQueryParmSrcDuringPopulate", "PushValueStatusUnknown",
    /// "CannotSetParmSrcAttrDuringPushData" for the output holder).
    class AutoPopulateParamSource : public ImplParamSource
    {
    public:
        /// Over the live record, whose modified flag is then cleared.
        explicit AutoPopulateParamSource(ImplParamDescriptorRecord& in_record);

        Support::AttributeData* GetCustomField(std::int32_t in_fieldId) override;

        // SetLength also stores the octet length of character and binary types;
        // SetParameterType stores return values as output and refuses other values with
        // CallbackException "InvalidParameterType"; SetNullable stores values other than 0
        // and 1 as unknown.
        KELVO_PARAMETER_SOURCE_SETTERS;

        Support::SqlData* GetSqlDataForOutput() override;
        bool IsPushedValue() override;
        bool IsNull() override;
        bool IsInputDefaultValue() override;
        const void* GetInputData(std::uint32_t& out_length) override;
        Support::SqlData* GetInputSqlData() override;

    private:
        /// A record write whose failure reaches the data source as CallbackException.
        template <typename T>
        void WriteRecordField(SQLSMALLINT in_fieldIdent, T in_value);
    };
}
