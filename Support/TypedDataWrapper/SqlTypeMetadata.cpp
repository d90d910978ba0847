/*
 * Derives the ODBC sizes, octet length and alignment of an SQL type from its stored fields, and
 * guards its precision. The size getters test the type class first and compute from length,
 * precision, scale or encoding; a type that no rule covers reports its stored size. The type-class
 * flags, the SQL type and the custom type flag therefore have to be in place before a precision is
 * set or a size is asked for. A bad precision is refused at once by SetPrecision, while a negative
 * scale is found only by CheckValidity. Signedness changes and conversion flags go through the
 * borrowed factory.
 */
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

#include <limits>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/Exceptions/BadTypeMetadataException.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // The precision a standard DECIMAL is displayed with, and its octet length.
        constexpr std::int64_t STANDARD_DECIMAL_PRECISION = 134;
        // 134 + 2, the same margin SetPrecision adds to the precision of the other exact numerics.
        constexpr std::int64_t STANDARD_DECIMAL_OCTET_LENGTH = 136;

        // Largest leading and fractional precision of intervals, times and timestamps.
        constexpr std::int16_t MAX_TIME_PRECISION = 9;

        constexpr std::int64_t MAX_INT64 = std::numeric_limits<std::int64_t>::max();

        [[noreturn]] void ThrowPrecisionLessThanZero()
        {
            KELVO_THROW(BadPrecisionException(SupportError(KV_ERR_PREC_LESS_THAN_ZERO)));
        }

        [[noreturn]] void ThrowMaxPrecisionExceeded(std::int64_t in_precision)
        {
            // The message takes the refused value first and the limit second.
            std::vector<LocalizableString> parameters;
            parameters.emplace_back(NumberConverter::ConvertInt64ToWString(in_precision));
            parameters.emplace_back(NumberConverter::ConvertInt16ToWString(MAX_TIME_PRECISION));
            KELVO_THROW(BadPrecisionException(SupportError(KV_ERR_PREC_EXCEEDED), std::move(parameters)));
        }

        [[noreturn]] void ThrowScaleLessThanZero()
        {
            KELVO_THROW(BadScaleException(SupportError(KV_ERR_SCALE_LESS_THAN_ZERO)));
        }

        /// in_length times in_factor, or the largest int64 when that does not fit.
        std::int64_t MultiplyClamped(std::int64_t in_length, std::int64_t in_factor)
        {
            // Dividing the limit keeps the test itself from overflowing. Zero and negative lengths
            // skip it, so -1 times 2 gives -2. The factor has to be positive.
            if ((in_length > 0) && (in_length > MAX_INT64 / in_factor))
            {
                return MAX_INT64;
            }
            return in_length * in_factor;
        }
    }

    SqlTypeMetadata::SqlTypeMetadata(SqlTypeMetadataFactory* in_factory) : m_factory(in_factory)
    {
    }

    SqlTypeMetadata::~SqlTypeMetadata() = default;

    void SqlTypeMetadata::CheckValidity() const
    {
        // Types of other classes pass unchecked, and the precision of an exact numeric has no
        // upper limit here.
        if (IsExactNumericType())
        {
            if (m_precision < 0)
            {
                ThrowPrecisionLessThanZero();
            }
            if (m_scale < 0)
            {
                ThrowScaleLessThanZero();
            }
        }
        else if (IsIntervalType())
        {
            // The leading precision is checked here because SetPrecision only sees the fractional
            // one.
            if (GetIntervalPrecision() < 0)
            {
                ThrowPrecisionLessThanZero();
            }
            if (GetIntervalPrecision() > MAX_TIME_PRECISION)
            {
                ThrowMaxPrecisionExceeded(GetIntervalPrecision());
            }
        }
    }

    // Adds to the leading digits the fixed characters of the fields behind them, then the point
    // and the fraction. DAY_TO_SECOND with 2 leading and 6 fractional digits has a column size of
    // 2 + 6 + 10 = 18 and a display size of 19.
    std::int64_t SqlTypeMetadata::GetIntervalSize(bool in_display) const
    {
        const std::int64_t leading = GetIntervalPrecision();
        const std::int64_t fraction = m_precision;
        switch (m_sqlType)
        {
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                return in_display ? leading + 1 : leading;

            case SQL_INTERVAL_SECOND:
                if (in_display)
                {
                    return leading + fraction + 2;
                }
                // The point takes a place only when a fraction follows: 2 leading digits give 2,
                // with 6 fractional ones 2 + 6 + 1 = 9.
                return (0 == fraction) ? leading : leading + fraction + 1;

            // A separator and two digits follow the leading field, which makes the 3.
            case SQL_INTERVAL_YEAR_TO_MONTH:
            case SQL_INTERVAL_DAY_TO_HOUR:
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return in_display ? leading + 4 : leading + 3;

            case SQL_INTERVAL_DAY_TO_MINUTE:
                return in_display ? leading + 7 : leading + 6;

            case SQL_INTERVAL_DAY_TO_SECOND:
                if (in_display)
                {
                    return leading + fraction + 11;
                }
                // The 9 are a separator and hh:mm:ss.
                return (0 == fraction) ? leading + 9 : leading + fraction + 10;

            case SQL_INTERVAL_HOUR_TO_SECOND:
                if (in_display)
                {
                    return leading + fraction + 8;
                }
                return (0 == fraction) ? leading + 6 : leading + fraction + 7;

            case SQL_INTERVAL_MINUTE_TO_SECOND:
                if (in_display)
                {
                    return leading + fraction + 5;
                }
                return (0 == fraction) ? leading + 3 : leading + fraction + 4;

            default:
                // Reached when a caller has not tested IsIntervalType first, or when that flag and
                // the SQL type disagree.
                Kelvo::Impl::throw_assertion_exception(
                    __func__, __FILE__, __LINE__, "%d is not an interval SQL type", static_cast<int>(m_sqlType));
        }
    }

    std::int64_t SqlTypeMetadata::GetColumnSize() const
    {
        if (IsCharacterOrBinaryType())
        {
            return GetLength();
        }
        if (IsExactNumericType())
        {
            return m_precision;
        }
        if (TDW_SQL_TYPE_TIMESTAMP == GetTDWType())
        {
            // 19 is the length of yyyy-mm-dd hh:mm:ss. A fraction adds the point and its digits,
            // so precision 6 gives 26.
            return (0 == m_precision) ? 19 : 20 + m_precision;
        }
        if (TDW_SQL_TYPE_TIME == GetTDWType())
        {
            // hh:mm:ss takes 8 places; precision 3 gives 9 + 3 = 12 with the point.
            return (0 == m_precision) ? 8 : 9 + m_precision;
        }
        if (IsIntervalType())
        {
            return GetIntervalSize(false);
        }
        return m_columnSize;
    }

    std::int64_t SqlTypeMetadata::GetDisplaySize() const
    {
        if (IsAnyCharacterType())
        {
            return GetLength();
        }
        if (IsBinaryType())
        {
            // Two characters per byte, so length 8 displays in 16; a negative length becomes -1
            // whatever its value.
            return (GetLength() < 0) ? -1 : MultiplyClamped(GetLength(), 2);
        }
        if (IsExactNumericType())
        {
            // The custom type flag tells a standard DECIMAL from a custom one. For the standard
            // one the stored precision, say 38, does not count here.
            const std::int64_t precision =
                ((SQL_DECIMAL == m_sqlType) && (0 == m_customTypeFlag)) ? STANDARD_DECIMAL_PRECISION : m_precision;
            if (precision == m_scale)
            {
                // Room for the "0" before the point only when numeric text keeps it; without
                // a connection's switches it does not.
                const IConversionFlagsSource* flags = GetConversionFlagsSource();
                if ((nullptr != flags) && flags->KeepNumStringLeadingZero())
                {
                    // With all digits behind the point, NUMERIC(5,5) takes 8 places, as in
                    // -0.12345, and 7 without the zero.
                    return precision + 3;
                }
            }
            // The 2 are the sign and the point: NUMERIC(10,2) takes 12.
            return precision + 2;
        }
        if ((TDW_SQL_TYPE_TIMESTAMP == GetTDWType()) || (TDW_SQL_TYPE_TIME == GetTDWType()))
        {
            return GetColumnSize();
        }
        if (IsIntervalType())
        {
            return GetIntervalSize(true);
        }
        return m_displaySize;
    }

    std::int64_t SqlTypeMetadata::GetOctetLength() const
    {
        if (IsBinaryType())
        {
            switch (m_binaryOctetLengthMode)
            {
                case 0:
                    return m_octetLength;
                case 1:
                    // A negative length reports the largest int64 here, whereas GetDisplaySize
                    // gives -1 for it.
                    return (GetLength() < 0) ? MAX_INT64 : GetLength();
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                        static_cast<long long>(m_binaryOctetLengthMode));
            }
        }
        if (IsAnyCharacterType())
        {
            switch (m_charOctetLengthMode)
            {
                case 0:
                    return m_octetLength;
                case 1:
                    // Length 10 with a 2-byte code unit gives 20; a huge length stops at the
                    // largest int64 instead of overflowing.
                    return MultiplyClamped(GetLength(), EncodingInfo::GetNumBytesInCodeUnit(GetEncoding()));
                case 2:
                    return MultiplyClamped(GetLength(), EncodingInfo::GetMaxBytesPerCharacter(GetEncoding()));
                default:
                    Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                        static_cast<long long>(m_charOctetLengthMode));
            }
        }
        return m_octetLength;
    }

    std::uint8_t SqlTypeMetadata::GetAlignment() const
    {
        switch (m_sqlType)
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
                // The alignment is the code-unit size, so a character type needs its encoding set
                // before this call.
                KELVO_ASSERT(ENC_INVALID != GetEncoding());
                return EncodingInfo::GetNumBytesInCodeUnit(GetEncoding());

            case SQL_NUMERIC:
            case SQL_DECIMAL:
            case SQL_INTEGER:
            case SQL_REAL:
            case SQL_TIME:
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIME:
            case SQL_TYPE_TIMESTAMP:
            case SQL_GUID:
                return 4;

            case SQL_SMALLINT:
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return 2;

            case SQL_BIT:
            case SQL_TINYINT:
            case SQL_LONGVARBINARY:
            case SQL_VARBINARY:
            case SQL_BINARY:
                return 1;

            default:
                // The ODBC interval codes are contiguous, so a range test covers all thirteen.
                if ((m_sqlType >= SQL_INTERVAL_YEAR) && (m_sqlType <= SQL_INTERVAL_MINUTE_TO_SECOND))
                {
                    return 4;
                }
                return 8; // BIGINT, FLOAT, DOUBLE and unknown types
        }
    }

    void SqlTypeMetadata::SetScale(std::int16_t in_scale)
    {
        // Stored unchecked; CheckValidity refuses a negative scale later, and for exact numerics
        // only.
        m_scale = in_scale;
    }

    void SqlTypeMetadata::SetPrecision(std::int16_t in_precision)
    {
        if (IsIntervalType())
        {
            // For an interval this is the fractional precision; the leading one is kept separately
            // as the interval precision.
            if (in_precision > MAX_TIME_PRECISION)
            {
                ThrowMaxPrecisionExceeded(in_precision);
            }
            if (in_precision < 0)
            {
                ThrowPrecisionLessThanZero();
            }
        }
        else if (IsExactNumericType())
        {
            if (in_precision < 0)
            {
                ThrowPrecisionLessThanZero();
            }
            // Reads the SQL type and the custom type flag, so both must be set beforehand:
            // precision 38 gives 40 for NUMERIC and 136 for a standard DECIMAL.
            m_octetLength = ((SQL_DECIMAL == m_sqlType) && (0 == m_customTypeFlag)) ? STANDARD_DECIMAL_OCTET_LENGTH
                                                                                         : in_precision + 2;
        }
        else if ((TDW_SQL_TYPE_TIMESTAMP == GetTDWType()) || (TDW_SQL_TYPE_TIME == GetTDWType()))
        {
            if (in_precision < 0)
            {
                ThrowPrecisionLessThanZero();
            }
            if (in_precision > MAX_TIME_PRECISION)
            {
                ThrowMaxPrecisionExceeded(in_precision);
            }
        }
        // Stored after the checks that can throw, so a refused value leaves the old precision in
        // place.
        m_precision = in_precision;
    }

    std::unique_ptr<SqlTypeMetadata> SqlTypeMetadata::Clone() const
    {
        // std::make_unique could not reach the protected copy constructor. A derived class has to
        // override this, or its clone would be a plain SqlTypeMetadata.
        return std::unique_ptr<SqlTypeMetadata>(new SqlTypeMetadata(*this));
    }

    IConversionFlagsSource* SqlTypeMetadata::GetConversionFlagsSource() const
    {
        return (nullptr == m_factory) ? nullptr : m_factory->GetConversionFlagsSource();
    }

    void SqlTypeMetadata::SetUnsigned(bool in_isUnsigned)
    {
        // GetConversionFlagsSource tolerates a missing factory, but a signedness change cannot,
        // since the factory is what stores the flag.
        KELVO_ASSERT(m_factory);
        m_factory->SetSignedness(*this, in_isUnsigned);
    }
}
