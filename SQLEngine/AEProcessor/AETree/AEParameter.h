#pragma once

#include <cstdint>
#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
    class SqlTypeMetadataFactory;
}

namespace Kelvo::SQLEngine
{
    /// A dynamic parameter ("?") of a statement or a procedure call, as the algebraic tree
    /// describes it.
    class AEParameter
    {
    public:
        /// in_factory (not owned) makes the initial metadata when none was inferred; it must
        /// outlive the parameter.
        AEParameter(
            std::uint16_t in_paramNumber,
            std::int32_t in_inputOutputType,
            Support::SqlTypeMetadataFactory* in_factory);

        AEParameter(const AEParameter&) = delete;
        AEParameter& operator=(const AEParameter&) = delete;
        ~AEParameter();

        /// 1-based.
        std::uint16_t GetParameterNumber() const
        {
            return m_paramNumber;
        }

        /// The ODBC parameter kind: 1 input, 2 input-output, 4 output, 5 return value.
        std::int32_t GetInputOutputType() const
        {
            return m_inputOutputType;
        }

        const Support::kelvo_wstring& GetName() const
        {
            return m_name;
        }

        bool IsNamed() const
        {
            return !m_name.IsNull();
        }

        void SetName(const Support::kelvo_wstring& in_name)
        {
            m_name = in_name;
        }

        /// 0 no nulls, 1 nullable (default), 2 unknown.
        std::int32_t GetNullability() const
        {
            return m_nullability;
        }

        void SetNullability(std::int32_t in_nullability)
        {
            m_nullability = in_nullability;
        }

        /// The type the builder inferred; a parameter without one takes a VARCHAR of the
        /// factory's defaults here.
        Support::SqlTypeMetadata* GetMetadata();

        /// Takes ownership of the inferred type.
        void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata);

        bool HasDefaultValue() const
        {
            return m_hasDefaultValue;
        }

        void SetHasDefaultValue(bool in_hasDefault)
        {
            m_hasDefaultValue = in_hasDefault;
        }

        bool UseDefaultValue() const
        {
            return m_useDefaultValue;
        }

        void SetUseDefaultValue(bool in_useDefault)
        {
            m_useDefaultValue = in_useDefault;
        }

    private:
        std::uint16_t m_paramNumber;
        std::int32_t m_inputOutputType;
        Support::SqlTypeMetadataFactory* m_factory;
        Support::kelvo_wstring m_name;
        std::int32_t m_nullability = 1;
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        bool m_hasDefaultValue = false;
        bool m_useDefaultValue = false;
    };
}
