#pragma once

#include <memory>

#include "ODBC/Descriptor/ImplParamSource.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::ODBC
{
    /// The base of the parameter sources that hold a parameter's own value (those bound for
    /// an execution and those pushed piece by piece): the value, made for the SQL type of
    /// the IPD record, and whether it is the default value. The description cannot change
    /// while a value is held: every setter raises BadStateException
    /// "CannotSetParmSrcAttrDuringPushData".
    class DataParamSource : public ImplParamSource
    {
    public:
        /// The value is made for the type of the record worked on (the copy when there is one).
        DataParamSource(ImplParamDescriptorRecord& in_record, bool in_copy);
        ~DataParamSource() override;

        void SetCaseSensitive(bool in_isCaseSensitive) override;
        void SetIntervalPrecision(std::int32_t in_precision) override;
        void SetLength(std::uint64_t in_length) override;
        void SetName(const Support::kelvo_wstring& in_name) override;
        void SetParameterType(DSI::ParameterType in_type) override;
        void SetPrecision(std::int16_t in_precision) override;
        void SetScale(std::int16_t in_scale) override;
        void SetEncoding(Support::EncodingType in_encoding) override;
        void SetNullable(DSI::Nullability in_nullable) override;
        void SetSQLType(std::int16_t in_sqlType) override;
        void SetUnnamed(bool in_isUnnamed) override;
        void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata) override;
        void SetUnsigned(bool in_isUnsigned) override;
        void SetCustomField(std::int32_t in_fieldId, std::unique_ptr<Support::AttributeData> in_value) override;

        /// The null flag of the parameter's value.
        bool IsNull() override;

        bool IsInputDefaultValue() override
        {
            return m_isDefaultValue;
        }

        void SetInputDefaultValue(bool in_isDefault)
        {
            m_isDefaultValue = in_isDefault;
        }

        /// The value holder, whatever the source's side.
        Support::SqlData& GetValue()
        {
            return *m_parameterData;
        }

    protected:
        /// The value's bytes and length; null (length untouched) for NULL.
        const void* ReadValueBytes(std::uint32_t& out_length);

        std::unique_ptr<Support::SqlData> m_parameterData;
        bool m_isDefaultValue = false;
    };
}
