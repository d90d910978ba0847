#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/TypeMetadata.h"

namespace Kelvo::Support
{
    /// The description of an application buffer's C type: the ODBC C type code, the size of
    /// one value of a fixed-size type, the octet length the application bound, and the
    /// precision and scale of numeric, date-time and interval types.
    ///
    /// Made by an SqlCTypeMetadataFactory; owned by the holder or descriptor record that
    /// asked for it.
    class SqlCTypeMetadata : public TypeMetadata
    {
    public:
        /// Type index TDW_NONE until the factory sets the type up.
        explicit SqlCTypeMetadata(std::int16_t in_cType);

        ~SqlCTypeMetadata() override;

        /// SQL_C_NUMERIC needs a precision of at least 0 (BadPrecisionException
        /// PrecLessThanZero); other types always pass.
        void CheckValidity() const override;

        /// The ODBC C type code as the application gave it.
        std::int16_t GetCType() const
        {
            return m_cType;
        }

        void SetCType(std::int16_t in_cType)
        {
            m_cType = in_cType;
        }

        /// The size of one value of a fixed-size C type.
        std::int32_t GetElementSize() const
        {
            return m_elementSize;
        }

        void SetElementSize(std::int32_t in_elementSize)
        {
            m_elementSize = in_elementSize;
        }

        /// The application's octet length of the buffer (SQL_DESC_OCTET_LENGTH, an SQLLEN);
        /// 0 until the descriptor layer sets it.
        std::int64_t GetBufferLength() const
        {
            return m_bufferLength;
        }

        void SetBufferLength(std::int64_t in_bufferLength)
        {
            m_bufferLength = in_bufferLength;
        }

        /// The capacity of the application's buffer: the element size of a fixed-length
        /// type, else the bound octet length.
        std::int64_t GetOctetLength() const
        {
            return m_isFixedLength ? m_elementSize : m_bufferLength;
        }

        std::int16_t GetPrecision() const
        {
            return m_precision;
        }

        void SetPrecision(std::int16_t in_precision)
        {
            m_precision = in_precision;
        }

        std::int16_t GetScale() const
        {
            return m_scale;
        }

        void SetScale(std::int16_t in_scale)
        {
            m_scale = in_scale;
        }

        /// The C type has a fixed element size.
        bool IsFixedLength() const
        {
            return m_isFixedLength;
        }

        void SetFixedLength(bool in_isFixedLength)
        {
            m_isFixedLength = in_isFixedLength;
        }

    private:
        std::int16_t m_cType;
        std::int32_t m_elementSize = 0;
        std::int64_t m_bufferLength = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        bool m_isFixedLength = false;
    };
}
