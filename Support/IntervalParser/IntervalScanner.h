#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelvo::Support
{
    /// The tokens of interval literals, read one at a time from a text. Keywords are
    /// case-insensitive and need no separator from what follows (the longest keyword wins);
    /// blanks, tabs and newlines are skipped; every character that starts no token comes
    /// back as itself, which the grammar then rejects.
    class IntervalScanner
    {
    public:
        enum TokenType : std::int32_t
        {
            END_OF_INPUT = 0,
            // Single characters come back as their own codes (1 to 255).
            UNEXPECTED_T = 256,
            INTERVAL_T = 258,
            YEAR_T,
            MONTH_T,
            DAY_T,
            HOUR_T,
            MINUTE_T,
            SECOND_T,
            TO_T,
            INTERVALVALUE_T,
            PRECISION_T
        };

        struct Token
        {
            std::int32_t m_type = END_OF_INPUT;
            /// The token's text (the quotes of a value included).
            std::string_view m_text;
            /// The number of a PRECISION_T.
            std::int32_t m_precision = 0;
        };

        explicit IntervalScanner(std::string_view in_text);

        /// The next token. A run of digits too large for a signed 32-bit number raises the
        /// number conversion's overflow error.
        Token Next();

    private:
        std::string_view m_text;
        std::size_t m_position = 0;
    };
}
