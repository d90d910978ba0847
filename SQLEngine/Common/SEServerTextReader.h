#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    /// Text read as the server reads it where a statement asks for a number, a truth value,
    /// a date or a timestamp (a cast, or a text given to a function of dates). Each reader
    /// takes UTF-8 text and gives the value, or nothing where the server refuses the text as
    /// no value of the type (SQLSTATE 22018).

    /// An integer within [in_least, in_most]: blanks and control characters around it, an
    /// optional sign, ASCII digits only (no fraction, no exponent); outside the range the
    /// text is refused as the server refuses it, not reported out of range.
    std::optional<std::int64_t> SEReadServerInteger(std::string_view in_text, std::int64_t in_least, std::int64_t in_most);

    /// A double: blanks and control characters around it (not DEL); a decimal number with an
    /// optional exponent and an optional type suffix (f, F, d, D), a hexadecimal one with a
    /// binary exponent, NaN or Infinity as written (with a sign), or the words inf and
    /// infinity (with a sign) and nan (without) in any case. Numbers beyond the range are
    /// infinities.
    std::optional<double> SEReadServerDouble(std::string_view in_text);

    /// The same text read straight into a float (rounded once, beyond its range an infinity).
    std::optional<float> SEReadServerFloat(std::string_view in_text);

    /// An exact number: blanks and control characters around it, an optional sign, decimal
    /// digits of any script with an optional point, an optional exponent of 32 bits; given
    /// back as ASCII text ("-12.5E3"), a zero without its sign, a value of more than 38
    /// integer digits as "1E100" (with its sign) and one below 1E-39 as "0". NaN and
    /// infinities are refused.
    std::optional<std::string> SEReadServerExactText(std::string_view in_text);

    /// A truth value: t, true, y, yes, 1 and f, false, n, no, 0 in any case, with blanks and
    /// control characters around them.
    std::optional<bool> SEReadServerBoolean(std::string_view in_text);

    /// A date: [+-]yyyy[-m[m][-d[d]]], the year of 4 to 7 digits, month and day of 1 or 2,
    /// anything after the day following a blank or a T; a missing month or day is 1. A date
    /// the calendar lacks is refused, and so is one beyond the years the driver holds.
    std::optional<Support::TDWTimestamp> SEReadServerDate(std::string_view in_text);

    /// How a text read as a timestamp ended.
    enum class SEServerTimestampText
    {
        VALUE,
        /// No timestamp the server reads.
        REFUSED,
        /// A timestamp the server reads against its session's time zone or the current
        /// day (a time alone, or one that names a zone), which the driver does not know.
        NEEDS_SESSION
    };

    /// A timestamp: a date as SEReadServerDate reads it, then a blank or a T and a time
    /// h[h][:m[m][:s[s][.fraction]]] (fractions past microseconds are cut).
    SEServerTimestampText SEReadServerTimestamp(std::string_view in_text, Support::TDWTimestamp& out_value);
}
