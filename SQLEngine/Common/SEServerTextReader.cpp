/*
 * Reads numbers, booleans, dates and timestamps from text by the server's rules, refusing what
 * does not fit as a whole. Each reader trims the text first, then walks it once with a position
 * that the small skipping helpers move forward. A refused text gives an empty optional, or for
 * timestamps a status, and nothing here throws an error of its own. The floating reader leaves the
 * conversion to std::from_chars and checks the form around it, while dates and timestamps collect
 * numbered segments that are checked against the calendar at the end. There is no shared state, so
 * the readers can be called in any order.
 */
#include "SQLEngine/Common/SEServerTextReader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Support/TypedDataWrapper/TDWDate.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        bool IsDigit(char in_c)
        {
            return ('0' <= in_c) && (in_c <= '9');
        }

        char Lower(char in_c)
        {
            // Only ASCII letters change, whatever the locale, so bytes of multi-byte characters
            // pass through untouched.
            return (('A' <= in_c) && (in_c <= 'Z')) ? static_cast<char>(in_c - 'A' + 'a') : in_c;
        }

        bool EqualsNoCase(std::string_view in_text, std::string_view in_word)
        {
            if (in_text.size() != in_word.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < in_text.size(); ++i)
            {
                // Only the text is lowered, not the word, so a caller must pass the word in lower
                // case or it cannot match.
                if (Lower(in_text[i]) != in_word[i])
                {
                    return false;
                }
            }
            return true;
        }

        /// Without the blanks and control characters around it (DEL too, with in_del), byte
        /// by byte: the bytes of other characters stay.
        std::string_view Trimmed(std::string_view in_text, bool in_del)
        {
            const auto trims = [in_del](char in_c) {
                // Where char is signed, bytes from 0x80 on would be negative and pass the
                // comparison below; the cast keeps them from being trimmed.
                const auto c = static_cast<unsigned char>(in_c);
                return (c <= 0x20) || (in_del && (0x7F == c));
            };
            while (!in_text.empty() && trims(in_text.front()))
            {
                in_text.remove_prefix(1);
            }
            while (!in_text.empty() && trims(in_text.back()))
            {
                in_text.remove_suffix(1);
            }
            return in_text;
        }

        /// True for a minus, after moving past a plus or a minus at io_at.
        bool SkipSign(std::string_view in_text, std::size_t& io_at)
        {
            if ((io_at < in_text.size()) && (('+' == in_text[io_at]) || ('-' == in_text[io_at])))
            {
                // The position moves for either sign, and at most one sign is taken, so a second
                // one is left for the caller to refuse.
                return '-' == in_text[io_at++];
            }
            return false;
        }

        /// The digits of a run that starts at io_at, moved past them.
        std::size_t SkipDigits(std::string_view in_text, std::size_t& io_at, bool in_hex = false)
        {
            const std::size_t start = io_at;
            while ((io_at < in_text.size()) &&
                   (IsDigit(in_text[io_at]) ||
                    (in_hex && (('a' <= Lower(in_text[io_at])) && (Lower(in_text[io_at]) <= 'f')))))
            {
                ++io_at;
            }
            // A result of 0 means that no digit stood there and the position has not moved.
            return io_at - start;
        }

        /// The words of the infinities and NaN that the server takes beside the numbers.
        std::optional<double> SpecialWord(std::string_view in_text)
        {
            for (const std::string_view word : {"inf", "+inf", "infinity", "+infinity"})
            {
                if (EqualsNoCase(in_text, word))
                {
                    return std::numeric_limits<double>::infinity();
                }
            }
            for (const std::string_view word : {"-inf", "-infinity"})
            {
                if (EqualsNoCase(in_text, word))
                {
                    return -std::numeric_limits<double>::infinity();
                }
            }
            for (const std::string_view word : {"nan"})
            {
                if (EqualsNoCase(in_text, word))
                {
                    return std::numeric_limits<double>::quiet_NaN();
                }
            }
            return std::nullopt;
        }

        /// A floating number as the server's number reader takes it, into T.
        template <typename T>
        std::optional<T> ReadFloating(std::string_view in_text)
        {
            // DEL is not trimmed here, unlike in the integer, boolean, date and timestamp readers,
            // so a text that ends in one is refused.
            const std::string_view text = Trimmed(in_text, false);
            std::size_t at = 0;
            const bool negative = SkipSign(text, at);
            const std::string_view rest = text.substr(at);
            // These two spellings are matched exactly and after the sign, so "-NaN" is read. In
            // other cases the words are compared together with their sign, and as the list has no
            // signed form of nan, "-nan" is refused.
            if (("NaN" == rest) || ("Infinity" == rest))
            {
                // NaN has no sign.
                if ("NaN" == rest)
                {
                    return std::numeric_limits<T>::quiet_NaN();
                }
                return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            }
            const bool hex = (rest.size() > 2) && ('0' == rest[0]) && ('x' == Lower(rest[1]));
            std::size_t end = hex ? 2 : 0;
            const std::size_t whole = SkipDigits(rest, end, hex);
            std::size_t fraction = 0;
            if ((end < rest.size()) && ('.' == rest[end]))
            {
                ++end;
                fraction = SkipDigits(rest, end, hex);
            }
            // Where the digits start and how far the value reaches past the point, to tell an
            // overflow from an underflow.
            const std::size_t digitsEnd = end;
            // A single point or a word has no digits at all. Only the words of SpecialWord are
            // still possible, and they are compared with the whole text, sign included.
            if (0 == whole + fraction)
            {
                return SpecialWord(text).has_value() ? std::optional<T>(static_cast<T>(*SpecialWord(text))) : std::nullopt;
            }
            long long exponent = 0;
            const char exponentLetter = hex ? 'p' : 'e';
            const bool hasExponent = (end < rest.size()) && (exponentLetter == Lower(rest[end]));
            // A hexadecimal number must have its binary exponent: "0x1.8p1" is 1.5 * 2 = 3, but
            // "0x1.8" is refused.
            if (hex && !hasExponent)
            {
                return std::nullopt;
            }
            if (hasExponent)
            {
                ++end;
                const bool negativeExponent = SkipSign(rest, end);
                const std::size_t first = end;
                if (0 == SkipDigits(rest, end))
                {
                    return std::nullopt;
                }
                // The limit keeps a long run of digits from overflowing the variable. The cut
                // value serves only to tell overflow from underflow further down; std::from_chars
                // reads the exponent from the text itself.
                for (std::size_t i = first; (i < end) && (exponent < 100000000); ++i)
                {
                    exponent = exponent * 10 + (rest[i] - '0');
                }
                exponent = negativeExponent ? -exponent : exponent;
            }
            const std::size_t numberEnd = end;
            // A closing f or d is accepted and ignored. The end of the number was noted before it,
            // as std::from_chars must not see the suffix.
            if ((end < rest.size()) && (('f' == Lower(rest[end])) || ('d' == Lower(rest[end]))))
            {
                ++end;
            }
            // Anything left after the optional suffix refuses the text, so "1.5x" and "1.5fd" are
            // no numbers.
            if (end != rest.size())
            {
                return SpecialWord(text).has_value() ? std::optional<T>(static_cast<T>(*SpecialWord(text))) : std::nullopt;
            }
            // std::from_chars does not take a 0x prefix in its hexadecimal form, so the prefix is
            // cut off here along with the suffix. The sign is left out too and applied at the very
            // end.
            const std::string_view number = rest.substr(hex ? 2 : 0, numberEnd - (hex ? 2 : 0));
            T value = 0;
            const auto [stop, fault] = std::from_chars(number.data(), number.data() + number.size(), value,
                                                       hex ? std::chars_format::hex : std::chars_format::general);
            // On this error std::from_chars leaves the value unchanged and does not say whether
            // the number was too large or too small.
            if (std::errc::result_out_of_range == fault)
            {
                // Where the first non-zero digit stands against the point decides.
                std::size_t first = hex ? 2 : 0;
                while ((first < digitsEnd) && (('0' == rest[first]) || ('.' == rest[first])))
                {
                    ++first;
                }
                const std::size_t point = rest.find('.', hex ? 2 : 0);
                const long long wholeEnd = static_cast<long long>(((std::string_view::npos == point) || (point > digitsEnd)) ? digitsEnd : point);
                // A hexadecimal digit stands for four binary places, hence the factor. "1e400"
                // reaches 1 - 0 + 400 = 401 and becomes infinity; "1e-400" reaches -399 and
                // becomes zero. For "0.001e400" it is 1 - 4 + 400 = 397, infinity again.
                const long long reach = (wholeEnd - static_cast<long long>(first)) * (hex ? 4 : 1) + exponent;
                value = (reach > 0) ? std::numeric_limits<T>::infinity() : T(0);
            }
            else if ((std::errc() != fault) || (stop != number.data() + number.size()))
            {
                return std::nullopt;
            }
            return negative ? -value : value;
        }

        /// The digit value of a decimal digit of any script of the basic plane, -1 for any
        /// other code point: the code points of digit zero of each script.
        int DigitValue(char32_t in_point)
        {
            static constexpr char32_t ZEROS[] = {
                0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
                0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50,
                0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};
            for (const char32_t zero : ZEROS)
            {
                // The ten digits of a script follow each other, so the distance from its zero is
                // the value: 0x0665 - 0x0660 = 5.
                if ((zero <= in_point) && (in_point <= zero + 9))
                {
                    return static_cast<int>(in_point - zero);
                }
            }
            return -1;
        }

        /// The next code point of UTF-8 text, moved past it; U+FFFD for a broken sequence.
        char32_t NextPoint(std::string_view in_text, std::size_t& io_at)
        {
            const auto lead = static_cast<unsigned char>(in_text[io_at]);
            const std::size_t size = (lead < 0x80) ? 1 : ((lead >> 5) == 0x6) ? 2 : ((lead >> 4) == 0xE) ? 3 : ((lead >> 3) == 0x1E) ? 4 : 0;
            // A broken or cut sequence moves the position by one byte, so that a loop over the
            // text still gets on. The caller must make sure that the position is inside the text.
            if ((0 == size) || (io_at + size > in_text.size()))
            {
                ++io_at;
                return 0xFFFD;
            }
            char32_t point = (1 == size) ? lead : (2 == size) ? (lead & 0x1F) : (3 == size) ? (lead & 0x0F) : (lead & 0x07);
            for (std::size_t i = 1; i < size; ++i)
            {
                // Each further byte adds six bits: D9 A5 gives (0x19 << 6) | 0x25 = 0x0665, which
                // DigitValue reads as 5.
                point = (point << 6) | (static_cast<unsigned char>(in_text[io_at + i]) & 0x3F);
            }
            io_at += size;
            return point;
        }

        /// Which segments of a date or timestamp may have how many digits: the year 4 to
        /// in_mostYearDigits, a fraction any number, the others 1 or 2.
        bool ValidDigits(int in_segment, int in_digits, int in_mostYearDigits)
        {
            if (0 == in_segment)
            {
                return (in_digits >= 4) && (in_digits <= in_mostYearDigits);
            }
            // Segment 6 is the fraction, which may even have no digits, as in a text that ends
            // with its point.
            return (6 == in_segment) || ((in_digits > 0) && (in_digits <= 2));
        }

        bool FitsTheCalendar(int in_sign, long long in_year, long long in_month, long long in_day)
        {
            const long long year = in_sign * in_year;
            // The range is checked before the cast, since a year of five or more digits could
            // otherwise wrap around to a valid one. Month and day have at most two digits by then,
            // so their casts lose nothing.
            return (year >= std::numeric_limits<std::int16_t>::min()) && (year <= std::numeric_limits<std::int16_t>::max()) &&
                   Support::TDWDate::IsValid(static_cast<std::int16_t>(year), static_cast<std::uint16_t>(in_month),
                                             static_cast<std::uint16_t>(in_day));
        }
    }

    std::optional<std::int64_t> SEReadServerInteger(std::string_view in_text, std::int64_t in_least, std::int64_t in_most)
    {
        const std::string_view text = Trimmed(in_text, true);
        std::size_t at = 0;
        const bool negative = SkipSign(text, at);
        // Reached for an empty text and for a sign alone, neither of which is a number.
        if (at == text.size())
        {
            return std::nullopt;
        }
        // Accumulated negative, so that the least value of 64 bits is read too.
        std::int64_t value = 0;
        for (; at < text.size(); ++at)
        {
            if (!IsDigit(text[at]))
            {
                return std::nullopt;
            }
            const int digit = text[at] - '0';
            // The test comes before the multiplication, because signed overflow is undefined. The
            // least value ends in 8: with -922337203685477580 read so far, a digit 8 gives the
            // limit -922337203685477580 and passes, while a 9 gives -922337203685477579 and is
            // refused.
            if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
            {
                return std::nullopt;
            }
            value = value * 10 - digit;
        }
        if (!negative)
        {
            // The least value has no positive counterpart in 64 bits, so it must be turned away
            // before the sign is changed.
            if (std::numeric_limits<std::int64_t>::min() == value)
            {
                return std::nullopt;
            }
            value = -value;
        }
        // The bounds are inclusive, so the same reader can serve narrower integer types: with -128
        // and 127, "128" is refused.
        if ((value < in_least) || (value > in_most))
        {
            return std::nullopt;
        }
        return value;
    }

    std::optional<double> SEReadServerDouble(std::string_view in_text)
    {
        return ReadFloating<double>(in_text);
    }

    std::optional<float> SEReadServerFloat(std::string_view in_text)
    {
        return ReadFloating<float>(in_text);
    }

    std::optional<std::string> SEReadServerExactText(std::string_view in_text)
    {
        // The number is rebuilt as text and not converted, so no digit is lost to a binary type.
        // Digits of other scripts come out as ASCII, a plus is dropped, and "+1.50e3" gives
        // "1.50E3".
        const std::string_view text = Trimmed(in_text, false);
        std::size_t at = 0;
        const bool negative = SkipSign(text, at);
        std::string digits;
        std::size_t digitCount = 0;
        bool point = false;
        bool nonZero = false;
        while (at < text.size())
        {
            // The code point is read with a copy of the position, so a character that ends the
            // number stays unread for the exponent test below.
            std::size_t next = at;
            const char32_t c = NextPoint(text, next);
            // Only the first point is taken. A second one ends the loop and, being neither an
            // exponent nor the end of the text, refuses it.
            if ((U'.' == c) && !point)
            {
                point = true;
                digits += '.';
            }
            else if (DigitValue(c) >= 0)
            {
                const int digit = DigitValue(c);
                digits += static_cast<char>('0' + digit);
                nonZero = nonZero || (0 != digit);
                ++digitCount;
            }
            else
            {
                break;
            }
            at = next;
        }
        // Digits are counted apart from the collected text, because a single point leaves that
        // text non-empty.
        if (0 == digitCount)
        {
            return std::nullopt;
        }
        long long exponent = 0;
        if ((at < text.size()) && ('e' == Lower(text[at])))
        {
            ++at;
            const bool negativeExponent = SkipSign(text, at);
            std::size_t exponentDigits = 0;
            while (at < text.size())
            {
                std::size_t next = at;
                const int digit = DigitValue(NextPoint(text, next));
                if (digit < 0)
                {
                    break;
                }
                // With the limit checked after each digit, the value is at most 2147483647 before
                // the multiplication, so 64 bits are enough.
                exponent = exponent * 10 + digit;
                // An exponent beyond 32 bits is no number of the server's.
                if (exponent > std::numeric_limits<std::int32_t>::max())
                {
                    return std::nullopt;
                }
                ++exponentDigits;
                at = next;
            }
            if (0 == exponentDigits)
            {
                return std::nullopt;
            }
            exponent = negativeExponent ? -exponent : exponent;
        }
        if (at != text.size())
        {
            return std::nullopt;
        }
        // Zero comes back as a plain "0", without sign, point or exponent: "-0.00" gives "0". The
        // return must stand before the search for the first non-zero digit, which would find none.
        if (!nonZero)
        {
            return std::string("0");
        }
        // The power of ten of the first non-zero digit: from 38 on the value has more integer
        // digits than any decimal holds, below -39 it is zero at every scale.
        const std::size_t pointAt = digits.find('.');
        const std::size_t first = digits.find_first_not_of("0.");
        const long long wholeEnd = static_cast<long long>((std::string::npos == pointAt) ? digits.size() : pointAt);
        // Before the point one is taken off for the digit itself; after it, the point's own place
        // does that. "12.50" gives 2 - 0 - 1 = 1, and "0.05" gives 1 - 3 = -2.
        const long long power = wholeEnd - static_cast<long long>(first) - ((static_cast<long long>(first) < wholeEnd) ? 1 : 0) + exponent;
        if (power >= 38)
        {
            return std::string(negative ? "-" : "") + "1E100";
        }
        if (power < -39)
        {
            return std::string("0");
        }
        // The exponent is appended and not worked into the digits, and it is left out when it is
        // 0.
        return (negative ? "-" : "") + digits + ((0 == exponent) ? std::string() : "E" + std::to_string(exponent));
    }

    std::optional<bool> SEReadServerBoolean(std::string_view in_text)
    {
        const std::string_view text = Trimmed(in_text, true);
        // The lists hold lower-case words because EqualsNoCase lowers the text only. A text in
        // neither list, such as "on" or "2", is refused.
        for (const std::string_view word : {"t", "true", "y", "yes", "1"})
        {
            if (EqualsNoCase(text, word))
            {
                return true;
            }
        }
        for (const std::string_view word : {"f", "false", "n", "no", "0"})
        {
            if (EqualsNoCase(text, word))
            {
                return false;
            }
        }
        return std::nullopt;
    }

    std::optional<Support::TDWTimestamp> SEReadServerDate(std::string_view in_text)
    {
        const std::string_view text = Trimmed(in_text, true);
        if (text.empty())
        {
            return std::nullopt;
        }
        // Month and day start as 1, so "2024" reads as 2024-01-01 and "2024-3" as 2024-03-01.
        long long segments[3] = {1, 1, 1};
        int sign = 1;
        std::size_t at = 0;
        if (('-' == text[0]) || ('+' == text[0]))
        {
            sign = ('-' == text[0]) ? -1 : 1;
            ++at;
        }
        int segment = 0;
        long long value = 0;
        int digits = 0;
        // A blank or a T ends the date. What follows it is not looked at once year, month and day
        // are all there, so "2024-03-05 noon" is read as the date.
        for (; (at < text.size()) && (' ' != text[at]) && ('T' != text[at]); ++at)
        {
            // A minus separates segments only up to the day; after that it fails the digit test
            // below.
            if ((segment < 2) && ('-' == text[at]))
            {
                if (!ValidDigits(segment, digits, 7))
                {
                    return std::nullopt;
                }
                segments[segment++] = value;
                value = 0;
                digits = 0;
                continue;
            }
            if (!IsDigit(text[at]))
            {
                return std::nullopt;
            }
            value = value * 10 + (text[at] - '0');
            ++digits;
        }
        // A year alone or a year and month is the whole text.
        if (!ValidDigits(segment, digits, 7) || ((segment < 2) && (at < text.size())))
        {
            return std::nullopt;
        }
        segments[segment] = value;
        // Digit counts alone would let the 30th of February through, or a year of seven digits
        // that 16 bits cannot hold.
        if (!FitsTheCalendar(sign, segments[0], segments[1], segments[2]))
        {
            return std::nullopt;
        }
        Support::TDWTimestamp stamp;
        stamp.Year = static_cast<std::int16_t>(sign * segments[0]);
        stamp.Month = static_cast<std::uint16_t>(segments[1]);
        stamp.Day = static_cast<std::uint16_t>(segments[2]);
        stamp.Hour = 0;
        stamp.Minute = 0;
        stamp.Second = 0;
        stamp.Fraction = 0;
        return stamp;
    }

    SEServerTimestampText SEReadServerTimestamp(std::string_view in_text, Support::TDWTimestamp& out_value)
    {
        const std::string_view text = Trimmed(in_text, true);
        if (text.empty())
        {
            return SEServerTimestampText::REFUSED;
        }
        // Year, month, day, hour, minute, second, microseconds.
        long long segments[7] = {1, 1, 1, 0, 0, 0, 0};
        int sign = 1;
        bool signed_ = false;
        std::size_t at = 0;
        if (('-' == text[0]) || ('+' == text[0]))
        {
            sign = ('-' == text[0]) ? -1 : 1;
            signed_ = true;
            ++at;
        }
        int segment = 0;
        long long value = 0;
        int digits = 0;
        int fractionDigits = 0;
        bool zone = false;
        bool timeAlone = false;
        // Ends the current segment: checks its digit count, stores it, clears the counters and
        // moves on. The check reads the segment number, so that number may change only after it
        // and after the store.
        const auto close = [&](int in_next) {
            if (!ValidDigits(segment, digits, 6))
            {
                return false;
            }
            segments[segment] = value;
            value = 0;
            digits = 0;
            segment = in_next;
            return true;
        };
        for (; at < text.size(); ++at)
        {
            const char c = text[at];
            if (IsDigit(c))
            {
                if (6 == segment)
                {
                    ++fractionDigits;
                }
                // Digits past microseconds are cut.
                if ((6 != segment) || (digits < 6))
                {
                    value = value * 10 + (c - '0');
                }
                ++digits;
                continue;
            }
            // Only a T at the very start means a time without a date; a later one separates the
            // day from the hour.
            if ((0 == at) && ('T' == c))
            {
                timeAlone = true;
                segment = 3;
            }
            else if (segment < 2)
            {
                if ('-' == c)
                {
                    if (!close(segment + 1))
                    {
                        return SEServerTimestampText::REFUSED;
                    }
                }
                else if ((0 == segment) && (':' == c) && !signed_)
                {
                    timeAlone = true;
                    // What looked like a year turns out to be an hour, so its digits are checked
                    // as one: "12:30" passes and "2024:30" is refused. Setting the segment to 3
                    // first makes close store the value as the hour.
                    if (!ValidDigits(3, digits, 6))
                    {
                        return SEServerTimestampText::REFUSED;
                    }
                    segment = 3;
                    if (!close(4))
                    {
                        return SEServerTimestampText::REFUSED;
                    }
                }
                else
                {
                    return SEServerTimestampText::REFUSED;
                }
            }
            else if (2 == segment)
            {
                // The separator is tested first, so a wrong character refuses the text before
                // anything is stored. The same order is used for the colons below.
                if (((' ' != c) && ('T' != c)) || !close(3))
                {
                    return SEServerTimestampText::REFUSED;
                }
            }
            else if ((3 == segment) || (4 == segment))
            {
                if ((':' != c) || !close(segment + 1))
                {
                    return SEServerTimestampText::REFUSED;
                }
            }
            else if ((5 == segment) && ('.' == c))
            {
                if (!close(6))
                {
                    return SEServerTimestampText::REFUSED;
                }
            }
            else if ((5 == segment) || (6 == segment))
            {
                // The rest names a zone.
                if (!close(segment + 1))
                {
                    return SEServerTimestampText::REFUSED;
                }
                // The zone's own text is not read here. It begins at the first character after the
                // seconds or the fraction that cannot belong to them, as the Z in "07:08:09Z".
                zone = true;
                break;
            }
            else
            {
                return SEServerTimestampText::REFUSED;
            }
        }
        // The loop stores a segment when its separator comes, so the last one is still open at the
        // end of the text. Where a zone was found, close has already stored it.
        if (!zone)
        {
            if (segment > 6 || !ValidDigits(segment, digits, 6))
            {
                return SEServerTimestampText::REFUSED;
            }
            segments[segment] = value;
        }
        // Scales the fraction to microseconds: ".25" is 25 with two digits, and four
        // multiplications make it 250000.
        for (int cut = std::min(fractionDigits, 6); cut < 6; ++cut)
        {
            segments[6] *= 10;
        }
        // This return comes before the calendar and clock checks and leaves out_value untouched,
        // so a caller may read out_value only after VALUE.
        if (timeAlone || zone)
        {
            return SEServerTimestampText::NEEDS_SESSION;
        }
        if (!FitsTheCalendar(sign, segments[0], segments[1], segments[2]) || (segments[3] > 23) || (segments[4] > 59) ||
            (segments[5] > 59))
        {
            return SEServerTimestampText::REFUSED;
        }
        out_value.Year = static_cast<std::int16_t>(sign * segments[0]);
        out_value.Month = static_cast<std::uint16_t>(segments[1]);
        out_value.Day = static_cast<std::uint16_t>(segments[2]);
        out_value.Hour = static_cast<std::uint16_t>(segments[3]);
        out_value.Minute = static_cast<std::uint16_t>(segments[4]);
        out_value.Second = static_cast<std::uint16_t>(segments[5]);
        // Microseconds become the nanoseconds of the timestamp: 250000 gives 250000000. At most
        // 999999000 results, which fits 32 bits.
        out_value.Fraction = static_cast<std::uint32_t>(segments[6] * 1000);
        return SEServerTimestampText::VALUE;
    }
}
