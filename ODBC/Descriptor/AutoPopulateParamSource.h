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

        void SetCaseSensitive(bool in_isCaseSensitive) override;
        void SetIntervalPrecision(std::int32_t in_precision) override;
        /// Also the stored octet length of character and binary types.
        void SetLength(std::uint64_t in_length) override;
        void SetName(const Support::kelvo_wstring& in_name) override;
        /// Return values are stored as output; other values: CallbackException
        /// "InvalidParameterType".
        void SetParameterType(DSI::ParameterType in_type) override;
        void SetPrecision(std::int16_t in_precision) override;
        void SetScale(std::int16_t in_scale) override;
        void SetEncoding(Support::EncodingType in_encoding) override;
        /// Values other than 0 and 1 are stored as unknown.
        void SetNullable(DSI::Nullability in_nullable) override;
        void SetSQLType(std::int16_t in_sqlType) override;
        void SetUnnamed(bool in_isUnnamed) override;
        void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata) override;
        void SetUnsigned(bool in_isUnsigned) override;
        void SetCustomField(std::int32_t in_fieldId, std::unique_ptr<Support::AttributeData> in_value) override;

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
