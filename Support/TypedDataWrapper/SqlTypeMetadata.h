#pragma once

#include <cstdint>
#include <memory>

#include "Support/ThreadBlockPool.h"
#include "Support/TypedDataWrapper/TypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlTypeMetadataFactory;

    /// The description of an SQL type: its type index and ODBC codes, sizes, precision and
    /// scale, names and literal affixes, and the rules that derive the ODBC column size,
    /// display size, octet length and buffer alignment from them.
    ///
    /// Made by an SqlTypeMetadataFactory, whose standard setup fills the fields for a type
    /// code; the factory is borrowed, so metadata must not outlive it. Owned by whoever asked
    /// for it.
    class SqlTypeMetadata : public TypeMetadata
    {
    public:
        // Each value and column of a statement has one.
        KELVO_THREAD_POOLED_ALLOCATION

        /// Base defaults, zero stored sizes, type category 1, both octet-length modes 1,
        /// TDW_BUFFER_OWNED, NULL texts, signed, sizes known.
        explicit SqlTypeMetadata(SqlTypeMetadataFactory* in_factory);

        /// Releases the four texts; the factory is left alone.
        ~SqlTypeMetadata() override;

        /// Exact numerics need a precision and a scale of at least 0 (BadPrecisionException
        /// PrecLessThanZero, BadScaleException ScaleLessThanZero), intervals a leading
        /// precision of 0 to 9 (PrecLessThanZero, MaxPrecisionExceeded).
        void CheckValidity() const override;

        /// ODBC column size (SQL_DESC_LENGTH / COLUMN_SIZE).
        virtual std::int64_t GetColumnSize() const;

        /// ODBC display size.
        virtual std::int64_t GetDisplaySize() const;

        /// Byte alignment (1, 2, 4 or 8) of a buffer holding the value.
        virtual std::uint8_t GetAlignment() const;

        virtual void SetScale(std::int16_t in_scale);

        /// Intervals: 0 to 9; exact numerics: 0 and up (the stored octet length follows);
        /// times and timestamps: 0 to 9; other types: any value. Fails with
        /// BadPrecisionException (PrecLessThanZero, MaxPrecisionExceeded) and then keeps the
        /// old value.
        virtual void SetPrecision(std::int16_t in_precision);

        /// A copy of every field, the factory shared.
        virtual std::unique_ptr<SqlTypeMetadata> Clone() const;

        /// ODBC octet length (SQL_DESC_OCTET_LENGTH), by the octet-length modes.
        std::int64_t GetOctetLength() const;

        /// The factory that made the metadata.
        SqlTypeMetadataFactory* GetFactory() const
        {
            return m_factory;
        }

        /// The conversion switches of the factory's connection; null when none is set.
        IConversionFlagsSource* GetConversionFlagsSource() const;

        // Stored sizes: used where the rules compute nothing else -----------------------

        std::int64_t GetStoredColumnSize() const
        {
            return m_columnSize;
        }

        void SetColumnSize(std::int64_t in_columnSize)
        {
            m_columnSize = in_columnSize;
        }

        std::int64_t GetStoredDisplaySize() const
        {
            return m_displaySize;
        }

        void SetDisplaySize(std::int64_t in_displaySize)
        {
            m_displaySize = in_displaySize;
        }

        std::int64_t GetStoredOctetLength() const
        {
            return m_octetLength;
        }

        void SetOctetLength(std::int64_t in_octetLength)
        {
            m_octetLength = in_octetLength;
        }

        // Codes -------------------------------------------------------------------------

        std::int16_t GetDataSourceType() const
        {
            return m_dataSourceType;
        }

        void SetDataSourceType(std::int16_t in_type)
        {
            m_dataSourceType = in_type;
        }

        /// The concise ODBC SQL type.
        std::int16_t GetSqlType() const
        {
            return m_sqlType;
        }

        void SetSqlType(std::int16_t in_sqlType)
        {
            m_sqlType = in_sqlType;
        }

        /// Non-zero for types outside the standard set.
        std::int16_t GetCustomTypeFlag() const
        {
            return m_customTypeFlag;
        }

        void SetCustomTypeFlag(std::int16_t in_flag)
        {
            m_customTypeFlag = in_flag;
        }

        std::int16_t GetVerboseType() const
        {
            return m_verboseType;
        }

        void SetVerboseType(std::int16_t in_type)
        {
            m_verboseType = in_type;
        }

        std::int16_t GetTypeCategory() const
        {
            return m_typeCategory;
        }

        void SetTypeCategory(std::int16_t in_category)
        {
            m_typeCategory = in_category;
        }

        /// SQL_DESC_DATETIME_INTERVAL_CODE.
        std::int16_t GetDatetimeIntervalCode() const
        {
            return m_datetimeIntervalCode;
        }

        void SetDatetimeIntervalCode(std::int16_t in_code)
        {
            m_datetimeIntervalCode = in_code;
        }

        std::int16_t GetScale() const
        {
            return m_scale;
        }

        /// For dates, times, timestamps and intervals: the fractional-seconds precision.
        std::int16_t GetPrecision() const
        {
            return m_precision;
        }

        // Texts -------------------------------------------------------------------------

        const kelvo_wstring& GetLiteralPrefix() const
        {
            return m_literalPrefix;
        }

        void SetLiteralPrefix(const kelvo_wstring& in_prefix)
        {
            m_literalPrefix = in_prefix;
        }

        const kelvo_wstring& GetLiteralSuffix() const
        {
            return m_literalSuffix;
        }

        void SetLiteralSuffix(const kelvo_wstring& in_suffix)
        {
            m_literalSuffix = in_suffix;
        }

        const kelvo_wstring& GetLocalTypeName() const
        {
            return m_localTypeName;
        }

        void SetLocalTypeName(const kelvo_wstring& in_name)
        {
            m_localTypeName = in_name;
        }

        const kelvo_wstring& GetTypeName() const
        {
            return m_typeName;
        }

        void SetTypeName(const kelvo_wstring& in_name)
        {
            m_typeName = in_name;
        }

        // Buffers, modes and flags ------------------------------------------------------

        TDWBufferOwnership GetBufferOwnership() const
        {
            return m_bufferOwnership;
        }

        void SetBufferOwnership(TDWBufferOwnership in_ownership)
        {
            m_bufferOwnership = in_ownership;
        }

        /// Octet length of character types: 0 the stored octet length, 1 the length times
        /// the code-unit size, 2 the length times the largest character size.
        std::int32_t GetCharOctetLengthMode() const
        {
            return m_charOctetLengthMode;
        }

        void SetCharOctetLengthMode(std::int32_t in_mode)
        {
            m_charOctetLengthMode = in_mode;
        }

        /// Octet length of binary types: 0 the stored octet length, 1 the length.
        std::int32_t GetBinaryOctetLengthMode() const
        {
            return m_binaryOctetLengthMode;
        }

        void SetBinaryOctetLengthMode(std::int32_t in_mode)
        {
            m_binaryOctetLengthMode = in_mode;
        }

        bool IsFixedPrecisionScale() const
        {
            return m_isFixedPrecisionScale;
        }

        void SetFixedPrecisionScale(bool in_flag)
        {
            m_isFixedPrecisionScale = in_flag;
        }

        bool IsUnsigned() const
        {
            return m_isUnsigned;
        }

        /// Asks the factory to change the signedness, which for integer types also switches
        /// the type index, local name and sizes (SqlTypeMetadataFactory::SetSignedness).
        void SetUnsigned(bool in_isUnsigned);

        /// Set for the three wide-character types by the standard setup.
        bool IsWideCharMarker() const
        {
            return m_isWideCharMarker;
        }

        void SetWideCharMarker(bool in_flag)
        {
            m_isWideCharMarker = in_flag;
        }

        /// False when the descriptor layer must report the lengths as unknown.
        bool AreSizesKnown() const
        {
            return m_areSizesKnown;
        }

        void SetSizesKnown(bool in_flag)
        {
            m_areSizesKnown = in_flag;
        }

    protected:
        SqlTypeMetadata(const SqlTypeMetadata& in_other) = default;

    private:
        friend class SqlTypeMetadataFactory;

        /// Stores the flag alone (the factory's standard signedness).
        void StoreUnsigned(bool in_isUnsigned)
        {
            m_isUnsigned = in_isUnsigned;
        }

        /// Column size of an interval type, or display size with in_display.
        std::int64_t GetIntervalSize(bool in_display) const;

        // First, beside the base's type-class flags: a result's description reads a column's
        // interval flag and its local type name together, from a record it has not touched
        // for a while.
        kelvo_wstring m_localTypeName;
        SqlTypeMetadataFactory* m_factory;
        std::int64_t m_columnSize = 0;
        std::int64_t m_displaySize = 0;
        std::int64_t m_octetLength = 0;
        std::int16_t m_dataSourceType = 0;
        std::int16_t m_sqlType = 0;
        std::int16_t m_customTypeFlag = 0;
        std::int16_t m_verboseType = 0;
        std::int16_t m_typeCategory = 1;
        std::int16_t m_datetimeIntervalCode = 0;
        std::int16_t m_scale = 0;
        std::int16_t m_precision = 0;
        kelvo_wstring m_literalPrefix;
        kelvo_wstring m_literalSuffix;
        kelvo_wstring m_typeName;
        TDWBufferOwnership m_bufferOwnership = TDW_BUFFER_OWNED;
        std::int32_t m_charOctetLengthMode = 1;
        std::int32_t m_binaryOctetLengthMode = 1;
        bool m_isFixedPrecisionScale = false;
        bool m_isUnsigned = false;
        bool m_isWideCharMarker = false;
        bool m_areSizesKnown = true;
    };
}
