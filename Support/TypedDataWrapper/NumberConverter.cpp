/*
 * Converts integers and floating-point numbers to text and back, and counts decimal digits. The
 * public integer functions are thin: writing goes through to_chars, either directly or
 * right-aligned by WriteInteger, and reading tries the standard parser first and falls back to
 * StringToInteger, which decides between leniency and an exception. Floating-point text is built
 * by FormatDoubleToChars and finished by DoubleToCharArrayHelper; reading checks the special words
 * first and then uses StringToFloatingPoint, which reports through errno. Failures surface as
 * number conversion exceptions, or as a flag where the floating-point readers are told not to
 * throw.
 */
#include "Support/TypedDataWrapper/NumberConverter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <fast_float/fast_float.h>

#include "Support/Assertions.h"
#include "Support/Exceptions/NumberConversionException.h"
#include "Support/LocalizableDiagnostic.h"
#include "Support/MessageComponents.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // Texts of the floating-point special values.
        constexpr char NAN_TEXT[] = "NaN";
        // The infinity texts serve both directions: they are written as they stand, and
        // ParseSpecialWord accepts them in any case and shortened to no less than "inf" or "-inf".
        constexpr char INFINITY_TEXT[] = "INFINITY";
        constexpr char NEGATIVE_INFINITY_TEXT[] = "-INFINITY";

        constexpr const char* EMPTY_COUNTED_TEXT = "Cannot convert an empty string to an integer";

        // Exact powers of ten as doubles (every one up to 10^22 is representable).
        constexpr double POWERS_OF_TEN[] = {
            1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

        // 10^-k for k = 0 to 22, as the nearest doubles.
        constexpr double NEGATIVE_POWERS_OF_TEN[] = {
            1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
            1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

        // 10^19 is the largest power of ten that fits 64 unsigned bits, so the table ends there.
        // PowerOfTen serves it to callers, and FormatDoubleToChars uses it to notice a fraction
        // that rounds up to a whole.
        constexpr std::uint64_t INTEGER_POWERS_OF_TEN[] = {
            1ULL,
            10ULL,
            100ULL,
            1000ULL,
            10000ULL,
            100000ULL,
            1000000ULL,
            10000000ULL,
            100000000ULL,
            1000000000ULL,
            10000000000ULL,
            100000000000ULL,
            1000000000000ULL,
            10000000000000ULL,
            100000000000000ULL,
            1000000000000000ULL,
            10000000000000000ULL,
            100000000000000000ULL,
            1000000000000000000ULL,
            10000000000000000000ULL};

        // The most significant digits the writers produce.
        constexpr unsigned MAX_SIGNIFICANT_DIGITS = 17;

        // Integers from here on are not all representable as doubles.
        constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0; // 2^53

        // Largest magnitude written in fixed notation.
        constexpr double FIXED_NOTATION_LIMIT = 2147483647.0;

        // Fixed-notation texts of values below 1 hold "0.", the zeros after the point and the
        // significant digits; with a sign this must stay within the 24 characters of a
        // floating-point text, so the number of zeros after the point is at most 21 - P.
        constexpr unsigned FIXED_NOTATION_ROOM = 22;

        [[noreturn]] void ThrowNumToStrConvFailed()
        {
            KELVO_THROW(NumberConversionInvalidDataException(kelvo_wstring("NumToStrConvFailed")));
        }

        // The parameter is the offending text, or a fixed sentence for empty counted input, and
        // becomes the argument of the "StrToNumConvFailed" message.
        [[noreturn]] void ThrowInvalidData(const kelvo_wstring& in_parameter)
        {
            KELVO_THROW(NumberConversionInvalidDataException(LocalizableDiagnostic(
                SUPPORT_ERROR,
                kelvo_wstring("StrToNumConvFailed"),
                std::vector<LocalizableString>{LocalizableString(in_parameter)})));
        }

        // The key tells the range failures apart: overflow, underflow, or a minus sign given to an
        // unsigned type.
        [[noreturn]] void ThrowOutOfRange(const char* in_messageKey, const kelvo_wstring& in_parameter)
        {
            KELVO_THROW(NumberConversionOutOfRangeException(LocalizableDiagnostic(
                SUPPORT_ERROR,
                kelvo_wstring(in_messageKey),
                std::vector<LocalizableString>{LocalizableString(in_parameter)})));
        }

        /// ASCII digits widened to UTF-16 without a decoder.
        kelvo_wstring WidenAscii(const char* in_begin, const char* in_end)
        {
            // Each byte becomes one UTF-16 unit of the same value, which is right only for ASCII.
            // The callers pass digits, signs, points, exponents and the special words, which all
            // are.
            return kelvo_wstring(std::u16string(in_begin, in_end));
        }

        // Digit counts ------------------------------------------------------------------

        /// 10^0 to 10^19.
        constexpr std::array<std::uint64_t, 20> POWERS_OF_10 = [] {
            std::array<std::uint64_t, 20> powers{};
            std::uint64_t power = 1;
            for (std::uint64_t& entry : powers)
            {
                entry = power;
                // The multiplication after the last entry wraps around, which is defined for
                // unsigned values, and its result is not stored.
                power *= 10;
            }
            return powers;
        }();

        /// The decimal digits of a value (1 for 0): its bit width gives the count or one less
        /// (1233 / 4096 is just above log10(2)), one comparison the rest. The lowest bit set
        /// makes 0 count as 1 and moves no value across a power of ten (those are even).
        constexpr std::uint8_t CountDigits(std::uint64_t in_value)
        {
            const std::uint64_t value = in_value | 1;
            // 999 is 10 bits wide, so the estimate is 12330 / 4096 = 3; 999 is below 10^3 and the
            // count stays 3. 1000 has the same width and estimate but reaches 10^3, so it counts
            // 4. A 64-bit-wide value gives 19, still a valid index into the 20 entries.
            const auto estimate = static_cast<std::uint32_t>((std::bit_width(value) * 1233) >> 12);
            return static_cast<std::uint8_t>(estimate + ((value >= POWERS_OF_10[estimate]) ? 1 : 0));
        }

        /// The magnitude of a signed or unsigned value as an unsigned 64-bit number.
        template <typename T>
        constexpr std::uint64_t Magnitude(T in_value)
        {
            if constexpr (std::is_signed_v<T>)
            {
                // Subtracting in unsigned arithmetic avoids negating the minimum, which would
                // overflow the signed type. For the int8 value -128 the widened bits are 2^64 -
                // 128, and 0 minus that gives 128.
                return (in_value < 0) ? (0ULL - static_cast<std::uint64_t>(in_value)) : static_cast<std::uint64_t>(in_value);
            }
            else
            {
                return static_cast<std::uint64_t>(in_value);
            }
        }

        // Integer writer ----------------------------------------------------------------

        /// Copies the text so that it ends on io_buffer[in_last] when in_usable bytes hold it;
        /// otherwise raises "StrToNumConvFailed" naming it.
        char* CopyStringToBufferEnd(const char* in_text, std::size_t in_usable, char* io_buffer, std::size_t in_last)
        {
            const std::size_t length = std::strlen(in_text);
            if (in_usable < length)
            {
                ThrowInvalidData(kelvo_wstring(in_text, static_cast<std::int32_t>(length), ENC_US_ASCII));
            }
            // in_last is the index of the last character, not a length: with in_last 10 and 3
            // characters the text starts at index 8 and ends on index 10.
            char* first = io_buffer + (in_last + 1 - length);
            std::memcpy(first, in_text, length);
            return first;
        }

        /// The integer writer: the text right-aligned in the buffer, optionally followed by a
        /// NUL on the last byte; returns its first character.
        template <typename T>
        char* WriteInteger(T in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate)
        {
            KELVO_ASSERT(io_buffer);
            // A length of 0 must be refused before the subtraction below, which would wrap to a
            // huge index.
            if (0 == in_bufferLength)
            {
                ThrowNumToStrConvFailed();
            }
            std::size_t last = in_bufferLength - 1;
            if (in_terminate)
            {
                // The terminator is written before the size checks, so a call that fails may
                // already have changed the last byte. A one-byte buffer has room for the NUL alone
                // and is refused.
                io_buffer[last] = '\0';
                if (0 == last)
                {
                    ThrowNumToStrConvFailed();
                }
                --last;
            }
            const std::size_t usable = last + 1;

            // The text's length first, so that the standard writer puts it where it ends on
            // the last usable byte.
            bool isNegative = false;
            if constexpr (std::is_signed_v<T>)
            {
                isNegative = in_value < 0;
            }
            // The sign takes one place beside the digits. For -42 in a 12-byte terminated buffer,
            // the NUL is on index 11, 11 bytes are usable, the length is 3 and the text starts at
            // index 8.
            const std::size_t length = CountDigits(Magnitude(in_value)) + (isNegative ? 1u : 0u);
            if (length > usable)
            {
                if constexpr (std::is_signed_v<T> && ((sizeof(T) == 8) || (sizeof(T) == 4)))
                {
                    // The minimum has no positive counterpart: refused as its own text, as
                    // callers have seen it.
                    if (std::numeric_limits<T>::min() == in_value)
                    {
                        // The text is exactly as long as the length that has just failed to fit,
                        // so this call throws and the general failure below is not reached for a
                        // minimum.
                        CopyStringToBufferEnd((sizeof(T) == 8) ? "-9223372036854775808" : "-2147483648", usable, io_buffer, last);
                    }
                }
                ThrowNumToStrConvFailed();
            }
            // The returned pointer is usually not the start of the buffer. Bytes before it are
            // left as they were, so callers must read from the returned position.
            char* const first = io_buffer + (usable - length);
            // The range is exactly as long as the counted text, so the writer ends on the last
            // usable byte and its result needs no check. A wrong count would leave a gap or make
            // it fail.
            std::to_chars(first, io_buffer + usable, in_value);
            return first;
        }

        /// The signed writer (int32, int64).
        template <typename T>
        char* IntegerToString(T in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate)
        {
            static_assert(std::is_signed_v<T>);
            return WriteInteger(in_value, in_bufferLength, io_buffer, in_terminate);
        }

        /// The unsigned writer (uint32, uint64).
        template <typename T>
        char* UIntegerToString(T in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate)
        {
            static_assert(std::is_unsigned_v<T>);
            return WriteInteger(in_value, in_bufferLength, io_buffer, in_terminate);
        }

        /// The writer of the type's signedness.
        template <typename T>
        char* AnyIntegerToString(T in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate)
        {
            if constexpr (std::is_signed_v<T>)
            {
                return IntegerToString(in_value, in_bufferLength, io_buffer, in_terminate);
            }
            else
            {
                return UIntegerToString(in_value, in_bufferLength, io_buffer, in_terminate);
            }
        }

        /// The text of a value written through the 32- or 64-bit writer into a stack buffer
        /// of the widest text of its type plus the terminator.
        template <std::size_t N, typename TWriter, typename T>
        std::string ToStdString(T in_value)
        {
            // Left-aligned: the standard writer as it is, nothing counted first.
            char buffer[N];
            // N has to cover the widest text of the value's own type, because the writer's error
            // code is not looked at. The end pointer gives the length, so no terminator is needed.
            const char* const end = std::to_chars(buffer, buffer + N, static_cast<TWriter>(in_value)).ptr;
            return std::string(static_cast<const char*>(buffer), end);
        }

        template <std::size_t N, typename TWriter, typename T>
        kelvo_wstring ToWString(T in_value)
        {
            char buffer[N];
            // The writer right-aligns the text and puts the NUL on byte N - 1, so the text runs
            // from the returned pointer up to that byte, which is left out of the widened string.
            const char* first = AnyIntegerToString<TWriter>(static_cast<TWriter>(in_value), N, buffer, true);
            const char* const end = buffer + N - 1;
            return WidenAscii(first, end);
        }

        // Integer parser ----------------------------------------------------------------

        /// Text that ends at its first NUL.
        class TerminatedCursor
        {
        public:
            // Keeps only pointers into the caller's text, which must outlive the cursor. The start
            // is kept so that an error can quote the whole text, however far reading has come.
            explicit TerminatedCursor(const char* in_text) : m_current(in_text), m_start(in_text)
            {
            }

            bool AtEnd() const
            {
                return '\0' == *m_current;
            }

            char Peek() const
            {
                return *m_current;
            }

            void Advance()
            {
                // Must not be called at the end, since it would step past the NUL and AtEnd would
                // then read beyond the text.
                ++m_current;
            }

            kelvo_wstring GetWholeText() const
            {
                return kelvo_wstring(m_start);
            }

        private:
            const char* m_current;
            const char* m_start;
        };

        /// Text of a given length, NUL being an ordinary character.
        class CountedCursor
        {
        public:
            // The end is known only from the remaining count, so the text needs no terminator.
            // Peek does not check that count; StringToInteger asks AtEnd before each Peek.
            CountedCursor(const char* in_text, std::int32_t in_length) :
                m_current(in_text), m_start(in_text), m_remaining(in_length), m_length(in_length)
            {
            }

            bool AtEnd() const
            {
                return 0 == m_remaining;
            }

            char Peek() const
            {
                return *m_current;
            }

            void Advance()
            {
                ++m_current;
                --m_remaining;
            }

            kelvo_wstring GetWholeText() const
            {
                return kelvo_wstring(m_start, m_length);
            }

        private:
            const char* m_current;
            const char* m_start;
            std::int32_t m_remaining;
            std::int32_t m_length;
        };

        // Reads an optional sign and then digits. Strict reading refuses empty text, a lone sign
        // and any character that is not a digit. Otherwise reading stops at the first such
        // character and returns what it has: "12ab" gives 12, and "abc" or a lone "-" gives 0. A
        // value out of range throws in both modes.
        template <typename T, typename TCursor>
        T StringToInteger(TCursor& io_cursor, bool in_strict)
        {
            bool negative = false;
            if (!io_cursor.AtEnd())
            {
                const char sign = io_cursor.Peek();
                if ('-' == sign)
                {
                    // An unsigned type refuses the minus sign itself, whatever follows it, so even
                    // "-0" throws and the negative branch below is never entered.
                    if constexpr (std::is_unsigned_v<T>)
                    {
                        ThrowOutOfRange("StrToNumConvFailedUnsigned", io_cursor.GetWholeText());
                    }
                    negative = true;
                    io_cursor.Advance();
                }
                else if ('+' == sign)
                {
                    io_cursor.Advance();
                }
            }
            if (in_strict && io_cursor.AtEnd())
            {
                ThrowInvalidData(io_cursor.GetWholeText());
            }

            constexpr T maximum = std::numeric_limits<T>::max();
            // The limits divided by ten are the largest values that can still be multiplied by ten
            // without leaving the type, so the checks in the loop never overflow themselves.
            constexpr T maximumDiv10 = maximum / 10;
            [[maybe_unused]] constexpr T minimum = std::numeric_limits<T>::min();
            [[maybe_unused]] constexpr T minimumDiv10 = minimum / 10;

            // The value is built negative for negative text, so that each minimum parses.
            T value = 0;
            bool overflow = false;
            bool underflow = false;
            for (; !io_cursor.AtEnd(); io_cursor.Advance())
            {
                const char character = io_cursor.Peek();
                if (!TDWValueUtils::IsDigit(character))
                {
                    if (in_strict)
                    {
                        ThrowInvalidData(io_cursor.GetWholeText());
                    }
                    break;
                }
                // Once the range is left, the digits no longer change the value, but reading goes
                // on. In strict mode a stray character later in the text is thus reported as
                // invalid data instead of as out of range.
                if (overflow || underflow)
                {
                    continue;
                }
                const T digit = static_cast<T>(character - '0');
                if (!negative)
                {
                    // For int8 the maximum is 127 and its tenth 12. With value 12, the digit 7
                    // passes because 120 is not above 120, giving 127; the digit 8 fails because
                    // 120 is above 119.
                    if ((value > maximumDiv10) || (value * 10 > maximum - digit))
                    {
                        overflow = true;
                    }
                    else
                    {
                        value = static_cast<T>(value * 10 + digit);
                    }
                }
                else if constexpr (std::is_signed_v<T>)
                {
                    // The mirror of the check above: for int8, value -12 with digit 8 passes
                    // because -120 is not below -120, giving -128, while digit 9 compares with
                    // -119 and is an underflow.
                    if ((value < minimumDiv10) || (value * 10 < minimum + digit))
                    {
                        underflow = true;
                    }
                    else
                    {
                        value = static_cast<T>(value * 10 - digit);
                    }
                }
            }
            if (overflow)
            {
                ThrowOutOfRange("StrToNumConvFailedOverflow", io_cursor.GetWholeText());
            }
            if (underflow)
            {
                ThrowOutOfRange("StrToNumConvFailedUnderflow", io_cursor.GetWholeText());
            }
            return value;
        }

        /// Text that is a sign-less or '-' signed run of digits whose value fits T, read
        /// whole by the standard parser: what StringToInteger makes of it, without its checks
        /// per digit. Anything else (a '+', spaces, other characters, out of range) is left
        /// to StringToInteger, which reads or refuses it.
        template <typename T>
        bool TryParseDigits(const char* in_begin, const char* in_end, T& out_value)
        {
            // Both tests are needed: "12ab" parses without an error but stops early, and is then
            // left to StringToInteger. The output may already hold 12 at that point, which does no
            // harm because StringToInteger starts again from 0.
            const std::from_chars_result result = std::from_chars(in_begin, in_end, out_value);
            return (std::errc() == result.ec) && (in_end == result.ptr);
        }

        template <typename T>
        T ParseTerminated(const char* in_strValue, bool in_strict)
        {
            KELVO_ASSERT(in_strValue);
            T value = 0;
            // The length up to the first NUL gives the fast parser the same text that
            // TerminatedCursor would read. Empty text fails here and then gives 0, or throws when
            // strict.
            if (TryParseDigits(in_strValue, in_strValue + std::strlen(in_strValue), value))
            {
                return value;
            }
            TerminatedCursor cursor(in_strValue);
            return StringToInteger<T>(cursor, in_strict);
        }

        template <typename T>
        T ParseCounted(const char* in_strValue, std::size_t in_length, bool in_strict)
        {
            KELVO_ASSERT(in_strValue);
            T value = 0;
            // A NUL inside the counted range is an ordinary character that is not a digit: "12"
            // followed by a NUL, with length 3, gives 12 in lenient mode and throws in strict
            // mode.
            if (TryParseDigits(in_strValue, in_strValue + in_length, value))
            {
                return value;
            }
            const std::int32_t length = KELVO_NUMERIC_CAST(std::int32_t, in_length);
            // Empty counted text throws even in lenient mode, unlike empty terminated text, which
            // ParseTerminated reads as 0.
            if (0 == length)
            {
                ThrowInvalidData(kelvo_wstring(EMPTY_COUNTED_TEXT));
            }
            CountedCursor cursor(in_strValue, length);
            return StringToInteger<T>(cursor, in_strict);
        }

        template <typename T>
        T ParseWide(const kelvo_wstring& in_value, bool in_strict)
        {
            // The converted string must stay in a local variable, because the parser and its
            // cursor work on a pointer into it. Passing c_str() also means that reading ends at
            // the first NUL.
            const std::string text = in_value.GetAsAnsiString(ENC_UTF8);
            return ParseTerminated<T>(text.c_str(), in_strict);
        }

        // Floating point ----------------------------------------------------------------

        bool IsStrtodSpace(char in_character)
        {
            // The list is fixed here, so the result does not change with the C locale as isspace
            // may.
            return (' ' == in_character) || ('\t' == in_character) || ('\n' == in_character) ||
                ('\v' == in_character) || ('\f' == in_character) || ('\r' == in_character);
        }

        /// kelvo_strtod for float or double.
        template <typename T>
        T StringToFloatingPoint(const char* in_begin, const char* in_end, const char** out_end)
        {
            // Null bounds set errno to EINVAL and return 0 without writing out_end, so a caller
            // has to look at errno or preset its end pointer.
            if ((nullptr == in_begin) || (nullptr == in_end))
            {
                errno = EINVAL;
                return 0;
            }
            const char* position = in_begin;
            // The number parser takes no leading white space by default, so it is skipped here.
            // Trailing space is not: out_end then points at it and the caller can tell that text
            // is left over.
            while ((position < in_end) && IsStrtodSpace(*position))
            {
                ++position;
            }
            if ((position < in_end) && ('+' == *position))
            {
                ++position;
                // The parser does not take a leading '+' by default, so the sign is consumed here.
                // Without this check "+-5" would then be read as -5.
                if ((position < in_end) && ('-' == *position))
                {
                    errno = EINVAL;
                    if (nullptr != out_end)
                    {
                        *out_end = position;
                    }
                    return 0;
                }
            }

            T value = 0;
            fast_float::from_chars_result result = fast_float::from_chars(position, in_end, value);
            if ((std::errc() == result.ec) && std::isnan(value))
            {
                // The parse takes a payload, "nan(...)", as part of the word; here it is
                // characters after the number, which make the caller's conversion fail.
                const char* word = ('-' == *position) ? position + 1 : position;
                // Moves the end back to just after the three letters: for "nan(12)" it points at
                // the parenthesis. The minimum makes sure that the end only ever moves backwards.
                result.ptr = std::min(result.ptr, word + 3);
            }
            if (nullptr != out_end)
            {
                *out_end = result.ptr;
            }
            if (std::errc() != result.ec)
            {
                // The end pointer has already been handed out, so a caller sees both where parsing
                // stopped and, through errno, that the value 0 is not a result.
                errno = EINVAL;
                return 0;
            }

            // An infinity read from digits is an overflow; one read from a word is not.
            errno = 0;
            if (std::isinf(value))
            {
                const char* digits = ('-' == *position) ? position + 1 : position;
                // Setting bit 0x20 lowers an ASCII letter, so "INF" and "inf" both count as the
                // word, after an optional minus sign. An infinity from other text is still
                // returned, only with errno set to ERANGE.
                if ((digits < in_end) && ('i' != (*digits | 0x20)))
                {
                    errno = ERANGE;
                }
            }
            return value;
        }

        /// True when the first in_length characters equal those of in_word, ignoring case.
        bool MatchesWordPrefix(const char* in_text, std::size_t in_length, const char* in_word)
        {
            const std::size_t wordLength = std::strlen(in_word);
            // The given text may be shorter than the word but not longer: "inf" matches
            // "INFINITY", while a ninth character rules it out. An empty text would match too, so
            // callers check the minimum length themselves.
            return (in_length <= wordLength) && EqualsNoCase(in_text, in_length, in_word, in_length);
        }

        // Builds the NaN from fixed bits: sign clear, exponent all ones and only the top fraction
        // bit set. The result therefore has the same bits whatever NaN the library would supply.
        template <typename T>
        T QuietNaN()
        {
            if constexpr (std::is_same_v<T, double>)
            {
                return std::bit_cast<double>(0x7FF8000000000000ULL);
            }
            else
            {
                return std::bit_cast<float>(0x7FC00000U);
            }
        }

        /// The infinity and NaN words that the number parse does not take as they are.
        template <typename T>
        bool ParseSpecialWord(const char* in_source, std::size_t in_length, T& out_value)
        {
            // Three characters are the shortest accepted word, "inf" or "nan", and nine the
            // longest, "-INFINITY". The lower bound also makes the reads of the first two
            // characters below valid for text without a terminator.
            if ((in_length < 3) || (in_length > 9))
            {
                return false;
            }
            // Looks at the first letter after an optional minus sign, lowered by bit 0x20, so
            // ordinary numbers leave before any word is compared.
            const char lead = (('-' == in_source[0]) ? in_source[1] : in_source[0]) | 0x20;
            if (('i' != lead) && ('n' != lead))
            {
                return false;
            }
            // Any shortening from three letters up is taken, so "infi" and "INFINIT" are infinity
            // too.
            if (MatchesWordPrefix(in_source, in_length, INFINITY_TEXT))
            {
                out_value = std::numeric_limits<T>::infinity();
                return true;
            }
            // More than three characters are required because "-in" is also a prefix of the word
            // but is not an infinity; "-inf" is the shortest that passes.
            if ((in_length > 3) && MatchesWordPrefix(in_source, in_length, NEGATIVE_INFINITY_TEXT))
            {
                out_value = -std::numeric_limits<T>::infinity();
                return true;
            }
            if ((3 == in_length) && EqualsNoCase(in_source, 3, NAN_TEXT, 3))
            {
                out_value = QuietNaN<T>();
                return true;
            }
            return false;
        }

        // Tries the special words, then the number parser, and accepts the result only when the
        // whole text was used. On failure it throws if in_throw is set; otherwise it raises the
        // optional flag and returns 0. When it throws, the flag stays false, so the flag is
        // meaningful only without in_throw.
        template <typename T>
        T ConvertStringToDoubleImpl(const char* in_source, std::size_t in_length, bool in_throw, bool* out_failed)
        {
            KELVO_ASSERT(in_source);
            if (nullptr != out_failed)
            {
                *out_failed = false;
            }
            T value = 0;
            if (ParseSpecialWord(in_source, in_length, value))
            {
                return value;
            }

            // errno may still hold an error from some earlier call, so it is cleared before the
            // parser's verdict is read from it.
            errno = 0;
            const char* end = nullptr;
            value = StringToFloatingPoint<T>(in_source, in_source + in_length, &end);
            // ERANGE counts as success, so an overflow that the parser reports in this way yields
            // its infinity. The end must match exactly: "1.5 " with a trailing space or "1.5x" is
            // a failure.
            if (((0 == errno) || (ERANGE == errno)) && (end == in_source + in_length))
            {
                return value;
            }

            // The text is bounded by a length and may lack a NUL, so the trace prints it with an
            // explicit precision.
            KELVO_TRACE(1, "Failed to convert \"%.*s\"", static_cast<int>(in_length), in_source);
            if (in_throw)
            {
                ThrowInvalidData(kelvo_wstring(in_source, KELVO_NUMERIC_CAST(std::int32_t, in_length)));
            }
            if (nullptr != out_failed)
            {
                *out_failed = true;
            }
            return 0;
        }

        /// Removes trailing fraction zeros, and the point when nothing follows it, from a
        /// fixed-notation text [in_begin, in_end); returns the new end.
        char* TrimFractionZeros(char* in_begin, char* in_end)
        {
            // Without a point the zeros at the end belong to the integer; "100" must not become
            // "1".
            if (nullptr == std::memchr(in_begin, '.', static_cast<std::size_t>(in_end - in_begin)))
            {
                return in_end;
            }
            // The point is known to be there and is not a zero, so the loop stops on it at the
            // latest and needs no bounds check. "1.500" becomes "1.5", and "2.000" becomes "2."
            // and then loses its point.
            while ('0' == *(in_end - 1))
            {
                --in_end;
            }
            if ('.' == *(in_end - 1))
            {
                --in_end;
            }
            return in_end;
        }

        /// Fixed notation with in_fractionDigits digits after the point, correctly rounded,
        /// trailing fraction zeros removed; returns the end.
        char* WriteCorrectlyRoundedFixed(double in_magnitude, int in_fractionDigits, char* out_begin)
        {
            // The full text with all its zeros goes to a scratch buffer first, and only the
            // trimmed part is copied. No terminator is written; FormatDoubleToChars adds it after
            // the returned end.
            char scratch[64];
            const std::to_chars_result result = std::to_chars(
                scratch, scratch + sizeof(scratch), in_magnitude, std::chars_format::fixed, in_fractionDigits);
            KELVO_ASSERT(std::errc() == result.ec);
            char* end = TrimFractionZeros(scratch, result.ptr);
            const std::size_t length = static_cast<std::size_t>(end - scratch);
            std::memcpy(out_begin, scratch, length);
            return out_begin + length;
        }

        std::size_t CopySpecialText(const char* in_text, char* out_buffer)
        {
            const std::size_t length = std::strlen(in_text);
            // Copies the terminator as well but does not count it. The longest text, "-INFINITY",
            // takes 10 bytes.
            std::memcpy(out_buffer, in_text, length + 1);
            return length;
        }
    }

    // Integer to text -------------------------------------------------------------------

    std::string NumberConverter::ConvertInt8ToString(std::int8_t in_value)
    {
        // The size is the widest text plus one byte: "-128" and one more make 5. The functions
        // below follow the same rule with the limits of their own types.
        return ToStdString<5, std::int32_t>(in_value);
    }

    std::string NumberConverter::ConvertInt16ToString(std::int16_t in_value)
    {
        return ToStdString<7, std::int32_t>(in_value);
    }

    std::string NumberConverter::ConvertInt32ToString(std::int32_t in_value)
    {
        return ToStdString<12, std::int32_t>(in_value);
    }

    std::string NumberConverter::ConvertInt64ToString(std::int64_t in_value)
    {
        // The minimum, -9223372036854775808, has 20 characters including its sign, hence 21.
        return ToStdString<21, std::int64_t>(in_value);
    }

    std::string NumberConverter::ConvertIntNativeToString(std::int64_t in_value)
    {
        return ToStdString<21, std::int64_t>(in_value);
    }

    std::string NumberConverter::ConvertUInt8ToString(std::uint8_t in_value)
    {
        return ToStdString<4, std::uint32_t>(in_value);
    }

    std::string NumberConverter::ConvertUInt16ToString(std::uint16_t in_value)
    {
        return ToStdString<6, std::uint32_t>(in_value);
    }

    std::string NumberConverter::ConvertUInt32ToStdString(std::uint32_t in_value)
    {
        return ToStdString<11, std::uint32_t>(in_value);
    }

    std::string NumberConverter::ConvertUInt64ToString(std::uint64_t in_value)
    {
        // The maximum, 18446744073709551615, has 20 digits and no sign, so the size equals that of
        // the signed type.
        return ToStdString<21, std::uint64_t>(in_value);
    }

    std::string NumberConverter::ConvertUIntNativeToString(std::uint64_t in_value)
    {
        return ToStdString<21, std::uint64_t>(in_value);
    }

    // The wide variants go through the right-aligning writer, which really puts a NUL in the extra
    // byte; a size without that byte would make the widest value throw.
    kelvo_wstring NumberConverter::ConvertInt8ToWString(std::int8_t in_value)
    {
        return ToWString<5, std::int32_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertInt16ToWString(std::int16_t in_value)
    {
        return ToWString<7, std::int32_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertInt32ToWString(std::int32_t in_value)
    {
        return ToWString<12, std::int32_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertInt64ToWString(std::int64_t in_value)
    {
        return ToWString<21, std::int64_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertIntNativeToWString(std::int64_t in_value)
    {
        return ToWString<21, std::int64_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt16ToWString(std::uint16_t in_value)
    {
        return ToWString<6, std::uint32_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt32ToWString(std::uint32_t in_value)
    {
        return ToWString<11, std::uint32_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt64ToWString(std::uint64_t in_value)
    {
        return ToWString<21, std::uint64_t>(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUIntNativeToWString(std::uint64_t in_value)
    {
        return ToWString<21, std::uint64_t>(in_value);
    }

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int16_t>(std::int16_t in_value)
    {
        return ConvertInt16ToWString(in_value);
    }

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int32_t>(std::int32_t in_value)
    {
        return ConvertInt32ToWString(in_value);
    }

    // Widened to 32 bits before writing, so a short -32768 that does not fit fails with the
    // general message: the special case for minimums compares with the 32-bit minimum. The text is
    // right-aligned and starts at the returned pointer, not necessarily at io_buffer.
    char* NumberConverter::Int_And_Float_Impl<short>::ConvertToString(
        short in_value,
        std::size_t in_bufferLength,
        char* io_buffer,
        bool in_terminate)
    {
        return IntegerToString<std::int32_t>(in_value, in_bufferLength, io_buffer, in_terminate);
    }

    char* NumberConverter::Int_And_Float_Impl<unsigned short>::ConvertToString(
        unsigned short in_value,
        std::size_t in_bufferLength,
        char* io_buffer,
        bool in_terminate)
    {
        return UIntegerToString<std::uint32_t>(in_value, in_bufferLength, io_buffer, in_terminate);
    }

    char* NumberConverter::Int_And_Float_Impl<int>::ConvertToString(
        int in_value,
        std::size_t in_bufferLength,
        char* io_buffer,
        bool in_terminate)
    {
        return IntegerToString<std::int32_t>(in_value, in_bufferLength, io_buffer, in_terminate);
    }

    char* NumberConverter::Int_And_Float_Impl<unsigned int>::ConvertToString(
        unsigned int in_value,
        std::size_t in_bufferLength,
        char* io_buffer,
        bool in_terminate)
    {
        return UIntegerToString<std::uint32_t>(in_value, in_bufferLength, io_buffer, in_terminate);
    }

    // The text is always terminated, so 4294967295 needs 11 bytes. For 7 in such a buffer the
    // result points to index 9, with the NUL on index 10.
    char* NumberConverter::ConvertUInt32ToString(std::uint32_t in_value, std::size_t in_bufferLength, char* io_buffer)
    {
        return UIntegerToString<std::uint32_t>(in_value, in_bufferLength, io_buffer, true);
    }

    // Text to integer -------------------------------------------------------------------

    std::int8_t NumberConverter::ConvertStringToInt8(const std::string& in_value, bool in_strict)
    {
        // Reads through c_str(), so anything after a NUL embedded in the string is ignored, even
        // in strict mode.
        return ParseTerminated<std::int8_t>(in_value.c_str(), in_strict);
    }

    std::int16_t NumberConverter::ConvertStringToInt16(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::int16_t>(in_value.c_str(), in_strict);
    }

    std::int32_t NumberConverter::ConvertStringToInt32(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::int32_t>(in_value.c_str(), in_strict);
    }

    std::int64_t NumberConverter::ConvertStringToInt64(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::int64_t>(in_value.c_str(), in_strict);
    }

    // The unsigned readers throw an out-of-range exception for a leading minus sign in lenient
    // mode too, so "-1" never wraps to a large value.
    std::uint8_t NumberConverter::ConvertStringToUInt8(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::uint8_t>(in_value.c_str(), in_strict);
    }

    std::uint16_t NumberConverter::ConvertStringToUInt16(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::uint16_t>(in_value.c_str(), in_strict);
    }

    std::uint32_t NumberConverter::ConvertStringToUInt32(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::uint32_t>(in_value.c_str(), in_strict);
    }

    std::uint64_t NumberConverter::ConvertStringToUInt64(const std::string& in_value, bool in_strict)
    {
        return ParseTerminated<std::uint64_t>(in_value.c_str(), in_strict);
    }

    // The counted readers use the given length, not a terminator, so they suit a slice of a larger
    // buffer. They treat a NUL as an invalid character and refuse empty text in both modes.
    std::int8_t NumberConverter::ConvertCharArrayToInt8(const char* in_strValue, std::size_t in_length, bool in_strict)
    {
        return ParseCounted<std::int8_t>(in_strValue, in_length, in_strict);
    }

    std::int16_t NumberConverter::ConvertCharArrayToInt16(const char* in_strValue, std::size_t in_length, bool in_strict)
    {
        return ParseCounted<std::int16_t>(in_strValue, in_length, in_strict);
    }

    std::int32_t NumberConverter::ConvertCharArrayToInt32(const char* in_strValue, std::size_t in_length, bool in_strict)
    {
        return ParseCounted<std::int32_t>(in_strValue, in_length, in_strict);
    }

    std::int64_t NumberConverter::ConvertCharArrayToInt64(const char* in_strValue, std::size_t in_length, bool in_strict)
    {
        return ParseCounted<std::int64_t>(in_strValue, in_length, in_strict);
    }

    std::uint8_t NumberConverter::ConvertCharArrayToUInt8(const char* in_strValue, std::size_t in_length, bool in_strict)
    {
        return ParseCounted<std::uint8_t>(in_strValue, in_length, in_strict);
    }

    std::uint16_t NumberConverter::ConvertCharArrayToUInt16(
        const char* in_strValue,
        std::size_t in_length,
        bool in_strict)
    {
        return ParseCounted<std::uint16_t>(in_strValue, in_length, in_strict);
    }

    std::uint32_t NumberConverter::ConvertCharArrayToUInt32(
        const char* in_strValue,
        std::size_t in_length,
        bool in_strict)
    {
        return ParseCounted<std::uint32_t>(in_strValue, in_length, in_strict);
    }

    std::uint64_t NumberConverter::ConvertCharArrayToUInt64(
        const char* in_strValue,
        std::size_t in_length,
        bool in_strict)
    {
        return ParseCounted<std::uint64_t>(in_strValue, in_length, in_strict);
    }

    // The pointer must not be null, as ParseTerminated asserts, and the text must be terminated
    // because its length is measured.
    std::int32_t NumberConverter::ConvertCStringToInt32(const char* in_strValue, bool in_strict)
    {
        return ParseTerminated<std::int32_t>(in_strValue, in_strict);
    }

    std::uint16_t NumberConverter::ConvertCStringToUInt16(const char* in_strValue, bool in_strict)
    {
        return ParseTerminated<std::uint16_t>(in_strValue, in_strict);
    }

    std::uint32_t NumberConverter::ConvertCStringToUInt32(const char* in_strValue, bool in_strict)
    {
        return ParseTerminated<std::uint32_t>(in_strValue, in_strict);
    }

    std::int8_t NumberConverter::ConvertWStringToInt8(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::int8_t>(in_value, in_strict);
    }

    std::int16_t NumberConverter::ConvertWStringToInt16(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::int16_t>(in_value, in_strict);
    }

    std::int32_t NumberConverter::ConvertWStringToInt32(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::int32_t>(in_value, in_strict);
    }

    std::int64_t NumberConverter::ConvertWStringToInt64(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::int64_t>(in_value, in_strict);
    }

    std::uint8_t NumberConverter::ConvertWStringToUInt8(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::uint8_t>(in_value, in_strict);
    }

    std::uint16_t NumberConverter::ConvertWStringToUInt16(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::uint16_t>(in_value, in_strict);
    }

    std::uint32_t NumberConverter::ConvertWStringToUInt32(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::uint32_t>(in_value, in_strict);
    }

    std::uint64_t NumberConverter::ConvertWStringToUInt64(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWide<std::uint64_t>(in_value, in_strict);
    }

    // Digit counts and fields -----------------------------------------------------------

    std::uint64_t NumberConverter::PowerOfTen(std::uint32_t in_exponent)
    {
        // The exponent may be 0 to 19; 10^20 does not fit 64 bits and has no entry.
        KELVO_ASSERT(in_exponent < std::size(INTEGER_POWERS_OF_TEN));
        return INTEGER_POWERS_OF_TEN[in_exponent];
    }

    std::uint8_t NumberConverter::CountDigitsInt8(std::int8_t in_value)
    {
        // The sign is not counted: -128 has 3 digits, so a caller that sizes a buffer must add the
        // sign's place itself.
        return CountDigits(Magnitude(in_value));
    }

    std::uint8_t NumberConverter::CountDigitsUInt8(std::uint8_t in_value)
    {
        return CountDigits(in_value);
    }

    std::uint8_t NumberConverter::CountDigitsInt16(std::int16_t in_value)
    {
        return CountDigits(Magnitude(in_value));
    }

    std::uint8_t NumberConverter::CountDigitsUInt16(std::uint16_t in_value)
    {
        return CountDigits(in_value);
    }

    std::uint8_t NumberConverter::CountDigitsInt32(std::int32_t in_value)
    {
        return CountDigits(Magnitude(in_value));
    }

    std::uint8_t NumberConverter::CountDigitsUInt32(std::uint32_t in_value)
    {
        return CountDigits(in_value);
    }

    std::uint8_t NumberConverter::CountDigitsInt64(std::int64_t in_value)
    {
        // The minimum counts as 19 digits, since its magnitude of 2^63 is formed without signed
        // overflow.
        return CountDigits(Magnitude(in_value));
    }

    std::uint8_t NumberConverter::CountDigitsUInt64(std::uint64_t in_value)
    {
        return CountDigits(in_value);
    }

    bool NumberConverter::ParseTwoDigits(const char* in_digits, std::int16_t& out_value)
    {
        // The unsigned subtraction wraps for characters below '0' to a very large number, so the
        // one test against 9 refuses characters on both sides of the digits. "42" gives 4 and 2.
        const unsigned high = static_cast<unsigned char>(in_digits[0]) - static_cast<unsigned>('0');
        const unsigned low = static_cast<unsigned char>(in_digits[1]) - static_cast<unsigned>('0');
        // Written even when a character is not a digit, so out_value means something only if the
        // function returns true. Both characters are read at once, so two must be readable.
        out_value = static_cast<std::int16_t>(high * 10 + low);
        return (high <= 9) && (low <= 9);
    }

    // Floating point to text ------------------------------------------------------------

    std::string NumberConverter::ConvertFloatToString(float in_value)
    {
        char buffer[FLOATING_POINT_BUFFER_LENGTH];
        // The buffer has exactly the smallest size that DoubleToCharArrayHelper accepts; one byte
        // less would throw for every value.
        const std::size_t length = DoubleToCharArrayHelper(in_value, FLOAT_TEXT_PRECISION, buffer, sizeof(buffer));
        return std::string(buffer, length);
    }

    std::string NumberConverter::ConvertDoubleToString(double in_value)
    {
        char buffer[FLOATING_POINT_BUFFER_LENGTH];
        const std::size_t length = DoubleToCharArrayHelper(in_value, DOUBLE_TEXT_PRECISION, buffer, sizeof(buffer));
        return std::string(buffer, length);
    }

    kelvo_wstring NumberConverter::ConvertDoubleToWString(double in_value)
    {
        char buffer[FLOATING_POINT_BUFFER_LENGTH];
        const std::size_t length = DoubleToCharArrayHelper(in_value, DOUBLE_TEXT_PRECISION, buffer, sizeof(buffer));
        return WidenAscii(buffer, buffer + length);
    }

    // Writes NaN and the infinities as words and leaves other values to FormatDoubleToChars, whose
    // exponent it then brings to at least three digits. Returns the length without the terminator.
    // The buffer must have the full required length even when the text would be short.
    template <typename T>
    std::size_t NumberConverter::DoubleToCharArrayHelper(
        T in_value,
        std::uint16_t in_precision,
        char* out_buffer,
        std::size_t in_bufferLen)
    {
        KELVO_ASSERT(out_buffer);
        if (in_bufferLen < FLOATING_POINT_BUFFER_LENGTH)
        {
            KELVO_TRACE(1, "in_bufferLen=%zu", in_bufferLen);
            ThrowNumToStrConvFailed();
        }
        if (IsNaN(in_value))
        {
            return CopySpecialText(NAN_TEXT, out_buffer);
        }
        if (std::isinf(in_value))
        {
            return CopySpecialText((in_value > 0) ? INFINITY_TEXT : NEGATIVE_INFINITY_TEXT, out_buffer);
        }

        // Widening a float to double is exact, so both types share one formatter and differ only
        // in the precision asked for.
        std::size_t numCharacters = FormatDoubleToChars(static_cast<double>(in_value), out_buffer, in_precision);
        KELVO_ASSERT(numCharacters <= 25);

        // Exponents get at least three digits: e+20 becomes e+020.
        if ((numCharacters > 4) && ('e' == out_buffer[numCharacters - 4]))
        {
            // Moves from the end towards the front so that no digit is overwritten before it is
            // copied: "1e+20" has its 'e' fourth from the end and becomes "1e+020". The old
            // terminator is overwritten by the first step, so a new one is written.
            out_buffer[numCharacters] = out_buffer[numCharacters - 1];
            out_buffer[numCharacters - 1] = out_buffer[numCharacters - 2];
            out_buffer[numCharacters - 2] = '0';
            ++numCharacters;
            out_buffer[numCharacters] = '\0';
        }

        if ('.' == out_buffer[numCharacters - 1])
        {
            out_buffer[--numCharacters] = '\0';
        }
        else if ((numCharacters > 5) && ('e' == out_buffer[numCharacters - 5]) && ('.' == out_buffer[numCharacters - 6]))
        {
            std::memmove(out_buffer + numCharacters - 6, out_buffer + numCharacters - 5, 5);
            out_buffer[--numCharacters] = '\0';
        }
        return numCharacters;
    }

    template std::size_t NumberConverter::DoubleToCharArrayHelper<float>(float, std::uint16_t, char*, std::size_t);
    template std::size_t NumberConverter::DoubleToCharArrayHelper<double>(double, std::uint16_t, char*, std::size_t);

    // Writes magnitudes from a small power of ten up to 2147483647 in fixed notation and leaves
    // the rest to the standard writer's general format. The fixed text comes from integer
    // arithmetic on the two halves of the number, which is corrected at full precision if it does
    // not read back. The result is terminated, and the length leaves the NUL out.
    std::size_t NumberConverter::FormatDoubleToChars(double in_value, char* out_buffer, std::uint16_t in_precision)
    {
        const double value = (0.0 == in_value) ? 0.0 : in_value; // no "-0"
        // The clamp to 17 also keeps the subtraction from FIXED_NOTATION_ROOM below from wrapping,
        // and every table index within range.
        const unsigned precision = (in_precision < MAX_SIGNIFICANT_DIGITS) ? in_precision : MAX_SIGNIFICANT_DIGITS;
        const bool negative = value < 0;
        const double magnitude = negative ? -value : value;

        // The smallest magnitude in fixed notation: 10^-P, but no lower than the text can
        // hold with all P digits.
        const unsigned lowestExponent =
            (precision <= FIXED_NOTATION_ROOM - precision) ? precision : FIXED_NOTATION_ROOM - precision;
        // With precision 15 the limit is 10^-7, because only 22 - 15 = 7 places are left; with
        // precision 5 it is 10^-5. Zero is below any of these limits, so it is written here too,
        // as "0".
        if ((magnitude > FIXED_NOTATION_LIMIT) || (magnitude < NEGATIVE_POWERS_OF_TEN[lowestExponent]))
        {
            const std::to_chars_result result = std::to_chars(
                out_buffer,
                out_buffer + FLOATING_POINT_BUFFER_LENGTH - 1,
                value,
                std::chars_format::general,
                static_cast<int>(precision));
            KELVO_ASSERT(std::errc() == result.ec);
            *result.ptr = '\0';
            return static_cast<std::size_t>(result.ptr - out_buffer);
        }

        // Fixed notation: the integer part in full, then as many fraction digits as the
        // precision leaves. Below 1 the zeros after the point do not count as digits.
        std::uint64_t integerPart = static_cast<std::uint64_t>(magnitude);
        unsigned fractionDigits = 0;
        if (0 != integerPart)
        {
            const unsigned integerDigits = CountDigits(integerPart);
            // 123.456 at precision 15 has 3 integer digits and keeps 12 for the fraction. If the
            // integer part alone uses up the precision, no fraction digits remain, but the integer
            // is still written in full and not cut to the precision.
            fractionDigits = precision - ((precision < integerDigits) ? precision : integerDigits);
        }
        else
        {
            unsigned leadingZeros = 0;
            // Counts the zeros right after the point: 0.00123 is below 0.1 and 0.01 but not below
            // 0.001, so it has 2, and precision 15 then needs 17 fraction digits. The first bound
            // keeps the count below lowestExponent, so the scale stays at 21 or less and inside
            // POWERS_OF_TEN.
            while ((leadingZeros + 1 < lowestExponent) && (magnitude < NEGATIVE_POWERS_OF_TEN[leadingZeros + 1]))
            {
                ++leadingZeros;
            }
            fractionDigits = precision + leadingZeros;
        }

        // The digit count shrinks later as zeros are stripped, so the original number is kept for
        // the correcting writer at the end.
        const unsigned scale = fractionDigits;
        // Shifts the wanted fraction digits in front of the point so they can be handled as an
        // integer: 2.5 with 14 fraction digits becomes 50000000000000.
        const double scaledFraction = (magnitude - static_cast<double>(integerPart)) * POWERS_OF_TEN[scale];
        std::uint64_t fraction = static_cast<std::uint64_t>(scaledFraction);
        const double remainder = scaledFraction - static_cast<double>(fraction);
        // An exact half rounds to the even neighbour, except that a fraction of 0 goes up. At
        // precision 3, 1.125 scales to 12.5 and stays 12, while 1.375 scales to 37.5 and becomes
        // 38. At precision 1, 2.5 has no fraction digits and becomes 3.
        if ((remainder > 0.5) || ((0.5 == remainder) && ((0 == fraction) || (0 != (fraction & 1)))))
        {
            ++fraction;
            // Rounding may fill the fraction up to a whole: 9.9996 at precision 4 scales to 999.6,
            // rounds to 1000 and carries over to give "10". With 20 or more fraction digits the
            // value begins with zeros after the point, so no carry can occur and the table, which
            // ends at 10^19, is not read.
            if ((fractionDigits < std::size(INTEGER_POWERS_OF_TEN)) && (INTEGER_POWERS_OF_TEN[fractionDigits] == fraction))
            {
                fraction = 0;
                ++integerPart;
            }
        }

        // One byte is held back for the terminator written at the end.
        char* const end = out_buffer + FLOATING_POINT_BUFFER_LENGTH - 1;
        char* position = out_buffer;
        if (negative)
        {
            *position++ = '-';
        }
        // Marks the text without its sign, because the check below compares it with the magnitude
        // and a rewrite must leave the minus sign in place.
        char* const digitsBegin = position;
        position = std::to_chars(position, end, integerPart).ptr;
        // A fraction of 0 must not enter the loop below, which would never end on it; the text is
        // then the integer alone, without a point.
        if ((0 != fractionDigits) && (0 != fraction))
        {
            while (0 == (fraction % 10))
            {
                fraction /= 10;
                --fractionDigits;
            }
            *position++ = '.';
            // Restores the zeros that the integer form loses. 1.05 leaves the fraction 5 with 2
            // digits after the stripping, so 2 - 1 = 1 zero goes in front of it; without it the
            // text would be "1.5".
            const unsigned zeros = fractionDigits - CountDigits(fraction);
            std::memset(position, '0', zeros);
            position += zeros;
            position = std::to_chars(position, end, fraction).ptr;
        }

        // Beyond 2^53 the scaled fraction holds no exact integer, so its last digit can be
        // off by one; at full precision the text must still read back as the same value.
        if ((precision >= MAX_SIGNIFICANT_DIGITS) && (scaledFraction >= EXACT_INTEGER_LIMIT))
        {
            // A text that reads back is kept even if it is not the exact 17-digit rounding: 0.1
            // scales to 10^16, is stripped to "0.1" and passes.
            double readBack = 0;
            const fast_float::from_chars_result result = fast_float::from_chars(digitsBegin, position, readBack);
            if ((std::errc() != result.ec) || (readBack != magnitude))
            {
                // Starts over from the magnitude with the original number of fraction digits and
                // replaces all digits after the sign, so position has to be taken from the new
                // end.
                position = WriteCorrectlyRoundedFixed(magnitude, static_cast<int>(scale), digitsBegin);
            }
        }
        *position = '\0';
        return static_cast<std::size_t>(position - out_buffer);
    }

    // Text to floating point ------------------------------------------------------------

    double NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(
        const char* in_source,
        std::size_t in_length,
        bool in_throw,
        bool* out_failed)
    {
        // Both specialisations share one implementation, but each parses straight into its own
        // type, so a float is not rounded twice by way of double.
        return ConvertStringToDoubleImpl<double>(in_source, in_length, in_throw, out_failed);
    }

    float NumberConverter::Float_only_Impl<float>::ConvertStringToFloatingPoint(
        const char* in_source,
        std::size_t in_length,
        bool in_throw,
        bool* out_failed)
    {
        return ConvertStringToDoubleImpl<float>(in_source, in_length, in_throw, out_failed);
    }

    double NumberConverter::ConvertWStringToDouble(const kelvo_wstring& in_value, bool in_throw)
    {
        const std::string text = in_value.GetAsAnsiString(ENC_UTF8);
        // Passes the size instead of relying on a terminator, so an embedded NUL makes the
        // conversion fail, whereas the wide integer readers stop at it.
        return Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), in_throw);
    }

    float NumberConverter::ConvertWStringToFloat(const kelvo_wstring& in_value, bool in_throw)
    {
        const std::string text = in_value.GetAsAnsiString(ENC_UTF8);
        return Float_only_Impl<float>::ConvertStringToFloatingPoint(text.data(), text.size(), in_throw);
    }

    bool NumberConverter::IsNaN(float in_value)
    {
        // A NaN has all exponent bits set and a fraction that is not 0; an infinity has the same
        // exponent with a fraction of 0, which is why both halves are tested. Working on the bits,
        // the result does not depend on how the compiler treats floating-point comparisons.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(in_value);
        return (0x7F800000U == (bits & 0x7F800000U)) && (0 != (bits & 0x007FFFFFU));
    }

    bool NumberConverter::IsNaN(double in_value)
    {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(in_value);
        return (0x7FF0000000000000ULL == (bits & 0x7FF0000000000000ULL)) && (0 != (bits & 0x000FFFFFFFFFFFFFULL));
    }

    // Unlike the standard strtod, the text ends at in_end and needs no NUL. The outcome is read
    // from errno: 0 for success, EINVAL for text that is not a number, and ERANGE for an infinity
    // that was not spelled as a word. out_end may be null.
    double kelvo_strtod(const char* in_begin, const char* in_end, const char** out_end)
    {
        return StringToFloatingPoint<double>(in_begin, in_end, out_end);
    }

    kelvo_wstring Int16ToWString(std::int16_t in_value)
    {
        return NumberConverter::ConvertInt16ToWString(in_value);
    }

    kelvo_wstring Int32ToWString(std::int32_t in_value)
    {
        return NumberConverter::ConvertInt32ToWString(in_value);
    }
}
