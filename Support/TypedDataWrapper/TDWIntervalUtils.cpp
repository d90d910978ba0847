/*
 * Does the parsing, printing, ordering, hashing and arithmetic of interval values for classes that
 * differ only in a TDWIntervalLayout, which gives the field count, separators, limits and units. A
 * value is an array of magnitudes, largest unit first, with the sign kept apart. Arithmetic turns
 * the whole fields into one total of the smallest whole unit with GetTotal, computes on it, and
 * spreads the result again with SplitTotal. A fraction of a second sits in the last slot, outside
 * that total, and is carried or borrowed separately. Zero results of parsing and addition lose
 * their minus sign.
 */
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "Support/Assertions.h"
#include "Support/Exceptions/NumberConversionException.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "tools/kelvo_trace.h"


namespace Kelvo::Support
{
namespace
{
    // Serves both as the mark of an unusable value and as the largest number a 32-bit field can
    // take.
    constexpr std::uint64_t ALL_BITS_32 = 0xFFFFFFFFULL;

    // The strict number conversion decides what a slice may hold (an optional '+' and one
    // or more digits fitting 32 bits); any error it raises makes the text unusable.
    bool ConvertSlice(const char* in_text, std::size_t in_length, std::uint64_t& out_value)
    {
        try
        {
            // The assignment happens only when the conversion returns, so a failed slice leaves
            // out_value as it was. Exceptions of other types pass through to the caller.
            out_value = NumberConverter::ConvertCharArrayToUInt32(in_text, in_length, true);
            return true;
        }
        catch (const NumberConversionException&)
        {
            return false;
        }
    }

    void SetInvalidMarker(TDWIntervalFields& out_fields)
    {
        // Every slot is filled, used or not. IsValid then refuses the value wherever a field has a
        // smaller limit, such as the 59 of a minute field.
        out_fields.fill(ALL_BITS_32);
    }

    // The separator positions and the slices between them converted into the fields;
    // false when the text is unusable.
    bool ConvertSlices(
        const TDWIntervalLayout& in_layout,
        const char* in_source,
        std::size_t in_length,
        std::uint32_t in_requiredSeparators,
        TDWIntervalFields& out_fields,
        std::size_t& out_lastSeparator,
        std::uint32_t& out_separatorsFound)
    {
        KELVO_ASSERT(in_source);
        // Room for four separators, which is enough for five fields.
        std::size_t indices[4] = {};
        const std::uint32_t separatorCount = in_layout.SeparatorCount();
        std::uint32_t count = 0;
        // Only the next expected separator is looked for, so order matters. With the separators
        // ":", ":" and ".", the text "12:34:56.789" gives the positions 2, 5 and 8. A character
        // out of place stays inside a slice and makes its conversion fail.
        for (std::size_t i = 0; (i < in_length) && (count < separatorCount); ++i)
        {
            if ('\0' == in_source[i])
            {
                break;
            }
            if (in_layout.m_separators[count] == in_source[i])
            {
                indices[count++] = i;
            }
        }
        if (count < in_requiredSeparators)
        {
            return false;
        }
        // One slice more than separators is converted, and each slice needs its own field.
        KELVO_ASSERT(in_layout.m_fieldCount > count);

        // Fields whose optional separators are absent from the text stay zero.
        out_fields.fill(0);
        std::size_t start = 0;
        for (std::uint32_t slice = 0; slice <= count; ++slice)
        {
            const std::size_t end = (slice < count) ? indices[slice] : in_length;
            if (!ConvertSlice(in_source + start, end - start, out_fields[slice]))
            {
                return false;
            }
            // Steps over the separator itself. After the last slice the value is no longer used.
            start = end + 1;
        }
        out_lastSeparator = (0 < count) ? indices[count - 1] : 0;
        out_separatorsFound = count;
        return true;
    }

    // Optional sign; the rest of the text after it.
    void SkipSign(const char*& io_text, std::size_t& io_length, bool& out_isNegative)
    {
        out_isNegative = false;
        // The length is tested first, so an empty text is not read. It stays empty and fails
        // later, when its first slice is converted.
        if ((0 != io_length) && (('-' == io_text[0]) || ('+' == io_text[0])))
        {
            out_isNegative = ('-' == io_text[0]);
            ++io_text;
            --io_length;
        }
    }

    kelvo_string TextUpToNul(const char* in_text, std::size_t in_length)
    {
        // strnlen stops at in_length, so the text needs no terminating NUL; one inside it cuts the
        // quoted text short.
        return kelvo_string(in_text, strnlen(in_text, in_length));
    }

    // Less, Hash and WriteSortKey all take the sign into account, so a negative zero would order,
    // hash and sort apart from a positive one. Anything that produces new fields with a sign
    // should pass through here.
    void NormaliseZeroSign(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields, bool& io_isNegative)
    {
        if (TDWIntervalUtils::IsZero(in_layout, in_fields))
        {
            io_isNegative = false;
        }
    }

    std::uint64_t CheckedMultiply(std::uint64_t in_left, std::uint64_t in_right, const char* in_operator)
    {
        std::uint64_t result = 0;
        // The builtin reports a product that does not fit in 64 bits instead of letting it wrap to
        // a plausible small number.
        if (__builtin_mul_overflow(in_left, in_right, &result))
        {
            TDWIntervalUtils::ThrowArithmeticOverflow(in_operator);
        }
        return result;
    }

    // The magnitude of an exact product or quotient of a whole interval, with whether its
    // sign flips the interval's; one that 64 bits cannot hold overflows in_operator.
    std::uint64_t Magnitude(TDWExactNumericType in_value, const char* in_operator, bool& out_flipSign)
    {
        // The sign is noted before the value is negated, since the unsigned getter is to see a
        // non-negative number. in_value is the function's own copy, so the caller's number keeps
        // its sign.
        out_flipSign = in_value < 0;
        if (out_flipSign)
        {
            in_value.Negate();
        }
        bool overflow = false;
        const std::uint64_t total = in_value.GetUInt64(overflow);
        if (overflow)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow(in_operator);
        }
        return total;
    }

    // Splits a product and refuses a leading field beyond the limit, before any narrowing.
    void SplitProduct(const TDWIntervalLayout& in_layout, std::uint64_t in_total, TDWIntervalFields& io_fields)
    {
        // Dividing by the largest unit gives exactly the leading field SplitTotal would store.
        // With 60 minutes to the hour, a total of 150 has the leading field 2.
        if (in_total / in_layout.m_units[0] > TDW_INTERVAL_MAX_LEADING_VALUE)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow("*");
        }
        TDWIntervalUtils::SplitTotal(in_layout, in_total, io_fields);
    }

    // Splits a quotient; only a leading field that 32 bits cannot hold is refused (the
    // result is otherwise left for IsValid to judge).
    void SplitQuotient(const TDWIntervalLayout& in_layout, std::uint64_t in_total, TDWIntervalFields& io_fields)
    {
        if (in_total / in_layout.m_units[0] > ALL_BITS_32)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow("/");
        }
        TDWIntervalUtils::SplitTotal(in_layout, in_total, io_fields);
    }

    // The whole seconds and the fraction of a value with seconds as one exact number.
    TDWExactNumericType ExactSeconds(
        const TDWIntervalLayout& in_layout,
        const TDWIntervalFields& in_fields,
        std::int16_t in_precision)
    {
        // The fraction field counts units of ten to the minus in_precision: 250 at precision 3
        // stands for 0.250. The precision must be the one the field was stored with.
        const TDWExactNumericType fraction(
            static_cast<std::uint64_t>(in_fields[in_layout.m_fieldCount - 1]), in_precision, std::int16_t{1});
        return TDWExactNumericType(TDWIntervalUtils::GetTotal(in_layout, in_fields)) + fraction;
    }

    // The integral part and the first in_precision fraction digits (truncated) of a
    // non-negative exact number of seconds; either one too large raises the overflow error.
    void SecondsAndFraction(
        const TDWExactNumericType& in_seconds,
        std::int16_t in_precision,
        const char* in_operator,
        std::uint64_t& out_total,
        std::uint32_t& out_fraction)
    {
        // One flag per getter: each getter clears its flag on entry, so a shared flag would
        // lose the whole seconds' overflow to the fraction getter.
        bool totalOverflow = false;
        bool fractionOverflow = false;
        bool truncated = false;
        out_total = in_seconds.GetUInt64(totalOverflow);
        out_fraction = (0 == in_precision) ? 0 : in_seconds.GetFraction(in_precision, truncated, fractionOverflow);
        // Both getters have run by now, so an overflow in either part is caught before the caller
        // stores anything.
        if (totalOverflow || fractionOverflow)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow(in_operator);
        }
    }

    // Splits a non-negative double quantity of the smallest whole unit into the whole
    // fields by truncation; non-leading fields are kept within their ranges.
    void SplitDouble(
        const TDWIntervalLayout& in_layout,
        double in_quantity,
        double in_leadingLimit,
        const char* in_operator,
        TDWIntervalFields& io_fields)
    {
        // NaN must be caught here: it would pass the limit comparison below, as every comparison
        // with it is false, and converting it to an integer is undefined.
        if (!std::isfinite(in_quantity) || (in_quantity < 0.0))
        {
            TDWIntervalUtils::ThrowArithmeticOverflow(in_operator);
        }
        const double leading = std::trunc(in_quantity / static_cast<double>(in_layout.m_units[0]));
        if (leading > in_leadingLimit)
        {
            TDWIntervalUtils::ThrowArithmeticOverflow(in_operator);
        }
        io_fields[0] = static_cast<std::uint64_t>(leading);
        // For units 60 and 1, a quantity of 150.7 gives the leading field 2 and a rest of 30.7,
        // from which the loop takes 30.
        double rest = in_quantity - leading * static_cast<double>(in_layout.m_units[0]);
        for (std::uint32_t i = 1; i < in_layout.WholeFieldCount(); ++i)
        {
            const double unit = static_cast<double>(in_layout.m_units[i]);
            // Floating-point rounding can leave the rest slightly below zero or a whole unit too
            // high. fmax stops the first, and fmod by the limit plus one wraps the second, so 60
            // minutes become 0 and never reach the field.
            double value = std::trunc(std::fmax(rest, 0.0) / unit);
            value = std::fmod(value, static_cast<double>(in_layout.m_limits[i]) + 1.0);
            io_fields[i] = static_cast<std::uint64_t>(value);
            rest -= value * unit;
        }
    }
}

std::uint32_t TDWIntervalLayout::SeparatorCount() const
{
    // One character per separator, so ":" counts as 1 and an empty string as none, which suits a
    // layout of a single field.
    return static_cast<std::uint32_t>(std::strlen(m_separators));
}

// Adds two fractions of the same precision and hands back the whole second they may make. At
// precision 3, 700 and 600 sum to 1300, giving a carry of 1 and a fraction of 300. The assertion
// requires callers to clamp the precision first.
std::uint64_t AddFracSecs(std::uint64_t in_left, std::uint64_t in_right, std::int16_t in_precision, std::uint64_t& out_carry)
{
    KELVO_ASSERT((0 <= in_precision) && (TDW_INTERVAL_MAX_FRACTION_PRECISION >= in_precision));
    const std::uint64_t second = NumberConverter::PowerOfTen(in_precision);
    const std::uint64_t sum = in_left + in_right;
    out_carry = sum / second;
    return sum % second;
}

// Judges the whole fields only and leaves the fraction to AreValidFields. The leading field has a
// limit common to all layouts, so m_limits[0] is not consulted; that is why a layout can hold 0
// there.
bool TDWIntervalUtils::IsValid(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields)
{
    if (in_fields[0] > TDW_INTERVAL_MAX_LEADING_VALUE)
    {
        return false;
    }
    for (std::uint32_t i = 1; i < in_layout.WholeFieldCount(); ++i)
    {
        if (in_fields[i] > in_layout.m_limits[i])
        {
            return false;
        }
    }
    return true;
}

bool TDWIntervalUtils::AreValidFields(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields)
{
    // Nine digits is the widest fraction accepted, whatever precision the value was declared with.
    return IsValid(in_layout, in_fields) &&
           (!in_layout.m_hasFraction || (in_fields[in_layout.m_fieldCount - 1] <= 999999999U));
}

bool TDWIntervalUtils::IsZero(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields)
{
    // The fraction counts too, so a value of nothing but a fraction keeps its minus sign.
    for (std::uint32_t i = 0; i < in_layout.m_fieldCount; ++i)
    {
        if (0 != in_fields[i])
        {
            return false;
        }
    }
    return true;
}

// Works in a fixed order: sign, slices, leading precision, fraction precision, field limits.
// Everything is built in a local array, so an exception leaves out_fields unchanged, though
// out_isNegative may already be set. Without exceptions, unusable text or an exceeded precision
// yields the invalid marker.
void TDWIntervalUtils::Parse(
    const TDWIntervalLayout& in_layout,
    const char* in_value,
    std::size_t in_length,
    std::int32_t in_leadingPrecision,
    std::int16_t in_fractionalPrecision,
    bool in_throwOnError,
    TDWIntervalFields& out_fields,
    bool& out_isNegative)
{
    KELVO_ASSERT(in_value);
    const char* text = in_value;
    std::size_t length = in_length;
    SkipSign(text, length, out_isNegative);

    TDWIntervalFields fields{};
    std::size_t lastSeparator = 0;
    std::uint32_t separatorsFound = 0;
    if (!ConvertSlices(in_layout, text, length, in_layout.m_requiredSeparators, fields, lastSeparator, separatorsFound))
    {
        if (in_throwOnError)
        {
            // The quoted text starts after the sign, because SkipSign has moved the pointer.
            TDWValueUtils::ThrowError(in_layout.m_invalidValueError, TextUpToNul(text, length));
        }
        SetInvalidMarker(out_fields);
        return;
    }

    // The leading field must have at most "leading precision" digits; 19 digits or more
    // admit every value.
    const std::int32_t leadingPrecision = std::min(std::max(in_leadingPrecision, 0), 19);
    // Precision 2 gives a bound of 100, so 99 passes and 100 fails; precision 0 gives 1 and admits
    // only zero. The clamp to 19 also keeps the power within 64 bits, as ten to the 20th would not
    // fit.
    if (fields[0] >= NumberConverter::PowerOfTen(leadingPrecision))
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(
                KV_ERR_LEADING_PRECISION_EXCEEDED, NumberConverter::ConvertInt32ToWString(in_leadingPrecision));
        }
        SetInvalidMarker(out_fields);
        return;
    }

    // Only when every separator was found is the last slice the fraction; otherwise the slot keeps
    // its zero.
    if (in_layout.m_hasFraction && (separatorsFound == in_layout.SeparatorCount()))
    {
        const std::int16_t precision = ClampPrecision(in_fractionalPrecision);
        // In "1:02:03.25" the length is 10 and the point is at 7, which leaves 2 digits. Counting
        // characters rather than the value keeps leading zeros significant, as in ".05".
        const std::size_t digits = length - lastSeparator - 1;
        if (digits > static_cast<std::size_t>(precision))
        {
            if (in_throwOnError)
            {
                TDWValueUtils::ThrowError(KV_ERR_FRACTIONAL_PRECISION_EXCEEDED,
                                          NumberConverter::ConvertUInt32ToWString(static_cast<std::uint32_t>(precision)));
            }
            SetInvalidMarker(out_fields);
            return;
        }
        // Scales the digits to the declared precision: "25" at precision 6 is multiplied by 10000
        // and stored as 250000. The check above keeps the exponent from going negative.
        fields[in_layout.m_fieldCount - 1] *= NumberConverter::PowerOfTen(precision - static_cast<std::int32_t>(digits));
    }

    // Without exceptions a field beyond its limit is stored as read, so "1:75" gives 1 and 75 and
    // it is for the caller to ask IsValid.
    if (in_throwOnError && !IsValid(in_layout, fields))
    {
        // A single field is reported as a formatted number, several fields as the text the caller
        // passed, sign included.
        if (1 == in_layout.m_fieldCount)
        {
            ThrowInvalidValue(in_layout, fields, out_isNegative);
        }
        TDWValueUtils::ThrowError(in_layout.m_invalidValueError, in_value, in_length);
    }
    out_fields = fields;
    NormaliseZeroSign(in_layout, out_fields, out_isNegative);
}

// Stricter than Parse in that every separator must be present, and simpler in that no precision is
// applied. The fraction keeps the number its digits spell: "5" stays 5, where Parse at precision 3
// would store 500.
void TDWIntervalUtils::ParseExact(
    const TDWIntervalLayout& in_layout,
    const char* in_value,
    std::size_t in_length,
    bool in_throwOnError,
    TDWIntervalFields& out_fields,
    bool& out_isNegative)
{
    KELVO_ASSERT(in_value);
    const char* text = in_value;
    std::size_t length = in_length;
    SkipSign(text, length, out_isNegative);

    TDWIntervalFields fields{};
    std::size_t lastSeparator = 0;
    std::uint32_t separatorsFound = 0;
    if (!ConvertSlices(in_layout, text, length, in_layout.SeparatorCount(), fields, lastSeparator, separatorsFound))
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(in_layout.m_invalidValueError, TextUpToNul(text, length));
        }
        SetInvalidMarker(out_fields);
        return;
    }
    if (in_throwOnError && !IsValid(in_layout, fields))
    {
        TDWValueUtils::ThrowError(in_layout.m_invalidValueError, in_value, in_length);
    }
    out_fields = fields;
    NormaliseZeroSign(in_layout, out_fields, out_isNegative);
}

// Prints whatever the fields hold, without checking them; a negative in_fractionDigits means no
// fraction. The leading field is not padded and the others take at least two digits, so 5 and 7
// give "5:07".
kelvo_string TDWIntervalUtils::Format(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative,
    std::int32_t in_fractionDigits)
{
    const bool withFraction = in_layout.m_hasFraction && (0 <= in_fractionDigits);
    if (in_layout.m_signedDecimalForm && !withFraction)
    {
        // A signed decimal number: no sign on a zero.
        const bool minus = in_isNegative && (0 != in_fields[0]);
        return (minus ? "-" : "") + std::to_string(in_fields[0]);
    }

    kelvo_string text = in_isNegative ? "-" : "";
    text += std::to_string(in_fields[0]);
    const std::uint32_t wholeCount = in_layout.WholeFieldCount();
    for (std::uint32_t i = 1; i < wholeCount; ++i)
    {
        text += in_layout.m_separators[i - 1];
        text += FormatString("%.2llu", static_cast<unsigned long long>(in_fields[i]));
    }
    if (withFraction)
    {
        text += '.';
        // The digit count is a minimum filled with zeros on the left: a fraction of 5 with 3
        // digits prints as ".005". A longer number is not cut, so ToString checks its length
        // beforehand.
        text += FormatString("%.*llu", static_cast<int>(in_fractionDigits),
                             static_cast<unsigned long long>(in_fields[wholeCount]));
    }
    return text;
}

// The file and line are only passed on to the error, so that it can name the place of the call.
kelvo_string TDWIntervalUtils::ToString(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative,
    std::int16_t in_fractionalPrecision,
    bool in_forceFraction,
    const char* in_file,
    int in_line)
{
    if (!IsValid(in_layout, in_fields))
    {
        TDWValueUtils::ThrowInvalidOperation("ToString", in_file, in_line);
    }
    if (!in_layout.m_hasFraction)
    {
        return Format(in_layout, in_fields, in_isNegative, -1);
    }
    const std::uint64_t fraction = in_fields[in_layout.m_fieldCount - 1];
    // A fraction needing more digits than the precision is refused rather than shortened: 1234
    // does not fit precision 3. Zero is exempt, so it prints at precision 0 as well.
    if ((0 != fraction) && (static_cast<std::int32_t>(NumberConverter::CountDigitsUInt64(fraction)) > in_fractionalPrecision))
    {
        TDWValueUtils::ThrowInvalidArgument(in_file, in_line);
    }
    // A zero fraction is left out unless the caller forces it, and precision 0 leaves it out even
    // then.
    const bool withFraction = (0 < in_fractionalPrecision) && ((0 != fraction) || in_forceFraction);
    return Format(in_layout, in_fields, in_isNegative, withFraction ? in_fractionalPrecision : -1);
}

kelvo_string TDWIntervalUtils::ToString(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative,
    const char* in_file,
    int in_line)
{
    // The number of digits in the stored fraction is the smallest precision the other overload
    // accepts, so a fraction of 250 prints with three digits.
    const std::int16_t digits =
        in_layout.m_hasFraction ? static_cast<std::int16_t>(NumberConverter::CountDigitsUInt64(in_fields[in_layout.m_fieldCount - 1])) : 0;
    return ToString(in_layout, in_fields, in_isNegative, digits, false, in_file, in_line);
}

// Writes one sign byte and then four bytes per field, so that comparing keys byte by byte orders
// them as Less does. The sign byte 0 puts negative values first.
std::size_t TDWIntervalUtils::WriteSortKey(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative,
    unsigned char* io_buffer,
    std::size_t in_length)
{
    const std::size_t SORTKEY_LENGTH = GetSortKeyLength(in_layout);
    KELVO_ASSERT(in_length >= SORTKEY_LENGTH);
    KELVO_ASSERT(io_buffer);
    io_buffer[0] = in_isNegative ? 0 : 1;
    for (std::uint32_t i = 0; i < in_layout.m_fieldCount; ++i)
    {
        std::uint32_t word = static_cast<std::uint32_t>(in_fields[i]);
        if (in_isNegative)
        {
            // Inverting the bits reverses the order of magnitudes among negative values: 2 becomes
            // FFFFFFFD and 1 becomes FFFFFFFE, so minus two sorts before minus one.
            word = ~word;
        }
        TDWValueUtils::WriteBigEndian32(word, io_buffer + 1 + 4 * i);
    }
    return SORTKEY_LENGTH;
}

void TDWIntervalUtils::ReadSortKey(
    const TDWIntervalLayout& in_layout,
    const unsigned char* in_sortkeyBuffer,
    std::size_t in_length,
    TDWIntervalFields& out_fields,
    bool& out_isNegative)
{
    const std::size_t SORTKEY_LENGTH = GetSortKeyLength(in_layout);
    KELVO_ASSERT(in_sortkeyBuffer);
    KELVO_ASSERT(in_length == SORTKEY_LENGTH);
    out_isNegative = (0 == in_sortkeyBuffer[0]);
    out_fields.fill(0);
    for (std::uint32_t i = 0; i < in_layout.m_fieldCount; ++i)
    {
        // The word has to stay 32 bits wide until it is inverted. Inverting it after widening to
        // the 64-bit slot would set the upper half as well.
        std::uint32_t word = TDWValueUtils::ReadBigEndian32(in_sortkeyBuffer + 1 + 4 * i);
        out_fields[i] = out_isNegative ? ~word : word;
    }
}

// Lays the fields out byte by byte, lowest byte first, so the hashed bytes are the same on
// machines of either byte order and no padding gets in.
std::uint64_t TDWIntervalUtils::Hash(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative,
    std::uint32_t in_seed)
{
    // Holds five fields of four bytes and the sign byte.
    unsigned char bytes[21] = {};
    for (std::uint32_t i = 0; i < in_layout.m_fieldCount; ++i)
    {
        const auto word = static_cast<std::uint32_t>(in_fields[i]);
        for (std::uint32_t b = 0; b < 4; ++b)
        {
            bytes[4 * i + b] = static_cast<unsigned char>(word >> (8 * b));
        }
    }
    bytes[4 * in_layout.m_fieldCount] = in_isNegative ? 1 : 0;
    // Only the bytes of the layout's own fields and the sign are hashed, 9 for a layout of two
    // fields.
    return HashBytes(bytes, 4 * in_layout.m_fieldCount + 1, in_seed);
}

bool TDWIntervalUtils::Less(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_left,
    bool in_leftNegative,
    const TDWIntervalFields& in_right,
    bool in_rightNegative)
{
    if (in_leftNegative != in_rightNegative)
    {
        return in_leftNegative;
    }
    for (std::uint32_t i = 0; i < in_layout.m_fieldCount; ++i)
    {
        if (in_left[i] != in_right[i])
        {
            // The comparison is turned round for negative values. For minus two against minus one,
            // 2 < 1 is false, which differs from the true sign flag, so the result is true.
            return (in_left[i] < in_right[i]) != in_leftNegative;
        }
    }
    return false;
}

// Weighs each whole field by its unit: 2 hours 30 minutes with the units 60 and 1 make 150. The
// fraction is not included, so callers must treat it themselves.
std::uint64_t TDWIntervalUtils::GetTotal(const TDWIntervalLayout& in_layout, const TDWIntervalFields& in_fields)
{
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < in_layout.WholeFieldCount(); ++i)
    {
        total += in_fields[i] * in_layout.m_units[i];
    }
    return total;
}

// The inverse of GetTotal: 150 with the units 60 and 1 gives 2, and the remainder 30 goes to the
// next field. Non-leading fields come out within their units, but the leading one takes all the
// excess, so callers that can enlarge a value must check it. The fraction slot is not touched.
void TDWIntervalUtils::SplitTotal(const TDWIntervalLayout& in_layout, std::uint64_t in_total, TDWIntervalFields& io_fields)
{
    std::uint64_t rest = in_total;
    for (std::uint32_t i = 0; i < in_layout.WholeFieldCount(); ++i)
    {
        io_fields[i] = rest / in_layout.m_units[i];
        rest %= in_layout.m_units[i];
    }
}

void TDWIntervalUtils::ThrowInvalidValue(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_fields,
    bool in_isNegative)
{
    const std::int32_t digits =
        in_layout.m_hasFraction ? static_cast<std::int32_t>(NumberConverter::CountDigitsUInt64(in_fields[in_layout.m_fieldCount - 1])) : -1;
    const bool withFraction = in_layout.m_hasFraction && (0 != in_fields[in_layout.m_fieldCount - 1]);
    // Uses Format directly, because ToString would refuse these very values with a different
    // error.
    TDWValueUtils::ThrowError(
        in_layout.m_invalidValueError, Format(in_layout, in_fields, in_isNegative, withFraction ? digits : -1));
}

void TDWIntervalUtils::ThrowArithmeticOverflow(const char* in_operator)
{
    TDWValueUtils::ThrowError(KV_ERR_INTERVAL_ARITH_OVERFLOW, kelvo_string(in_operator));
}

void TDWIntervalUtils::ThrowDivisionByZero(const TDWIntervalLayout& in_layout, const char* in_operation)
{
    // Raised as a plain runtime_error with the class and operation in its text, unlike the
    // overflow error, which has a KV_ERR code.
    KELVO_THROW(std::runtime_error(FormatString("%s::%s: Division by zero!", in_layout.m_className, in_operation)));
}

void TDWIntervalUtils::Add(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_left,
    bool in_leftNegative,
    const TDWIntervalFields& in_right,
    bool in_rightNegative,
    TDWIntervalFields& out_fields,
    bool& out_isNegative)
{
    const std::uint64_t left = GetTotal(in_layout, in_left);
    const std::uint64_t right = GetTotal(in_layout, in_right);
    std::uint64_t total = 0;
    // Equal signs add the magnitudes. Otherwise the smaller is taken from the larger, so the
    // unsigned subtraction cannot wrap, and the larger one's sign wins: minus 1:30 plus 0:45 is 90
    // against 45 and gives minus 0:45.
    if (in_leftNegative == in_rightNegative)
    {
        total = left + right;
        out_isNegative = in_leftNegative;
    }
    else if (left > right)
    {
        total = left - right;
        out_isNegative = in_leftNegative;
    }
    else
    {
        total = right - left;
        out_isNegative = in_rightNegative;
    }
    // Clears the slots SplitTotal does not write, so the whole array is defined.
    out_fields.fill(0);
    SplitTotal(in_layout, total, out_fields);
    if (out_fields[0] > TDW_INTERVAL_MAX_LEADING_VALUE)
    {
        ThrowInvalidValue(in_layout, out_fields, out_isNegative);
    }
    // Needed for two equal values of opposite sign: the last branch above gives their zero the
    // right operand's sign.
    NormaliseZeroSign(in_layout, out_fields, out_isNegative);
}

// Same rule of signs as Add, but the result is built in locals and stored in the last two
// statements. An overflow therefore leaves the running sum and its sign as they were before the
// call.
void TDWIntervalUtils::AddInPlace(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_left,
    bool& io_leftNegative,
    const TDWIntervalFields& in_right,
    bool in_rightNegative)
{
    const std::uint64_t left = GetTotal(in_layout, io_left);
    const std::uint64_t right = GetTotal(in_layout, in_right);
    std::uint64_t total = 0;
    bool isNegative = io_leftNegative;
    if (io_leftNegative == in_rightNegative)
    {
        total = left + right;
    }
    else if (right >= left)
    {
        total = right - left;
        isNegative = in_rightNegative;
    }
    else
    {
        total = left - right;
    }
    TDWIntervalFields fields{};
    SplitTotal(in_layout, total, fields);
    if (fields[0] > TDW_INTERVAL_MAX_LEADING_VALUE)
    {
        // A running sum (SUM over a column) must stop at the first value it cannot hold,
        // not carry an invalid one on to later additions.
        ThrowArithmeticOverflow("+");
    }
    NormaliseZeroSign(in_layout, fields, isNegative);
    io_left = fields;
    io_leftNegative = isNegative;
}

// Adds two values whose fractions share one precision. The whole seconds and the fractions are
// handled separately, with a carry when the signs agree and a borrow when they differ.
void TDWIntervalUtils::AddWithFraction(
    const TDWIntervalLayout& in_layout,
    const TDWIntervalFields& in_left,
    bool in_leftNegative,
    const TDWIntervalFields& in_right,
    bool in_rightNegative,
    std::int16_t in_precision,
    TDWIntervalFields& out_fields,
    bool& out_isNegative)
{
    const std::uint32_t fractionIndex = in_layout.m_fieldCount - 1;
    // Clamped as multiplication and division clamp it: a precision passed on unchecked
    // (from a literal's qualifier, say) must not end in an assertion.
    const std::int16_t precision = ClampPrecision(in_precision);
    std::uint64_t left = GetTotal(in_layout, in_left);
    std::uint64_t right = GetTotal(in_layout, in_right);
    std::uint64_t leftFraction = in_left[fractionIndex];
    std::uint64_t rightFraction = in_right[fractionIndex];
    std::uint64_t total = 0;
    std::uint64_t fraction = 0;

    if (in_leftNegative == in_rightNegative)
    {
        std::uint64_t carry = 0;
        fraction = AddFracSecs(leftFraction, rightFraction, precision, carry);
        total = left + right + carry;
        out_isNegative = in_leftNegative;
    }
    else
    {
        const std::uint64_t second = NumberConverter::PowerOfTen(precision);
        // With equal whole parts the fractions alone decide the sign: 3.200 plus minus 3.700 is
        // minus 0.500.
        if (left == right)
        {
            fraction = (leftFraction < rightFraction) ? rightFraction - leftFraction : leftFraction - rightFraction;
            out_isNegative = (leftFraction < rightFraction) ? in_rightNegative : in_leftNegative;
        }
        else if (left > right)
        {
            if (leftFraction < rightFraction)
            {
                // Borrows one second when the fraction to subtract is larger. At precision 3,
                // 5.200 less 3.700 becomes 4 and 1200 against 3 and 700, which is 1.500. The left
                // total is above the right one here, so it is at least 1 and cannot wrap.
                --left;
                leftFraction += second;
            }
            total = left - right;
            fraction = leftFraction - rightFraction;
            out_isNegative = in_leftNegative;
        }
        else
        {
            if (rightFraction < leftFraction)
            {
                --right;
                rightFraction += second;
            }
            total = right - left;
            fraction = rightFraction - leftFraction;
            out_isNegative = in_rightNegative;
        }
    }

    out_fields.fill(0);
    SplitTotal(in_layout, total, out_fields);
    out_fields[fractionIndex] = fraction;
    // The fraction is compared with 32 bits too, since that is the width at which fields are
    // written and hashed.
    if ((out_fields[0] > TDW_INTERVAL_MAX_LEADING_VALUE) || (fraction > ALL_BITS_32))
    {
        ThrowInvalidValue(in_layout, out_fields, out_isNegative);
    }
    NormaliseZeroSign(in_layout, out_fields, out_isNegative);
}

void TDWIntervalUtils::MultiplyUnsigned(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    std::uint64_t in_factor)
{
    // The total is multiplied, not the single fields, so carries come out of the split: 1:20 times
    // 3 is 240 minutes, or 4:00.
    SplitProduct(in_layout, CheckedMultiply(GetTotal(in_layout, io_fields), in_factor, "*"), io_fields);
}

void TDWIntervalUtils::DivideUnsigned(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    std::uint64_t in_divisor,
    const char* in_operation)
{
    if (0 == in_divisor)
    {
        ThrowDivisionByZero(in_layout, in_operation);
    }
    // The quotient is truncated: 1:01 divided by 2 is 61 / 2 = 30 minutes. It cannot exceed the
    // original total, so no limit is checked.
    SplitTotal(in_layout, GetTotal(in_layout, io_fields) / in_divisor, io_fields);
}

void TDWIntervalUtils::MultiplyDouble(const TDWIntervalLayout& in_layout, TDWIntervalFields& io_fields, double in_factor)
{
    // Only the magnitude is computed, so the sign of the factor must be applied by the caller. An
    // infinite or NaN factor is refused in SplitDouble.
    const double quantity = std::fabs(in_factor) * static_cast<double>(GetTotal(in_layout, io_fields));
    SplitDouble(in_layout, quantity, TDW_INTERVAL_MAX_LEADING_VALUE, "*", io_fields);
}

void TDWIntervalUtils::DivideDouble(const TDWIntervalLayout& in_layout, TDWIntervalFields& io_fields, double in_divisor)
{
    // Minus zero compares equal to 0.0 and is caught as well; a NaN is not, and ends as an
    // overflow in SplitDouble.
    if (0.0 == in_divisor)
    {
        ThrowDivisionByZero(in_layout, "Divide(kelvo_double64)");
    }
    const double quantity = static_cast<double>(GetTotal(in_layout, io_fields)) / std::fabs(in_divisor);
    SplitDouble(in_layout, quantity, static_cast<double>(ALL_BITS_32), "/", io_fields);
}

void TDWIntervalUtils::MultiplyUnsignedWithFraction(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    std::uint64_t in_factor,
    std::int16_t in_precision)
{
    const std::uint32_t fractionIndex = in_layout.m_fieldCount - 1;
    const std::uint64_t second = NumberConverter::PowerOfTen(ClampPrecision(in_precision));
    // Both products are taken before io_fields is written, because each reads the old value.
    std::uint64_t seconds = CheckedMultiply(GetTotal(in_layout, io_fields), in_factor, "*");
    std::uint64_t fraction = CheckedMultiply(io_fields[fractionIndex], in_factor, "*");
    // Full seconds in the multiplied fraction move to the whole part. At precision 3, 2.600 times
    // 3 gives 6 and 1800, which becomes 7 and 800.
    if (fraction >= second)
    {
        if (__builtin_add_overflow(seconds, fraction / second, &seconds))
        {
            ThrowArithmeticOverflow("*");
        }
        fraction %= second;
    }
    SplitProduct(in_layout, seconds, io_fields);
    io_fields[fractionIndex] = fraction;
}

void TDWIntervalUtils::DivideUnsignedWithFraction(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    std::uint64_t in_divisor,
    std::int16_t in_precision,
    const char* in_operation)
{
    if (0 == in_divisor)
    {
        ThrowDivisionByZero(in_layout, in_operation);
    }
    const std::uint32_t fractionIndex = in_layout.m_fieldCount - 1;
    const std::uint64_t second = NumberConverter::PowerOfTen(ClampPrecision(in_precision));
    const std::uint64_t total = GetTotal(in_layout, io_fields);
    // The seconds left over by the whole division are turned into fraction units. At precision 3,
    // 7.500 divided by 2 leaves 1 second, and (1 * 1000 + 500) / 2 = 750 gives 3.750.
    const std::uint64_t remainder = total % in_divisor;
    // The remainder times 10^p can pass 64 bits for a large divisor.
    const unsigned __int128 fraction =
        (static_cast<unsigned __int128>(remainder) * second + io_fields[fractionIndex]) / in_divisor;
    SplitTotal(in_layout, total / in_divisor, io_fields);
    io_fields[fractionIndex] = static_cast<std::uint64_t>(fraction);
}

void TDWIntervalUtils::DivideDoubleWithFraction(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    double in_divisor,
    std::int16_t in_precision)
{
    if (0.0 == in_divisor)
    {
        ThrowDivisionByZero(in_layout, "DoDivide(kelvo_double64)");
    }
    const std::uint32_t fractionIndex = in_layout.m_fieldCount - 1;
    const double divisor = std::fabs(in_divisor);
    const double second = static_cast<double>(NumberConverter::PowerOfTen(ClampPrecision(in_precision)));
    const double total = static_cast<double>(GetTotal(in_layout, io_fields));
    const double quantity = total / divisor;
    // Checked before any field is written, as is the fraction below, so a refused division leaves
    // io_fields intact. Converting a double beyond the range of the integer type would be
    // undefined.
    if (!std::isfinite(quantity) ||
        (std::trunc(quantity / static_cast<double>(in_layout.m_units[0])) > static_cast<double>(ALL_BITS_32)))
    {
        ThrowArithmeticOverflow("/");
    }
    const double fraction =
        std::trunc((std::fmod(total, divisor) * second + static_cast<double>(io_fields[fractionIndex])) / divisor);
    if (!std::isfinite(fraction) || (fraction > static_cast<double>(ALL_BITS_32)))
    {
        ThrowArithmeticOverflow("/");
    }

    io_fields[0] = static_cast<std::uint64_t>(std::trunc(quantity / static_cast<double>(in_layout.m_units[0])));
    for (std::uint32_t i = 1; i < in_layout.WholeFieldCount(); ++i)
    {
        // The remainder by the next larger unit removes what the fields before it already hold.
        // With the units 3600, 60 and 1, a quantity of 3725.4 gives 1, 2 and 5.
        const double within = std::fmod(quantity, static_cast<double>(in_layout.m_units[i - 1]));
        io_fields[i] = static_cast<std::uint64_t>(std::trunc(within / static_cast<double>(in_layout.m_units[i])));
    }
    io_fields[fractionIndex] = static_cast<std::uint64_t>(fraction);
}

// Brings any precision into the range AddFracSecs asserts: -1 becomes 0, and one above the maximum
// becomes the maximum.
std::int16_t TDWIntervalUtils::ClampPrecision(std::int16_t in_precision)
{
    if (in_precision < 0)
    {
        return 0;
    }
    return std::min(in_precision, TDW_INTERVAL_MAX_FRACTION_PRECISION);
}

void TDWIntervalUtils::MultiplyExact(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    const TDWExactNumericType& in_factor,
    bool& out_flipSign)
{
    // The fields are multiplied without their sign, so a negative product can only come from the
    // factor, and out_flipSign reports it. 1:30 times -1.5 is -135 minutes, stored as 2:15 with
    // the flag set.
    const TDWExactNumericType product = TDWExactNumericType(GetTotal(in_layout, io_fields)) * in_factor;
    SplitProduct(in_layout, Magnitude(product, "*", out_flipSign), io_fields);
}

void TDWIntervalUtils::DivideExact(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    const TDWExactNumericType& in_divisor,
    bool& out_flipSign)
{
    const TDWExactNumericType quotient = TDWExactNumericType(GetTotal(in_layout, io_fields)) / in_divisor;
    // Goes through SplitQuotient, whose wider bound lets a leading field above the interval limit
    // through, so the result still needs IsValid.
    SplitQuotient(in_layout, Magnitude(quotient, "/", out_flipSign), io_fields);
}

void TDWIntervalUtils::MultiplyExactWithFraction(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    const TDWExactNumericType& in_factor,
    std::int16_t in_precision,
    bool& out_flipSign)
{
    const std::int16_t precision = ClampPrecision(in_precision);
    // Seconds and fraction are multiplied as one number, so no carry is needed: 2.500 times -1.5
    // is -3.750, which gives 3, 750 and a flipped sign.
    TDWExactNumericType product = ExactSeconds(in_layout, io_fields, precision) * in_factor;
    out_flipSign = product < 0;
    if (out_flipSign)
    {
        product.Negate();
    }
    std::uint64_t total = 0;
    std::uint32_t fraction = 0;
    SecondsAndFraction(product, precision, "*", total, fraction);
    SplitProduct(in_layout, total, io_fields);
    io_fields[in_layout.m_fieldCount - 1] = fraction;
}

void TDWIntervalUtils::DivideExactWithFraction(
    const TDWIntervalLayout& in_layout,
    TDWIntervalFields& io_fields,
    const TDWExactNumericType& in_divisor,
    std::int16_t in_precision,
    bool& out_flipSign)
{
    const std::int16_t precision = ClampPrecision(in_precision);
    // A copy, because the divisor is made non-negative. The interval's magnitude has no sign, so
    // the divisor's sign alone decides the flip.
    TDWExactNumericType divisor(in_divisor);
    out_flipSign = divisor < 0;
    if (out_flipSign)
    {
        divisor.Negate();
    }
    // The quotient of the whole value, fraction included: a divisor below one moves
    // fraction digits into whole seconds, which a quotient of the whole seconds and a
    // separate quotient of the remainder would leave as an oversized fraction.
    std::uint64_t total = 0;
    std::uint32_t fraction = 0;
    // 1.500 divided by 0.5 comes out as 3 seconds and a fraction of 0. The fields are read
    // completely here, before SplitQuotient overwrites them.
    SecondsAndFraction(ExactSeconds(in_layout, io_fields, precision) / divisor, precision, "/", total, fraction);
    SplitQuotient(in_layout, total, io_fields);
    io_fields[in_layout.m_fieldCount - 1] = fraction;
}
}
