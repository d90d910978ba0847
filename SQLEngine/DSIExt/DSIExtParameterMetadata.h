#pragma once

#include <cstdint>
#include <memory>

#include "DSI/IParameterMetadata.h"

namespace Kelvo::SQLEngine
{
    /// One parameter of a stored procedure: position, kind, type, name, nullability and
    /// whether it has a default value. Copied by value into parameter lists (the copy owns a
    /// copy of the type).
    class DSIExtParameterMetadata : public DSI::IParameterMetadata
    {
    public:
        /// The type is made by the process-wide type metadata factory for the SQL type and
        /// signedness. A nameless, nullable, case-sensitive parameter.
        DSIExtParameterMetadata(
            std::uint16_t in_paramIndex,
            std::int32_t in_parameterType,
            std::int16_t in_sqlType,
            bool in_isUnsigned,
            bool in_hasDefaultValue);

        DSIExtParameterMetadata(const DSIExtParameterMetadata& in_other);
        DSIExtParameterMetadata& operator=(const DSIExtParameterMetadata& in_other);
        DSIExtParameterMetadata(DSIExtParameterMetadata&&) noexcept = default;
        DSIExtParameterMetadata& operator=(DSIExtParameterMetadata&&) noexcept = default;

        ~DSIExtParameterMetadata() override;

        std::int32_t GetIntervalPrecision() const override;
        std::int64_t GetLength() const override;
        const Support::kelvo_wstring& GetName() const override;
        std::int32_t GetNumPrecRadix() const override;
        std::int64_t GetOctetLength() const override;
        std::int32_t GetParameterType() const override;
        std::int16_t GetPrecision() const override;
        std::int16_t GetScale() const override;
        Support::EncodingType GetEncoding() const override;
        std::int16_t GetSqlType() const override;
        std::int16_t GetDataSourceType() const override;
        std::int32_t GetNullability() const override;
        bool IsUnsigned() const override;
        std::uint16_t GetParameterIndex() const override;
        bool IsCaseSensitive() const override;
        bool IsUnnamed() const override;
        Support::SqlTypeMetadata* GetTypeMetadata() const override;
        Support::AttributeData* GetField(std::int32_t in_fieldId) const override;
        Support::SqlTypeMetadata* GetMetadata() const override;
        void SetCaseSensitive(bool in_isCaseSensitive) override;
        void SetIntervalPrecision(std::int32_t in_precision) override;
        void SetLength(std::int64_t in_length) override;
        void SetName(const Support::kelvo_wstring& in_name) override;
        void SetParameterType(std::int32_t in_parameterType) override;
        void SetPrecision(std::int16_t in_precision) override;
        void SetScale(std::int16_t in_scale) override;
        void SetEncoding(Support::EncodingType in_encoding) override;
        void SetNullability(std::int32_t in_nullability) override;
        void SetSqlType(std::int16_t in_sqlType) override;
        void SetUnnamed(bool in_isUnnamed) override;

        /// Read by the AE builder when a procedure call uses a parameter's default.
        bool m_hasDefaultValue;

    private:
        std::uint16_t m_paramIndex;
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        Support::kelvo_wstring m_name;
        std::int32_t m_parameterType;
        std::int32_t m_nullability = 1;
        bool m_isCaseSensitive = true;
    };
}
