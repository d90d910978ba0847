#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvo::Support
{
    struct TDWTimestamp;
}

namespace Kelvo::SQLEngine
{
    /// One part of a server date-time pattern (DATE_FORMAT's): a run of one pattern letter,
    /// or text written as it is (m_letter 0).
    struct SEServerDatePart
    {
        char32_t m_letter = 0;
        std::uint8_t m_count = 0;
        std::u32string m_text;

        bool operator==(const SEServerDatePart&) const = default;
    };

    /// The parts of a pattern as the server reads it: the letters y (1 to 6), M and L (1 to 4),
    /// d, H, h, m, s (1 or 2), S (1 to 9), a (1), E (1 to 4), Q and q (1 to 4) and D (1 to 3); text in single quotes ('' is
    /// a quote) and any character that is no ASCII letter stand for themselves. Any other
    /// letter or count, an unclosed quote, and the characters the server reserves ([ ] { } #)
    /// are refused by name (HYC00): the driver never answers such a pattern otherwise than
    /// the server.
    std::vector<SEServerDatePart> SEReadServerDatePattern(std::u32string_view in_pattern);

    /// The same of a UTF-8 text.
    std::vector<SEServerDatePart> SEReadServerDatePattern(std::string_view in_utf8Pattern);

    /// The timestamp written by the parts, as the server writes it: English names ("Feb",
    /// "February", "Thu", "Thursday", "AM", "Q1", "1st quarter"), numbers padded with zeros to the letter count
    /// ("yy" the last two digits of the year), fractions truncated.
    std::u32string SEFormatServerDate(const std::vector<SEServerDatePart>& in_parts, const Support::TDWTimestamp& in_value);
}
