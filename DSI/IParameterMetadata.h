#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class AttributeData;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    /// The description of one parameter of a stored procedure. The slot order is part of the
    /// contract with the SQL engine: new operations go last.
    class IParameterMetadata
    {
    public:
        virtual ~IParameterMetadata() = default;

        virtual std::int32_t GetIntervalPrecision() const = 0;
        virtual std::int64_t GetLength() const = 0;
        virtual const Support::kelvo_wstring& GetName() const = 0;
        virtual std::int32_t GetNumPrecRadix() const = 0;
        virtual std::int64_t GetOctetLength() const = 0;
        /// 1 input, 2 input-output, 4 output, 5 return value.
        virtual std::int32_t GetParameterType() const = 0;
        virtual std::int16_t GetPrecision() const = 0;
        virtual std::int16_t GetScale() const = 0;
        virtual Support::EncodingType GetEncoding() const = 0;
        virtual std::int16_t GetSqlType() const = 0;
        /// SQL_DESC_DATA_SOURCE_TYPE.
        virtual std::int16_t GetDataSourceType() const = 0;
        virtual std::int32_t GetNullability() const = 0;
        virtual bool IsUnsigned() const = 0;
        /// 0-based position in the parameter list.
        virtual std::uint16_t GetParameterIndex() const = 0;
        virtual bool IsCaseSensitive() const = 0;
        virtual bool IsUnnamed() const = 0;
        virtual Support::SqlTypeMetadata* GetTypeMetadata() const = 0;
        /// A field of the type metadata by identifier, or null.
        virtual Support::AttributeData* GetField(std::int32_t in_fieldId) const = 0;
        virtual Support::SqlTypeMetadata* GetMetadata() const = 0;
        virtual void SetCaseSensitive(bool in_isCaseSensitive) = 0;
        virtual void SetIntervalPrecision(std::int32_t in_precision) = 0;
        virtual void SetLength(std::int64_t in_length) = 0;
        virtual void SetName(const Support::kelvo_wstring& in_name) = 0;
        virtual void SetParameterType(std::int32_t in_parameterType) = 0;
        virtual void SetPrecision(std::int16_t in_precision) = 0;
        virtual void SetScale(std::int16_t in_scale) = 0;
        virtual void SetEncoding(Support::EncodingType in_encoding) = 0;
        virtual void SetNullability(std::int32_t in_nullability) = 0;
        /// Resets the type metadata to the defaults of the type.
        virtual void SetSqlType(std::int16_t in_sqlType) = 0;
        /// True makes the name NULL.
        virtual void SetUnnamed(bool in_isUnnamed) = 0;
    };
}
