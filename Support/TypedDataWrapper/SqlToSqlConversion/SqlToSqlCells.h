/*
 * Maps a pair of SQL types, source and target, to the family of converters that serves it, using
 * stateless constexpr functions that can run at compile time. Range predicates sort the type codes
 * into families such as text, integers or intervals. ClassOf rejects codes outside the SQL types,
 * picks a rule function by the source's family, and that function tests the target's family until
 * a class or NONE comes out. The counting functions then walk the whole table through ClassOf, and
 * the assertions at the end stop the build when a count moves. The range predicates depend on the
 * order in which TDWType.h declares the types.
 */
#pragma once

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// The converter class family that serves each (source, target) pair of SQL types in the
    /// SQL-to-SQL table; NONE marks a pair without a converter. The instance of a family is
    /// chosen by the value representations of the pair.
    enum class SqlToSqlClass
    {
        NONE,
        CHAR_TO_CHAR, CHAR_TO_BIT, VAR_LEN_TO_BIN, CHAR_TO_EXACT_NUM, CHAR_TO_NUM, WCHAR_TO_NUM,
        CHAR_TO_APPROX_NUM, WCHAR_TO_APPROX_NUM, CHAR_TO_DATE, CHAR_TO_TIME, CHAR_TO_TIMESTAMP,
        CHAR_TO_INTERVAL, CHAR_TO_GUID,
        BIT_CVT, FIXED_COPY, NUM_TO_SINGLE_FIELD_INTERVAL, NUM_TO_SECOND_INTERVAL, NUM_TO_INTERVAL,
        BINARY_CVT, BINARY_COPY,
        EXACT_TO_CHAR, EXACT_TO_WCHAR, NUM_TO_BIT, FIXED_TO_BINARY, EXACT_TO_EXACT, EXACT_TO_NUM,
        // The suffix tells which bounds of the target the source type can pass: none for
        // NUM_TO_NUM, the upper for MAX, the lower for MIN and both for RANGE.
        INT_TO_CHAR, INT_TO_WCHAR, NUM_TO_EXACT, NUM_TO_NUM, NUM_TO_NUM_MAX, NUM_TO_NUM_MIN,
        NUM_TO_NUM_RANGE,
        APPROX_TO_CHAR, APPROX_TO_WCHAR, APPROX_TO_BIT, APPROX_TO_NUM, DOUBLE_TO_SINGLE,
        APPROX_TO_SINGLE_FIELD_INTERVAL,
        DATE_CVT, TIME_CVT, TIMESTAMP_CVT, INTERVAL_TO_TEXT_OR_NUMBER, INTERVAL_TO_INTERVAL,
        GUID_TO_CHAR
    };

    /// The SQL-to-SQL table as data: families of types and the class of every pair.
    namespace SqlToSqlCells
    {
        // Like the other range tests, this holds only while the family's types stay adjacent in
        // the type enumeration; a type inserted between the two ends joins the family without any
        // change here.
        constexpr bool IsChar(int in_t) { return (in_t >= TDW_SQL_CHAR) && (in_t <= TDW_SQL_LONGVARCHAR); }
        constexpr bool IsWChar(int in_t) { return (in_t >= TDW_SQL_WCHAR) && (in_t <= TDW_SQL_WLONGVARCHAR); }
        constexpr bool IsText(int in_t) { return IsChar(in_t) || IsWChar(in_t); }
        constexpr bool IsBit(int in_t) { return TDW_SQL_BIT == in_t; }
        constexpr bool IsBinary(int in_t) { return (in_t >= TDW_SQL_BINARY) && (in_t <= TDW_SQL_LONGVARBINARY); }
        constexpr bool IsExact(int in_t) { return (TDW_SQL_NUMERIC == in_t) || (TDW_SQL_DECIMAL == in_t); }
        constexpr bool IsInteger(int in_t) { return (in_t >= TDW_SQL_STINYINT) && (in_t <= TDW_SQL_UBIGINT); }
        constexpr bool IsApprox(int in_t) { return (in_t >= TDW_SQL_REAL) && (in_t <= TDW_SQL_DOUBLE); }
        constexpr bool IsNumber(int in_t) { return IsBit(in_t) || IsExact(in_t) || IsInteger(in_t) || IsApprox(in_t); }
        constexpr bool IsYearMonth(int in_t)
        {
            // Listed by name, and IsDayTime is whatever else lies in the interval range, so a
            // year-month type missing here would be taken for a day-time one.
            return (TDW_SQL_INTERVAL_MONTH == in_t) || (TDW_SQL_INTERVAL_YEAR == in_t) ||
                   (TDW_SQL_INTERVAL_YEAR_TO_MONTH == in_t);
        }
        constexpr bool IsInterval(int in_t) { return (in_t >= TDW_SQL_INTERVAL_DAY) && (in_t <= TDW_SQL_INTERVAL_YEAR_TO_MONTH); }
        constexpr bool IsDayTime(int in_t) { return IsInterval(in_t) && !IsYearMonth(in_t); }
        constexpr bool IsSingleField(int in_t)
        {
            // SECOND is left out on purpose, because NumberToInterval gives it a class of its own
            // for sources that are not approximate. An interval that fails both this test and
            // IsSecond, such as YEAR_TO_MONTH, counts as multi-field.
            return (TDW_SQL_INTERVAL_DAY == in_t) || (TDW_SQL_INTERVAL_HOUR == in_t) ||
                   (TDW_SQL_INTERVAL_MINUTE == in_t) || (TDW_SQL_INTERVAL_MONTH == in_t) ||
                   (TDW_SQL_INTERVAL_YEAR == in_t);
        }
        constexpr bool IsSecond(int in_t) { return TDW_SQL_INTERVAL_SECOND == in_t; }

        /// Integer widths in bytes and signedness (signed and unsigned alternate from STINYINT).
        constexpr int IntegerWidth(int in_t) { return 1 << ((in_t - TDW_SQL_STINYINT) / 2); }
        // An even distance from STINYINT means signed. The result, like that of IntegerWidth, has
        // meaning only for a type that passes IsInteger, which FromInteger and its caller
        // establish first.
        constexpr bool IsSignedInteger(int in_t) { return 0 == ((in_t - TDW_SQL_STINYINT) % 2); }

        /// The integer rule for two different integer types.
        constexpr SqlToSqlClass IntegerToInteger(int in_s, int in_t)
        {
            // Each signed and unsigned pair shares one width: distances 0 and 1 give 1 byte, 2 and
            // 3 give 2, 4 and 5 give 4, 6 and 7 give 8.
            const int ws = IntegerWidth(in_s);
            const int wt = IntegerWidth(in_t);
            const bool ss = IsSignedInteger(in_s);
            const bool st = IsSignedInteger(in_t);
            if (ws == wt && ss != st)
            {
                // With equal widths and different signs only one side can fail. For one byte,
                // signed -1 lies below the unsigned minimum of 0, while unsigned 200 lies above
                // the signed maximum of 127.
                return ss ? SqlToSqlClass::NUM_TO_NUM_MIN : SqlToSqlClass::NUM_TO_NUM_MAX;
            }
            if (ws == wt)
            {
                // The signs are equal here as well, so this is a type paired with itself.
                return SqlToSqlClass::FIXED_COPY;
            }
            if (wt > ws)
            {
                // A wider target holds every source value unless a signed source meets an unsigned
                // target, where negative values still fail. NumToNumCvt casts without a range
                // test, so a pair that can overflow must not get NUM_TO_NUM.
                if (st || !ss)
                {
                    return SqlToSqlClass::NUM_TO_NUM;
                }
                return SqlToSqlClass::NUM_TO_NUM_MIN;
            }
            // The target is narrower. A signed source can pass either bound, even when the target
            // is unsigned (two-byte -1 and 300 both miss 0 to 255); an unsigned source can only be
            // too large.
            return ss ? SqlToSqlClass::NUM_TO_NUM_RANGE : SqlToSqlClass::NUM_TO_NUM_MAX;
        }

        constexpr SqlToSqlClass FromText(int in_s, int in_t)
        {
            if (IsText(in_t)) return SqlToSqlClass::CHAR_TO_CHAR;
            if (IsBit(in_t)) return SqlToSqlClass::CHAR_TO_BIT;
            if (IsBinary(in_t)) return SqlToSqlClass::VAR_LEN_TO_BIN;
            if (IsExact(in_t)) return SqlToSqlClass::CHAR_TO_EXACT_NUM;
            // Narrow and wide text part ways only for integer and approximate targets; the other
            // targets share one class for both.
            if (IsInteger(in_t)) return IsChar(in_s) ? SqlToSqlClass::CHAR_TO_NUM : SqlToSqlClass::WCHAR_TO_NUM;
            if (IsApprox(in_t)) return IsChar(in_s) ? SqlToSqlClass::CHAR_TO_APPROX_NUM : SqlToSqlClass::WCHAR_TO_APPROX_NUM;
            if (TDW_SQL_TYPE_DATE == in_t) return SqlToSqlClass::CHAR_TO_DATE;
            if (TDW_SQL_TYPE_TIME == in_t) return SqlToSqlClass::CHAR_TO_TIME;
            if (TDW_SQL_TYPE_TIMESTAMP == in_t) return SqlToSqlClass::CHAR_TO_TIMESTAMP;
            if (IsInterval(in_t)) return SqlToSqlClass::CHAR_TO_INTERVAL;
            if (TDW_SQL_GUID == in_t) return SqlToSqlClass::CHAR_TO_GUID;
            return SqlToSqlClass::NONE;
        }

        /// Targets every number source shares: intervals.
        constexpr SqlToSqlClass NumberToInterval(int in_s, int in_t)
        {
            if (!IsInterval(in_t)) return SqlToSqlClass::NONE;
            // Multi-field intervals are taken out first, for approximate sources too, so the lines
            // below see only single-field and SECOND targets.
            if (!IsSingleField(in_t) && !IsSecond(in_t)) return SqlToSqlClass::NUM_TO_INTERVAL;
            // Must precede the SECOND test: DOUBLE to SECOND gets this class, while an integer to
            // SECOND gets NUM_TO_SECOND_INTERVAL.
            if (IsApprox(in_s)) return SqlToSqlClass::APPROX_TO_SINGLE_FIELD_INTERVAL;
            return IsSecond(in_t) ? SqlToSqlClass::NUM_TO_SECOND_INTERVAL : SqlToSqlClass::NUM_TO_SINGLE_FIELD_INTERVAL;
        }

        constexpr SqlToSqlClass FromBit(int in_s, int in_t)
        {
            if (IsBit(in_t)) return SqlToSqlClass::FIXED_COPY;
            if (IsText(in_t) || IsBinary(in_t) || IsExact(in_t) || IsInteger(in_t) || IsApprox(in_t)) return SqlToSqlClass::BIT_CVT;
            return NumberToInterval(in_s, in_t);
        }

        constexpr SqlToSqlClass FromExact(int in_s, int in_t)
        {
            if (IsChar(in_t)) return SqlToSqlClass::EXACT_TO_CHAR;
            if (IsWChar(in_t)) return SqlToSqlClass::EXACT_TO_WCHAR;
            if (IsBit(in_t)) return SqlToSqlClass::NUM_TO_BIT;
            if (IsBinary(in_t)) return SqlToSqlClass::FIXED_TO_BINARY;
            // Even NUMERIC to NUMERIC is not a plain copy, because precision and scale belong to
            // each value's metadata and not to the type code; the value has to be fitted to the
            // target.
            if (IsExact(in_t)) return SqlToSqlClass::EXACT_TO_EXACT;
            if (IsInteger(in_t) || IsApprox(in_t)) return SqlToSqlClass::EXACT_TO_NUM;
            return NumberToInterval(in_s, in_t);
        }

        constexpr SqlToSqlClass FromInteger(int in_s, int in_t)
        {
            if (IsChar(in_t)) return SqlToSqlClass::INT_TO_CHAR;
            if (IsWChar(in_t)) return SqlToSqlClass::INT_TO_WCHAR;
            if (IsBit(in_t)) return SqlToSqlClass::NUM_TO_BIT;
            if (IsBinary(in_t)) return SqlToSqlClass::FIXED_TO_BINARY;
            if (IsExact(in_t)) return SqlToSqlClass::NUM_TO_EXACT;
            if (IsInteger(in_t)) return IntegerToInteger(in_s, in_t);
            // No range test is needed: the largest 64-bit integer, about 1.8e19, is far below the
            // largest float, about 3.4e38. Low digits may still be rounded.
            if (IsApprox(in_t)) return SqlToSqlClass::NUM_TO_NUM;
            return NumberToInterval(in_s, in_t);
        }

        constexpr SqlToSqlClass FromApprox(int in_s, int in_t)
        {
            if (IsChar(in_t)) return SqlToSqlClass::APPROX_TO_CHAR;
            if (IsWChar(in_t)) return SqlToSqlClass::APPROX_TO_WCHAR;
            if (IsBit(in_t)) return SqlToSqlClass::APPROX_TO_BIT;
            if (IsBinary(in_t)) return SqlToSqlClass::FIXED_TO_BINARY;
            if (IsExact(in_t)) return SqlToSqlClass::NUM_TO_EXACT;
            if (IsInteger(in_t)) return SqlToSqlClass::APPROX_TO_NUM;
            if (IsApprox(in_t))
            {
                if (TDW_SQL_REAL == in_s) return (TDW_SQL_REAL == in_t) ? SqlToSqlClass::FIXED_COPY : SqlToSqlClass::NUM_TO_NUM;
                // FLOAT and DOUBLE are both held as a double, so they copy between themselves, and
                // only REAL needs narrowing.
                return (TDW_SQL_REAL == in_t) ? SqlToSqlClass::DOUBLE_TO_SINGLE : SqlToSqlClass::FIXED_COPY;
            }
            return NumberToInterval(in_s, in_t);
        }

        constexpr SqlToSqlClass FromDateTime(int in_s, int in_t)
        {
            if (IsBinary(in_t)) return SqlToSqlClass::FIXED_TO_BINARY;
            // Despite its name this is also true for a TIMESTAMP target, which all three sources
            // can reach.
            const bool toText = IsText(in_t) || (TDW_SQL_TYPE_TIMESTAMP == in_t);
            if (TDW_SQL_TYPE_DATE == in_s)
            {
                if (TDW_SQL_TYPE_DATE == in_t) return SqlToSqlClass::FIXED_COPY;
                // DATE to TIME ends as NONE here, as TIME to DATE does below; neither holds a part
                // of the other.
                return toText ? SqlToSqlClass::DATE_CVT : SqlToSqlClass::NONE;
            }
            if (TDW_SQL_TYPE_TIME == in_s)
            {
                return (toText || (TDW_SQL_TYPE_TIME == in_t)) ? SqlToSqlClass::TIME_CVT : SqlToSqlClass::NONE;
            }
            // The source is TIMESTAMP by elimination. Its identity goes through TIMESTAMP_CVT, not
            // FIXED_COPY.
            return (toText || (TDW_SQL_TYPE_DATE == in_t) || (TDW_SQL_TYPE_TIME == in_t)) ? SqlToSqlClass::TIMESTAMP_CVT
                                                                                           : SqlToSqlClass::NONE;
        }

        constexpr SqlToSqlClass FromInterval(int in_s, int in_t)
        {
            if (IsBinary(in_t)) return SqlToSqlClass::FIXED_TO_BINARY;
            // Approximate and BIT targets are absent, so the table is not symmetric: DOUBLE to an
            // interval has a class, an interval to DOUBLE has none.
            if (IsText(in_t) || IsExact(in_t) || IsInteger(in_t)) return SqlToSqlClass::INTERVAL_TO_TEXT_OR_NUMBER;
            // Year-month and day-time intervals do not mix, since a month has no fixed number of
            // days. Identities also take this class.
            if (IsInterval(in_t) && (IsYearMonth(in_s) == IsYearMonth(in_t))) return SqlToSqlClass::INTERVAL_TO_INTERVAL;
            return SqlToSqlClass::NONE;
        }

        /// The class of the cell (source, target); NONE outside the SQL types.
        constexpr SqlToSqlClass ClassOf(int in_s, int in_t)
        {
            // This lets callers pass any type code, as CountCells does when it walks from 0 to
            // TDW_TYPE_COUNT.
            if ((in_s < TDW_SQL_CHAR) || (in_s > TDW_SQL_GUID) || (in_t < TDW_SQL_CHAR) || (in_t > TDW_SQL_GUID))
            {
                return SqlToSqlClass::NONE;
            }
            if (IsText(in_s)) return FromText(in_s, in_t);
            if (IsBit(in_s)) return FromBit(in_s, in_t);
            if (IsBinary(in_s)) return (IsText(in_t) ? SqlToSqlClass::BINARY_CVT : (IsBinary(in_t) ? SqlToSqlClass::BINARY_COPY : SqlToSqlClass::NONE));
            if (IsExact(in_s)) return FromExact(in_s, in_t);
            if (IsInteger(in_s)) return FromInteger(in_s, in_t);
            if (IsApprox(in_s)) return FromApprox(in_s, in_t);
            if ((in_s >= TDW_SQL_TYPE_DATE) && (in_s <= TDW_SQL_TYPE_TIMESTAMP)) return FromDateTime(in_s, in_t);
            if (IsInterval(in_s)) return FromInterval(in_s, in_t);
            // GUID.
            if (IsText(in_t)) return SqlToSqlClass::GUID_TO_CHAR;
            // Whatever no test above claimed is treated as a GUID source, so a new type placed
            // between CHAR and GUID needs its own branch before this point.
            return (TDW_SQL_GUID == in_t) ? SqlToSqlClass::FIXED_COPY : SqlToSqlClass::NONE;
        }

        /// Every pair of the table has its converter.
        constexpr bool IsBuilt(int in_s, int in_t)
        {
            return SqlToSqlClass::NONE != ClassOf(in_s, in_t);
        }

        constexpr int CountCells(bool in_builtOnly)
        {
            int count = 0;
            for (int s = 0; s < TDW_TYPE_COUNT; ++s)
            {
                for (int t = 0; t < TDW_TYPE_COUNT; ++t)
                {
                    if ((SqlToSqlClass::NONE != ClassOf(s, t)) && (!in_builtOnly || IsBuilt(s, t)))
                    {
                        ++count;
                    }
                }
            }
            return count;
        }

        constexpr int CountIntegerRule(SqlToSqlClass in_class)
        {
            int count = 0;
            for (int s = TDW_SQL_STINYINT; s <= TDW_SQL_UBIGINT; ++s)
            {
                for (int t = TDW_SQL_STINYINT; t <= TDW_SQL_UBIGINT; ++t)
                {
                    count += (in_class == ClassOf(s, t)) ? 1 : 0;
                }
            }
            return count;
        }

        // Catches a pair gained or lost, but not one that moves from one class to another; only
        // the integer block is also pinned class by class.
        static_assert(1168 == CountCells(false));
        static_assert(1168 == CountCells(true));
        // Four widths give 6 widening steps with 4 sign combinations each, 24 pairs, less the 6
        // from signed to unsigned.
        static_assert(18 == CountIntegerRule(SqlToSqlClass::NUM_TO_NUM));
        // 4 pairs from unsigned to signed at equal width, plus 12 from unsigned to a narrower
        // type.
        static_assert(16 == CountIntegerRule(SqlToSqlClass::NUM_TO_NUM_MAX));
        // 4 pairs from signed to unsigned at equal width, plus the 6 widening ones left out of
        // NUM_TO_NUM.
        static_assert(10 == CountIntegerRule(SqlToSqlClass::NUM_TO_NUM_MIN));
        static_assert(12 == CountIntegerRule(SqlToSqlClass::NUM_TO_NUM_RANGE));
        // The 8 identities; the five counts add up to 64, all 8 by 8 integer pairs.
        static_assert(8 == CountIntegerRule(SqlToSqlClass::FIXED_COPY));
    }
}
