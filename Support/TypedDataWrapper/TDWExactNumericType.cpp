/*
 * Implements a signed decimal number kept as an unsigned LargeInteger magnitude, a power-of-ten
 * exponent and a sign, worth sign x magnitude x 10^exponent. Text, integers, binary floats, byte
 * arrays, SQL numeric structs and sort keys are turned into that triple, and the conversions lead
 * back out of it. Wherever a method takes a scale, it is the negated exponent: scale 2 is exponent
 * -2. One value can have several triples (25 x 10^-1 and 250 x 10^-2), so comparison, hash and
 * sort key go by value, while text output shows the scale. Operations on two values first bring
 * both to the smaller exponent and mostly work on copies, so a failure leaves the operands as they
 * were. Failures are raised as SupportException or reported through out flags, depending on the
 * overload.
 */
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

#include <array>

#include "Support/TypedDataWrapper/DivideByPow10.h"
#include "Support/TypedDataWrapper/HashBytes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
namespace
{
    // Exponents that text may give (and the scale operations accept).
    constexpr std::int32_t MAX_TEXT_EXPONENT = 32767;

    // Work buffers hold the largest magnitude (135 digits) with sign, point and terminator.
    constexpr std::size_t DIGIT_BUFFER_SIZE = LargeInteger::MAX_DIGITS + 4;

    // Bytes of the sort key before the digits: the sign and the adjusted exponent.
    constexpr std::size_t SORT_KEY_HEADER_LENGTH = 5;

    // Errors ------------------------------------------------------------------------------

    [[noreturn]] void ThrowNumericError(SupportErrorType in_error, const kelvo_string& in_text, const char* in_operation)
    {
        // The text is the first message parameter and the operation name the second; the three
        // throwers below all come through here, so they share that order.
        KELVO_THROW(SupportException(
            SupportError(in_error),
            LocalizableStringVecBuilder(2).AddParameter(in_text).AddParameter(in_operation).GetParameters()));
    }

    // Bad text: the input as given and "ToString".
    [[noreturn]] void ThrowStringError(const char* in_text, std::size_t in_length)
    {
        ThrowNumericError(KV_ERR_TDW_NUMERIC_STRING, kelvo_string(in_text, in_length), "ToString");
    }

    // For a value that does not fit a target type, a precision or the digit limit; the text names
    // the value, or the reason when there is no value to show.
    [[noreturn]] void ThrowRangeError(const kelvo_string& in_text, const char* in_operation)
    {
        ThrowNumericError(KV_ERR_TDW_NUMERIC_RANGE, in_text, in_operation);
    }

    // For a rescaling that cannot be carried out; unlike ThrowNumericArithmeticError, it also
    // takes the text of the value.
    [[noreturn]] void ThrowArithmeticError(const kelvo_string& in_text, const char* in_operation)
    {
        ThrowNumericError(KV_ERR_TDW_NUMERIC_ARITHMETIC, in_text, in_operation);
    }

    // An exponent computed in 64 bits; one beyond int32 cannot be stored.
    std::int32_t CheckedExponent(std::int64_t in_exponent, const char* in_operation)
    {
        // Callers add or subtract in 64 bits first, so the sum is still exact when it is tested
        // here; in 32 bits it would already have wrapped.
        if ((in_exponent < std::numeric_limits<std::int32_t>::min()) ||
            (std::numeric_limits<std::int32_t>::max() < in_exponent))
        {
            ThrowNumericArithmeticError(in_operation);
        }
        return static_cast<std::int32_t>(in_exponent);
    }

    // The exponent of a product, quotient or scaled integer: beyond the bound the arithmetic
    // error, so that repeated products cannot grow the text of a value without limit.
    std::int32_t BoundedExponent(std::int64_t in_exponent, const char* in_operation)
    {
        // Both bounds are inclusive. The parameter is 64 bits wide so that the sum of two int32
        // exponents arrives unwrapped.
        if ((in_exponent < -TDWExactNumericType::MAX_EXPONENT) || (TDWExactNumericType::MAX_EXPONENT < in_exponent))
        {
            ThrowNumericArithmeticError(in_operation);
        }
        return static_cast<std::int32_t>(in_exponent);
    }

    std::int32_t NegatedScale(std::int32_t in_scale)
    {
        // Widened before the negation, because the negative of the smallest int32 does not fit an
        // int32. A scale of 2 gives exponent -2, a scale of -3 gives exponent 3.
        return BoundedExponent(-static_cast<std::int64_t>(in_scale), "Scale");
    }

    // A power of ten beyond +-136 moves every digit of a 448-bit value: clamping keeps the
    // outcome (overflow, or zero with everything in the remainder) and the loops short.
    std::int32_t ClampPower(std::int64_t in_exponent)
    {
        // Powers within +-1000 pass unchanged, so results that matter are not altered; a gap of
        // 5000000 becomes 1000, which still overflows any nonzero magnitude.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(in_exponent, -1000, 1000));
    }

    // The exponent part after 'e': an int16 in strict form (an optional sign and digits,
    // nothing else); false for anything the number converter refuses.
    bool ParseExponentPart(const char* in_text, std::size_t in_length, std::int32_t& out_value)
    {
        try
        {
            out_value = NumberConverter::ConvertCharArrayToInt16(in_text, in_length, true);
            return true;
        }
        catch (...)
        {
            // Refused by the converter: false, as documented above.
            return false;
        }
    }

    // magnitude x 10^in_power for an addend brought to a smaller exponent; more than 134
    // digits raise "+". A zero addend stays zero at any exponent.
    void AlignAddend(LargeInteger& io_magnitude, std::int64_t in_power)
    {
        // The zero test must come before the digit count: 0 x 10^200 plus 1 needs a shift of 200
        // places, which would raise an error although the sum is simply 1.
        if (io_magnitude.IsZero() || (0 == in_power))
        {
            return;
        }
        // The sum is computed in 64 bits, so a huge gap between exponents cannot wrap. Once it
        // passes, in_power is at most 133 and the cast below loses nothing.
        if (TDWExactNumericType::MAX_NUMERIC_DIGITS < io_magnitude.CountDigits() + in_power)
        {
            ThrowNumericArithmeticError("+");
        }
        // Cannot overflow: the result has at most 134 digits, and every 134-digit number is below
        // 2^448.
        const bool overflow = io_magnitude.ScaleByPow10(static_cast<std::int32_t>(in_power));
        KELVO_ASSERT(!overflow);
    }

    // Sum of two signed magnitudes at one exponent; equal magnitudes of opposite signs give
    // a zero with the second sign.
    void SignedSum(const LargeInteger& in_first, std::int8_t in_firstSign, const LargeInteger& in_second,
                   std::int8_t in_secondSign, LargeInteger& out_magnitude, std::int8_t& out_sign)
    {
        // Magnitudes are unsigned, so opposite signs subtract the smaller from the larger and take
        // the larger one's sign. For 5 and -8 the last branch gives magnitude 3 and sign -1.
        if (in_firstSign == in_secondSign)
        {
            out_magnitude = in_first + in_second;
            out_sign = in_firstSign;
        }
        else if (in_first > in_second)
        {
            out_magnitude = in_first - in_second;
            out_sign = in_firstSign;
        }
        else
        {
            out_magnitude = in_second - in_first;
            out_sign = in_secondSign;
        }
        // A zero sum gets sign +1 whichever branch made it, so 5 + -5 does not leave a negative
        // zero behind.
        if (out_magnitude.IsZero())
        {
            out_sign = 1;
        }
    }

    // Zero counts as positive. The int64 parameter takes the narrower signed types without loss,
    // including the int16 sign argument of the unsigned constructors.
    std::int8_t SignOf(std::int64_t in_value)
    {
        return (in_value < 0) ? -1 : 1;
    }

    kelvo_string SpecialValueText(double in_value)
    {
        // NaN has to be tested first: a comparison with NaN is false, so it would otherwise come
        // out as "INFINITY".
        if (std::isnan(in_value))
        {
            return "NaN";
        }
        return (in_value < 0) ? "-INFINITY" : "INFINITY";
    }
}

// Construction ------------------------------------------------------------------------------

TDWExactNumericType::TDWExactNumericType() noexcept : m_exponent(0), m_magnitude(), m_sign(1), m_isInvalid(false)
{
}

// The integer constructors, the parser and most operators end here. A zero magnitude loses a
// negative sign but keeps its exponent, so a zero of scale 2 still prints as "0.00". The exponent
// is stored unchecked; callers have to bound it beforehand. The invalid mark starts cleared.
TDWExactNumericType::TDWExactNumericType(
    const LargeInteger& in_magnitude,
    std::int32_t in_exponent,
    std::int8_t in_sign) noexcept :
    m_exponent(in_exponent),
    m_magnitude(in_magnitude),
    m_sign(in_magnitude.IsZero() ? std::int8_t(1) : in_sign),
    m_isInvalid(false)
{
}

// The magnitude has no sign of its own, so the signed constructors derive it separately from the
// same argument.
TDWExactNumericType::TDWExactNumericType(std::int8_t in_value) :
    TDWExactNumericType(LargeInteger(static_cast<std::int32_t>(in_value)), 0, SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int16_t in_value) :
    TDWExactNumericType(LargeInteger(static_cast<std::int32_t>(in_value)), 0, SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int32_t in_value) :
    TDWExactNumericType(LargeInteger(in_value), 0, SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int64_t in_value) :
    TDWExactNumericType(LargeInteger(in_value), 0, SignOf(in_value))
{
}

// Unsigned input without a sign argument is positive; exponent 0 makes it a plain integer.
TDWExactNumericType::TDWExactNumericType(std::uint8_t in_value) : TDWExactNumericType(LargeInteger(in_value), 0, 1)
{
}

TDWExactNumericType::TDWExactNumericType(std::uint16_t in_value) : TDWExactNumericType(LargeInteger(in_value), 0, 1)
{
}

TDWExactNumericType::TDWExactNumericType(std::uint32_t in_value) : TDWExactNumericType(LargeInteger(in_value), 0, 1)
{
}

TDWExactNumericType::TDWExactNumericType(std::uint64_t in_value) : TDWExactNumericType(LargeInteger(in_value), 0, 1)
{
}

// The value is in_value / 10^in_scale: 125 with scale 2 is 1.25, and with scale -3 it is 125000.
// The digits are not changed, only the exponent is set; a scale beyond the exponent bound raises
// the arithmetic error.
TDWExactNumericType::TDWExactNumericType(std::int8_t in_value, std::int32_t in_scale) :
    TDWExactNumericType(LargeInteger(static_cast<std::int32_t>(in_value)), NegatedScale(in_scale), SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int16_t in_value, std::int32_t in_scale) :
    TDWExactNumericType(LargeInteger(static_cast<std::int32_t>(in_value)), NegatedScale(in_scale), SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int32_t in_value, std::int32_t in_scale) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_value))
{
}

TDWExactNumericType::TDWExactNumericType(std::int64_t in_value, std::int32_t in_scale) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_value))
{
}

// The magnitude is unsigned, so the sign comes as its own argument: any negative in_sign makes the
// value negative, zero or more makes it positive. For example (5, 1, -1) is -0.5.
TDWExactNumericType::TDWExactNumericType(std::uint8_t in_value, std::int32_t in_scale, std::int16_t in_sign) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_sign))
{
}

TDWExactNumericType::TDWExactNumericType(std::uint16_t in_value, std::int32_t in_scale, std::int16_t in_sign) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_sign))
{
}

TDWExactNumericType::TDWExactNumericType(std::uint32_t in_value, std::int32_t in_scale, std::int16_t in_sign) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_sign))
{
}

TDWExactNumericType::TDWExactNumericType(std::uint64_t in_value, std::int32_t in_scale, std::int16_t in_sign) :
    TDWExactNumericType(LargeInteger(in_value), NegatedScale(in_scale), SignOf(in_sign))
{
}

TDWExactNumericType::TDWExactNumericType(float in_value) : TDWExactNumericType()
{
    FromFloat(in_value);
}

TDWExactNumericType::TDWExactNumericType(double in_value) : TDWExactNumericType()
{
    FromDouble(in_value);
}

// With in_throwOnError false, a text that does not parse gives a zero that carries the invalid
// mark, because the delegated default constructor has already set the other fields.
TDWExactNumericType::TDWExactNumericType(const char* in_text, std::size_t in_length, bool in_throwOnError) :
    TDWExactNumericType()
{
    Set(in_text, in_length, in_throwOnError);
}

TDWExactNumericType::TDWExactNumericType(const kelvo_wstring& in_text, bool in_throwOnError) : TDWExactNumericType()
{
    Set(in_text, in_throwOnError);
}

TDWExactNumericType::TDWExactNumericType(const tagSQL_NUMERIC_STRUCT& in_numeric, std::int32_t in_scale) :
    TDWExactNumericType()
{
    // A scale beyond int16 cannot come from a struct (its scale byte is 8 bits); it is
    // kept exactly all the same, within the bound of every exponent.
    Set(in_numeric.val, static_cast<std::int16_t>(SQL_MAX_NUMERIC_LEN), 1 == in_numeric.sign, 0, true);
    // Must follow Set, which writes the exponent itself. Set was given scale 0 because its scale
    // parameter is only an int16, and the real scale is applied here. The struct's own scale and
    // precision fields are not read.
    m_exponent = NegatedScale(in_scale);
}

// Rebuilds a value from the bytes GetSortKey writes: a sign byte, four exponent bytes, packed
// digit pairs and a terminator. The original scale is not part of a key, so 2.50 comes back as 25
// x 10^-1.
TDWExactNumericType::TDWExactNumericType(
    const std::uint8_t* in_sortKeyBuff,
    std::size_t in_sortKeyLength,
    bool /* in_unused */) :
    TDWExactNumericType()
{
    KELVO_ASSERT(in_sortKeyBuff);
    // One sign byte, four exponent bytes and one more byte: the length of the zero key, which is
    // the shortest.
    KELVO_ASSERT(in_sortKeyLength >= (sizeof(std::uint8_t) + sizeof(std::uint32_t) + 1));
    // The longest key holds 135 digits; anything longer is not a key of this type.
    KELVO_ASSERT(in_sortKeyLength <= MAX_SORT_KEY_LENGTH);
    KELVO_ASSERT((0x00 == in_sortKeyBuff[0]) || (0x01 == in_sortKeyBuff[0]));

    // In a negative key everything after the sign byte is inverted. XOR with 0xFF undoes that, and
    // XOR with 0x00 leaves a positive key alone, so one path reads both.
    const bool negative = (0x00 == in_sortKeyBuff[0]);
    const std::uint8_t invert = negative ? 0xFF : 0x00;
    std::uint8_t exponentBytes[sizeof(std::int32_t)];
    for (std::size_t i = 0; i < sizeof(exponentBytes); ++i)
    {
        exponentBytes[i] = static_cast<std::uint8_t>(in_sortKeyBuff[1 + i] ^ invert);
    }

    // The length alone tells zero apart: a nonzero key has at least one digit byte and a
    // terminator after the five header bytes, so seven or more. The fields already hold zero from
    // the default constructor.
    if (ZERO_SORT_KEY_LENGTH == in_sortKeyLength)
    {
        // The zero key carries all-zero exponent bytes.
        KELVO_ASSERT(0 == DecodeSortKeyUInt32(exponentBytes));
        return;
    }
    // The terminator is 0x00, or 0xFF once inverted, which is exactly the value of invert.
    KELVO_ASSERT(invert == in_sortKeyBuff[in_sortKeyLength - 1]);
    const std::int64_t adjustedExponent = DecodeSortKeyInt32(exponentBytes);

    char digits[DIGIT_BUFFER_SIZE];
    std::size_t digitCount = 0;
    for (std::size_t i = SORT_KEY_HEADER_LENGTH; i < in_sortKeyLength - 1; ++i)
    {
        // Each nibble holds digit + 1, so 0x36 unpacks to the digits 2 and 5. A nibble of 0 or
        // above 10 is not a digit and fails the assertion.
        const std::uint8_t pair = in_sortKeyBuff[i] ^ invert;
        for (const int nibble : {pair >> 4, pair & 0x0F})
        {
            const char digitVal = static_cast<char>('0' + nibble - 1);
            KELVO_ASSERT(('0' <= digitVal) && (digitVal <= '9'));
            digits[digitCount++] = digitVal;
        }
    }
    // An odd number of digits was padded with a 0 in the last nibble. GetSortKey strips trailing
    // zeros before packing, so a final '0' can only be that padding: 0x61 reads as "60 minus
    // nothing", that is 5 and a padding 0, and becomes "5".
    if ('0' == digits[digitCount - 1])
    {
        --digitCount;
    }
    KELVO_ASSERT((0 < digitCount) && ('0' != digits[0]));
    m_magnitude.FromString(digits, digitCount);
    // The key stores digit count + exponent, so taking the digit count off again gives the
    // exponent. For 2.5 the key holds 1 and the digits are "25": 1 - 2 = -1.
    m_exponent = CheckedExponent(adjustedExponent - m_magnitude.CountDigits(), "SortKey");
    m_sign = negative ? -1 : 1;
}

// The integer assignments replace the whole value through a temporary, so an earlier scale and an
// earlier invalid mark disappear as well.
TDWExactNumericType& TDWExactNumericType::operator=(std::int8_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::uint8_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::int16_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::uint16_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::int32_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::uint32_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::int64_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

TDWExactNumericType& TDWExactNumericType::operator=(std::uint64_t in_value)
{
    return *this = TDWExactNumericType(in_value);
}

// FromFloat throws for NaN and infinity before it assigns anything, so the old value survives a
// failed assignment. The double overload behaves the same way.
TDWExactNumericType& TDWExactNumericType::operator=(float in_value)
{
    FromFloat(in_value);
    return *this;
}

TDWExactNumericType& TDWExactNumericType::operator=(double in_value)
{
    FromDouble(in_value);
    return *this;
}

// Text --------------------------------------------------------------------------------------

void TDWExactNumericType::Set(const std::string& in_text, bool in_throwOnError)
{
    Set(in_text.data(), in_text.size(), in_throwOnError);
}

void TDWExactNumericType::Set(const kelvo_wstring& in_text, bool in_throwOnError)
{
    // A NULL string gives the empty text: a parse error like any other.
    const kelvo_string text = in_text.GetAsAnsiString(ENC_UTF8);
    Set(text.data(), text.size(), in_throwOnError);
}

// FromString assigns the new value only after the whole text has been accepted. A failed parse
// therefore leaves the previous magnitude, exponent and sign in place, and without exceptions only
// the invalid mark tells the caller. A later successful parse clears the mark.
void TDWExactNumericType::Set(const char* in_text, std::size_t in_length, bool in_throwOnError)
{
    if (in_throwOnError)
    {
        FromString(in_text, in_length);
        return;
    }
    try
    {
        FromString(in_text, in_length);
    }
    catch (...)
    {
        // Not a number: the value is marked invalid, which its readers report.
        m_isInvalid = true;
    }
}

// Accepts an optional sign, digits with at most one point, and an optional exponent part after 'e'
// or 'E'; blanks are not skipped. Digits go into the magnitude and the point and exponent part
// into the exponent. "-0012.50" skips the two zeros, collects "1250", counts two fraction digits
// and gives -1250 x 10^-2, so the written scale is kept.
void TDWExactNumericType::FromString(const char* in_text, std::size_t in_length)
{
    // Tested before the pointer, so a null pointer with length 0 is reported as bad text and does
    // not fail the assertion below.
    if (0 == in_length)
    {
        ThrowStringError("", 0);
    }
    KELVO_ASSERT(nullptr != in_text);
    const char* const text = in_text;
    const std::size_t length = in_length;

    // Sign.
    std::int8_t sign = 1;
    std::size_t position = 0;
    if ('-' == text[0])
    {
        sign = -1;
    }
    if (('-' == text[0]) || ('+' == text[0]))
    {
        position = 1;
    }

    // Leading zeros, and a point right after them (or at the start) that has something
    // behind it. The digit run starts at the first significant character; a run that
    // would be empty keeps the last zero, so that "0", "00." and "0e5" have one digit.
    bool leadingZero = (position < length) && ('0' == text[position]);
    std::size_t afterZeros = position;
    // Skipped zeros do not count towards the digit limit, so any number of them may stand in
    // front.
    while ((afterZeros < length) && ('0' == text[afterZeros]))
    {
        ++afterZeros;
    }
    bool pointConsumed = false;
    std::size_t pointPosition = 0;
    std::size_t runStart = afterZeros;
    // Requires a character behind the point. In "0." there is none, so that point is left to the
    // run loop, which then finds a fraction of length 0.
    if ((afterZeros + 1 < length) && ('.' == text[afterZeros]))
    {
        pointConsumed = true;
        pointPosition = afterZeros;
        if ('0' == text[afterZeros + 1])
        {
            leadingZero = true;
        }
        std::size_t afterFractionZeros = afterZeros + 1;
        while ((afterFractionZeros < length) && ('0' == text[afterFractionZeros]))
        {
            ++afterFractionZeros;
        }
        // When only zeros follow the point, the last one is kept as the run. "0.00" yields the
        // single digit 0 with two fraction places, hence a zero of scale 2.
        runStart = (afterFractionZeros < length) ? afterFractionZeros : afterFractionZeros - 1;
    }
    else if (position < afterZeros)
    {
        const bool atEnd = (afterZeros == length);
        // Steps back onto the last zero when no significant digit follows: for "0e5" the run is
        // "0" and the scan then stops at the 'e'. In "007" the run starts at the 7 instead.
        if (atEnd || ('.' == text[afterZeros]) || !TDWValueUtils::IsDigit(text[afterZeros]))
        {
            runStart = afterZeros - 1;
        }
    }

    // Only a sign: zero.
    if (length <= runStart)
    {
        *this = TDWExactNumericType(LargeInteger(), 0, sign);
        return;
    }

    // The run: digits and at most one point.
    bool pointInside = false;
    std::size_t scan = runStart;
    std::size_t digitCount = 0;
    // Stops at the first character that is neither digit nor point; whatever starts there has to
    // be an exponent part.
    for (; scan < length; ++scan)
    {
        if (TDWValueUtils::IsDigit(text[scan]))
        {
            ++digitCount;
        }
        else if ('.' == text[scan])
        {
            if (pointConsumed || pointInside)
            {
                ThrowStringError(text, length);
            }
            pointInside = true;
            pointPosition = scan;
        }
        else
        {
            break;
        }
    }

    // An integer's trailing zeros go into the exponent; one digit stays.
    std::int64_t exponent = 0;
    // Applies to integers only, since zeros behind a point are part of the scale. "1200" becomes
    // 12 with exponent 2. It has to run before the digit limit is tested: that way a 1 followed by
    // 200 zeros is accepted as one digit.
    if (!pointConsumed && !pointInside)
    {
        while ((1 < digitCount) && ('0' == text[runStart + digitCount - 1]))
        {
            --digitCount;
            ++exponent;
        }
    }

    if (0 == digitCount)
    {
        // Neither a digit in the run nor a zero before it, as in "." or "+.", is not a number.
        if (!leadingZero)
        {
            ThrowStringError(text, length);
        }
        *this = TDWExactNumericType(LargeInteger(), 0, sign);
        return;
    }
    // Counts the digits that will be stored: leading zeros and an integer's trailing zeros are
    // gone by now, but trailing zeros of a fraction still count.
    if (MAX_NUMERIC_DIGITS < digitCount)
    {
        // Marked before the throw, so too many digits leave the mark even when the caller asked
        // for the exception.
        m_isInvalid = true;
        ThrowRangeError(kelvo_string(text, length), "ToString");
    }
    if (pointConsumed || pointInside)
    {
        // Measured from the point to the end of the scan, not from the run, so zeros skipped
        // behind the point are included: in "0.05" the point is at 1 and the scan ends at 4, which
        // gives 2 and the value 5 x 10^-2.
        const std::size_t fractionLength = scan - pointPosition - 1;
        if (static_cast<std::size_t>(MAX_TEXT_EXPONENT) < fractionLength)
        {
            ThrowStringError(text, length);
        }
        exponent = -static_cast<std::int64_t>(fractionLength);
    }

    // An exponent part, or nothing.
    if (scan < length)
    {
        std::int32_t exponentPart = 0;
        if ((('e' != text[scan]) && ('E' != text[scan])) ||
            !ParseExponentPart(text + scan + 1, length - scan - 1, exponentPart))
        {
            ThrowStringError(text, length);
        }
        // Adds to what the point or the trailing zeros gave: "1.5e3" has -1 + 3 = 2 and becomes 15
        // x 10^2. The sum is checked again because each part can be in range while the total is
        // not: "1e-32768" fits an int16 but is refused here.
        exponent += exponentPart;
        if ((exponent < -MAX_TEXT_EXPONENT) || (MAX_TEXT_EXPONENT < exponent))
        {
            ThrowStringError(text, length);
        }
    }

    // The digits without the point.
    char digits[DIGIT_BUFFER_SIZE];
    std::size_t copied = 0;
    // Ends after digitCount digits, so trailing zeros already moved to the exponent are not
    // copied. The buffer gets no terminator; the length is passed along instead.
    for (std::size_t i = runStart; copied < digitCount; ++i)
    {
        if ('.' != text[i])
        {
            digits[copied++] = text[i];
        }
    }
    const LargeInteger magnitude(digits, digitCount);
    *this = TDWExactNumericType(magnitude, static_cast<std::int32_t>(exponent), sign);
}

// Gives an upper bound, terminator included, for ToCharArray. A nonzero value needs its digits, up
// to |exponent| zeros, and four more characters for sign, leading zero, point and terminator. -5 x
// 10^-2 is given 7, while "-0.05" with its terminator takes 6.
std::size_t TDWExactNumericType::GetCharArraySize(bool /* in_keepLeadingZero */) const
{
    // The negation happens in unsigned 64 bits, so the smallest int32 exponent also has a correct
    // absolute value.
    const std::uint64_t exponentSize =
        (m_exponent < 0) ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(m_exponent))
                         : static_cast<std::uint64_t>(m_exponent);
    // Zero prints exactly: "0." with its fraction zeros and the terminator, or just "0" when the
    // exponent is not negative.
    if (IsZero())
    {
        return (m_exponent < 0) ? static_cast<std::size_t>(3 + exponentSize) : 2;
    }
    return static_cast<std::size_t>(m_magnitude.CountDigits() + exponentSize + 4);
}

// Writes plain notation without an exponent part and returns the length without the terminator.
// The buffer must have the size GetCharArraySize asks for, even if the text turns out shorter.
std::size_t TDWExactNumericType::ToCharArray(char* out_buffer, std::size_t in_bufferSize, bool in_keepLeadingZero) const
{
    KELVO_ASSERT_MSG(nullptr != out_buffer, "out_buffer.data()");
    KELVO_ASSERT_MSG(in_bufferSize >= GetCharArraySize(in_keepLeadingZero),
                     "out_buffer.size() >= GetCharArraySize(in_keepLeadingZero)");
    char* current = out_buffer;
    char* const end = out_buffer + in_bufferSize;

    // Zero has its own path because its magnitude gives no digits to place behind the point; its
    // leading zero is written whatever in_keepLeadingZero says.
    if (IsZero())
    {
        *current++ = '0';
        if (m_exponent < 0)
        {
            const std::size_t zeros = 0u - static_cast<std::size_t>(static_cast<std::int64_t>(m_exponent));
            *current++ = '.';
            std::memset(current, '0', zeros);
            current += zeros;
        }
        *current = '\0';
        return static_cast<std::size_t>(current - out_buffer);
    }

    if (m_sign < 0)
    {
        *current++ = '-';
    }
    if (m_exponent < 0)
    {
        const std::int32_t fractionDigits = -m_exponent;
        // True when no digit stands before the point. 5 x 10^-2 has one digit and two fraction
        // places, so it prints "0.05" with the flag and ".05" without it.
        if (in_keepLeadingZero && (m_magnitude.CountDigits() <= fractionDigits))
        {
            *current++ = '0';
        }
        current += m_magnitude.ToString(current, static_cast<std::size_t>(end - current), fractionDigits);
    }
    else
    {
        current += m_magnitude.ToString(current, static_cast<std::size_t>(end - current), 0);
        // The zeros of a positive exponent start where the magnitude's text ended, over its
        // terminator, so a new terminator has to follow them.
        std::memset(current, '0', static_cast<std::size_t>(m_exponent));
        current += m_exponent;
        *current = '\0';
    }
    KELVO_ASSERT(current < end);
    return static_cast<std::size_t>(current - out_buffer);
}

std::string TDWExactNumericType::ToString(bool in_keepLeadingZero) const
{
    // Sized to the upper bound first and then cut to the length actually written, which also drops
    // the terminator from the string.
    std::string text(GetCharArraySize(in_keepLeadingZero), '\0');
    text.resize(ToCharArray(text.data(), text.size(), in_keepLeadingZero));
    return text;
}

// Keys, hashes, comparison ------------------------------------------------------------------

TDWExactNumericType TDWExactNumericType::Normalized() const
{
    // Moves trailing zeros of the magnitude into the exponent so that equal values get equal
    // fields. 2500 x 10^-3 becomes 250, then 25, and stops at 25 x 10^-1 because the next division
    // leaves 5. A zero of any scale becomes the default zero with exponent 0.
    TDWExactNumericType result(*this);
    if (result.IsZero())
    {
        return TDWExactNumericType();
    }
    std::int64_t exponent = m_exponent;
    // Takes nine zeros at a time while it can, then single ones, so a long tail needs few
    // divisions. Both loops end because a nonzero magnitude sooner or later leaves a remainder.
    for (const std::int32_t step : {9, 1})
    {
        for (;;)
        {
            // Divides a copy, since the division that leaves a remainder must not reach the
            // result.
            LargeInteger quotient(result.m_magnitude);
            LargeInteger remainder;
            quotient.ScaleByPow10(-step, &remainder);
            if (!remainder.IsZero())
            {
                break;
            }
            result.m_magnitude = quotient;
            exponent += step;
        }
    }
    result.m_exponent = CheckedExponent(exponent, "Normalize");
    return result;
}

// Writes bytes whose plain byte-by-byte order is the numeric order and returns how many were used.
// The sign decides first, then the position of the leading digit, then the digits. 2.5 becomes 01
// 80 00 00 01 36 00 and -2.5 becomes 00 7F FF FF FE C9 FF.
std::size_t TDWExactNumericType::GetSortKey(std::uint8_t* out_sortKeyBuffer, std::size_t in_lengthSortKeyBuffer) const
{
    KELVO_ASSERT(out_sortKeyBuffer);
    // The full key size is demanded for every value, zero included, so a caller can allocate once
    // without looking at the value.
    const std::size_t keySizeNeeded = SORT_KEY_BUFFER_LENGTH;
    KELVO_ASSERT_MSG(in_lengthSortKeyBuffer >= keySizeNeeded, "in_lengthSorthKeyBuffer >= keySizeNeeded");

    std::uint8_t* key = out_sortKeyBuffer;
    if (IsZero())
    {
        // Sorts above negative keys through the sign byte, and below positive ones because even
        // their smallest exponent bytes are followed by a digit byte of at least 0x11.
        static constexpr std::uint8_t ZERO_KEY[ZERO_SORT_KEY_LENGTH] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
        std::memcpy(key, ZERO_KEY, ZERO_SORT_KEY_LENGTH);
        return ZERO_SORT_KEY_LENGTH;
    }

    // The digits without trailing zeros, so that every scale of a value gives one key.
    char digits[DIGIT_BUFFER_SIZE];
    std::size_t digitCount = m_magnitude.ToString(digits, sizeof(digits), 0);
    const std::size_t largIntStringLen = digitCount;
    KELVO_ASSERT(LargeInteger::MAX_DIGITS >= digitCount);
    KELVO_ASSERT(largIntStringLen == m_magnitude.CountDigits());
    while ((1 < digitCount) && ('0' == digits[digitCount - 1]))
    {
        --digitCount;
    }

    // The power of ten just above the leading digit, as a signed key integer: big-endian
    // with the top bit inverted, so that byte order is numeric order.
    const std::int64_t adjusted = static_cast<std::int64_t>(largIntStringLen) + m_exponent;
    std::size_t length = 0;
    key[length++] = (0 < m_sign) ? 0x01 : 0x00;
    EncodeSortKeyInt32(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(
            adjusted, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())),
        key + length);
    length += sizeof(std::int32_t);
    // Two digits per byte, each as digit + 1 so that no digit nibble is zero.
    for (std::size_t i = 0; i < digitCount; i += 2)
    {
        const int high = digits[i] - '0' + 1;
        // An odd last digit is paired with a 0, stored as nibble 1. That cannot be confused with a
        // real trailing zero, because those were removed above.
        const int low = ((i + 1 < digitCount) ? (digits[i + 1] - '0') : 0) + 1;
        key[length++] = static_cast<std::uint8_t>((high << 4) | low);
    }
    // Lower than any digit byte, so a number whose digits are the start of another's sorts first:
    // 2.5 ends 36 00 and 2.55 continues 36 61.
    key[length++] = 0x00;

    // A negative value sorts in reverse: invert everything after the sign byte.
    if (m_sign < 0)
    {
        // The terminator is inverted too and becomes 0xFF, which puts -2.55 (C9 9E) before -2.5
        // (C9 FF). The sign byte stays as it is, or negatives would no longer sort below
        // positives.
        for (std::size_t i = 1; i < length; ++i)
        {
            key[i] = static_cast<std::uint8_t>(~key[i]);
        }
    }
    return length;
}

std::uint64_t TDWExactNumericType::Hash(std::uint32_t in_seed) const
{
    // The canonical text of the value with trailing zeros removed first, so that every
    // scale of a value (10/4 and 2.5) hashes alike.
    char text[DIGIT_BUFFER_SIZE + 2];
    std::size_t length = 0;
    const TDWExactNumericType normalized = Normalized();
    if (normalized.IsZero())
    {
        text[length++] = '0';
    }
    else
    {
        const std::int64_t exponent = normalized.m_exponent;
        const std::int64_t digitCount = normalized.m_magnitude.CountDigits();
        // Values whose text would be too long all hash as the same letter. 1 x 10^200 and 1 x
        // 10^-200 therefore collide, which is allowed for a hash: equal values still agree, and
        // Compare tells the others apart. It also keeps the text within the buffer.
        if (MAX_NUMERIC_DIGITS < std::abs(exponent) + digitCount + 2)
        {
            text[length++] = 'X';
        }
        else
        {
            if (normalized.m_sign < 0)
            {
                text[length++] = '-';
            }
            length += normalized.m_magnitude.ToString(text + length, sizeof(text) - length,
                                                      (exponent < 0) ? static_cast<std::int32_t>(-exponent) : 0);
            // Runs only for a positive exponent; a negative one has already been placed as a point
            // by the call above.
            for (std::int64_t i = 0; i < exponent; ++i)
            {
                text[length++] = '0';
            }
        }
    }
    return HashBytes(text, static_cast<std::uint32_t>(length), in_seed);
}

// Returns -1, 0 or 1 by value, so 2.5 and 2.50 are equal; all comparison operators rest on it.
// Zeros are settled first because their exponent says nothing about order, then differing signs,
// and only then magnitudes.
int TDWExactNumericType::Compare(const TDWExactNumericType& in_other) const
{
    if (IsZero())
    {
        return in_other.IsZero() ? 0 : -in_other.m_sign;
    }
    if (in_other.IsZero())
    {
        return m_sign;
    }
    if (m_sign != in_other.m_sign)
    {
        return m_sign;
    }

    // Same sign: bring the magnitude with the larger exponent down to the smaller one. A
    // scaling that overflows makes that magnitude the larger.
    int comparison = 0;
    // Computed in 64 bits, because the distance between two int32 exponents may not fit an int32.
    // For 3 and 2.5 it is 1, so 3 is scaled to 30 and compared with 25.
    const std::int64_t difference = static_cast<std::int64_t>(m_exponent) - in_other.m_exponent;
    if (0 == difference)
    {
        comparison = (m_magnitude < in_other.m_magnitude) ? -1 : ((m_magnitude > in_other.m_magnitude) ? 1 : 0);
    }
    else if (0 < difference)
    {
        LargeInteger scaled(m_magnitude);
        if (scaled.ScaleByPow10(ClampPower(difference)))
        {
            // The scaled magnitude no longer fits, while the other one does, so this value is
            // further from zero: larger if positive, smaller if negative.
            return m_sign;
        }
        comparison = (scaled < in_other.m_magnitude) ? -1 : ((scaled > in_other.m_magnitude) ? 1 : 0);
    }
    else
    {
        LargeInteger scaled(in_other.m_magnitude);
        if (scaled.ScaleByPow10(ClampPower(-difference)))
        {
            return -m_sign;
        }
        comparison = (m_magnitude < scaled) ? -1 : ((m_magnitude > scaled) ? 1 : 0);
    }
    // The comparison so far ignored the sign. For -3 and -2.5 the magnitudes give 1, and the sign
    // turns that into -1.
    return comparison * m_sign;
}

bool TDWExactNumericType::operator==(const TDWExactNumericType& in_other) const
{
    return 0 == Compare(in_other);
}

bool TDWExactNumericType::operator!=(const TDWExactNumericType& in_other) const
{
    return 0 != Compare(in_other);
}

bool TDWExactNumericType::operator<(const TDWExactNumericType& in_other) const
{
    return Compare(in_other) < 0;
}

bool TDWExactNumericType::operator<=(const TDWExactNumericType& in_other) const
{
    return Compare(in_other) <= 0;
}

bool TDWExactNumericType::operator>(const TDWExactNumericType& in_other) const
{
    return 0 < Compare(in_other);
}

bool TDWExactNumericType::operator>=(const TDWExactNumericType& in_other) const
{
    return 0 <= Compare(in_other);
}

// The int32 overloads compare against a value with exponent 0; scale plays no part, so 5.00 == 5
// holds.
bool TDWExactNumericType::operator==(std::int32_t in_other) const
{
    return 0 == Compare(TDWExactNumericType(in_other));
}

bool TDWExactNumericType::operator<(std::int32_t in_other) const
{
    return Compare(TDWExactNumericType(in_other)) < 0;
}

bool TDWExactNumericType::operator>(std::int32_t in_other) const
{
    return 0 < Compare(TDWExactNumericType(in_other));
}

bool TDWExactNumericType::operator>=(std::int32_t in_other) const
{
    return 0 <= Compare(TDWExactNumericType(in_other));
}

// Inspection and scale ----------------------------------------------------------------------

std::uint16_t TDWExactNumericType::GetPrecision() const
{
    const std::int64_t digits = m_magnitude.CountDigits();
    // Counts the digit places of the plain number without a leading zero: 12 x 10^2 has 4, 12.34
    // has 4, and 0.005 has 3 because the zeros behind the point count although the magnitude has
    // one digit.
    const std::int64_t precision = (0 <= m_exponent) ? digits + m_exponent : std::max<std::int64_t>(digits, -static_cast<std::int64_t>(m_exponent));
    // A precision beyond 16 bits is capped, never wrapped to a small one.
    return static_cast<std::uint16_t>(std::min<std::int64_t>(precision, std::numeric_limits<std::uint16_t>::max()));
}

// Changes the scale by cutting digits, not rounding, and returns true when a nonzero digit was
// lost. 12.345 at scale 2 has power 2 - 3 = -1, leaving 1234 with remainder 5. On overflow it
// returns false, sets the flag and leaves the value untouched.
bool TDWExactNumericType::SetScale(std::int16_t in_scale, bool& out_overflow)
{
    out_overflow = false;
    const std::int64_t power = static_cast<std::int64_t>(in_scale) + m_exponent;
    LargeInteger magnitude(m_magnitude);
    LargeInteger remainder;
    if (0 < power)
    {
        if (magnitude.ScaleByPow10(ClampPower(power)))
        {
            out_overflow = true;
            return false;
        }
    }
    else if (power < 0)
    {
        magnitude.ScaleByPow10(ClampPower(power), &remainder);
        if (in_scale < 0)
        {
            // A negative scale may drop fraction digits only, never integer digits.
            LargeInteger integerPart(remainder);
            // Brings the cut part back to its own exponent to see whether it holds whole units.
            // With scale -2, 1250 cuts 50 and is refused, while 1200.5 cuts only 0.5 and becomes
            // 12 x 10^2.
            if (integerPart.ScaleByPow10(ClampPower(m_exponent)) || !integerPart.IsZero())
            {
                out_overflow = true;
                return false;
            }
        }
    }
    // The fields change only here, after every way to fail has passed. A value such as -0.004 cut
    // to scale 2 has become zero, so its sign must go as well.
    m_magnitude = magnitude;
    m_exponent = -static_cast<std::int32_t>(in_scale);
    DropSignOfZero();
    return !remainder.IsZero();
}

bool TDWExactNumericType::SetScale(std::int16_t in_scale)
{
    bool overflow = false;
    const bool truncated = SetScale(in_scale, overflow);
    if (overflow)
    {
        // SetScale left the value alone when it reported overflow, so the message shows the number
        // before the attempt.
        ThrowArithmeticError(ToString(true), "SetScale");
    }
    return truncated;
}

// Rounds half up instead of cutting, so 2.345 at scale 2 becomes 2.35. Other than SetScale, a
// negative scale may remove integer digits: 1260 at scale -2 becomes 13 x 10^2. An overflow throws
// before any field changes.
void TDWExactNumericType::Round(std::int16_t in_scale)
{
    LargeInteger magnitude(m_magnitude);
    if (magnitude.RoundByPow10(ClampPower(static_cast<std::int64_t>(in_scale) + m_exponent)))
    {
        ThrowNumericArithmeticError("Round");
    }
    m_magnitude = magnitude;
    m_exponent = -static_cast<std::int32_t>(in_scale);
    DropSignOfZero();
}

// Cuts without saying whether digits were lost, and a negative scale may cut integer digits: 1290
// at scale -2 becomes 12 x 10^2. A larger scale only appends zeros, which is where the overflow
// can come from.
void TDWExactNumericType::Truncate(std::int16_t in_scale)
{
    LargeInteger magnitude(m_magnitude);
    if (magnitude.ScaleByPow10(ClampPower(static_cast<std::int64_t>(in_scale) + m_exponent)))
    {
        ThrowNumericArithmeticError("Truncate");
    }
    m_magnitude = magnitude;
    m_exponent = -static_cast<std::int32_t>(in_scale);
    DropSignOfZero();
}

// Fits the value to a column-like precision and scale: digits beyond the scale are cut, but too
// many digits in total are an error.
void TDWExactNumericType::Adjust(std::uint16_t in_precision, std::int16_t in_scale, bool* out_truncated)
{
    // Checked before anything is changed: a scale above the precision is refused whatever the
    // value is.
    if (static_cast<std::int32_t>(in_precision) < in_scale)
    {
        ThrowRangeError(ToString(true), "Adjust");
    }
    bool overflow = false;
    const bool truncated = SetScale(in_scale, overflow);
    if (overflow)
    {
        ThrowArithmeticError(ToString(true), "SetScale");
    }
    if (nullptr != out_truncated)
    {
        *out_truncated = truncated;
    }
    // Has to follow the rescaling, since the scale changes the precision: 123.456 at scale 2 has 5
    // digits and fails a precision of 4. When this throws, the value already has the new scale and
    // out_truncated is already set.
    if (in_precision < GetPrecision())
    {
        ThrowRangeError(ToString(true), "Adjust");
    }
}

// Checks the fields of an object given as raw memory. in_data must point to a whole object of this
// type; only the magnitude and the sign are examined.
void TDWExactNumericType::Validate(const void* in_data, std::size_t in_length)
{
    KELVO_ASSERT(in_data);
    KELVO_ASSERT(sizeof(TDWExactNumericType) == in_length);
    const auto* value = static_cast<const TDWExactNumericType*>(in_data);
    value->m_magnitude.Validate();
    if ((1 != value->m_sign) && (-1 != value->m_sign))
    {
        KELVO_THROW(SupportException(SupportError(KV_ERR_INVALID_NUMERIC)));
    }
}

// Arithmetic --------------------------------------------------------------------------------

TDWExactNumericType TDWExactNumericType::operator+(const TDWExactNumericType& in_other) const
{
    LargeInteger first(m_magnitude);
    LargeInteger second(in_other.m_magnitude);
    // The smaller exponent keeps every digit of both operands. 1.5 + 0.25 becomes 150 + 25 at
    // exponent -2, that is 1.75. The result takes the larger scale even if one addend is zero: 1 +
    // 0.00 gives 1.00.
    const std::int32_t exponent = std::min(m_exponent, in_other.m_exponent);
    AlignAddend(first, static_cast<std::int64_t>(m_exponent) - exponent);
    AlignAddend(second, static_cast<std::int64_t>(in_other.m_exponent) - exponent);

    TDWExactNumericType result;
    SignedSum(first, m_sign, second, in_other.m_sign, result.m_magnitude, result.m_sign);
    result.m_exponent = exponent;
    return result;
}

TDWExactNumericType TDWExactNumericType::operator+(std::int32_t in_other) const
{
    LargeInteger first(m_magnitude);
    LargeInteger second(in_other);
    std::int32_t exponent = 0;
    // The integer has exponent 0, so only one side ever moves: the integer is scaled up to meet a
    // fraction, or this value is expanded when its exponent is positive, as in 12 x 10^2 + 5 =
    // 1200 + 5.
    if (m_exponent < 0)
    {
        AlignAddend(second, -static_cast<std::int64_t>(m_exponent));
        exponent = m_exponent;
    }
    else
    {
        AlignAddend(first, m_exponent);
    }

    TDWExactNumericType result;
    SignedSum(first, m_sign, second, SignOf(in_other), result.m_magnitude, result.m_sign);
    result.m_exponent = exponent;
    return result;
}

TDWExactNumericType TDWExactNumericType::operator-(const TDWExactNumericType& in_other) const
{
    // Negating a copy lets subtraction share the alignment and sign handling of addition; errors
    // therefore name "+".
    TDWExactNumericType negated(in_other);
    negated.Negate();
    return *this + negated;
}

TDWExactNumericType TDWExactNumericType::operator*(const TDWExactNumericType& in_other) const
{
    // Magnitudes multiply and exponents add, so scales add up: 1.5 * 0.25 is 375 x 10^-3. The sign
    // is the product of the signs, dropped by the constructor if the result is zero.
    return TDWExactNumericType(
        m_magnitude * in_other.m_magnitude,
        BoundedExponent(static_cast<std::int64_t>(m_exponent) + in_other.m_exponent, "*"),
        static_cast<std::int8_t>(m_sign * in_other.m_sign));
}

TDWExactNumericType TDWExactNumericType::operator*(std::int32_t in_other) const
{
    // Negated as unsigned, because the absolute value of the smallest int32, 2147483648, does not
    // fit an int32.
    const std::uint32_t absolute =
        (in_other < 0) ? 0u - static_cast<std::uint32_t>(in_other) : static_cast<std::uint32_t>(in_other);
    // An integer factor leaves the exponent as it is, so no bound needs checking here.
    return TDWExactNumericType(
        m_magnitude * absolute, m_exponent, static_cast<std::int8_t>((in_other < 0) ? -m_sign : m_sign));
}

TDWExactNumericType TDWExactNumericType::operator*(std::uint32_t in_other) const
{
    return TDWExactNumericType(m_magnitude * in_other, m_exponent, m_sign);
}

TDWExactNumericType TDWExactNumericType::operator*(std::uint64_t in_other) const
{
    return TDWExactNumericType(m_magnitude * in_other, m_exponent, m_sign);
}

TDWExactNumericType TDWExactNumericType::operator/(const TDWExactNumericType& in_other) const
{
    if (IsZero())
    {
        return TDWExactNumericType();
    }
    const auto sign = static_cast<std::int8_t>(m_sign * in_other.m_sign);
    // Equal magnitudes divide to an exact power of ten, kept as the single digit 1: 2.5 / 25 is 1
    // x 10^-1. The general way would give the same value with a long tail of zeros.
    if (m_magnitude == in_other.m_magnitude)
    {
        return TDWExactNumericType(
            LargeInteger(1u), BoundedExponent(static_cast<std::int64_t>(m_exponent) - in_other.m_exponent, "/"), sign);
    }

    // Widen the dividend to 134 digits so that the truncated quotient keeps as many
    // digits as the divisor leaves room for.
    const std::int32_t widening = MAX_NUMERIC_DIGITS - m_magnitude.CountDigits();
    LargeInteger dividend(m_magnitude);
    const bool overflow = dividend.ScaleByPow10(widening);
    KELVO_ASSERT(!overflow);
    return TDWExactNumericType(
        dividend / in_other.m_magnitude,
        BoundedExponent(static_cast<std::int64_t>(m_exponent) - widening - in_other.m_exponent, "/"),
        sign);
}

TDWExactNumericType TDWExactNumericType::operator/(std::uint64_t in_other) const
{
    return *this / TDWExactNumericType(in_other);
}

TDWExactNumericType TDWExactNumericType::operator%(const TDWExactNumericType& in_other) const
{
    if (IsZero())
    {
        return TDWExactNumericType();
    }
    // The dividend is then the divisor times a power of ten, so nothing remains. Answering here
    // avoids scaling, which could overflow for a large gap between exponents.
    if ((m_magnitude == in_other.m_magnitude) && (m_exponent >= in_other.m_exponent))
    {
        return TDWExactNumericType(LargeInteger(), 0, m_sign);
    }

    LargeInteger dividend(m_magnitude);
    LargeInteger divisor(in_other.m_magnitude);
    const std::int32_t exponent = std::min(m_exponent, in_other.m_exponent);
    // Both are brought to the smaller exponent, so at most one of the two really moves. 7.5 % 2
    // becomes 75 % 20 at exponent -1, and the remainder 15 stands for 1.5.
    if (dividend.ScaleByPow10(ClampPower(static_cast<std::int64_t>(m_exponent) - exponent)) ||
        divisor.ScaleByPow10(ClampPower(static_cast<std::int64_t>(in_other.m_exponent) - exponent)))
    {
        ThrowRangeError(ToString(true), "%");
    }
    if (dividend < divisor)
    {
        // A smaller dividend is its own remainder and is returned with its own digits and
        // exponent, not the aligned ones.
        return TDWExactNumericType(m_magnitude, m_exponent, m_sign);
    }
    // The remainder takes the sign of the dividend, and the divisor's sign has no effect: -7.5 % 2
    // is -1.5.
    return TDWExactNumericType(dividend % divisor, exponent, m_sign);
}

TDWExactNumericType& TDWExactNumericType::operator+=(const TDWExactNumericType& in_other)
{
    *this = *this + in_other;
    return *this;
}

TDWExactNumericType& TDWExactNumericType::operator/=(const TDWExactNumericType& in_other)
{
    *this = *this / in_other;
    return *this;
}

TDWExactNumericType& TDWExactNumericType::operator*=(std::int32_t in_other)
{
    // Only magnitude and sign can change, so the exponent and the invalid mark are left as they
    // are.
    const TDWExactNumericType product = *this * in_other;
    m_magnitude = product.m_magnitude;
    m_sign = product.m_sign;
    return *this;
}

// Conversions -------------------------------------------------------------------------------

void TDWExactNumericType::Set(
    const std::uint8_t* in_bytes,
    std::int16_t in_length,
    bool in_isPositive,
    std::int16_t in_scale,
    bool in_throwOnError)
{
    // Reads in_length little-endian bytes as the magnitude. A bad length is either thrown, with
    // the reason in the place of the value text, or recorded in the invalid mark while the other
    // fields keep their old contents.
    const char* failure = nullptr;
    if (in_length < 0)
    {
        failure = "Negative value length";
    }
    else if (MAX_MAGNITUDE_BYTES < in_length)
    {
        failure = "Value length out-of-range";
    }
    if (nullptr != failure)
    {
        if (in_throwOnError)
        {
            ThrowRangeError(failure, "Set");
        }
        m_isInvalid = true;
        return;
    }
    KELVO_ASSERT((nullptr != in_bytes) || (0 == in_length));

    // Only the words the bytes fill are cleared and written, and the fields are set in
    // place: a fetch sets one value per cell.
    const auto wordCount = static_cast<std::uint16_t>((in_length + 3) / 4);
    std::uint32_t words[LargeInteger::WORD_ARRAY_SIZE];
    // The bytes are merged in with OR, so the words must start at zero; this also fills the unused
    // top of a last word that is only partly covered.
    std::fill_n(words, wordCount, 0U);
    for (std::int16_t i = 0; i < in_length; ++i)
    {
        // The first byte is the lowest: 0x39, 0x30 gives 0x3039, which is 12345.
        words[i / 4] |= static_cast<std::uint32_t>(in_bytes[i]) << (8 * (i % 4));
    }
    m_magnitude = LargeInteger(words, wordCount);
    m_exponent = -static_cast<std::int32_t>(in_scale);
    // Reads the magnitude just stored, so it must come after it; a zero is positive whatever the
    // caller says.
    m_sign = (in_isPositive || m_magnitude.IsZero()) ? 1 : -1;
    m_isInvalid = false;
}

void TDWExactNumericType::SetFromDecimal128(const void* in_bytes, std::int16_t in_scale)
{
    bool isNegative = false;
    const unsigned __int128 magnitude = Decimal128Magnitude(in_bytes, isNegative);
    std::uint8_t bytes[16];
    // Set expects the lowest byte first, which is how a little-endian host keeps the 128-bit
    // integer in memory.
    std::memcpy(bytes, &magnitude, sizeof(bytes));
    Set(bytes, 16, !isNegative, in_scale, true);
}

// Shared body of the integer getters. Fraction digits are cut towards zero, so 1234.56 gives 1234
// without a report; only a value outside T sets the flag. The sign is passed on for signed types
// because their negative range reaches one further than the positive one.
template <typename T>
T TDWExactNumericType::GetInteger(bool& out_overflow) const
{
    out_overflow = false;
    if (IsZero())
    {
        return 0;
    }
    LargeInteger integerPart(m_magnitude);
    // A positive exponent can push the magnitude out of LargeInteger itself, which is more than
    // any integer type holds. A negative one only drops digits and may leave zero.
    if ((0 != m_exponent) && integerPart.ScaleByPow10(ClampPower(m_exponent)))
    {
        out_overflow = true;
        return 0;
    }
    const bool negative = (m_sign < 0);
    if constexpr (std::is_unsigned_v<T>)
    {
        // A negative value converts only when its integer part is zero (-0.5 gives 0).
        if (negative)
        {
            out_overflow = !integerPart.IsZero();
            return 0;
        }
    }
    if constexpr (std::is_same_v<T, std::int8_t>)
    {
        return integerPart.GetInt8(negative, out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::int16_t>)
    {
        return integerPart.GetInt16(negative, out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::int32_t>)
    {
        return integerPart.GetInt32(negative, out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::int64_t>)
    {
        return integerPart.GetInt64(negative, out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::uint8_t>)
    {
        return integerPart.GetUInt8(out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::uint16_t>)
    {
        return integerPart.GetUInt16(out_overflow);
    }
    else if constexpr (std::is_same_v<T, std::uint32_t>)
    {
        return integerPart.GetUInt32(out_overflow);
    }
    else
    {
        static_assert(std::is_same_v<T, std::uint64_t>);
        return integerPart.GetUInt64(out_overflow);
    }
}

std::int8_t TDWExactNumericType::GetInt8(bool& out_overflow) const
{
    return GetInteger<std::int8_t>(out_overflow);
}

std::int16_t TDWExactNumericType::GetInt16(bool& out_overflow) const
{
    return GetInteger<std::int16_t>(out_overflow);
}

std::int32_t TDWExactNumericType::GetInt32(bool& out_overflow) const
{
    return GetInteger<std::int32_t>(out_overflow);
}

std::int64_t TDWExactNumericType::GetInt64(bool& out_overflow) const
{
    return GetInteger<std::int64_t>(out_overflow);
}

std::uint8_t TDWExactNumericType::GetUInt8(bool& out_overflow) const
{
    return GetInteger<std::uint8_t>(out_overflow);
}

std::uint16_t TDWExactNumericType::GetUInt16(bool& out_overflow) const
{
    return GetInteger<std::uint16_t>(out_overflow);
}

std::uint32_t TDWExactNumericType::GetUInt32(bool& out_overflow) const
{
    return GetInteger<std::uint32_t>(out_overflow);
}

std::uint64_t TDWExactNumericType::GetUInt64(bool& out_overflow) const
{
    return GetInteger<std::uint64_t>(out_overflow);
}

// Throwing form of the overload with a flag; a fraction is still cut silently.
std::uint32_t TDWExactNumericType::GetUInt32() const
{
    bool overflow = false;
    const std::uint32_t value = GetUInt32(overflow);
    if (overflow)
    {
        ThrowRangeError(ToString(true), "uint32");
    }
    return value;
}

std::uint64_t TDWExactNumericType::GetUInt64() const
{
    bool overflow = false;
    const std::uint64_t value = GetUInt64(overflow);
    if (overflow)
    {
        ThrowRangeError(ToString(true), "uint64");
    }
    return value;
}

double TDWExactNumericType::GetDouble(bool& out_overflow) const
{
    out_overflow = false;
    if (IsZero())
    {
        return 0.0;
    }
    // Digits and a decimal exponent, read by a correctly rounding parser.
    char text[DIGIT_BUFFER_SIZE + 16];
    char* current = text;
    if (m_sign < 0)
    {
        *current++ = '-';
    }
    // Writes only the digits, leaving the decimal point to the exponent: 123.45 is handed over as
    // "12345e-2". That keeps the text short even for a very large exponent.
    current += m_magnitude.ToString(current, DIGIT_BUFFER_SIZE, 0);
    if (0 != m_exponent)
    {
        *current++ = 'e';
        // The text gets no terminator, so the parser is given its length. The 16 extra bytes hold
        // the 'e' and the longest int32 exponent.
        current = std::to_chars(current, text + sizeof(text), m_exponent).ptr;
    }
    bool failed = false;
    const double value = NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(
        text, static_cast<std::size_t>(current - text), false, &failed);
    KELVO_ASSERT(!failed);
    // Infinity means the value lies beyond the double range; it is reported through the flag and
    // never returned.
    if (std::isinf(value))
    {
        out_overflow = true;
        return 0.0;
    }
    return value;
}

double TDWExactNumericType::GetDouble() const
{
    bool overflow = false;
    const double value = GetDouble(overflow);
    if (overflow)
    {
        ThrowRangeError(ToString(true), "double");
    }
    return value;
}

float TDWExactNumericType::GetSingle(bool& out_overflow) const
{
    out_overflow = false;
    if (IsZero())
    {
        return 0.0f;
    }
    std::int16_t binaryExponent = 0;
    const std::uint32_t significand = m_magnitude.GetSingleMantissa(m_exponent, binaryExponent);
    // Outside this range the value has no finite float form; -127 is let through as the mark of a
    // subnormal result.
    if ((binaryExponent < -127) || (127 < binaryExponent))
    {
        out_overflow = true;
        return 0.0f;
    }
    // A subnormal significand that rounded up to 2^23 carries into the exponent field and
    // becomes the smallest normal float.
    std::uint32_t bits = (-127 == binaryExponent)
                             ? significand
                             : ((static_cast<std::uint32_t>(binaryExponent + 127) << 23) | (significand & 0x7FFFFFu));
    // The value is not zero here, so an empty bit pattern means it was too small for a float. That
    // is reported through the flag as well, instead of passing as a true zero.
    if (0 == bits)
    {
        out_overflow = true;
        return 0.0f;
    }
    if (m_sign < 0)
    {
        bits |= 0x80000000u;
    }
    return std::bit_cast<float>(bits);
}

// Returns the first in_digitCount digits behind the point as an integer, without the sign. For
// 1.2345 and 3 digits, 12345 is cut to 1234 with a dropped 5, so out_truncated is set, and the
// remainder of 1234 by 10^3 is 234.
std::uint32_t TDWExactNumericType::GetFraction(std::int32_t in_digitCount, bool& out_truncated, bool& out_overflow) const
{
    out_truncated = false;
    out_overflow = false;
    if (0 <= m_exponent)
    {
        return 0;
    }
    if (in_digitCount <= 0)
    {
        // No digits were asked for, so any nonzero fraction counts as cut.
        out_truncated = HasFractionalPart();
        return 0;
    }
    LargeInteger magnitude(m_magnitude);
    const std::int64_t power = static_cast<std::int64_t>(m_exponent) + in_digitCount;
    if (power < 0)
    {
        LargeInteger dropped;
        magnitude.ScaleByPow10(ClampPower(power), &dropped);
        // With more digits asked for than the value has, the branch below appends zeros instead:
        // 1.5 and 3 digits gives 1500 and then 500.
        out_truncated = !dropped.IsZero();
    }
    else if (magnitude.ScaleByPow10(ClampPower(power)))
    {
        out_overflow = true;
        return 0;
    }
    LargeInteger fraction;
    magnitude.ScaleByPow10(ClampPower(-static_cast<std::int64_t>(in_digitCount)), &fraction);
    // Ten or more digits can exceed a uint32, in which case the getter sets the flag.
    return fraction.GetUInt32(out_overflow);
}

bool TDWExactNumericType::HasFractionalPart() const
{
    if (0 <= m_exponent)
    {
        return false;
    }
    // The exponent alone does not tell: 1.00 is 100 x 10^-2 and has no fraction, so the digits
    // behind the point are checked for being zero.
    LargeInteger integerPart(m_magnitude);
    LargeInteger fraction;
    integerPart.ScaleByPow10(ClampPower(m_exponent), &fraction);
    return !fraction.IsZero();
}

bool TDWExactNumericType::ToSqlNumericStructFrom128(
    unsigned __int128 in_magnitude,
    bool in_isPositive,
    std::int32_t in_exponent,
    tagSQL_NUMERIC_STRUCT& out_numericStruct,
    std::int16_t in_precision,
    std::int16_t in_scale,
    bool& out_overflow,
    bool& out_truncated)
{
    // The clamps of ToSqlNumericStruct; a negative scale takes the general arithmetic there.
    const std::int16_t precision = std::clamp<std::int16_t>(in_precision, 0, 127);
    const std::int16_t scale = std::clamp<std::int16_t>(in_scale, -128, 127);
    if (scale < 0)
    {
        return false;
    }
    // The values of a structure fit 128 bits: such a magnitude is rescaled with 128-bit
    // arithmetic, giving what SetScale, GetPrecision and ToNumericBytes give on a copy.
    using UInt128 = unsigned __int128;
    // 10^38 is the largest power of ten below 2^128.
    static constexpr int MAX_POWER = 38;
    // Built once, on the first call; s_powers[n] is 10^n.
    static const auto s_powers = [] {
        std::array<UInt128, MAX_POWER + 1> powers{};
        powers[0] = 1;
        for (int i = 1; i <= MAX_POWER; ++i)
        {
            powers[i] = powers[i - 1] * 10;
        }
        return powers;
    }();
    UInt128 magnitude = in_magnitude;
    const std::int64_t power = static_cast<std::int64_t>(scale) + in_exponent;
    bool truncated = false;
    if (0 < power)
    {
        // The limit is divided rather than the product tested, since the product would already
        // have wrapped. A result beyond 128 bits is left to the wider general arithmetic.
        if ((MAX_POWER < power) || (magnitude > ~UInt128{0} / s_powers[power]))
        {
            return false;
        }
        magnitude *= s_powers[power];
    }
    else if (power < 0)
    {
        if (-power > MAX_POWER)
        {
            // 10^39 exceeds every 128-bit magnitude: nothing is left but the cut digits.
            truncated = (0 != magnitude);
            magnitude = 0;
        }
        else if ((0 == (magnitude >> 64)) && (-power <= 19))
        {
            // Both fit 64 bits: quotient and remainder by the power's own constant divisor.
            std::uint64_t remainder = 0;
            // The table is indexed by the power. The limit of 19 in the condition is there because
            // 10^19 is the largest power of ten that fits 64 bits.
            magnitude = DIVIDE_BY_POW10[static_cast<std::size_t>(-power)](static_cast<std::uint64_t>(magnitude), remainder);
            truncated = (0 != remainder);
        }
        else
        {
            // One division: the remainder follows from the quotient.
            const UInt128 divisor = s_powers[-power];
            const UInt128 quotient = magnitude / divisor;
            truncated = (quotient * divisor != magnitude);
            magnitude = quotient;
        }
    }
    // The digits from the bit width: floor(width × log10(2)) is the number of digits or one
    // less, which a single comparison settles; 39 for magnitudes of 10^38 and more.
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    const int width = (0 != high) ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(magnitude));
    // 1233 / 4096 approximates log10(2). Both 999 and 1000 have 10 bits and a guess of 3; 999 is
    // below 10^3 and has 3 digits, 1000 is not and has 4. A 128-bit width gives 38, still inside
    // the table. The max below makes zero count as one digit.
    const int guess = (width * 1233) >> 12;
    const int digits = std::max(1, guess + ((magnitude < s_powers[guess]) ? 0 : 1));
    out_truncated = truncated;
    out_overflow = false;
    // The precision must cover the scale too: 0.005 at scale 3 has one digit but needs precision
    // 3. Magnitudes of 39 digits are refused at any precision.
    if ((precision < std::max<int>(digits, scale)) || (MAX_POWER < digits))
    {
        out_overflow = true;
        return true;
    }
    // The little-endian bytes of the magnitude, stored whole (a byte at a time they would
    // also stall the reading of the struct that follows).
    static_assert((std::endian::native == std::endian::little) && (sizeof(out_numericStruct.val) == sizeof(magnitude)));
    std::memcpy(out_numericStruct.val, &magnitude, sizeof(magnitude));
    // In this ODBC struct 1 means positive and 0 negative.
    out_numericStruct.sign = in_isPositive ? 1 : 0;
    out_numericStruct.scale = static_cast<SQLSCHAR>(scale);
    out_numericStruct.precision = static_cast<SQLCHAR>(precision);
    return true;
}

void TDWExactNumericType::ToSqlNumericStruct(
    tagSQL_NUMERIC_STRUCT& out_numericStruct,
    std::int16_t in_precision,
    std::int16_t in_scale,
    bool& out_overflow,
    bool& out_truncated) const
{
    out_overflow = false;
    out_truncated = false;
    const std::int16_t precision = std::clamp<std::int16_t>(in_precision, 0, 127);
    const std::int16_t scale = std::clamp<std::int16_t>(in_scale, -128, 127);

    const std::uint16_t wordCount = m_magnitude.GetWordCount();
    // Four 32-bit words are 128 bits, the most the shortcut takes; longer magnitudes go straight
    // to the general way, where cutting the scale may still make them fit.
    if (4 >= wordCount)
    {
        const std::uint32_t* const words = m_magnitude.GetWords();
        unsigned __int128 magnitude = 0;
        // The lowest word comes first in the array, so it is read from the top down.
        for (std::uint16_t i = wordCount; i > 0; --i)
        {
            magnitude = (magnitude << 32) | words[i - 1];
        }
        if (ToSqlNumericStructFrom128(magnitude, 0 < m_sign, m_exponent, out_numericStruct, precision, scale, out_overflow, out_truncated))
        {
            return;
        }
    }

    // Rescales a copy because the method is const and SetScale changes its object.
    TDWExactNumericType tempSource(*this);
    if (tempSource.m_exponent != -scale)
    {
        out_truncated = tempSource.SetScale(scale, out_overflow);
        if (out_overflow)
        {
            return;
        }
    }
    // Has to follow the rescaling, as the scale decides how many digits there are.
    if (precision < tempSource.GetPrecision())
    {
        out_overflow = true;
        return;
    }
    std::uint8_t bytes[LargeInteger::NUMERIC_BYTES] = {};
    std::uint8_t digits = 0;
    // Can still overflow after the precision test, because the clamped precision may allow more
    // digits than the struct's bytes can hold.
    tempSource.m_magnitude.ToNumericBytes(bytes, digits, out_overflow);
    if (out_overflow)
    {
        return;
    }
    KELVO_ASSERT((std::numeric_limits<std::int8_t>::max() >= tempSource.GetScale()) &&
                 (std::numeric_limits<std::int8_t>::min() <= tempSource.GetScale()));
    static_assert(sizeof(out_numericStruct.val) == LargeInteger::NUMERIC_BYTES);
    std::memcpy(out_numericStruct.val, bytes, sizeof(bytes));
    // The value's own sign: a negative value cut to zero by the scale keeps it, as the
    // 128-bit road above does.
    out_numericStruct.sign = (0 < m_sign) ? 1 : 0;
    out_numericStruct.scale = static_cast<SQLSCHAR>(tempSource.GetScale());
    out_numericStruct.precision = static_cast<SQLCHAR>(precision);
    KELVO_ASSERT(out_numericStruct.scale == scale);
}

namespace
{
    // Decimal digits of a binary float given as significand and power of two, rounded half
    // up to in_maxDigits significant digits.
    void SetFromBinaryFloat(std::uint64_t in_significand, std::int16_t in_binaryExponent, std::int32_t in_maxDigits,
                            LargeInteger& out_magnitude, std::int32_t& out_exponent)
    {
        // The magnitude receives the decimal digits of the binary value and the return value is
        // the power of ten that belongs to them.
        out_exponent = out_magnitude.SetFromBinary(in_significand, in_binaryExponent);
        const std::int32_t digits = out_magnitude.CountDigits();
        if (in_maxDigits < digits)
        {
            // The digits taken off are added to the exponent so the value keeps its size: 20
            // digits with a limit of 17 round by 10^-3 and raise the exponent by 3.
            out_magnitude.RoundByPow10(in_maxDigits - digits);
            out_exponent += digits - in_maxDigits;
        }
    }
}

void TDWExactNumericType::FromDouble(double in_value)
{
    // A NaN or an infinity has no decimal value: its exponent field must not be read as a
    // number.
    if (!std::isfinite(in_value))
    {
        ThrowRangeError(SpecialValueText(in_value), "double");
    }
    // Split by the IEEE 754 layout: 1 sign bit, 11 exponent bits and 52 fraction bits.
    const auto bits = std::bit_cast<std::uint64_t>(in_value);
    const auto exponentField = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((1ULL << 52) - 1);
    // Covers +0.0 and -0.0; both give the plain zero, without a sign.
    if ((0 == exponentField) && (0 == fraction))
    {
        *this = TDWExactNumericType();
        return;
    }
    // Normal numbers have an implied leading 1 above the stored fraction; subnormal ones, with
    // exponent field 0, do not.
    const std::uint64_t significand = fraction | ((0 != exponentField) ? (1ULL << 52) : 0);
    // 1075 is the bias 1023 plus the 52 fraction bits, because the significand is read as an
    // integer. Subnormals share the exponent of the smallest normal field: 1 - 1075 = -1074.
    const auto binaryExponent = static_cast<std::int16_t>((0 != exponentField) ? exponentField - 1075 : -1074);
    LargeInteger magnitude;
    std::int32_t exponent = 0;
    // 17 significant digits are enough to get the same double back. They also show its binary
    // rounding: 0.1 becomes 10000000000000001 x 10^-17.
    SetFromBinaryFloat(significand, binaryExponent, 17, magnitude, exponent);
    *this = TDWExactNumericType(magnitude, exponent, (0 != (bits >> 63)) ? -1 : 1);
}

void TDWExactNumericType::FromFloat(float in_value)
{
    if (!std::isfinite(in_value))
    {
        ThrowRangeError(SpecialValueText(in_value), "float");
    }
    // The same steps as FromDouble with the float layout of 8 exponent bits and 23 fraction bits.
    const auto bits = std::bit_cast<std::uint32_t>(in_value);
    const auto exponentField = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & ((1u << 23) - 1);
    if ((0 == exponentField) && (0 == fraction))
    {
        *this = TDWExactNumericType();
        return;
    }
    const std::uint64_t significand = fraction | ((0 != exponentField) ? (1u << 23) : 0u);
    // 150 is the bias 127 plus the 23 fraction bits, and subnormals use 1 - 150 = -149.
    const auto binaryExponent = static_cast<std::int16_t>((0 != exponentField) ? exponentField - 150 : -149);
    LargeInteger magnitude;
    std::int32_t exponent = 0;
    // 9 significant digits are enough to get the same float back. Going through the double
    // overload would instead keep up to 17 digits of the float's binary expansion.
    SetFromBinaryFloat(significand, binaryExponent, 9, magnitude, exponent);
    *this = TDWExactNumericType(magnitude, exponent, (0 != (bits >> 31)) ? -1 : 1);
}
}
