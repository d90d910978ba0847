#pragma once

#include <cstdint>

#include "SQLEngine/Parser/PSNonTerminalType.h"

namespace Kelvo::SQLEngine
{
    /// The class of a parse node; each value belongs to exactly one node class.
    enum PSDataType : std::int32_t
    {
        PS_DT_PARENT = 0,
        PS_DT_IDENTIFIER = 1,
        PS_DT_NULL = 2,
        PS_DT_FLAG = 3,
        PS_DT_SCALARORAGGRFN = 4,
        PS_DT_LITERAL = 5,
        PS_DT_PARAMETER = 6,
        PS_DT_INTERVAL_LITERAL = 7,
        PS_DT_INTERVAL_DATATYPE = 8
    };

    /// The names the parse-tree log prints for the node classes, by PSDataType.
    inline constexpr const char16_t* PS_DATA_TYPE_NAMES[] = {
        u"PS_DT_PARENT",
        u"PS_DT_IDENTIFIER",
        u"PS_DT_NULL",
        u"PS_DT_FLAG",
        u"PS_DT_SCALARORAGGRFN",
        u"PS_DT_LITERAL",
        u"PS_DT_PARAMETER",
        u"PS_DT_INTERVAL_LITERAL",
        u"PS_DT_INTERVAL_DATATYPE"};

    /// The values of flag nodes. 20 and 27 are never built and have no name.
    enum PSFlagType : std::int32_t
    {
        PS_FLAG_ALL = 0,
        PS_FLAG_ALL_PRIVILEGES = 1,
        PS_FLAG_AND = 2,
        PS_FLAG_ANY = 3,
        PS_FLAG_AS = 4,
        PS_FLAG_ASC = 5,
        PS_FLAG_BREADTH_FIRST = 6,
        PS_FLAG_CASCADE = 7,
        PS_FLAG_DEFAULT = 8,
        PS_FLAG_DELETE = 9,
        PS_FLAG_DEPTH_FIRST = 10,
        PS_FLAG_DESC = 11,
        PS_FLAG_DISTINCT = 12,
        PS_FLAG_EXCLUDE = 13,
        PS_FLAG_IS = 14,
        PS_FLAG_INCLUDE = 15,
        PS_FLAG_NOT = 16,
        PS_FLAG_NOT_NULL = 17,
        PS_FLAG_NULL = 18,
        PS_FLAG_OR = 19,
        PS_FLAG_PRIMARY_KEY = 21,
        PS_FLAG_RETURN_VALUE = 22,
        PS_FLAG_PUBLIC = 23,
        PS_FLAG_RECURSIVE = 24,
        PS_FLAG_RESTRICT = 25,
        PS_FLAG_SELECT = 26,
        PS_FLAG_STAR = 28,
        PS_FLAG_UNIQUE = 29,
        PS_FLAG_USAGE = 30,
        PS_FLAG_USER = 31
    };

    /// One row per flag value 0 to 31: the SQL text (null for flags that have none: they
    /// are written by the SQL generator from their construct) and the enumerator's name.
    struct PSFlagText
    {
        const char16_t* m_sqlText;
        const char16_t* m_name;
    };

    inline constexpr std::int32_t PS_FLAG_COUNT = 32;

    inline constexpr PSFlagText PS_FLAG_TEXTS[PS_FLAG_COUNT] = {
        {u"ALL", u"PS_FLAG_ALL"},
        {nullptr, u"PS_FLAG_ALL_PRIVILEGES"},
        {u"AND", u"PS_FLAG_AND"},
        {u"ANY", u"PS_FLAG_ANY"},
        {u"AS", u"PS_FLAG_AS"},
        {u"ASC", u"PS_FLAG_ASC"},
        {u"BREADTH FIRST", u"PS_FLAG_BREADTH_FIRST"},
        {nullptr, u"PS_FLAG_CASCADE"},
        {u"DEFAULT", u"PS_FLAG_DEFAULT"},
        {u"DELETE", u"PS_FLAG_DELETE"},
        {u"DEPTH FIRST", u"PS_FLAG_DEPTH_FIRST"},
        {u"DESC", u"PS_FLAG_DESC"},
        {u"DISTINCT", u"PS_FLAG_DISTINCT"},
        {u"EXCLUDE", u"PS_FLAG_EXCLUDE"},
        {u"IS", u"PS_FLAG_IS"},
        {u"INCLUDE", u"PS_FLAG_INCLUDE"},
        {u"NOT", u"PS_FLAG_NOT"},
        {u"NOT NULL", u"PS_FLAG_NOT_NULL"},
        {u"NULL", u"PS_FLAG_NULL"},
        {u"OR", u"PS_FLAG_OR"},
        {nullptr, nullptr},
        {u"PRIMARY KEY", u"PS_FLAG_PRIMARY_KEY"},
        {u"? = ", u"PS_FLAG_RETURN_VALUE"},
        {nullptr, u"PS_FLAG_PUBLIC"},
        {u"RECURSIVE", u"PS_FLAG_RECURSIVE"},
        {nullptr, u"PS_FLAG_RESTRICT"},
        {u"SELECT", u"PS_FLAG_SELECT"},
        {nullptr, nullptr},
        {u"*", u"PS_FLAG_STAR"},
        {u"UNIQUE", u"PS_FLAG_UNIQUE"},
        {nullptr, u"PS_FLAG_USAGE"},
        {u"USER", u"PS_FLAG_USER"}};

    /// The kinds of literal nodes; the AE literal takes the value over as its own kind.
    enum PSLiteralType : std::int32_t
    {
        PS_LITERAL_APPROXNUM = 0,
        PS_LITERAL_HEXSTR = 1,
        PS_LITERAL_CHARSTR = 2,
        PS_LITERAL_KEYWORD = 3,
        PS_LITERAL_DATE = 4,
        PS_LITERAL_DECIMAL = 5,
        PS_LITERAL_FORMATSTR = 6,
        PS_LITERAL_GUID = 7,
        PS_LITERAL_TIME = 8,
        PS_LITERAL_TIMESTAMP = 9,
        PS_LITERAL_USINT = 10,
        PS_LITERAL_INTERVAL_YEAR = 11,
        PS_LITERAL_INTERVAL_YEAR_TO_MONTH = 12,
        PS_LITERAL_INTERVAL_MONTH = 13,
        PS_LITERAL_INTERVAL_DAY = 14,
        PS_LITERAL_INTERVAL_DAY_TO_HOUR = 15,
        PS_LITERAL_INTERVAL_DAY_TO_MINUTE = 16,
        PS_LITERAL_INTERVAL_DAY_TO_SECOND = 17,
        PS_LITERAL_INTERVAL_HOUR = 18,
        PS_LITERAL_INTERVAL_HOUR_TO_MINUTE = 19,
        PS_LITERAL_INTERVAL_HOUR_TO_SECOND = 20,
        PS_LITERAL_INTERVAL_MINUTE = 21,
        PS_LITERAL_INTERVAL_MINUTE_TO_SECOND = 22,
        PS_LITERAL_INTERVAL_SECOND = 23,
        PS_LITERAL_NULL = 24,
        /// TRUE or FALSE, kept as the lower-case word.
        PS_LITERAL_BOOLEAN = 25
    };

    /// The log names of the interval literal types 11 to 23, in type order.
    inline constexpr const char16_t* PS_INTERVAL_LITERAL_NAMES[] = {
        u"Year Interval",
        u"Year-Month Interval",
        u"Month Interval",
        u"Day Interval",
        u"Day-Hour Interval",
        u"Day-Minute Interval",
        u"Day-Second Interval",
        u"Hour Interval",
        u"Hour-Minute Interval",
        u"Hour-Second Interval",
        u"Minute Interval",
        u"Minute-Second Interval",
        u"Second Interval"};

    constexpr bool IsIntervalLiteralType(std::int32_t in_literalType)
    {
        return (PS_LITERAL_INTERVAL_YEAR <= in_literalType) && (in_literalType <= PS_LITERAL_INTERVAL_SECOND);
    }

    constexpr bool IsIntervalLiteralTypeWithSecondsField(std::int32_t in_literalType)
    {
        return (PS_LITERAL_INTERVAL_DAY_TO_SECOND == in_literalType) ||
               (PS_LITERAL_INTERVAL_HOUR_TO_SECOND == in_literalType) ||
               (PS_LITERAL_INTERVAL_MINUTE_TO_SECOND == in_literalType) || (PS_LITERAL_INTERVAL_SECOND == in_literalType);
    }

    /// The interval data types of an INTERVAL type name.
    enum PSIntervalType : std::int32_t
    {
        PS_INTERVAL_YEAR = 0,
        PS_INTERVAL_YEAR_TO_MONTH = 1,
        PS_INTERVAL_MONTH = 2,
        PS_INTERVAL_DAY = 3,
        PS_INTERVAL_DAY_TO_HOUR = 4,
        PS_INTERVAL_DAY_TO_MINUTE = 5,
        PS_INTERVAL_DAY_TO_SECOND = 6,
        PS_INTERVAL_HOUR = 7,
        PS_INTERVAL_HOUR_TO_MINUTE = 8,
        PS_INTERVAL_HOUR_TO_SECOND = 9,
        PS_INTERVAL_MINUTE = 10,
        PS_INTERVAL_MINUTE_TO_SECOND = 11,
        PS_INTERVAL_SECOND = 12
    };

    /// One row per interval type: its leading field, its " TO" part (empty for a single
    /// field) and its ODBC SQL type.
    struct PSIntervalTypeInfo
    {
        const char16_t* m_leadingField;
        const char16_t* m_toPart;
        std::int16_t m_sqlType;
    };

    inline constexpr PSIntervalTypeInfo PS_INTERVAL_TYPES[] = {
        {u"YEAR", u"", 101},
        {u"YEAR", u" TO MONTH", 107},
        {u"MONTH", u"", 102},
        {u"DAY", u"", 103},
        {u"DAY", u" TO HOUR", 108},
        {u"DAY", u" TO MINUTE", 109},
        {u"DAY", u" TO SECOND", 110},
        {u"HOUR", u"", 104},
        {u"HOUR", u" TO MINUTE", 111},
        {u"HOUR", u" TO SECOND", 112},
        {u"MINUTE", u"", 105},
        {u"MINUTE", u" TO SECOND", 113},
        {u"SECOND", u"", 106}};

    static_assert(sizeof(PS_INTERVAL_TYPES) / sizeof(PS_INTERVAL_TYPES[0]) == PS_INTERVAL_SECOND + 1);
    static_assert(sizeof(PS_INTERVAL_LITERAL_NAMES) / sizeof(PS_INTERVAL_LITERAL_NAMES[0]) ==
                  PS_LITERAL_INTERVAL_SECOND - PS_LITERAL_INTERVAL_YEAR + 1);

    /// True for the interval types whose last field is SECOND (they carry a fractional precision).
    constexpr bool IsIntervalTypeEndingInSecond(std::int32_t in_intervalType)
    {
        return (PS_INTERVAL_DAY_TO_SECOND == in_intervalType) || (PS_INTERVAL_HOUR_TO_SECOND == in_intervalType) ||
               (PS_INTERVAL_MINUTE_TO_SECOND == in_intervalType) || (PS_INTERVAL_SECOND == in_intervalType);
    }

    /// The text of the null node and of parameter markers.
    inline constexpr const char16_t* PS_NULL_TEXT = u"NULL";
    inline constexpr const char16_t* PS_PARAMETER_TEXT = u"?";

    /// The index of a parameter marker that stands for an argument left out of a procedure
    /// call; numbered markers stay below it.
    inline constexpr std::uint16_t PS_DEFAULT_PARAMETER_INDEX = 0xFFFF;
}
