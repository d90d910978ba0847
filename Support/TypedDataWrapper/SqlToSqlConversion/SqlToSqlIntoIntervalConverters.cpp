#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntoIntervalConverters.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Support/IntervalParser/IntervalData.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

namespace Kelvo::Support::SqlToSqlSupport
{
    namespace
    {
        using IntoIntervalEngine = IntervalToOtherTypesConversion;
        using IntervalText = CharToIntervalConversion;

        /// The kind the interval text reader takes for an SQL interval type.
        std::int32_t TextKindOf(TDWType in_type)
        {
            switch (in_type)
            {
                case TDW_SQL_INTERVAL_MONTH: return INTERVAL_LITERAL_MONTH;
                case TDW_SQL_INTERVAL_YEAR: return INTERVAL_LITERAL_YEAR;
                case TDW_SQL_INTERVAL_YEAR_TO_MONTH: return INTERVAL_LITERAL_YEAR_TO_MONTH;
                case TDW_SQL_INTERVAL_DAY: return INTERVAL_LITERAL_DAY;
                case TDW_SQL_INTERVAL_HOUR: return INTERVAL_LITERAL_HOUR;
                case TDW_SQL_INTERVAL_MINUTE: return INTERVAL_LITERAL_MINUTE;
                case TDW_SQL_INTERVAL_SECOND: return INTERVAL_LITERAL_SECOND;
                case TDW_SQL_INTERVAL_DAY_TO_HOUR: return INTERVAL_LITERAL_DAY_TO_HOUR;
                case TDW_SQL_INTERVAL_DAY_TO_MINUTE: return INTERVAL_LITERAL_DAY_TO_MINUTE;
                case TDW_SQL_INTERVAL_DAY_TO_SECOND: return INTERVAL_LITERAL_DAY_TO_SECOND;
                case TDW_SQL_INTERVAL_HOUR_TO_MINUTE: return INTERVAL_LITERAL_HOUR_TO_MINUTE;
                case TDW_SQL_INTERVAL_HOUR_TO_SECOND: return INTERVAL_LITERAL_HOUR_TO_SECOND;
                case TDW_SQL_INTERVAL_MINUTE_TO_SECOND: return INTERVAL_LITERAL_MINUTE_TO_SECOND;
                default:
                    KELVO_ASSERT_MSG(false, "in_target.GetMetadata()->IsIntervalType()");
                    return INTERVAL_LITERAL_INVALID;
            }
        }

        /// Interval field overflow, kind 1 for a negative value and 0 otherwise.
        Result FieldOverflowBySign(bool in_isNegative)
        {
            return ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(in_isNegative ? KIND_BELOW : KIND_ABOVE);
        }

        Result PartCannotBeKept()
        {
            return ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(KIND_NOT_GIVEN);
        }

        /// The first in_precision of the decimal fraction digits, filled with zeros to
        /// in_precision digits; true when a dropped digit was not 0.
        bool FractionOfDigits(const char* in_digits, std::size_t in_count, std::int32_t in_precision, std::uint32_t& out_fraction)
        {
            out_fraction = 0;
            for (std::int32_t i = 0; i < in_precision; ++i)
            {
                const std::size_t index = static_cast<std::size_t>(i);
                out_fraction = out_fraction * 10 + ((index < in_count) ? static_cast<std::uint32_t>(in_digits[index] - '0') : 0u);
            }
            for (std::size_t i = static_cast<std::size_t>(in_precision); i < in_count; ++i)
            {
                if ('0' != in_digits[i])
                {
                    return true;
                }
            }
            return false;
        }

        /// Writes the whole number and the fraction into the target's leading field (SECOND
        /// keeps the fraction), or gives interval field overflow when the number has more
        /// digits than the leading precision or exceeds the largest leading field.
        Result StoreLeadingField(bool in_isNegative, std::uint64_t in_whole, std::uint32_t in_fraction, SqlData& io_target)
        {
            const std::int32_t leadingPrecision = io_target.GetMetadata()->GetIntervalPrecision();
            if ((NumberConverter::CountDigitsUInt64(in_whole) > leadingPrecision) || (in_whole > TDW_INTERVAL_MAX_LEADING_VALUE))
            {
                return FieldOverflowBySign(in_isNegative);
            }
            const IntoIntervalEngine::Value shape = IntoIntervalEngine::ShapeOfCType(io_target.GetMetadata()->GetTDWType());
            KELVO_ASSERT(shape.m_leadingUnit == shape.m_finestUnit);
            std::uint32_t fields[4] = {};
            fields[shape.m_leadingUnit] = static_cast<std::uint32_t>(in_whole);
            StoreInterval(io_target, fields, in_fraction, in_isNegative);
            return nullptr;
        }

        /// A number given as its decimal digits: the whole part (any leading zeros) and the
        /// fraction digits. in_scaleCuts: a fraction longer than the seconds precision warns
        /// even when the dropped digits are 0 (the exact numbers' rule).
        Result DecimalDigitsToInterval(bool in_isNegative, const char* in_whole, std::size_t in_wholeCount,
            const char* in_fraction, std::size_t in_fractionCount, bool in_scaleCuts, SqlData& io_target)
        {
            while ((in_wholeCount > 0) && ('0' == *in_whole))
            {
                ++in_whole;
                --in_wholeCount;
            }
            if (in_wholeCount > 9)
            {
                return FieldOverflowBySign(in_isNegative);
            }
            std::uint64_t whole = 0;
            for (std::size_t i = 0; i < in_wholeCount; ++i)
            {
                whole = whole * 10 + static_cast<std::uint64_t>(in_whole[i] - '0');
            }
            const bool toSecond = TDW_SQL_INTERVAL_SECOND == io_target.GetMetadata()->GetTDWType();
            const std::int32_t precision = toSecond ? io_target.GetMetadata()->GetPrecision() : 0;
            std::uint32_t fraction = 0;
            const bool cut = FractionOfDigits(in_fraction, in_fractionCount, precision, fraction) ||
                             (in_scaleCuts && (in_fractionCount > static_cast<std::size_t>(precision)) && toSecond);
            Result result = StoreLeadingField(in_isNegative, whole, fraction, io_target);
            if (!result && cut)
            {
                return FractionDropped(in_isNegative);
            }
            return result;
        }

        template <typename T>
        Result ApproxIntoInterval(T in_value, SqlData& io_target)
        {
            if (std::isnan(in_value))
            {
                return PartCannotBeKept();
            }
            const bool negative = in_value < 0;
            const T magnitude = std::fabs(in_value);
            // Beyond the largest leading field (for float its nearest value, 10^9); infinities too.
            const T limit = std::is_same_v<T, float> ? static_cast<T>(1e9f) : static_cast<T>(999999999.0);
            if (!(magnitude <= limit))
            {
                return FieldOverflowBySign(negative);
            }
            // The value's own digits: the shortest decimal text that reads back as the value,
            // so 0.3 keeps its 3 and does not become 0.2999... of its binary form.
            char text[400];
            const std::to_chars_result written = std::to_chars(text, text + sizeof(text), magnitude, std::chars_format::fixed);
            KELVO_ASSERT(std::errc() == written.ec);
            const std::size_t length = static_cast<std::size_t>(written.ptr - text);
            const char* const point = static_cast<const char*>(std::memchr(text, '.', length));
            const std::size_t wholeCount = (nullptr != point) ? static_cast<std::size_t>(point - text) : length;
            const char* const fraction = (nullptr != point) ? point + 1 : text + length;
            return DecimalDigitsToInterval(negative, text, wholeCount, fraction,
                static_cast<std::size_t>(text + length - fraction), false, io_target);
        }
    }

    Result TextToInterval(const char* in_text, std::size_t in_length, SqlData& io_target)
    {
        // Bare interval text only: a quote belongs to a literal (INTERVAL '5' DAY), which a
        // cast of a character value does not read.
        if ((in_length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) ||
            (nullptr != std::memchr(in_text, '\'', in_length)))
        {
            return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }
        const TDWType type = io_target.GetMetadata()->GetTDWType();
        const std::int32_t kind = TextKindOf(type);
        IntervalText::Record record;
        const std::int32_t status = IntervalText::ReadInterval(in_text, static_cast<std::int32_t>(in_length), kind, nullptr, record);
        const bool negative = record.m_isNegative;
        switch (status)
        {
            case IntervalText::STATUS_OK:
                break;
            case IntervalText::STATUS_FRACTION_TOO_LONG:
                return PartCannotBeKept();
            case IntervalText::STATUS_LEADING_NEGATIVE:
            case IntervalText::STATUS_LEADING_POSITIVE:
                return FieldOverflowBySign(negative);
            default:
                return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }

        // What was read, as a value of its own shape, regrouped into the target's fields
        // (totals in 64 bits, so no sum wraps).
        const IntoIntervalEngine::Value shape = IntoIntervalEngine::ShapeOfCType(type);
        IntoIntervalEngine::Value source;
        source.m_isYearMonth = shape.m_isYearMonth;
        if (shape.m_isYearMonth)
        {
            if ((TDW_SQL_INTERVAL_YEAR == type) && !record.m_isSingleNumber)
            {
                // Years and months cannot become whole years, '1-0' included.
                return PartCannotBeKept();
            }
            const bool onlyMonths = record.m_isSingleNumber && (TDW_SQL_INTERVAL_MONTH == type);
            source.m_leadingUnit = onlyMonths ? IntoIntervalEngine::UNIT_MONTH : IntoIntervalEngine::UNIT_YEAR;
            source.m_finestUnit = (record.m_isSingleNumber && !onlyMonths) ? IntoIntervalEngine::UNIT_YEAR : IntoIntervalEngine::UNIT_MONTH;
            source.m_fields[IntoIntervalEngine::UNIT_YEAR] = onlyMonths ? 0 : record.m_fields[0];
            source.m_fields[IntoIntervalEngine::UNIT_MONTH] = onlyMonths ? record.m_fields[0] : record.m_fields[1];
        }
        else
        {
            source.m_leadingUnit = IntoIntervalEngine::UNIT_DAY;
            source.m_finestUnit = IntoIntervalEngine::UNIT_SECOND;
            std::memcpy(source.m_fields, record.m_fields, sizeof(source.m_fields));
        }
        std::uint64_t fields[4] = {};
        bool dropped = false;
        IntoIntervalEngine::Regroup(source, shape, fields, dropped);
        if (dropped || (!shape.m_hasFraction && (0 != record.m_fraction)))
        {
            return PartCannotBeKept();
        }
        const std::uint64_t leading = fields[shape.m_leadingUnit];
        if (NumberConverter::CountDigitsUInt64(leading) > io_target.GetMetadata()->GetIntervalPrecision())
        {
            return FieldOverflowBySign(negative);
        }
        if (leading > TDW_INTERVAL_MAX_LEADING_VALUE)
        {
            return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }

        // The fraction as typed, brought to the seconds precision: fewer digits are scaled
        // up; more are cut to the first ones, with a warning unless the fraction is 0.
        std::uint32_t fraction = 0;
        bool cut = false;
        if (shape.m_hasFraction)
        {
            const std::int32_t precision = io_target.GetMetadata()->GetPrecision();
            const std::int32_t digits = record.m_fractionDigits;
            if (digits <= precision)
            {
                fraction = static_cast<std::uint32_t>(record.m_fraction * NumberConverter::PowerOfTen(static_cast<std::uint32_t>(precision - digits)));
            }
            else
            {
                fraction = static_cast<std::uint32_t>(record.m_fraction / NumberConverter::PowerOfTen(static_cast<std::uint32_t>(digits - precision)));
                cut = 0 != record.m_fraction;
            }
        }
        std::uint32_t narrowed[4] = {};
        for (std::int32_t unit = shape.m_leadingUnit; unit <= shape.m_finestUnit; ++unit)
        {
            narrowed[unit] = static_cast<std::uint32_t>(fields[unit]);
        }
        StoreInterval(io_target, narrowed, fraction, negative);
        return cut ? FractionDropped(negative) : nullptr;
    }

    Result IntegerToInterval(bool in_isNegative, std::uint64_t in_magnitude, SqlData& io_target)
    {
        return StoreLeadingField(in_isNegative, in_magnitude, 0, io_target);
    }

    Result ExactToInterval(const TDWExactNumericType& in_value, SqlData& io_target)
    {
        const bool negative = !in_value.IsPositive();
        // More than nine whole digits never fit: decided before the text is made, so a huge
        // exponent costs nothing.
        if (!in_value.IsZero() &&
            (static_cast<std::int64_t>(in_value.GetMagnitude().CountDigits()) + in_value.GetExponent() > 9))
        {
            return FieldOverflowBySign(negative);
        }
        const std::string text = in_value.ToString(false);
        const std::size_t start = ('-' == text.front()) ? 1 : 0;
        const std::size_t point = text.find('.');
        const std::size_t wholeEnd = (std::string::npos == point) ? text.size() : point;
        const std::size_t fractionStart = (std::string::npos == point) ? text.size() : point + 1;
        return DecimalDigitsToInterval(negative, text.data() + start, wholeEnd - start, text.data() + fractionStart,
            text.size() - fractionStart, true, io_target);
    }

    Result ApproxToInterval(float in_value, SqlData& io_target)
    {
        return ApproxIntoInterval(in_value, io_target);
    }

    Result ApproxToInterval(double in_value, SqlData& io_target)
    {
        return ApproxIntoInterval(in_value, io_target);
    }
}
