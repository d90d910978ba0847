#pragma once

#include <cstdint>
#include <vector>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class AttributeData;

    /// What SQL and C type metadata share: the type index, radix, length, interval leading
    /// precision, the character encoding of the value and ten type-class flags.
    ///
    /// A metadata object has no lock: one thread builds and adjusts it, afterwards it is
    /// only read.
    class TypeMetadata
    {
    public:
        /// The ids of the extension fields a metadata class accepts through SetField.
        using ExtensionFieldTable = std::vector<std::int32_t>;

        /// Type index TDW_NONE, radix, length and interval precision 0, no encoding, no
        /// type-class flag.
        TypeMetadata() = default;

        virtual ~TypeMetadata();

        /// Raises an exception when the metadata cannot describe a value.
        virtual void CheckValidity() const = 0;

        /// Extension fields. The base accepts none: both raise InvalidOperationException
        /// (InvalidOperation, naming the operation, the source file and the line).
        virtual void SetField(std::int32_t in_fieldId, AttributeData* in_value);
        virtual AttributeData* GetField(std::int32_t in_fieldId) const;

        /// The extension fields of the class: one process-wide empty table in the base.
        virtual const ExtensionFieldTable& GetExtensionFields() const;

        TDWType GetTDWType() const
        {
            return m_tdwType;
        }

        void SetTDWType(TDWType in_tdwType)
        {
            m_tdwType = in_tdwType;
        }

        /// 10 for exact numeric and integer types, 2 for approximate numeric types, else 0.
        std::int32_t GetNumPrecRadix() const
        {
            return m_numPrecRadix;
        }

        void SetNumPrecRadix(std::int32_t in_radix)
        {
            m_numPrecRadix = in_radix;
        }

        /// The declared length in characters or bytes of character and binary types.
        std::int64_t GetLength() const
        {
            return m_length;
        }

        void SetLength(std::int64_t in_length)
        {
            m_length = in_length;
        }

        /// The leading precision of an interval type.
        std::int32_t GetIntervalPrecision() const
        {
            return m_intervalPrecision;
        }

        void SetIntervalPrecision(std::int32_t in_precision)
        {
            m_intervalPrecision = in_precision;
        }

        EncodingType GetEncoding() const
        {
            return m_encoding;
        }

        void SetEncoding(EncodingType in_encoding)
        {
            m_encoding = in_encoding;
        }

        // Type-class flags --------------------------------------------------------------

        bool IsApproximateNumericType() const
        {
            return m_isApproximateNumeric;
        }

        bool IsBinaryType() const
        {
            return m_isBinary;
        }

        bool IsCharacterType() const
        {
            return m_isCharacter;
        }

        bool IsDateTimeType() const
        {
            return m_isDateTime;
        }

        bool IsExactNumericType() const
        {
            return m_isExactNumeric;
        }

        bool IsIntegerType() const
        {
            return m_isInteger;
        }

        bool IsIntervalType() const
        {
            return m_isInterval;
        }

        bool IsLOBType() const
        {
            return m_isLOB;
        }

        bool HasTimeComponent() const
        {
            return m_hasTimeComponent;
        }

        bool IsWideCharacterType() const
        {
            return m_isWideCharacter;
        }

        /// Character or wide character.
        bool IsAnyCharacterType() const
        {
            return m_isCharacter || m_isWideCharacter;
        }

        /// Any character or binary.
        bool IsCharacterOrBinaryType() const
        {
            return IsAnyCharacterType() || m_isBinary;
        }

        void SetApproximateNumericType(bool in_flag)
        {
            m_isApproximateNumeric = in_flag;
        }

        void SetBinaryType(bool in_flag)
        {
            m_isBinary = in_flag;
        }

        void SetCharacterType(bool in_flag)
        {
            m_isCharacter = in_flag;
        }

        void SetDateTimeType(bool in_flag)
        {
            m_isDateTime = in_flag;
        }

        void SetExactNumericType(bool in_flag)
        {
            m_isExactNumeric = in_flag;
        }

        void SetIntegerType(bool in_flag)
        {
            m_isInteger = in_flag;
        }

        void SetIntervalType(bool in_flag)
        {
            m_isInterval = in_flag;
        }

        void SetLOBType(bool in_flag)
        {
            m_isLOB = in_flag;
        }

        void SetHasTimeComponent(bool in_flag)
        {
            m_hasTimeComponent = in_flag;
        }

        void SetWideCharacterType(bool in_flag)
        {
            m_isWideCharacter = in_flag;
        }

        /// Clears the ten type-class flags.
        void ClearTypeClassFlags();

    protected:
        TypeMetadata(const TypeMetadata& in_other) = default;
        TypeMetadata& operator=(const TypeMetadata& in_other) = default;

    private:
        TDWType m_tdwType = TDW_NONE;
        std::int32_t m_numPrecRadix = 0;
        std::int64_t m_length = 0;
        std::int32_t m_intervalPrecision = 0;
        EncodingType m_encoding = ENC_INVALID;

        bool m_isApproximateNumeric = false;
        bool m_isBinary = false;
        bool m_isCharacter = false;
        bool m_isDateTime = false;
        bool m_isExactNumeric = false;
        bool m_isInteger = false;
        bool m_isInterval = false;
        bool m_isLOB = false;
        bool m_hasTimeComponent = false;
        bool m_isWideCharacter = false;
    };
}
