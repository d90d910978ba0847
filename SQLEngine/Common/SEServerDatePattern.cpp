/*
 * Turns a date pattern into a list of parts, then writes timestamps from that list. The UTF-8
 * overload decodes the pattern to code points and hands over to the code point overload, which
 * splits it into runs of one letter and stretches of literal text and throws on what it does not
 * take. The formatter walks the parts in order and checks neither letters nor counts, so it relies
 * on lists made by the reader. Nothing is kept between calls, so one list can serve many
 * timestamps.
 */
#include "SQLEngine/Common/SEServerDatePattern.h"

#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/DiagState.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Compares code points directly, so no locale plays a part and an accented letter counts
        // as literal text.
        bool IsAsciiLetter(char32_t in_c)
        {
            return ((U'a' <= in_c) && (in_c <= U'z')) || ((U'A' <= in_c) && (in_c <= U'Z'));
        }

        /// The most letters of a run the driver formats; 0 for a letter it does not.
        std::uint8_t MostOf(char32_t in_letter)
        {
            // Since a run has at least one letter, the 0 of an unknown letter is exceeded by any
            // run. The reader therefore needs one comparison to refuse both unknown letters and
            // runs that are too long.
            switch (in_letter)
            {
                case U'y': return 6;
                case U'M':
                case U'L':
                case U'E':
                case U'Q':
                case U'q': return 4;
                case U'D': return 3;
                case U'd':
                case U'H':
                case U'h':
                case U'm':
                case U's': return 2;
                case U'S': return 9;
                case U'a': return 1;
                default: return 0;
            }
        }

        /// What is refused is named in ASCII: a run of one ASCII letter, a reserved character
        /// or the fault.
        [[noreturn]] void Refuse(const std::string& in_what)
        {
            const std::string what = "date_format pattern " + in_what;
            KELVO_THROW(SESqlEngineException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::kelvo_wstring(SE_EK_SET_OPERATION_NOT_RUN_HERE),
                                             {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(what))}));
        }

        void AppendText(std::vector<SEServerDatePart>& io_parts, char32_t in_c)
        {
            // Neighbouring text is joined into one part, whether it came quoted or not. The
            // emptiness test must come first, because back() on an empty vector is undefined.
            if (io_parts.empty() || (0 != io_parts.back().m_letter))
            {
                io_parts.push_back(SEServerDatePart{});
            }
            io_parts.back().m_text += in_c;
        }

        // The width is a minimum that does not count the sign: -5 at width 4 gives "-0005", and
        // 2024 at width 1 stays "2024".
        void AppendNumber(std::u32string& io_text, std::int64_t in_value, std::size_t in_width)
        {
            std::u32string digits;
            const bool negative = in_value < 0;
            std::uint64_t value = negative ? static_cast<std::uint64_t>(-in_value) : static_cast<std::uint64_t>(in_value);
            // The body runs at least once, so that zero gives the digit "0" and not an empty text.
            do
            {
                digits.insert(digits.begin(), static_cast<char32_t>(U'0' + (value % 10)));
                value /= 10;
            } while (0 != value);
            if (digits.size() < in_width)
            {
                digits.insert(0, in_width - digits.size(), U'0');
            }
            if (negative)
            {
                io_text += U'-';
            }
            io_text += digits;
        }

        /// 0 for Sunday, of the proleptic Gregorian calendar.
        int DayOfWeek(int in_year, int in_month, int in_day)
        {
            static constexpr int OFFSETS[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
            // January and February count with the year before, so a leap day shifts only the dates
            // after it. For 2024-02-29 the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 %
            // 7 = 4, Thursday.
            const int year = (in_month < 3) ? in_year - 1 : in_year;
            const int days = year + year / 4 - year / 100 + year / 400 + OFFSETS[(in_month - 1) % 12] + in_day;
            // The remainder of a negative sum is negative in C++; adding 7 keeps the result within
            // 0 to 6, as an index into the day names must be.
            return ((days % 7) + 7) % 7;
        }

        /// 1 for the first of January, of the proleptic Gregorian calendar.
        int DayOfYear(int in_year, int in_month, int in_day)
        {
            static constexpr int BEFORE[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
            const bool leap = ((0 == in_year % 4) && (0 != in_year % 100)) || (0 == in_year % 400);
            // The leap day counts from March on: 2024-03-01 is 59 + 1 + 1 = 61, while 2023-03-01
            // is 60. The remainder keeps the table index below 12.
            return BEFORE[(in_month - 1) % 12] + ((leap && (in_month > 2)) ? 1 : 0) + in_day;
        }
    }

    std::vector<SEServerDatePart> SEReadServerDatePattern(std::u32string_view in_pattern)
    {
        std::vector<SEServerDatePart> parts;
        // The loop has no step of its own; each branch moves the position past what it read.
        // "yyyy-MM" ends as three parts: y with count 4, the text "-" and M with count 2.
        for (std::size_t at = 0; at < in_pattern.size();)
        {
            const char32_t c = in_pattern[at];
            if (U'\'' == c)
            {
                // '' is a quote, in quoted text or outside it.
                if ((at + 1 < in_pattern.size()) && (U'\'' == in_pattern[at + 1]))
                {
                    AppendText(parts, U'\'');
                    at += 2;
                    continue;
                }
                std::size_t end = at + 1;
                for (;;)
                {
                    if (end >= in_pattern.size())
                    {
                        Refuse("text without its closing quote");
                    }
                    if (U'\'' == in_pattern[end])
                    {
                        // A doubled quote has to be looked for before the quote is taken as the
                        // closing one: 'o''clock' is the single text o'clock.
                        if ((end + 1 < in_pattern.size()) && (U'\'' == in_pattern[end + 1]))
                        {
                            AppendText(parts, U'\'');
                            end += 2;
                            continue;
                        }
                        break;
                    }
                    AppendText(parts, in_pattern[end]);
                    ++end;
                }
                at = end + 1;
                continue;
            }
            // These must be caught before the test below, which would take them for literal text.
            // They are ASCII, so the cast to char loses nothing.
            if ((U'[' == c) || (U']' == c) || (U'{' == c) || (U'}' == c) || (U'#' == c))
            {
                Refuse(std::string("character '") + static_cast<char>(c) + "'");
            }
            if (!IsAsciiLetter(c))
            {
                AppendText(parts, c);
                ++at;
                continue;
            }
            std::size_t end = at;
            // The run is taken whole before its length is judged, so "MMMMM" is refused and not
            // split into four letters and one. A change of letter starts a new part: "HHmm" gives
            // two.
            while ((end < in_pattern.size()) && (c == in_pattern[end]))
            {
                ++end;
            }
            const std::size_t count = end - at;
            if (count > MostOf(c))
            {
                Refuse("letter '" + std::string(count, static_cast<char>(c)) + "'");
            }
            // The count is at most 9 here, the largest value of MostOf, so it fits the eight bits.
            parts.push_back(SEServerDatePart{c, static_cast<std::uint8_t>(count), {}});
            at = end;
        }
        return parts;
    }

    std::vector<SEServerDatePart> SEReadServerDatePattern(std::string_view in_utf8Pattern)
    {
        std::u32string pattern;
        for (std::size_t at = 0; at < in_utf8Pattern.size();)
        {
            const auto lead = static_cast<unsigned char>(in_utf8Pattern[at]);
            // The high bits of the lead byte give the length of the sequence, and its low bits
            // start the code point. For the bytes C3 A9 that is two bytes and (3 << 6) | 0x29 =
            // 0xE9.
            const std::size_t size = (lead < 0x80) ? 1 : ((lead >> 5) == 0x6) ? 2 : ((lead >> 4) == 0xE) ? 3 : 4;
            char32_t point = (1 == size) ? lead : (2 == size) ? (lead & 0x1F) : (3 == size) ? (lead & 0x0F) : (lead & 0x07);
            // The second condition stops at the end of the text when the last sequence is cut
            // short.
            for (std::size_t i = 1; (i < size) && (at + i < in_utf8Pattern.size()); ++i)
            {
                point = (point << 6) | (static_cast<unsigned char>(in_utf8Pattern[at + i]) & 0x3F);
            }
            pattern += point;
            at += size;
        }
        return SEReadServerDatePattern(std::u32string_view(pattern));
    }

    std::u32string SEFormatServerDate(const std::vector<SEServerDatePart>& in_parts, const Support::TDWTimestamp& in_value)
    {
        static constexpr const char32_t* MONTHS[] = {U"January", U"February", U"March",     U"April",   U"May",      U"June",
                                                     U"July",    U"August",   U"September", U"October", U"November", U"December"};
        static constexpr const char32_t* DAYS[] = {U"Sunday", U"Monday", U"Tuesday", U"Wednesday", U"Thursday", U"Friday", U"Saturday"};
        std::u32string text;
        for (const SEServerDatePart& part : in_parts)
        {
            const std::size_t count = part.m_count;
            // The standalone forms of the month (L) and the quarter (q) are written as the
            // forms in a date (M, Q) in English.
            const char32_t letter = (U'L' == part.m_letter) ? U'M' : (U'q' == part.m_letter) ? U'Q' : part.m_letter;
            switch (letter)
            {
                // Letter 0 marks literal text, which is copied as the reader stored it, with its
                // quotes already resolved.
                case 0: text += part.m_text; break;
                case U'y':
                    // Two letters: the last two digits; otherwise the year padded to the count.
                    AppendNumber(text, (2 == count) ? (in_value.Year % 100 + 100) % 100 : in_value.Year, count);
                    break;
                case U'M':
                    if (count >= 3)
                    {
                        // Adding 11 instead of subtracting 1 keeps the index from going negative:
                        // February gives (2 + 11) % 12 = 1.
                        const std::u32string name = MONTHS[(in_value.Month + 11) % 12];
                        text += (3 == count) ? name.substr(0, 3) : name;
                    }
                    else
                    {
                        AppendNumber(text, in_value.Month, count);
                    }
                    break;
                case U'E':
                {
                    const std::u32string name = DAYS[DayOfWeek(in_value.Year, in_value.Month, in_value.Day)];
                    // One to three letters all give the three-letter name; four give the full one.
                    text += (4 == count) ? name : name.substr(0, 3);
                    break;
                }
                case U'Q':
                {
                    // One or two letters the number, three "Q2", four the words.
                    static constexpr const char32_t* QUARTERS[] = {U"1st quarter", U"2nd quarter", U"3rd quarter", U"4th quarter"};
                    // Months 1 to 3 give 1, and so on: for August, 7 / 3 + 1 = 3.
                    const int quarter = (in_value.Month - 1) % 12 / 3 + 1;
                    if (count <= 2)
                    {
                        AppendNumber(text, quarter, count);
                    }
                    else if (3 == count)
                    {
                        text += U'Q';
                        AppendNumber(text, quarter, 1);
                    }
                    else
                    {
                        text += QUARTERS[quarter - 1];
                    }
                    break;
                }
                case U'D': AppendNumber(text, DayOfYear(in_value.Year, in_value.Month, in_value.Day), count); break;
                case U'd': AppendNumber(text, in_value.Day, count); break;
                case U'H': AppendNumber(text, in_value.Hour, count); break;
                // The hours 0 and 12 are both written as 12, and 13 as 1; the a letter tells the
                // halves of the day apart.
                case U'h': AppendNumber(text, (0 == in_value.Hour % 12) ? 12 : in_value.Hour % 12, count); break;
                case U'm': AppendNumber(text, in_value.Minute, count); break;
                case U's': AppendNumber(text, in_value.Second, count); break;
                case U'a': text += (in_value.Hour < 12) ? U"AM" : U"PM"; break;
                case U'S':
                {
                    // The first digits of the nine of the fraction, cut, never rounded.
                    std::uint32_t fraction = in_value.Fraction;
                    // The fraction counts nanoseconds, so nine digits are there to start with. For
                    // three letters, 5000000 is divided six times to 5, and the padding to the
                    // count restores the zeros: "005".
                    for (std::size_t digits = 9; digits > count; --digits)
                    {
                        fraction /= 10;
                    }
                    AppendNumber(text, fraction, count);
                    break;
                }
                default: break;
            }
        }
        return text;
    }
}
