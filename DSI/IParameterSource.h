#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class AttributeData;
    class SqlData;
    class SqlTypeMetadata;
    class kelvo_wstring;
}

namespace Kelvo::DSI
{
    /// The direction of a parameter as it passes through a parameter source.
    enum ParameterType : std::int32_t
    {
        PARAMETER_TYPE_INPUT = 1,
        PARAMETER_TYPE_INPUT_OUTPUT = 2,
        PARAMETER_TYPE_OUTPUT = 4,
        PARAMETER_TYPE_RETURN_VALUE = 5
    };

    /// Whether a parameter accepts NULL.
    enum Nullability : std::int32_t
    {
        NULLABILITY_NO_NULLS = 0,
        NULLABILITY_NULLABLE = 1,
        NULLABILITY_UNKNOWN = 2
    };

    /// One statement parameter as the data source sees it: its description (read, and
    /// written while the data source describes a prepared statement) and, during an
    /// execution, its input value or the holder for its output value. The slot order of the
    /// operations is part of the contract with the ODBC layer: new operations go last.
    class IParameterSource
    {
    public:
        virtual ~IParameterSource() = default;

        virtual std::int32_t GetIntervalPrecision() = 0;

        /// Column size: characters for character types, bytes for binary types.
        virtual std::uint64_t GetLength() = 0;

        virtual const Support::kelvo_wstring& GetName() = 0;

        virtual std::int32_t GetNumPrecRadix() = 0;

        virtual std::int64_t GetOctetLength() = 0;

        virtual ParameterType GetParameterType() = 0;

        virtual std::int16_t GetPrecision() = 0;

        virtual std::int16_t GetScale() = 0;

        virtual Support::EncodingType GetEncoding() = 0;

        /// The concise ODBC SQL type.
        virtual std::int16_t GetSQLType() = 0;

        virtual std::int16_t GetCustomTypeCode() = 0;

        virtual Nullability IsNullable() = 0;

        virtual bool IsUnsigned() = 0;

        /// 1-based.
        virtual std::uint16_t GetParameterNumber() = 0;

        virtual bool IsCaseSensitive() = 0;

        virtual bool IsUnnamed() = 0;

        /// The parameter's type metadata; stays with the source.
        virtual Support::SqlTypeMetadata* GetMetadata() = 0;

        /// The custom field, or null; stays with the source.
        virtual Support::AttributeData* GetCustomField(std::int32_t in_fieldId) = 0;

        /// True when the application described the parameter itself.
        virtual bool IsMetadataSetByApplication() = 0;

        virtual void SetCaseSensitive(bool in_isCaseSensitive) = 0;

        virtual void SetIntervalPrecision(std::int32_t in_precision) = 0;

        virtual void SetLength(std::uint64_t in_length) = 0;

        virtual void SetName(const Support::kelvo_wstring& in_name) = 0;

        virtual void SetParameterType(ParameterType in_type) = 0;

        virtual void SetPrecision(std::int16_t in_precision) = 0;

        virtual void SetScale(std::int16_t in_scale) = 0;

        virtual void SetEncoding(Support::EncodingType in_encoding) = 0;

        virtual void SetNullable(Nullability in_nullable) = 0;

        virtual void SetSQLType(std::int16_t in_sqlType) = 0;

        virtual void SetUnnamed(bool in_isUnnamed) = 0;

        /// Takes ownership of the metadata.
        virtual void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata) = 0;

        virtual void SetUnsigned(bool in_isUnsigned) = 0;

        /// The holder the data source writes an output value into; stays with the source.
        virtual Support::SqlData* GetSqlDataForOutput() = 0;

        /// True when the input value arrives later in pieces and is not available now.
        virtual bool IsPushedValue() = 0;

        virtual bool IsNull() = 0;

        /// True when the application asked for the parameter's default value.
        virtual bool IsInputDefaultValue() = 0;

        /// The input value's bytes (null for NULL, length left untouched), their length in
        /// out_length; the bytes stay with the source.
        virtual const void* GetInputData(std::uint32_t& out_length) = 0;

        /// The holder of the input value (also when NULL); stays with the source.
        virtual Support::SqlData* GetInputSqlData() = 0;

        /// Takes ownership of the value.
        virtual void SetCustomField(std::int32_t in_fieldId, std::unique_ptr<Support::AttributeData> in_value) = 0;
    };
}
