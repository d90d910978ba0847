/*
 * Converts one bound SQL_C_BIT or C integer parameter into the column type fixed at construction.
 * The constructor reads from the metadata what its kind of target needs, and later calls leave
 * that state unchanged. Each call reads the source into a sign and a 64-bit magnitude, then a
 * switch on the target picks the store; text is handled after the switch. The range checks made
 * here post to the listener and leave the target unwritten, though io_targetLength has been set by
 * then. The fill function at the end registers the makers, one row for each C type.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntegerFunctor.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlIntegerToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::Store;

    namespace
    {
        /// An integer parameter as a sign and a 64-bit magnitude, as the fetch side reads it:
        /// every C integer fits.
        using CToSqlIntegerValue = SqlIntegerToCFunctor::Value;

        // Negates in unsigned arithmetic because the smallest 64-bit integer has no positive
        // signed counterpart. With the sign set, magnitude 9223372036854775808 subtracted from 0
        // wraps to the same bits, which read as signed are -9223372036854775808.
        // StoreCToSqlInteger calls this after its range checks; CToSqlFloatOf calls it for
        // negative values, which can only come from a signed C type.
        std::int64_t CToSqlSignedOf(const CToSqlIntegerValue& in_value) noexcept
        {
            // Only called when the value fits a signed 64-bit integer.
            return in_value.m_isNegative ? static_cast<std::int64_t>(0U - in_value.m_magnitude)
                                         : static_cast<std::int64_t>(in_value.m_magnitude);
        }

        // The digits are kept as they are and the scale only places the point: magnitude 1234 at
        // scale 2 is 12.34. The sign is passed apart from the magnitude, so the full unsigned
        // 64-bit range can be used with either sign.
        TDWExactNumericType CToSqlExactOf(const CToSqlIntegerValue& in_value, std::int32_t in_scale)
        {
            return TDWExactNumericType(in_value.m_magnitude, in_scale, static_cast<std::int16_t>(in_value.m_isNegative ? -1 : 1));
        }

        // The C type alone decides how many bytes are read and whether they are signed. The plain
        // TINYINT, SHORT and LONG types are read as signed, so the byte 0xFF is -1 for
        // TDW_C_TINYINT but 255 for TDW_C_UTINYINT.
        CToSqlIntegerValue ReadCToSqlInteger(TDWType in_source, const void* in_data) noexcept
        {
            switch (in_source)
            {
                // A bit is read as a full byte, so a value above 1 reaches the targets, which
                // treat it differently: BIT refuses it, text writes it as 1, and the integer and
                // interval targets take the number itself.
                case TDW_C_BIT:
                case TDW_C_UTINYINT:
                    return SqlIntegerToCFunctor::Read<std::uint8_t>(in_data);
                case TDW_C_STINYINT:
                case TDW_C_TINYINT:
                    return SqlIntegerToCFunctor::Read<std::int8_t>(in_data);
                case TDW_C_SSHORT:
                case TDW_C_SHORT:
                    return SqlIntegerToCFunctor::Read<std::int16_t>(in_data);
                case TDW_C_USHORT:
                    return SqlIntegerToCFunctor::Read<std::uint16_t>(in_data);
                case TDW_C_SLONG:
                case TDW_C_LONG:
                    return SqlIntegerToCFunctor::Read<std::int32_t>(in_data);
                case TDW_C_ULONG:
                    return SqlIntegerToCFunctor::Read<std::uint32_t>(in_data);
                case TDW_C_SBIGINT:
                    return SqlIntegerToCFunctor::Read<std::int64_t>(in_data);
                // TDW_C_UBIGINT has no label of its own and lands here. So would a C type added to
                // the rows without a case above, and eight bytes would then be read from its
                // buffer.
                default:
                    return SqlIntegerToCFunctor::Read<std::uint64_t>(in_data);
            }
        }

        /// Stores the value in T when it is inside T's range; otherwise numeric value out of
        /// range, kind 0 above the range and kind 1 below it, and nothing written.
        template <typename T>
        void StoreCToSqlInteger(
            const CToSqlIntegerValue& in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            // Set ahead of the checks, so the length is reported even for a value that is refused.
            io_targetLength = static_cast<std::int32_t>(sizeof(T));
            const std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
            // A signed type reaches one further below zero than above it: int8_t gives 127 and
            // 128, so -128 is stored and -129 refused. For int64_t the sum is 9223372036854775808,
            // which still fits the unsigned type. For an unsigned T the limit is 0, so -1 is
            // refused while a zero passes.
            const std::uint64_t smallestMagnitude =
                std::is_signed_v<T> ? (largest + 1U) : 0U;
            if (!in_value.m_isNegative && (in_value.m_magnitude > largest))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_ABOVE));
                return;
            }
            if (in_value.m_isNegative && (in_value.m_magnitude > smallestMagnitude))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BELOW));
                return;
            }
            // The checks above have confined the value to T, so neither cast loses anything.
            // Non-negative values skip CToSqlSignedOf because a uint64_t above 9223372036854775807
            // would not survive the signed type.
            Store<T>(in_target, in_value.m_isNegative ? static_cast<T>(CToSqlSignedOf(in_value)) : static_cast<T>(in_value.m_magnitude));
        }

        // Needs no range check: the largest magnitude, 18446744073709551615, is far inside the
        // range of float, so only precision can be lost. For instance, 16777217 becomes 16777216
        // as a float.
        template <typename T>
        T CToSqlFloatOf(const CToSqlIntegerValue& in_value) noexcept
        {
            // Rounded to nearest once, from the exact integer.
            return in_value.m_isNegative ? static_cast<T>(CToSqlSignedOf(in_value)) : static_cast<T>(in_value.m_magnitude);
        }
    }

    // BIT, integer and floating targets enter none of the branches, and NUMERIC and DECIMAL leave
    // m_sourceScale at 0. The C type's scale therefore affects only text and the interval fields
    // other than SECOND: 1234 bound with scale 2 goes into an INTEGER column as 1234.
    CToSqlIntegerFunctorBase::CToSqlIntegerFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource) :
        m_source(in_source),
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(in_source, in_target, in_sourceMetadata, in_targetMetadata))
    {
        if (CToSqlCells::IsCharacterTarget(in_target))
        {
            // The scale of the bound C type applies alike to every integer width; a bit has none.
            m_sourceScale = (TDW_C_BIT == in_source) ? std::int16_t{0} : in_sourceMetadata.GetScale();
            // The flags are copied once, so a change in the flags source after construction does
            // not reach this converter.
            const CToSqlFlags flags = CToSqlCells::ReadFlags(in_targetMetadata, in_flagsSource);
            m_keepLeadingZero = flags.m_keepLeadingZero;
            m_truncateZero = flags.m_truncateZero;
        }
        else if (CToSqlCells::IsIntervalTarget(in_target))
        {
            // SECOND takes the integer unscaled; the other fields at the C type's scale.
            m_sourceScale = ((TDW_C_BIT == in_source) || (TDW_SQL_INTERVAL_SECOND == in_target)) ? std::int16_t{0} : in_sourceMetadata.GetScale();
            // Checked once here, which lets both interval methods compare digit counts with it
            // directly on each call.
            m_leadingPrecision = CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision());
        }
        else if ((TDW_SQL_NUMERIC == in_target) || (TDW_SQL_DECIMAL == in_target))
        {
            // Kept for the digit check in operator(), which needs their difference: the number of
            // digits left of the column's point.
            m_precision = in_targetMetadata.GetPrecision();
            m_scale = in_targetMetadata.GetScale();
        }
    }

    // Each C type served here has one fixed width, so the source length cannot change the bound.
    // operator() loads the same stored value into io_targetLength before it writes text.
    std::uint32_t CToSqlIntegerFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    void CToSqlIntegerFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const CToSqlIntegerValue value = ReadCToSqlInteger(m_source, in_source);
        // Each case returns by itself, so only targets without a case get past the switch.
        switch (m_target)
        {
            case TDW_SQL_BIT:
                // A bit byte other than 0 or 1 is no bit value either: refused, not stored.
                SqlIntegerToCFunctor::ToBit(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_STINYINT:
                StoreCToSqlInteger<std::int8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UTINYINT:
                StoreCToSqlInteger<std::uint8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SSMALLINT:
                StoreCToSqlInteger<std::int16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_USMALLINT:
                StoreCToSqlInteger<std::uint16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SINTEGER:
                StoreCToSqlInteger<std::int32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UINTEGER:
                StoreCToSqlInteger<std::uint32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SBIGINT:
                StoreCToSqlInteger<std::int64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UBIGINT:
                StoreCToSqlInteger<std::uint64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_REAL:
                io_targetLength = 4;
                Store<float>(in_target, CToSqlFloatOf<float>(value));
                return;
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
                io_targetLength = 8;
                Store<double>(in_target, CToSqlFloatOf<double>(value));
                return;
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
                // Scale 0 means the integer is taken at face value and is not rescaled to the
                // column: 1234 for a DECIMAL(6,2) is stored as the exact number 1234.
                const TDWExactNumericType exact = CToSqlExactOf(value, 0);
                // The integer digits must fit the digits left of the column's point, or the
                // column could not hold the value.
                const std::int32_t integerDigits = value.m_magnitude == 0U ? 0 : exact.GetPrecision();
                // A DECIMAL(6,2) leaves 4 digits, so 1234 passes and 12345 is refused. Zero counts
                // as no digits at all, so it fits even a DECIMAL(2,2), where the limit is 0.
                if (integerDigits > (m_precision - m_scale))
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
                    return;
                }
                Store<TDWExactNumericType>(in_target, exact);
                return;
            }
            case TDW_SQL_INTERVAL_SECOND:
                ToSecondInterval(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_YEAR:
                ToSingleFieldInterval(value, in_target, io_targetLength, in_listener);
                return;
            default:
                break;
        }
        // Text is the one kind of target expected here. The assertion catches a target that was
        // given a cell but no case in the switch, which would otherwise go on to be formatted as
        // text.
        KELVO_ASSERT_MSG(CToSqlCells::IsCharacterTarget(m_target), "no integer conversion into %d", m_target);
        // For text every nonzero bit byte collapses to 1, so a byte of 5 is written as 1 rather
        // than refused as it is for BIT. The other types get their scale here: 1234 at scale 2 is
        // written from 12.34.
        const TDWExactNumericType exact =
            (TDW_C_BIT == m_source) ? TDWExactNumericType(static_cast<std::uint8_t>((0U == value.m_magnitude) ? 0 : 1))
                                    : CToSqlExactOf(value, m_sourceScale);
        // Hands the bound from construction to the text converter as its length; whatever the
        // caller had in io_targetLength is overwritten.
        io_targetLength = static_cast<std::int32_t>(m_maxTargetSize);
        // Both converters get the same number, flags and bound; the wide one also needs the
        // encoding of the target's code units.
        if (CToSqlCells::IsWideTarget(m_target))
        {
            NumericTypesConversion::ConvertExactNumericToWChar(
                exact, 0, in_target, io_targetLength, m_targetEncoding, in_listener, m_keepLeadingZero, m_truncateZero, false);
            return;
        }
        NumericTypesConversion::ConvertExactNumericToChar(
            exact, 0, in_target, io_targetLength, in_listener, m_keepLeadingZero, m_truncateZero, false);
    }

    // Applies the scale, stores the whole part as the field and reports a lost fraction. With a
    // leading precision of at least 3, -250 at scale 2 becomes field 2 with the negative sign,
    // followed by a fractional truncation warning.
    void CToSqlIntegerFunctorBase::ToSingleFieldInterval(
        const SqlIntegerToCFunctor::Value& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWSingleFieldInterval));
        const bool isNegative = in_value.m_isNegative && (0U != in_value.m_magnitude);
        if (TDW_C_BIT == m_source)
        {
            // A bit byte is stored as it is, with no leading-precision check.
            Store<TDWSingleFieldInterval>(in_target, TDWSingleFieldInterval(static_cast<std::uint32_t>(in_value.m_magnitude), false));
            return;
        }
        // The magnitude at the C type's scale; the digits counted include the fraction's.
        const TDWExactNumericType magnitude(in_value.m_magnitude, m_sourceScale, std::int16_t{1});
        bool overflow = false;
        const std::int32_t field = magnitude.GetInt32(overflow);
        // The overflow flag is tested first, as the field means nothing once it is set. Because
        // fraction digits count too, 1234 at scale 2 has four digits and is refused at leading
        // precision 2, although its field is only 12.
        if (overflow || (field > 999999999) || (magnitude.GetPrecision() > m_leadingPrecision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(SqlToCSupport::KIND_ABOVE));
            return;
        }
        // The field is tested again for zero because cutting the fraction can leave nothing: -50
        // at scale 2 is -0.50, whose field is 0 and is stored without a sign.
        Store<TDWSingleFieldInterval>(in_target, TDWSingleFieldInterval(static_cast<std::uint32_t>(field), isNegative && (0 != field)));
        // Posted after the store: unlike the overflow above, a lost fraction does not keep the
        // value from being written.
        if (magnitude.HasFractionalPart())
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    // Stores the magnitude as whole seconds with a zero fraction. No scale is involved, so plain
    // integer arithmetic is enough and there is no truncation to report.
    void CToSqlIntegerFunctorBase::ToSecondInterval(
        const SqlIntegerToCFunctor::Value& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWSecondInterval));
        if (TDW_C_BIT != m_source)
        {
            // Counting starts at 1, so zero has one digit. For 1234 the loop sees 123, 12 and 1
            // and ends with 4.
            std::int32_t digits = 1;
            for (std::uint64_t rest = in_value.m_magnitude / 10U; 0U != rest; rest /= 10U)
            {
                ++digits;
            }
            // The second test caps the field at nine digits even when the leading precision would
            // allow more. It also keeps the cast to 32 bits below lossless; a bit skips both
            // tests, but its byte is at most 255.
            if ((digits > m_leadingPrecision) || (in_value.m_magnitude > 999999999U))
            {
                in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(SqlToCSupport::RangeKind(in_value.m_isNegative)));
                return;
            }
        }
        // A zero is stored without a sign, even if it was marked negative.
        const bool isNegative = in_value.m_isNegative && (0U != in_value.m_magnitude);
        Store<TDWSecondInterval>(in_target, TDWSecondInterval(static_cast<std::uint32_t>(in_value.m_magnitude), 0U, isNegative));
    }

    // Each call gets the same table pointer and differs only in its C type, so their order carries
    // no meaning. A C type needs its own line even if it is read like another, as SHORT is like
    // SSHORT, because each has its own row.
    void FillCToSqlIntegerCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_BIT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_STINYINT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_UTINYINT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_TINYINT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_SBIGINT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_UBIGINT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_SSHORT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_USHORT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_SHORT, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_SLONG, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_ULONG, &IsCToSqlIntegerRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_LONG, &IsCToSqlIntegerRowTarget>(io_firstCell);
    }
}
