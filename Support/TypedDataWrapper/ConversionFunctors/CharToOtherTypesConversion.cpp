/*
 * Converts character data into other encodings and into numbers, bits, GUIDs, dates, times,
 * timestamps and intervals. Most conversions share one course: spaces are trimmed, special words
 * or escapes are handled, a value class parses the rest, and its outcome becomes a warning to the
 * listener and a return value. False means that no usable value was produced; true can still come
 * with a truncation warning. The interval functions differ, as they hand back a status code and
 * have no listener, and the approximate numbers report through the listener alone.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        /// Stack area the general way measures the rest of a cut text in.
        constexpr std::int32_t GENERAL_MEASURE_BYTES = 1024;

        // Indexed by precision: entry p is 10^(9 - p), the weight of the last digit kept when a
        // fraction counts billionths. Precision 3 gives 1000000; precision 0 gives 10^9, so the
        // whole fraction is remainder.
        constexpr std::uint32_t TEXT_FRACTION_STEPS[] = {
            1000000000u, 100000000u, 10000000u, 1000000u, 100000u, 10000u, 1000u, 100u, 10u, 1u};

        WideStreamConverterFactory& StreamConverterFactory()
        {
            // Asked on each call, so a platform that is set up later takes over from the fallback.
            if (WideStreamConverterFactory* factory = Platform::GetPlatformStreamConverterFactory())
            {
                return *factory;
            }
            // Without a platform (tools, tests): a factory of the default kind, never destroyed.
            static WideStreamConverterFactory* const s_factory = new WideStreamConverterFactory(true);
            return *s_factory;
        }

        // WORD_NONE marks ordinary text, which the caller goes on to parse as a number.
        enum SpecialWord
        {
            WORD_NONE,
            WORD_INFINITY,
            WORD_MINUS_INFINITY,
            WORD_NAN
        };

        // Tests whether the whole text is the beginning of the word, not the reverse. Letters are
        // folded by hand for ASCII only, so the locale has no influence. An empty text would
        // match, so callers set a minimum length.
        bool EqualsPrefixIgnoringCase(const char* in_text, std::int32_t in_length, const char* in_word) noexcept
        {
            for (std::int32_t i = 0; i < in_length; ++i)
            {
                const char c = in_text[i];
                const char folded = ((c >= 'a') && (c <= 'z')) ? static_cast<char>(c - 'a' + 'A') : c;
                const char w = in_word[i];
                const char wordFolded = ((w >= 'a') && (w <= 'z')) ? static_cast<char>(w - 'a' + 'A') : w;
                // Tests for the word's end first, so a text longer than the word fails there and
                // the word is not read past its terminator.
                if ((0 == w) || (folded != wordFolded))
                {
                    return false;
                }
            }
            return true;
        }

        /// The special word a trimmed text is: a prefix of at least 3 characters of
        /// "INFINITY", of at least 4 of "-INFINITY", or "NaN", in any case.
        SpecialWord ReadSpecialWord(const char* in_text, std::int32_t in_length) noexcept
        {
            // "inf" and "Infin" count, "in" is too short, and "infinitely" is over the 8
            // characters of the word.
            if ((in_length >= 3) && (in_length <= 8) && EqualsPrefixIgnoringCase(in_text, in_length, "INFINITY"))
            {
                return WORD_INFINITY;
            }
            // The minimum is one higher because the minus sign takes a place: "-inf" is the
            // shortest form.
            if ((in_length >= 4) && (in_length <= 9) && EqualsPrefixIgnoringCase(in_text, in_length, "-INFINITY"))
            {
                return WORD_MINUS_INFINITY;
            }
            if ((3 == in_length) && EqualsPrefixIgnoringCase(in_text, in_length, "NAN"))
            {
                return WORD_NAN;
            }
            return WORD_NONE;
        }

        void PostSpecialWord(SpecialWord in_word, IConversionListener& in_listener)
        {
            // Infinity lies above every range and minus infinity below. NaN is on neither side and
            // gets KIND_BUFFER.
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(
                (WORD_INFINITY == in_word) ? KIND_ABOVE : ((WORD_MINUS_INFINITY == in_word) ? KIND_BELOW : KIND_BUFFER)));
        }

        // Tries a quick reader for plain digits first and falls back to the exact numeric type for
        // the rest, such as text with a fraction. out_value is assigned only on the paths that
        // return true.
        template <typename T>
        bool TextToInteger(
            const char* in_text,
            std::int32_t in_length,
            bool in_truncationIsError,
            T& out_value,
            IConversionListener& in_listener)
        {
            CharToOtherTypesConversion::Trim(in_text, in_length);
            if (0 == in_length)
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return false;
            }
            T plain{};
            // Result 0 is a value that fits, 2 and 3 are numbers beyond the upper and lower end of
            // T. Any other result means the text is not a plain integer and needs the longer way
            // below.
            switch (CharToOtherTypesConversion::ReadPlainInteger(in_text, in_length, plain))
            {
                case 0:
                    out_value = plain;
                    return true;
                case 2:
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
                    return false;
                case 3:
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
                    return false;
                default:
                    break;
            }
            // Comes before the numeric parse, so that "inf" is reported as out of range and not as
            // invalid text.
            const SpecialWord word = ReadSpecialWord(in_text, in_length);
            if (WORD_NONE != word)
            {
                PostSpecialWord(word, in_listener);
                return false;
            }
            // With false as last argument a bad text shows in IsValid; ConvertToExactNumeric
            // passes true to Set and catches the exception instead.
            const TDWExactNumericType value(in_text, static_cast<std::size_t>(in_length), false);
            if (!value.IsValid())
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return false;
            }
            bool overflow = false;
            const T whole = NumericTypesConversion::GetInteger<T>(value, overflow);
            const bool isNegative = !value.IsPositive();
            // Tested before the fraction, so a number outside T gives a range warning alone,
            // whatever follows its point.
            if (overflow)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(isNegative)));
                return false;
            }
            // "12.7" stores 12, posts the truncation and still returns true. in_truncationIsError
            // changes which result is posted, not the return value.
            out_value = whole;
            if (value.HasFractionalPart())
            {
                in_listener.PostWarning(
                    in_truncationIsError ? ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR()
                                         : ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
            }
            return true;
        }

        // Compares bytes, so case counts: "{TS '" does not match the opening "{ts '". The length
        // test comes first and keeps memcmp inside the text.
        bool StartsWith(const char* in_text, std::int32_t in_length, const char* in_prefix) noexcept
        {
            const std::int32_t n = static_cast<std::int32_t>(std::strlen(in_prefix));
            return (in_length >= n) && (0 == std::memcmp(in_text, in_prefix, static_cast<std::size_t>(n)));
        }

        bool EndsWith(const char* in_text, std::int32_t in_length, const char* in_suffix) noexcept
        {
            const std::int32_t n = static_cast<std::int32_t>(std::strlen(in_suffix));
            return (in_length >= n) && (0 == std::memcmp(in_text + in_length - n, in_suffix, static_cast<std::size_t>(n)));
        }

        /// Removes an escape "{<open>...'}" when the text has it.
        bool StripEscape(const char*& io_text, std::int32_t& io_length, const char* in_open)
        {
            // Both ends are checked before anything moves, so a text without the escape comes back
            // unchanged and the caller can try another opening.
            if (!StartsWith(io_text, io_length, in_open) || !EndsWith(io_text, io_length, "'}"))
            {
                return false;
            }
            const std::int32_t open = static_cast<std::int32_t>(std::strlen(in_open));
            io_text += open;
            // The 2 is for the closing "'}". "{d '2024-01-31'}" has 16 characters, loses 4 + 2 and
            // leaves the 10 of the date.
            io_length -= open + 2;
            // In "{d '}" the opening and the ending share one apostrophe, which gives 5 - 6 = -1
            // and fails. The arguments have changed by then, so callers ask for a minimum length
            // first.
            return io_length >= 0;
        }

        /// Cuts the fraction to the precision's digits when the text wrote more of them.
        bool CutTextFraction(
            const char* in_text,
            std::int32_t in_length,
            bool in_truncationIsError,
            std::int16_t in_precision,
            std::uint32_t& io_fraction,
            IConversionListener& in_listener)
        {
            // Keeps the index into TEXT_FRACTION_STEPS within 0 to 9.
            const std::int16_t precision = std::clamp<std::int16_t>(in_precision, 0, 9);
            const char* point = nullptr;
            // Searches from the end for the last point. Digits are counted from there to the end
            // of the text, so the text must already be trimmed and free of its escape.
            for (std::int32_t i = in_length - 1; i >= 0; --i)
            {
                if ('.' == in_text[i])
                {
                    point = in_text + i;
                    break;
                }
            }
            const std::int32_t written = (nullptr == point) ? 0 : static_cast<std::int32_t>(in_text + in_length - point - 1);
            if (written <= precision)
            {
                return true;
            }
            // For "10:20:30.123456" at precision 3, six digits were written and the fraction is
            // 123456000. The remainder by 1000000 is 456000, and taking it off leaves 123000000.
            const std::uint32_t rest = io_fraction % TEXT_FRACTION_STEPS[precision];
            // Surplus digits that are zeros lose nothing, so ".120000" at precision 3 passes
            // without a warning.
            if (0 == rest)
            {
                return true;
            }
            // As an error the fraction stays uncut and the conversion fails; as a warning it is
            // cut and the conversion succeeds.
            if (in_truncationIsError)
            {
                in_listener.PostWarning(ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW());
                return false;
            }
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
            io_fraction -= rest;
            return true;
        }
    }

    // Converts as much as fits into the target, then converts the rest into a scratch area only to
    // learn the full length. The converter is handed back through io_converter, so that the next
    // call with the same two encodings can use it again.
    void CharToOtherTypesConversion::ConvertEncoding(
        const void* in_source,
        std::int32_t in_sourceLength,
        EncodingType in_sourceEncoding,
        void* in_target,
        std::int32_t in_capacity,
        EncodingType in_targetEncoding,
        std::int32_t& out_written,
        std::int64_t& out_totalLength,
        bool in_nullTerminate,
        bool in_truncationIsError,
        std::unique_ptr<IWideStreamConverter>& io_converter,
        IConversionListener& in_listener)
    {
        // A kept converter still holds the state of its last text and must be reset before it gets
        // a new source.
        if (io_converter && io_converter->HasEncodings(in_sourceEncoding, in_targetEncoding))
        {
            io_converter->Reset();
        }
        else
        {
            io_converter = StreamConverterFactory().CreateStreamConverter(in_sourceEncoding, in_targetEncoding, in_nullTerminate);
        }
        const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        io_converter->SetSourceBuffer(in_source, length);

        // A buffer without room for a terminator receives nothing.
        const std::int32_t unit = in_nullTerminate ? EncodingInfo::GetNumBytesInCodeUnit(in_targetEncoding) : 0;
        out_written = 0;
        // For a terminated UTF-16 target the unit is 2 bytes, so a capacity of 1 writes nothing.
        // Without a terminator one byte of room is enough to try.
        if ((nullptr != in_target) && (in_capacity >= std::max(unit, 1)))
        {
            io_converter->SetTargetBuffer(in_target, in_capacity);
            // A negative result counts as nothing written, so the total below does not start under
            // zero.
            out_written = std::max(io_converter->Convert(true), 0);
        }
        // Must come before the measuring loop, which uses up the remaining source. A null target
        // asks only for the length and gets no truncation warning.
        if ((nullptr != in_target) && io_converter->HasDataToConvert())
        {
            in_listener.PostWarning(
                in_truncationIsError ? ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR()
                                     : ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }

        // Counts in 64 bits, since the full length can exceed what the 32-bit capacity and written
        // count express.
        std::int64_t total = out_written;
        unsigned char scratch[GENERAL_MEASURE_BYTES];
        while (io_converter->HasDataToConvert())
        {
            io_converter->SetTargetBuffer(scratch, GENERAL_MEASURE_BYTES);
            const std::int32_t produced = io_converter->Convert(true);
            // Stops when a round yields nothing although data is left; without this the loop would
            // not end.
            if (produced <= 0)
            {
                break;
            }
            total += produced;
        }
        out_totalLength = total;
    }

    // Removes spaces only; tabs and other white space stay and are left to the parsers. A negative
    // length becomes 0, and at length 0 the text pointer is not read.
    void CharToOtherTypesConversion::Trim(const char*& io_text, std::int32_t& io_length) noexcept
    {
        std::int32_t length = std::max(io_length, 0);
        while ((length > 0) && (' ' == *io_text))
        {
            ++io_text;
            --length;
        }
        while ((length > 0) && (' ' == io_text[length - 1]))
        {
            --length;
        }
        io_length = length;
    }

// Defines one named member for an integer type, each a thin call of the template, which can so
// stay inside this source. The macro is dropped again right after its last use.
#define KELVO_TEXT_TO_INTEGER(NAME, TYPE)                                                                      \
    bool CharToOtherTypesConversion::NAME(                                                                     \
        const char* in_text, std::int32_t in_length, bool in_truncationIsError, TYPE& out_value, IConversionListener& in_listener) \
    {                                                                                                          \
        return TextToInteger<TYPE>(in_text, in_length, in_truncationIsError, out_value, in_listener);          \
    }

    KELVO_TEXT_TO_INTEGER(ConvertToInt8, std::int8_t)
    KELVO_TEXT_TO_INTEGER(ConvertToUInt8, std::uint8_t)
    KELVO_TEXT_TO_INTEGER(ConvertToInt16, std::int16_t)
    KELVO_TEXT_TO_INTEGER(ConvertToUInt16, std::uint16_t)
    KELVO_TEXT_TO_INTEGER(ConvertToInt32, std::int32_t)
    KELVO_TEXT_TO_INTEGER(ConvertToUInt32, std::uint32_t)
    KELVO_TEXT_TO_INTEGER(ConvertToInt64, std::int64_t)
    KELVO_TEXT_TO_INTEGER(ConvertToUInt64, std::uint64_t)
#undef KELVO_TEXT_TO_INTEGER

    bool CharToOtherTypesConversion::ConvertToExactNumeric(
        const char* in_text,
        std::int32_t in_length,
        TDWExactNumericType& out_value,
        IConversionListener& in_listener)
    {
        Trim(in_text, in_length);
        if (0 == in_length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        // The words are handled before Set, which would treat them as text to parse as a number.
        const SpecialWord word = ReadSpecialWord(in_text, in_length);
        if (WORD_NONE != word)
        {
            PostSpecialWord(word, in_listener);
            return false;
        }
        // A reader that throws tells text that is no number (the value still valid) from a
        // number of more digits than a value holds (the value left invalid).
        try
        {
            out_value.Set(in_text, static_cast<std::size_t>(in_length), true);
            return true;
        }
        catch (const ErrorException&)
        {
            in_listener.PostWarning(
                out_value.IsValid() ? ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST()
                                    : ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
        }
        return false;
    }

    // Returns nothing: on failure out_value keeps its old content, and the listener is the only
    // sign of it. Infinity and NaN can be held by the target, so they are stored without a
    // warning, unlike in the integer conversions.
    void CharToOtherTypesConversion::ConvertToApproxNumeric(
        const char* in_text,
        std::int32_t in_length,
        void* out_value,
        IConversionListener& in_listener,
        bool in_isDouble)
    {
        Trim(in_text, in_length);
        if (0 == in_length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        bool failed = false;
        // Parses as double for both target types; the limits of float are applied afterwards.
        double value = NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(
            in_text, static_cast<std::size_t>(in_length), false, &failed);
        // The words are looked up only when parsing failed or gave no finite value, so ordinary
        // numbers skip the comparison. A number too large for double is no word either and goes on
        // to the range test.
        const SpecialWord word = (failed || !std::isfinite(value)) ? ReadSpecialWord(in_text, in_length) : WORD_NONE;
        if (WORD_NONE != word)
        {
            value = (WORD_NAN == word) ? std::numeric_limits<double>::quiet_NaN()
                                       : ((WORD_INFINITY == word) ? std::numeric_limits<double>::infinity()
                                                                  : -std::numeric_limits<double>::infinity());
        }
        else
        {
            if (failed)
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return;
            }
            const bool minus = '-' == in_text[0];
            // The limit is the smallest normal number, so subnormal results become zero as well:
            // 1e-40 is a zero for float but keeps its value for double.
            const double smallest = in_isDouble ? DBL_MIN : static_cast<double>(FLT_MIN);
            // A zero, or a value too small for the type, is a zero of the text's sign: "-0.0"
            // is the negative zero the application wrote.
            if (std::fabs(value) < smallest)
            {
                value = std::copysign(0.0, value);
            }
            const double largest = in_isDouble ? DBL_MAX : static_cast<double>(FLT_MAX);
            // Written as a negated <= so that a NaN, for which every ordered comparison is false,
            // is refused too. 1e39 passes for double and is KIND_ABOVE for float.
            if (!(std::fabs(value) <= largest))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(minus ? KIND_BELOW : KIND_ABOVE));
                return;
            }
        }
        if (in_isDouble)
        {
            Store<double>(out_value, value);
        }
        else
        {
            // The range test above makes this narrowing well defined.
            Store<float>(out_value, static_cast<float>(value));
        }
    }

    bool CharToOtherTypesConversion::ConvertToBit(
        const char* in_text,
        std::int32_t in_length,
        std::uint8_t& out_value,
        IConversionListener& in_listener)
    {
        Trim(in_text, in_length);
        // An empty text is out of range here, while the integer conversions call it an invalid
        // character value.
        if (0 == in_length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        // Answers the two usual texts without building a numeric value.
        if ((1 == in_length) && (('0' == in_text[0]) || ('1' == in_text[0])))
        {
            out_value = static_cast<std::uint8_t>(in_text[0] - '0');
            return true;
        }
        // Infinities are reported as KIND_BUFFER like NaN here, not by direction as
        // PostSpecialWord does.
        if (WORD_NONE != ReadSpecialWord(in_text, in_length))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        const TDWExactNumericType value(in_text, static_cast<std::size_t>(in_length), false);
        if (!value.IsValid())
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        // Tested before the whole part is taken, because "-0.5" would otherwise be cut to 0 and
        // pass.
        if (!value.IsPositive())
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return false;
        }
        bool overflow = false;
        const std::uint64_t whole = value.GetUInt64(overflow);
        // The fraction plays no part in this limit: "1.9" has the whole part 1 and passes with a
        // truncation warning, "2" is out of range.
        if (overflow || (whole > 1))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return false;
        }
        out_value = static_cast<std::uint8_t>(whole);
        if (value.HasFractionalPart())
        {
            // The truncation kind follows the bit that is stored: 0 for "0.5", 1 for "1.5".
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION((0 == whole) ? 0 : 1));
        }
        return true;
    }

    bool CharToOtherTypesConversion::ConvertToGuid(
        const char* in_text,
        std::int32_t in_length,
        TDWGuid& out_value,
        IConversionListener& in_listener)
    {
        Trim(in_text, in_length);
        // A GUID in plain braces has 38 characters and goes to Set as it is. The escape needs 7
        // for "{guid '", 36 for the GUID and 2 for the ending, 45 in all, so a longer text that
        // opens with a brace must be a full escape.
        if ((in_length > 0) && ('{' == in_text[0]) && (in_length > 44) && !StripEscape(in_text, in_length, "{guid '"))
        {
            // A broken escape is turned into an empty text, which shares the failure branch below.
            in_length = 0;
        }
        if (in_length > 0)
        {
            out_value.Set(in_text, static_cast<std::size_t>(in_length), false);
        }
        // The length is tested first, so the validity of a value the caller passed in does not
        // count when nothing was parsed.
        if ((0 == in_length) || !out_value.IsValid())
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return false;
        }
        return true;
    }

    bool CharToOtherTypesConversion::ConvertToDate(
        const char* in_text,
        std::int32_t in_length,
        bool in_truncationIsError,
        std::int16_t& out_year,
        std::uint16_t& out_month,
        std::uint16_t& out_day,
        IConversionListener& in_listener)
    {
        // Posted for a blank text and for a broken escape alike. Text that is present but no date
        // gets the invalid character value in either mode.
        const ConversionResult& empty = in_truncationIsError ? ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST()
                                                             : ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER);
        Trim(in_text, in_length);
        if ((in_length > 0) && ('{' == in_text[0]))
        {
            // The lengths are those of the shortest full escapes: 4 + 10 + 2 = 16 for a date and 5
            // + 19 + 2 = 26 for a timestamp. They also rule out an opening and ending that
            // overlap.
            const bool stripped = ((in_length > 15) && StripEscape(in_text, in_length, "{d '")) ||
                                  ((in_length > 25) && StripEscape(in_text, in_length, "{ts '"));
            if (!stripped)
            {
                in_length = 0;
            }
        }
        if (0 == in_length)
        {
            in_listener.PostWarning(empty);
            return false;
        }
        const TDWTimestamp value(in_text, static_cast<std::size_t>(in_length), false);
        // The parser also takes texts without a date, so the first dash after a four-digit year is
        // looked for: index 4 in "2024-01-31", index 5 when a minus leads. "10:20:30" has a '0' at
        // index 4 and is refused.
        const std::int32_t dash = (value.Year < 0) ? 5 : 4;
        if (!value.IsValid() || (dash >= in_length) || ('-' != in_text[dash]))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        out_year = value.Year;
        out_month = value.Month;
        out_day = value.Day;
        // The date is already stored, and a time other than midnight only adds a warning:
        // "2024-01-31 10:00:00" returns true with one, "2024-01-31 00:00:00" returns true with
        // none.
        if ((0 != value.Hour) || (0 != value.Minute) || (0 != value.Second) || (0 != value.Fraction))
        {
            in_listener.PostWarning(
                in_truncationIsError ? ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW() : ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
        return true;
    }

    bool CharToOtherTypesConversion::ConvertToTime(
        const char* in_text,
        std::int32_t in_length,
        bool in_truncationIsError,
        std::int16_t in_precision,
        std::uint16_t& out_hour,
        std::uint16_t& out_minute,
        std::uint16_t& out_second,
        std::uint32_t& out_fraction,
        IConversionListener& in_listener)
    {
        Trim(in_text, in_length);
        if ((in_length > 0) && ('{' == in_text[0]))
        {
            // 14 is the length of "{t '10:20:30'}", 26 that of the shortest timestamp escape. A
            // text with a broken escape and an empty text get the same result here, whatever
            // in_truncationIsError says.
            const bool stripped = ((in_length >= 14) && StripEscape(in_text, in_length, "{t '")) ||
                                  ((in_length >= 26) && StripEscape(in_text, in_length, "{ts '"));
            if (!stripped)
            {
                in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
                return false;
            }
        }
        if (0 == in_length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        const TDWTimestamp value(in_text, static_cast<std::size_t>(in_length), false);
        // A date without a time parses as midnight. The colon tells it apart from a written
        // midnight: "00:00:00" is accepted, "2024-01-31" is not.
        const bool hasColon = nullptr != std::memchr(in_text, ':', static_cast<std::size_t>(in_length));
        if (!value.IsValid() || ((0 == value.Hour) && (0 == value.Minute) && (0 == value.Second) && !hasColon))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        // The outputs are set before the fraction is cut, so they hold values even when the last
        // step returns false; the return value decides whether they count.
        out_hour = value.Hour;
        out_minute = value.Minute;
        out_second = value.Second;
        out_fraction = value.Fraction;
        return CutTextFraction(in_text, in_length, in_truncationIsError, in_precision, out_fraction, in_listener);
    }

    bool CharToOtherTypesConversion::ConvertToTimestamp(
        const char* in_text,
        std::int32_t in_length,
        bool in_truncationIsError,
        std::int16_t in_precision,
        TDWTimestamp& out_value,
        IConversionListener& in_listener)
    {
        const ConversionResult& empty = in_truncationIsError ? ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST()
                                                             : ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER);
        Trim(in_text, in_length);
        // StripEscape runs inside the condition and has already moved the text when the condition
        // is false. Only a text that opens with a brace and is no full timestamp escape is
        // emptied.
        if ((in_length > 0) && ('{' == in_text[0]) && !((in_length > 25) && StripEscape(in_text, in_length, "{ts '")))
        {
            in_length = 0;
        }
        if (0 == in_length)
        {
            in_listener.PostWarning(empty);
            return false;
        }
        // Assigned before the check, so after a failure the caller's object holds the invalid
        // value and not its earlier one.
        out_value = TDWTimestamp(in_text, static_cast<std::size_t>(in_length), false);
        if (!out_value.IsValid())
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return false;
        }
        // With a zero fraction there is nothing to cut, which saves the search for the point.
        if (0 == out_value.Fraction)
        {
            return true;
        }
        // Cuts the fraction inside out_value itself; the other fields are not touched.
        return CutTextFraction(in_text, in_length, in_truncationIsError, in_precision, out_value.Fraction, in_listener);
    }

    void CharToOtherTypesConversion::ConvertWCharToApproxNumeric(
        const void* in_text,
        std::int32_t in_byteLength,
        void* out_value,
        EncodingType in_encoding,
        IConversionListener& in_listener,
        bool in_isDouble)
    {
        // Narrows the text first so that both character widths share one parser. The buffer
        // belongs to this local and lives until the call below has returned.
        const ConversionUtilities::EncodedBuffer narrow = ConversionUtilities::AllocateEncodedBuffer(in_text, in_byteLength, in_encoding);
        if (nullptr == narrow.m_buffer)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        // m_size includes the terminator, which is not part of the number.
        ConvertToApproxNumeric(narrow.m_buffer.get(), static_cast<std::int32_t>(narrow.m_size - 1), out_value, in_listener, in_isDouble);
    }

    // Posts nothing: the caller gets the status and the record and does the reporting. The kind is
    // checked because ReadInterval uses it unchecked as a table index and would read kinds 0 to 2
    // as year-month text.
    std::int32_t CharToOtherTypesConversion::ConvertToDayTimeInterval(
        const char* in_text,
        std::int32_t in_length,
        CharToIntervalConversion::Record& out_record,
        std::int32_t in_kind,
        IntervalParserHolder* io_holder)
    {
        if ((in_kind < 3) || (in_kind > 12))
        {
            // Leaves out_record as it was, since ReadInterval, which resets it, is not reached.
            return CharToIntervalConversion::STATUS_INVALID;
        }
        return CharToIntervalConversion::ReadInterval(in_text, in_length, in_kind, io_holder, out_record);
    }

    std::int32_t CharToOtherTypesConversion::ConvertToYearMonthInterval(
        const char* in_text,
        std::int32_t in_length,
        CharToIntervalConversion::Record& out_record,
        std::int32_t in_kind,
        IntervalParserHolder* io_holder)
    {
        // The counterpart for kinds 0 to 2; a larger kind would lead ReadInterval to the day-time
        // reader and fill the record with days and hours in place of years and months.
        if ((in_kind < 0) || (in_kind > 2))
        {
            return CharToIntervalConversion::STATUS_INVALID;
        }
        return CharToIntervalConversion::ReadInterval(in_text, in_length, in_kind, io_holder, out_record);
    }
}
