/*
 * Turns a numeric C parameter into the stored form of the SQL type it is bound to. The constructor
 * reads what is needed from the metadata once; each call then loads the structure, switches on the
 * target and writes the value and its byte length through the caller's pointers. Problems go to
 * the listener, not to a return value, and several paths store a result before they post, so the
 * bytes alone do not show whether a conversion succeeded. Text is the fall-through case, built in
 * a local buffer first.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlNumericFunctor.h"

#include <cstring>

#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

namespace Kelvo::Support
{
    using SqlToCSupport::Store;

    namespace
    {
        /// Every cell of the numeric row is built.
        constexpr bool IsCToSqlNumericRowTarget(std::int32_t) noexcept
        {
            return true;
        }

        /// Longest numeric text a target takes (the wide bound), and its terminator.
        constexpr std::int32_t CTOSQL_NUMERIC_TEXT_MAX = 137;

        /// The integer part in T, written whatever the getter answered; out of range (kind by
        /// sign) when it did not fit. A dropped fraction is not reported.
        template <typename T>
        void StoreCToSqlNumericInteger(
            const TDWExactNumericType& in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            // Set before the conversion, so an out-of-range value still reports the full size: 300
            // into std::int8_t gives length 1 and a warning.
            io_targetLength = static_cast<std::int32_t>(sizeof(T));
            bool overflow = false;
            Store<T>(in_target, NumericTypesConversion::GetInteger<T>(in_value, overflow));
            if (overflow)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::RangeKind(!in_value.IsPositive())));
            }
        }
    }

    // in_value is a copy because a negative value is negated in place. An overflow returns with
    // in_target unwritten though the length is already set, while a dropped fraction is reported
    // only after the field is stored.
    void ExactNumericToSingleFieldInterval(
        TDWExactNumericType in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        std::int32_t in_leadingPrecision,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWSingleFieldInterval));
        const bool isNegative = !in_value.IsPositive();
        // Without this step a negative value would pass the upper-bound test below and then wrap
        // when cast to the unsigned field.
        if (isNegative)
        {
            in_value.Negate();
        }
        bool overflow = false;
        const std::int32_t field = in_value.GetInt32(overflow);
        // The digits counted include the fraction's: the leading precision bounds the value
        // as written, not only its integer part.
        if (overflow || (field > 999999999) || (in_value.GetPrecision() > in_leadingPrecision))
        {
            // 123.45 against a leading precision of 3 ends here: 123 alone would fit, but the
            // value counts five digits.
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(SqlToCSupport::KIND_ABOVE));
            return;
        }
        // The sign is kept only with a nonzero field: -0.5 gives field 0 with the flag clear, and
        // the lost fraction is reported below. The cast loses nothing because the checks above
        // limit field to 999999999.
        Store<TDWSingleFieldInterval>(in_target, TDWSingleFieldInterval(static_cast<std::uint32_t>(field), isNegative && (0 != field)));
        if (in_value.HasFractionalPart())
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    // Only the group of settings the target needs is read. The others keep the defaults given in
    // the class, and operator() uses each group solely in the matching cases.
    CToSqlNumericFunctorBase::CToSqlNumericFunctorBase(
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource) :
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(TDW_C_NUMERIC, in_target, in_sourceMetadata, in_targetMetadata)),
        m_sourceScale(in_sourceMetadata.GetScale())
    {
        if (CToSqlCells::IsCharacterTarget(in_target))
        {
            const CToSqlFlags flags = CToSqlCells::ReadFlags(in_targetMetadata, in_flagsSource);
            m_keepLeadingZero = flags.m_keepLeadingZero;
            m_truncateZero = flags.m_truncateZero;
        }
        else if (CToSqlCells::IsIntervalTarget(in_target))
        {
            m_leadingPrecision = CToSqlCells::CheckLeadingPrecision(in_targetMetadata.GetIntervalPrecision());
            if (TDW_SQL_INTERVAL_SECOND == in_target)
            {
                m_fractionPrecision = CToSqlCells::CheckFractionalPrecision(in_targetMetadata.GetPrecision());
            }
        }
        else if ((TDW_SQL_NUMERIC == in_target) || (TDW_SQL_DECIMAL == in_target))
        {
            m_precision = in_targetMetadata.GetPrecision();
            m_scale = in_targetMetadata.GetScale();
        }
    }

    std::uint32_t CToSqlNumericFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    void CToSqlNumericFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // This value serves the BIT, integer, floating, single-field interval and text cases. The
        // exact numeric and seconds cases hand the raw structure and m_sourceScale to their
        // helpers instead, so a change in how the scale is applied has to reach both routes.
        const TDWExactNumericType value(SqlToCSupport::Load<SQL_NUMERIC_STRUCT>(in_source), m_sourceScale);
        switch (m_target)
        {
            case TDW_SQL_BIT:
                io_targetLength = 1;
                NumericTypesConversion::ConvertExactNumericToBit(value, in_target, in_listener);
                return;
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
            {
                // A true answer ends the case without reading in_target back; the precision check
                // below relies on a value having been stored there.
                if (NumericTypesConversion::ConvertCNumericToExactNumeric(in_source, m_sourceScale, m_scale, in_target, io_targetLength, in_listener))
                {
                    return;
                }
                // The digits must fit the column's precision at its scale, whatever the C
                // type's precision, for DECIMAL as for NUMERIC: 12345678 does not fit
                // NUMERIC(9,2).
                const TDWExactNumericType stored = SqlToCSupport::Load<TDWExactNumericType>(in_target);
                // The count is taken after the value was brought to m_scale. For NUMERIC(9,2),
                // 1234567 is stored as 1234567.00, nine digits, and passes; 12345678 becomes
                // 12345678.00, ten digits, and is reported, with the oversized value already in
                // in_target.
                if (stored.GetPrecision() > m_precision)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::RangeKind(!stored.IsPositive())));
                }
                return;
            }
            case TDW_SQL_STINYINT:
                StoreCToSqlNumericInteger<std::int8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UTINYINT:
                StoreCToSqlNumericInteger<std::uint8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SSMALLINT:
                StoreCToSqlNumericInteger<std::int16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_USMALLINT:
                StoreCToSqlNumericInteger<std::uint16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SINTEGER:
                StoreCToSqlNumericInteger<std::int32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UINTEGER:
                StoreCToSqlNumericInteger<std::uint32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SBIGINT:
                StoreCToSqlNumericInteger<std::int64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UBIGINT:
                StoreCToSqlNumericInteger<std::uint64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_REAL:
            {
                io_targetLength = 4;
                bool overflow = false;
                // GetSingle sets the flag while its result is being stored, so overflow can be
                // tested only afterwards; an out-of-range value leaves whatever it returned in the
                // target.
                Store<float>(in_target, value.GetSingle(overflow));
                if (overflow)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::RangeKind(!value.IsPositive())));
                }
                return;
            }
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
            {
                io_targetLength = 8;
                bool overflow = false;
                Store<double>(in_target, value.GetDouble(overflow));
                if (overflow)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::RangeKind(!value.IsPositive())));
                }
                return;
            }
            case TDW_SQL_INTERVAL_SECOND:
                NumericTypesConversion::ConvertCNumericToSecondInterval(
                    in_source, m_sourceScale, m_leadingPrecision, m_fractionPrecision, in_target, io_targetLength, in_listener);
                return;
            // The five types share one routine because the interval is built from just a number
            // and a sign; which field it counts is not passed on.
            case TDW_SQL_INTERVAL_DAY:
            case TDW_SQL_INTERVAL_HOUR:
            case TDW_SQL_INTERVAL_MINUTE:
            case TDW_SQL_INTERVAL_MONTH:
            case TDW_SQL_INTERVAL_YEAR:
                ExactNumericToSingleFieldInterval(value, in_target, io_targetLength, m_leadingPrecision, in_listener);
                return;
            default:
                break;
        }
        // Targets without a case above arrive here and must be character types. A new target of
        // another kind needs its own case, or it fails this check.
        KELVO_ASSERT_MSG(CToSqlCells::IsCharacterTarget(m_target), "no numeric conversion into %d", m_target);
        ToText(value, in_target, io_targetLength, in_listener);
    }

    // Formats into a local narrow buffer, then copies it for narrow targets or widens it for wide
    // ones. On success io_targetLength ends as the number of bytes written; on the two failure
    // returns it stays at m_maxTargetSize.
    void CToSqlNumericFunctorBase::ToText(
        const TDWExactNumericType& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        io_targetLength = static_cast<std::int32_t>(m_maxTargetSize);
        const bool wide = CToSqlCells::IsWideTarget(m_target);
        // The bound is in bytes, the formatting in characters: 20 bytes of UTF-16 give a unit of 2
        // and room for 10 characters.
        const std::int32_t unit = wide ? static_cast<std::int32_t>(EncodingInfo::GetNumBytesInCodeUnit(m_targetEncoding)) : 1;
        const std::int32_t characters = static_cast<std::int32_t>(m_maxTargetSize) / unit;
        // Protects the buffer below: with at most 137 characters, length (characters + 1) cannot
        // pass its 138 bytes.
        KELVO_ASSERT_MSG(characters <= CTOSQL_NUMERIC_TEXT_MAX, "numeric text bound %d", characters);

        // Written with its terminator into room for one more character, so the characters
        // the cut kept show where the terminator stands (the cut counts the same room).
        char text[CTOSQL_NUMERIC_TEXT_MAX + 1];
        std::int32_t length = characters + 1;
        // The shortest form with a fraction, 0.0, takes three characters, so only room for one or
        // two leads into this branch.
        if (in_value.IsZero() && !m_truncateZero && (in_value.GetScale() > 0) && (characters >= 1) && (characters < 3))
        {
            // Zero has no integer digits: without room for a leading 0, the point and a
            // digit it is written as 0, as other values below one are, never as "0.".
            text[0] = '0';
            text[1] = '\0';
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }
        else if (!NumericTypesConversion::ConvertExactNumericToChar(
                     in_value, 0, text, length, in_listener, m_keepLeadingZero, m_truncateZero, true))
        {
            return;
        }
        // Measured from the text because the zero branch does not update length: with room for two
        // characters it would still be 3 while the text is one character long.
        const std::int32_t written = static_cast<std::int32_t>(std::strlen(text));
        if (!wide)
        {
            std::memcpy(in_target, text, static_cast<std::size_t>(written));
            io_targetLength = written;
            return;
        }
        // Goes in as the capacity in bytes and comes out as the bytes used. A separate variable
        // keeps io_targetLength at the full bound if the widening fails.
        std::int32_t wideLength = static_cast<std::int32_t>(m_maxTargetSize);
        // Here true is the answer that ends the method early, whereas for
        // ConvertExactNumericToChar above it is false.
        if (ConversionUtilities::ConvertIntegerTextToWChar(text, written, in_target, wideLength, m_targetEncoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return;
        }
        io_targetLength = wideLength;
    }

    void FillCToSqlNumericCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_NUMERIC, &IsCToSqlNumericRowTarget>(io_firstCell);
    }
}
