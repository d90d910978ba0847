#pragma once

#include <cstdint>
#include <limits>

#include <sql.h>

namespace Kelvo::ODBC
{
    /// A length for an output of the application's length type (SQLSMALLINT for most text
    /// lengths, SQLINTEGER for the attribute and descriptor ones): one that does not fit is
    /// the type's largest value, never a number wrapped into a negative one that callers
    /// read as a size (a column name of 40,000 characters would otherwise report -25,536).
    template <typename TLength = SQLSMALLINT>
    constexpr TLength CapOutputLength(std::int64_t in_length)
    {
        constexpr std::int64_t largest = std::numeric_limits<TLength>::max();
        constexpr std::int64_t smallest = std::numeric_limits<TLength>::min();
        return static_cast<TLength>((in_length > largest) ? largest : ((in_length < smallest) ? smallest : in_length));
    }

    /// The length reported for a text copied into an application's buffer: its full length
    /// when the output can hold it; otherwise what was copied (in_written, negative when no
    /// buffer was given, then the largest value). A text that long never fits a buffer whose
    /// size is of the same type, so it was cut (01004, posted by the copier), and a caller
    /// that reads as many units as it is told stays inside its buffer.
    template <typename TLength = SQLSMALLINT>
    constexpr TLength TextOutputLength(std::int64_t in_fullLength, std::int64_t in_written)
    {
        const bool fits = in_fullLength <= static_cast<std::int64_t>(std::numeric_limits<TLength>::max());
        return CapOutputLength<TLength>((fits || (in_written < 0)) ? in_fullLength : in_written);
    }

    /// A text length in bytes of code units of in_unitBytes each, as characters: a capped
    /// length stays capped (the text is longer than it could say), so an ANSI caller is not
    /// told half the largest length for a text of more characters than that.
    constexpr SQLSMALLINT CapOutputLengthInCharacters(SQLSMALLINT in_bytes, std::int64_t in_unitBytes)
    {
        return (std::numeric_limits<SQLSMALLINT>::max() == in_bytes) ? in_bytes
                                                                     : CapOutputLength(in_bytes / in_unitBytes);
    }

    static_assert(32767 == CapOutputLength(40000));
    static_assert(-1 == CapOutputLength(-1));
    static_assert(63 == TextOutputLength(40000, 63));
    static_assert(32767 == TextOutputLength(40000, -1));
    static_assert(300 == TextOutputLength(300, 63));
    static_assert(32767 == CapOutputLengthInCharacters(32767, 2));
    static_assert(150 == CapOutputLengthInCharacters(300, 2));
}
