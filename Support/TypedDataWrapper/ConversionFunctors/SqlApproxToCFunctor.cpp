/*
 * Converts an approximate number, held as a double, into integer, bit, float, numeric, text or
 * single-field interval targets. The methods share no state: results leave through the target
 * pointer, the length and the warnings posted to the listener. Range tests come before the
 * narrowing casts, because casting an out-of-range double to an integer is undefined. Both text
 * methods copy NaN and the infinities as words and send finite values through FormatText, whose
 * out_whole decides between cutting the fraction and refusing the value. For text the length holds
 * the capacity on entry, so it must be read before it is overwritten.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlApproxToCFunctor.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        // The limits differ because a float cannot hold 999999999: near that size floats are 64
        // apart and the nearest one is 1000000000. A REAL of exactly 1e9 therefore passes the
        // limit test in ToInterval and is left to the digit count, which sees ten digits.
        constexpr double APPROX_INTERVAL_FIELD_LIMIT = 999999999.0;
        constexpr float REAL_INTERVAL_FIELD_LIMIT = 1000000000.0f;

        // Indexed by the seconds precision, so an index must lie in 0 to 9; ToInterval checks this
        // before it reads either table.
        constexpr double APPROX_POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        constexpr float REAL_POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

        /// The special words, or null for a finite value.
        const char* SpecialWord(double in_value) noexcept
        {
            // NaN has to be tested apart from the range, since every ordered comparison with it is
            // false.
            if (std::isnan(in_value))
            {
                return "NaN";
            }
            if (std::isinf(in_value))
            {
                return (in_value > 0) ? "INFINITY" : "-INFINITY";
            }
            return nullptr;
        }

        /// Whether the value lies above the range of T: beyond its maximum, and from 2^63 or
        /// 2^64 on for the 64-bit types (whose maxima are not doubles).
        template <typename T>
        bool IsAboveRange(double in_value) noexcept
        {
            // For the 64-bit types the maximum rounds up when it becomes a double: 2^63 - 1 turns
            // into 2^63, which is already out of range, hence >= below. Narrower maxima are exact,
            // so for int8_t 127.0 passes and 127.5 is above.
            constexpr double top = static_cast<double>(std::numeric_limits<T>::max());
            if constexpr (sizeof(T) == 8)
            {
                return in_value >= top;
            }
            else
            {
                return in_value > top;
            }
        }
    }

    // The range is judged on the untruncated value, so 255.5 is above uint8_t and -0.5 is below
    // any unsigned type, although both would truncate into range. The length is set first and is
    // thus reported even when the target stays untouched. For int8_t, -3.7 stores -3 and then
    // posts the truncation.
    template <typename T>
    void SqlApproxToCFunctor::ToInteger(
        double in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(T));
        if (std::isnan(in_value) || IsAboveRange<T>(in_value))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        // The minimum is zero or a negative power of two, so its conversion to double is exact at
        // each width.
        if (in_value < static_cast<double>(std::numeric_limits<T>::min()))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return;
        }
        // Truncation goes toward zero, and comparing the result with the input tells whether a
        // fraction was dropped.
        const double truncated = std::trunc(in_value);
        Store<T>(in_target, static_cast<T>(truncated));
        if (truncated != in_value)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
        }
    }

    // The template's body is in this source file, so other translation units can link only to the
    // types instantiated here. A further integer type needs its own line.
    template void SqlApproxToCFunctor::ToInteger<std::int8_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::uint8_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::int16_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::uint16_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::int32_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::uint32_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::int64_t>(double, void*, std::int32_t&, IConversionListener&);
    template void SqlApproxToCFunctor::ToInteger<std::uint64_t>(double, void*, std::int32_t&, IConversionListener&);

    // Accepts 0 up to but not including 2. 0.5 stores 0 and 1.5 stores 1, each with a truncation
    // warning, while 2.0 and -0.1 are refused without a write. Negative zero is not below 0.0, so
    // it stores 0 without a warning.
    void SqlApproxToCFunctor::ToBit(
        double in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = 1;
        if (std::isnan(in_value) || (in_value >= 2.0))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        if (in_value < 0.0)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return;
        }
        const std::uint8_t bit = (in_value >= 1.0) ? 1 : 0;
        Store<std::uint8_t>(in_target, bit);
        if ((0.0 != in_value) && (1.0 != in_value))
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    void SqlApproxToCFunctor::ToFloat(
        double in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(float));
        constexpr double largest = FLT_MAX;
        // An infinite source also takes these two branches, so it is stored as an infinity and
        // still posts the warning. NaN fails both comparisons and reaches the final cast, which
        // keeps it NaN.
        if (in_value > largest)
        {
            Store<float>(in_target, std::numeric_limits<float>::infinity());
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        if (in_value < -largest)
        {
            Store<float>(in_target, -std::numeric_limits<float>::infinity());
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return;
        }
        Store<float>(in_target, static_cast<float>(in_value));
    }

    void SqlApproxToCFunctor::ToNumeric(
        double in_value,
        bool in_isReal,
        std::int16_t in_precision,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
        if (!std::isfinite(in_value))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(in_value < 0)));
            return;
        }
        // A REAL goes back to float first, so that the exact number is built from the
        // single-precision value and not from its widened double. Nothing is lost, because the
        // double came from a float.
        const TDWExactNumericType value =
            in_isReal ? TDWExactNumericType(static_cast<float>(in_value)) : TDWExactNumericType(in_value);
        NumericTypesConversion::ConvertExactNumericToSqlNumeric(value, in_target, in_precision, in_scale, in_listener);
    }

    // Works in place on out_text, which needs space beyond the formatter's own output for one more
    // exponent digit and the terminator. The steps depend on their order: the exponent is widened
    // first, so the later tests can look for the 'e' exactly five characters from the end.
    std::int32_t SqlApproxToCFunctor::FormatText(
        double in_value,
        std::uint16_t in_digits,
        char* out_text,
        std::int32_t& out_whole)
    {
        std::size_t length = NumberConverter::FormatDoubleToChars(in_value, out_text, in_digits);

        // Every exponent gets three digits: 1.5e+10 becomes 1.5e+010.
        if ((length > 4) && ('e' == out_text[length - 4]))
        {
            // For 1.5e+10 the length is 7 and the 'e' is at index 3. The digits 10 move one place
            // right, a 0 fills index 5, and the length becomes 8. An exponent that already has
            // three digits has its 'e' one place further left and is not matched.
            std::memmove(out_text + length - 1, out_text + length - 2, 2);
            out_text[length - 2] = '0';
            ++length;
            out_text[length] = '\0';
        }
        bool removedPoint = false;
        // A point with no digits after it is dropped, so "5." becomes "5".
        if ((length > 0) && ('.' == out_text[length - 1]))
        {
            out_text[--length] = '\0';
            removedPoint = true;
        }
        const bool exponentForm = (length > 5) && ('e' == out_text[length - 5]);
        if (exponentForm && ('.' == out_text[length - 6]))
        {
            // The six characters moved are the 'e', the sign, three digits and the terminator:
            // "1.e+010" becomes "1e+010".
            std::memmove(out_text + length - 6, out_text + length - 5, 6);
            --length;
            removedPoint = true;
        }

        // A text in exponent form shows its value only whole.
        if (removedPoint || exponentForm)
        {
            out_whole = static_cast<std::int32_t>(length);
        }
        else
        {
            // In plain form only the part before the point must fit: 123.45 gives a length of 6
            // and a whole of 3, and -0.5 gives a whole of 2 because the sign counts.
            const char* point = static_cast<const char*>(std::memchr(out_text, '.', length));
            out_whole = static_cast<std::int32_t>((nullptr == point) ? length : static_cast<std::size_t>(point - out_text));
        }
        return static_cast<std::int32_t>(length);
    }

    void SqlApproxToCFunctor::ToChar(
        double in_value,
        std::uint16_t in_digits,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        if (const char* word = SpecialWord(in_value))
        {
            ConversionUtilities::CopyCharData(
                word, static_cast<std::int32_t>(std::strlen(word)), in_target, io_targetLength, in_listener, true);
            return;
        }
        // Read now, because the same variable receives the text length a few lines later.
        const std::int64_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        // The extra characters leave space for the exponent digit that FormatText inserts.
        char text[NumberConverter::FLOATING_POINT_BUFFER_LENGTH + 2];
        std::int32_t whole = 0;
        const std::int32_t length = FormatText(in_value, in_digits, text, whole);
        io_targetLength = length;
        // With no target the call only reports the length, and no truncation is posted.
        if (nullptr == in_target)
        {
            return;
        }
        // One character is set aside for the terminator. A capacity of 0 gives -1, which is less
        // than any whole count, so the next test refuses it before anything is written.
        const std::int64_t room = capacity - 1;
        if (room < whole)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        std::int64_t kept = length;
        if (room < length)
        {
            // Only digits after the point, or the point itself, can be lost here. For "123.45" and
            // a capacity of 5 the room is 4, "123." is written with its terminator, and the length
            // out stays 6. Exponent text never gets here, as its whole equals its length.
            kept = room;
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
        }
        char* target = static_cast<char*>(in_target);
        std::memcpy(target, text, static_cast<std::size_t>(kept));
        target[kept] = '\0';
    }

    // Follows the same steps as ToChar, but capacity, room and the length out are in bytes while
    // whole, length and kept count characters. Multiplying by unit converts between them.
    void SqlApproxToCFunctor::ToWChar(
        double in_value,
        std::uint16_t in_digits,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        if (const char* word = SpecialWord(in_value))
        {
            ConversionUtilities::CopyCharDataToEncoding(
                kelvo_wstring(word), in_target, io_targetLength, in_encoding, in_listener, true);
            return;
        }
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
        char text[NumberConverter::FLOATING_POINT_BUFFER_LENGTH + 2];
        std::int32_t whole = 0;
        const std::int32_t length = FormatText(in_value, in_digits, text, whole);
        io_targetLength = static_cast<std::int32_t>(length * unit);
        if (nullptr == in_target)
        {
            return;
        }
        const std::int64_t room = capacity - unit;
        if (room < whole * unit)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        std::int64_t kept = length;
        if (room < length * unit)
        {
            // The division rounds down to full code units, so an odd byte left in a two-byte
            // encoding is not used. With "123.45", a unit of 2 and a capacity of 10, room is 8 and
            // four characters are kept.
            kept = room / unit;
        }
        // A separate variable goes to the converter, so that io_targetLength keeps the length of
        // the whole text.
        std::int32_t wideLength = capacity;
        if (ConversionUtilities::ConvertIntegerTextToWChar(
                text, static_cast<std::int32_t>(kept), in_target, wideLength, in_encoding, true))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        // Posted only after the conversion has succeeded, so a refused value does not also report
        // a truncation.
        if (kept < length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
        }
    }

    // Sign and magnitude are handled apart: the structure has its own sign, and the fields are
    // unsigned. An overflow still writes the structure, with its code, its sign and a zero field,
    // whereas NaN leaves the target untouched.
    void SqlApproxToCFunctor::ToInterval(
        double in_value,
        bool in_isReal,
        std::int32_t in_code,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = SingleFieldIntervalStruct::SIZE;
        if (std::isnan(in_value))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        const bool isNegative = in_value < 0;
        const double magnitude = std::fabs(in_value);
        // Keeps the cast below within 32 bits; infinities are caught here too. The double is
        // compared before truncation, so 999999999.5 already counts as too large.
        const bool tooLarge = in_isReal ? (static_cast<float>(magnitude) > REAL_INTERVAL_FIELD_LIMIT)
                                        : (magnitude > APPROX_INTERVAL_FIELD_LIMIT);
        const std::uint32_t field = tooLarge ? 0u : static_cast<std::uint32_t>(magnitude);
        // The leading precision is a number of digits: a field of 123 overflows a precision of 2.
        if (tooLarge || (NumberConverter::CountDigitsUInt32(field) > in_leadingPrecision))
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, 0, 0);
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_ABOVE));
            return;
        }
        // Only seconds carry a fraction. For the other codes a dropped fraction just posts a
        // warning, so 2.5 days is stored as 2.
        if (SingleFieldIntervalStruct::GetIntervalCode(TDW_C_INTERVAL_SECOND) != in_code)
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, field, 0);
            if (magnitude != std::floor(magnitude))
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
            }
            return;
        }
        // An invalid precision must not index the power tables. The whole seconds are still
        // written, with a zero fraction.
        if ((in_secondsPrecision < 0) || (in_secondsPrecision > 9))
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, field, 0);
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            return;
        }

        // The fraction is scaled in the source's own precision.
        std::uint32_t fraction = 0;
        bool above = false;
        bool below = false;
        if (in_isReal)
        {
            // Scaling a REAL in double would expose digits that single precision does not have,
            // and could change both the fraction and the warning.
            const float single = static_cast<float>(magnitude);
            const float scaled = (single - std::floor(single)) * REAL_POWERS_OF_TEN[in_secondsPrecision];
            fraction = static_cast<std::uint32_t>(scaled);
            above = scaled > static_cast<float>(fraction);
            below = scaled < static_cast<float>(fraction);
        }
        else
        {
            // The fraction counts units of the last kept digit: 12.345 at precision 2 scales to
            // about 34.5, stores 34 and posts a truncation. The factor is at most 1e9, so the
            // result fits in 32 bits.
            const double scaled = (magnitude - std::floor(magnitude)) * APPROX_POWERS_OF_TEN[in_secondsPrecision];
            fraction = static_cast<std::uint32_t>(scaled);
            above = scaled > static_cast<double>(fraction);
            below = scaled < static_cast<double>(fraction);
        }
        SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, field, fraction);
        if (above)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
        else if (below)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(0));
        }
    }
}
