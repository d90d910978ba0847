/*
 * Answers which SQL type an operation on two operand types yields, by reading square tables that
 * the compiler fills from rule functions. Each table comes from running one rule over every pair
 * in TYPE_ORDER, so a type's position there is both its row (left operand) and its column (right
 * operand). At run time GetEntry widens an unsigned operand that meets a signed one, turns both
 * types into positions, reads the cell and reports a pair that has no type. Inside a rule the
 * first matching test wins, so the order of the tests is part of the result. Several rules give
 * another answer when the operands are swapped, so callers must pass left and right as written.
 */
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"

#include <array>
#include <string>

#include <sql.h>
#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        // Marks a pair without a result type. The rules return it as an ordinary value,
        // GetTableEntry hands it on, and GetEntry turns it into an error.
        constexpr std::int16_t NO_TYPE = AESqlTypesLookupTable::INVALID_ENTRY;
        constexpr std::size_t TYPES = AESqlTypesLookupTable::TYPE_COUNT;
        // Counts lookup codes, not tables: union, except and intersect read the same table, so
        // eight codes are served by six tables.
        constexpr std::int32_t TABLE_COUNT = 8;

        /// The operand types in table order.
        constexpr std::array<std::int16_t, TYPES> TYPE_ORDER = {
            SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT,
            SQL_FLOAT, SQL_REAL, SQL_DECIMAL, SQL_NUMERIC, SQL_TYPE_TIMESTAMP, SQL_WCHAR, SQL_WVARCHAR,
            SQL_WLONGVARCHAR, SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_DOUBLE, SQL_TYPE_DATE, SQL_TYPE_TIME,
            SQL_INTERVAL_DAY, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND,
            SQL_INTERVAL_HOUR, SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE,
            SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL_MONTH, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR,
            SQL_INTERVAL_YEAR_TO_MONTH, SQL_GUID};

        // Categories of the rules ----------------------------------------------------------

        constexpr bool IsChar(std::int16_t in_type)
        {
            // These six types are matched by all three character orders and widths; the comparison
            // ranking below must list each of them, as Later treats an absent type as lowest.
            return (SQL_CHAR == in_type) || (SQL_VARCHAR == in_type) || (SQL_LONGVARCHAR == in_type) ||
                   (SQL_WCHAR == in_type) || (SQL_WVARCHAR == in_type) || (SQL_WLONGVARCHAR == in_type);
        }

        constexpr bool IsWide(std::int16_t in_type)
        {
            return (SQL_WCHAR == in_type) || (SQL_WVARCHAR == in_type) || (SQL_WLONGVARCHAR == in_type);
        }

        // Long types are tested apart because they win in a combination: one long operand makes a
        // sum or a set column long, whatever the length kind of the other.
        constexpr bool IsLong(std::int16_t in_type)
        {
            return (SQL_LONGVARCHAR == in_type) || (SQL_WLONGVARCHAR == in_type);
        }

        // Changes only the character width and keeps the length kind, so VARCHAR becomes WVARCHAR.
        // Types that are already wide, and all others, come back unchanged.
        constexpr std::int16_t WideForm(std::int16_t in_type)
        {
            switch (in_type)
            {
                case SQL_CHAR:
                    return SQL_WCHAR;
                case SQL_VARCHAR:
                    return SQL_WVARCHAR;
                case SQL_LONGVARCHAR:
                    return SQL_WLONGVARCHAR;
                default:
                    return in_type;
            }
        }

        constexpr bool IsBinary(std::int16_t in_type)
        {
            return (SQL_BINARY == in_type) || (SQL_VARBINARY == in_type) || (SQL_LONGVARBINARY == in_type);
        }

        // BIT is left out on purpose of the rules that use this test: BIT plus DATE has no type,
        // while INTEGER plus DATE is a DATE.
        constexpr bool IsInteger(std::int16_t in_type)
        {
            return (SQL_TINYINT == in_type) || (SQL_SMALLINT == in_type) || (SQL_INTEGER == in_type) ||
                   (SQL_BIGINT == in_type);
        }

        constexpr bool IsExact(std::int16_t in_type)
        {
            return (SQL_DECIMAL == in_type) || (SQL_NUMERIC == in_type);
        }

        // Wider than IsInteger, as it adds BIT and the exact and approximate types. Rules that
        // treat integers apart must therefore test IsInteger before this.
        constexpr bool IsNumeric(std::int16_t in_type)
        {
            return (SQL_BIT == in_type) || IsInteger(in_type) || (SQL_FLOAT == in_type) || (SQL_REAL == in_type) ||
                   IsExact(in_type) || (SQL_DOUBLE == in_type);
        }

        constexpr bool IsDatetime(std::int16_t in_type)
        {
            return (SQL_TYPE_TIMESTAMP == in_type) || (SQL_TYPE_DATE == in_type) || (SQL_TYPE_TIME == in_type);
        }

        constexpr bool IsInterval(std::int16_t in_type)
        {
            // Relies on the ODBC interval codes being contiguous, from YEAR (101) to
            // MINUTE_TO_SECOND (113). That range holds the same thirteen codes as INTERVAL_SHAPES.
            return (SQL_INTERVAL_YEAR <= in_type) && (in_type <= SQL_INTERVAL_MINUTE_TO_SECOND);
        }

        // DAY_TO_HOUR, DAY_TO_MINUTE and DAY_TO_SECOND are in neither this group nor the
        // hour-based one, since they mix days with parts of a day. They can move a TIMESTAMP, but
        // a DATE or TIME combined with them has no type.
        constexpr bool IsDateBasedInterval(std::int16_t in_type)
        {
            return (SQL_INTERVAL_DAY == in_type) || (SQL_INTERVAL_MONTH == in_type) ||
                   (SQL_INTERVAL_YEAR == in_type) || (SQL_INTERVAL_YEAR_TO_MONTH == in_type);
        }

        constexpr bool IsHourBasedInterval(std::int16_t in_type)
        {
            return (SQL_INTERVAL_HOUR == in_type) || (SQL_INTERVAL_HOUR_TO_MINUTE == in_type) ||
                   (SQL_INTERVAL_HOUR_TO_SECOND == in_type) || (SQL_INTERVAL_MINUTE == in_type) ||
                   (SQL_INTERVAL_MINUTE_TO_SECOND == in_type) || (SQL_INTERVAL_SECOND == in_type);
        }

        /// The position of a type in an order; -1 when absent.
        template <std::size_t N>
        constexpr int Rank(const std::array<std::int16_t, N>& in_order, std::int16_t in_type)
        {
            // A linear search is enough here: the tables are filled during compilation, and a
            // run-time lookup scans at most the 36 entries of TYPE_ORDER per operand.
            for (std::size_t index = 0; index < N; ++index)
            {
                if (in_order[index] == in_type)
                {
                    return static_cast<int>(index);
                }
            }
            return -1;
        }

        // Picks the operand that stands further along an order, so the order array alone decides
        // which type wins. With INTEGER_WIDTHS, SMALLINT (1) and BIGINT (3) give BIGINT.
        template <std::size_t N>
        constexpr std::int16_t Later(const std::array<std::int16_t, N>& in_order, std::int16_t in_left, std::int16_t in_right)
        {
            // An absent type ranks -1 and loses to a listed one. If both are absent the left
            // operand is returned, so callers check the category of both operands first.
            return (Rank(in_order, in_left) >= Rank(in_order, in_right)) ? in_left : in_right;
        }

        // Intervals: fields by significance, 0 the most significant.

        /// The interval's fields: class (0 day-time, 1 year-month), leading and trailing field.
        struct IntervalShape
        {
            // Field numbers can be compared only within one class: 1 is the hour in a day-time
            // interval but the month in a year-month one.
            int m_class;
            int m_leading;
            int m_trailing;
        };

        // Day, hour, minute and second are 0 to 3 in the day-time class; year and month are 0 and
        // 1 in the other. Single-field intervals have equal leading and trailing fields. Each
        // leading field not greater than the trailing one has a row, ten and three in the two
        // classes, so the span of two intervals of one class is always found.
        constexpr std::array<std::pair<std::int16_t, IntervalShape>, 13> INTERVAL_SHAPES = {{
            {SQL_INTERVAL_DAY, {0, 0, 0}},
            {SQL_INTERVAL_DAY_TO_HOUR, {0, 0, 1}},
            {SQL_INTERVAL_DAY_TO_MINUTE, {0, 0, 2}},
            {SQL_INTERVAL_DAY_TO_SECOND, {0, 0, 3}},
            {SQL_INTERVAL_HOUR, {0, 1, 1}},
            {SQL_INTERVAL_HOUR_TO_MINUTE, {0, 1, 2}},
            {SQL_INTERVAL_HOUR_TO_SECOND, {0, 1, 3}},
            {SQL_INTERVAL_MINUTE, {0, 2, 2}},
            {SQL_INTERVAL_MINUTE_TO_SECOND, {0, 2, 3}},
            {SQL_INTERVAL_SECOND, {0, 3, 3}},
            {SQL_INTERVAL_YEAR, {1, 0, 0}},
            {SQL_INTERVAL_YEAR_TO_MONTH, {1, 0, 1}},
            {SQL_INTERVAL_MONTH, {1, 1, 1}},
        }};

        constexpr IntervalShape ShapeOf(std::int16_t in_type)
        {
            for (const auto& entry : INTERVAL_SHAPES)
            {
                if (entry.first == in_type)
                {
                    return entry.second;
                }
            }
            // A type that is no interval gets a class no row has, so a combination with it ends in
            // NO_TYPE, even when both operands are such types.
            return {-1, -1, -1};
        }

        // The inverse of ShapeOf: all three numbers must match, since DAY_TO_SECOND and
        // HOUR_TO_SECOND differ only in the leading field.
        constexpr std::int16_t IntervalOf(int in_class, int in_leading, int in_trailing)
        {
            for (const auto& entry : INTERVAL_SHAPES)
            {
                if ((entry.second.m_class == in_class) && (entry.second.m_leading == in_leading) &&
                    (entry.second.m_trailing == in_trailing))
                {
                    return entry.first;
                }
            }
            return NO_TYPE;
        }

        /// The interval spanning both; a day-time interval with a year-month one has none.
        constexpr std::int16_t CombineIntervals(std::int16_t in_left, std::int16_t in_right)
        {
            // Must come before the general span, which would give MINUTE_TO_SECOND. The exception
            // holds for SECOND on the left only: MINUTE on the left with SECOND on the right takes
            // the general path and gives MINUTE_TO_SECOND. Addition, subtraction, comparison and
            // set operations all share it.
            if ((SQL_INTERVAL_SECOND == in_left) &&
                ((SQL_INTERVAL_MINUTE == in_right) || (SQL_INTERVAL_MINUTE_TO_SECOND == in_right)))
            {
                return SQL_INTERVAL_HOUR_TO_SECOND;
            }
            const IntervalShape left = ShapeOf(in_left);
            const IntervalShape right = ShapeOf(in_right);
            if (left.m_class != right.m_class)
            {
                return NO_TYPE;
            }
            // The span runs from the more significant leading field to the less significant
            // trailing one. DAY (0, 0) with MINUTE (2, 2) gives 0 and 2, which is DAY_TO_MINUTE;
            // YEAR with MONTH gives YEAR_TO_MONTH.
            const int leading = (left.m_leading < right.m_leading) ? left.m_leading : right.m_leading;
            const int trailing = (left.m_trailing > right.m_trailing) ? left.m_trailing : right.m_trailing;
            return IntervalOf(left.m_class, leading, trailing);
        }

        constexpr std::array<std::int16_t, 4> INTEGER_WIDTHS = {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT};

        /// The result of arithmetic over two numeric types. Two integers give the wider of
        /// the two, as the server computes them (exact, never through a double).
        constexpr std::int16_t NumericArithmetic(std::int16_t in_left, std::int16_t in_right)
        {
            // Integers are settled first, so everything below has at least one operand that is
            // BIT, exact or approximate.
            if (IsInteger(in_left) && IsInteger(in_right))
            {
                return Later(INTEGER_WIDTHS, in_left, in_right);
            }
            // REAL never stays REAL in arithmetic: even REAL with REAL gives DOUBLE.
            if ((SQL_DOUBLE == in_left) || (SQL_DOUBLE == in_right) || (SQL_REAL == in_left) || (SQL_REAL == in_right))
            {
                return SQL_DOUBLE;
            }
            if ((SQL_FLOAT == in_left) || (SQL_FLOAT == in_right))
            {
                // FLOAT survives only beside an exact number. FLOAT with DECIMAL is FLOAT, while
                // FLOAT with INTEGER is DOUBLE, and so is FLOAT with FLOAT, because the other
                // operand is then FLOAT and not exact.
                const std::int16_t other = (SQL_FLOAT == in_left) ? in_right : in_left;
                return IsExact(other) ? SQL_FLOAT : SQL_DOUBLE;
            }
            if (IsExact(in_left) && IsExact(in_right))
            {
                return ((SQL_NUMERIC == in_left) && (SQL_NUMERIC == in_right)) ? SQL_NUMERIC : SQL_DECIMAL;
            }
            // One operand is exact here and the other is an integer or BIT. The side matters:
            // INTEGER with NUMERIC keeps NUMERIC, but NUMERIC with INTEGER gives DECIMAL through
            // the next test.
            if (IsExact(in_right))
            {
                return in_right;
            }
            if (IsExact(in_left))
            {
                return SQL_DECIMAL;
            }
            // What is left has a BIT on at least one side and no exact or approximate operand, for
            // example BIT with BIT or BIT with INTEGER.
            return SQL_DOUBLE;
        }

        /// Long character types of a combination of two character types.
        constexpr std::int16_t LongCharacter(std::int16_t in_left, std::int16_t in_right)
        {
            // One wide operand is enough to make the result wide, so LONGVARCHAR with WCHAR gives
            // WLONGVARCHAR and no character is lost to a narrow type.
            return (IsWide(in_left) || IsWide(in_right)) ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR;
        }

        // The rules of each table ----------------------------------------------------------

        /// A date moved by a day-based interval stays a date, a time moved by an hour-based one
        /// a time; anything else has no result (the last rule of + and -).
        constexpr std::int16_t DateOrTimeWithInterval(std::int16_t in_left, std::int16_t in_right)
        {
            // The date or time must be the left operand. DATE plus MONTH is a DATE, but MONTH plus
            // DATE finds no match here and has no type.
            if ((SQL_TYPE_DATE == in_left) && IsDateBasedInterval(in_right))
            {
                return SQL_TYPE_DATE;
            }
            if ((SQL_TYPE_TIME == in_left) && IsHourBasedInterval(in_right))
            {
                return SQL_TYPE_TIME;
            }
            return NO_TYPE;
        }

        constexpr std::int16_t AddRule(std::int16_t in_left, std::int16_t in_right)
        {
            // Two intervals are settled here, so the later tests that name an interval can assume
            // the other operand is not one.
            if (IsInterval(in_left) && IsInterval(in_right))
            {
                return CombineIntervals(in_left, in_right);
            }
            // Covers this order of operands only: DECIMAL plus VARCHAR is DECIMAL, while VARCHAR
            // plus DECIMAL matches no test and has no type.
            if (IsExact(in_left) && (SQL_VARCHAR == in_right))
            {
                return SQL_DECIMAL;
            }
            if (IsChar(in_left) && IsChar(in_right))
            {
                // The long test goes first because the line after it takes the length kind from
                // the left operand, which would make CHAR plus LONGVARCHAR a CHAR.
                if (IsLong(in_left) || IsLong(in_right))
                {
                    return LongCharacter(in_left, in_right);
                }
                // The left operand gives the length kind and either one can make it wide: CHAR
                // plus VARCHAR is CHAR, and CHAR plus WVARCHAR is WCHAR.
                return (IsWide(in_left) || IsWide(in_right)) ? WideForm(in_left) : in_left;
            }
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                return NumericArithmetic(in_left, in_right);
            }
            // TIME is excluded, so an integer can be added to a DATE or a TIMESTAMP, in either
            // order, but not to a TIME.
            const auto dateOrStamp = [](std::int16_t in_type) {
                return (SQL_TYPE_TIMESTAMP == in_type) || (SQL_TYPE_DATE == in_type);
            };
            if (IsInteger(in_left) && dateOrStamp(in_right))
            {
                return in_right;
            }
            if (dateOrStamp(in_left) && IsInteger(in_right))
            {
                return in_left;
            }
            // A TIMESTAMP takes every kind of interval and from either side, unlike DATE and TIME,
            // which the last rule accepts only on the left and with matching intervals.
            if (((SQL_TYPE_TIMESTAMP == in_left) && IsInterval(in_right)) ||
                (IsInterval(in_left) && (SQL_TYPE_TIMESTAMP == in_right)))
            {
                return SQL_TYPE_TIMESTAMP;
            }
            return DateOrTimeWithInterval(in_left, in_right);
        }

        constexpr std::int16_t SubtractRule(std::int16_t in_left, std::int16_t in_right)
        {
            if (IsInterval(in_left) && IsInterval(in_right))
            {
                return CombineIntervals(in_left, in_right);
            }
            // This pair and TIMESTAMP minus CHAR below are single cells of the table: other
            // character types in their place, or the operands swapped, have no type.
            if ((SQL_VARCHAR == in_left) && (SQL_TYPE_TIMESTAMP == in_right))
            {
                return SQL_INTEGER;
            }
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                return NumericArithmetic(in_left, in_right);
            }
            // Only the left operand may be the date here, as a number minus a date has no type.
            // This is where subtraction differs from AddRule, which accepts both orders.
            if (((SQL_TYPE_TIMESTAMP == in_left) || (SQL_TYPE_DATE == in_left)) && IsInteger(in_right))
            {
                return in_left;
            }
            if ((SQL_TYPE_TIMESTAMP == in_left) && (SQL_CHAR == in_right))
            {
                return SQL_DOUBLE;
            }
            // Any mix of DATE and TIMESTAMP qualifies, so DATE minus DATE is also DAY_TO_SECOND.
            // TIME is not covered, and TIME minus TIME has no type.
            if (((SQL_TYPE_DATE == in_left) || (SQL_TYPE_TIMESTAMP == in_left)) &&
                ((SQL_TYPE_DATE == in_right) || (SQL_TYPE_TIMESTAMP == in_right)))
            {
                // The time between two dates or timestamps, as an interval, as the server answers.
                return SQL_INTERVAL_DAY_TO_SECOND;
            }
            if ((SQL_TYPE_TIMESTAMP == in_left) && IsInterval(in_right))
            {
                return SQL_TYPE_TIMESTAMP;
            }
            return DateOrTimeWithInterval(in_left, in_right);
        }

        constexpr std::int16_t MultiplyRule(std::int16_t in_left, std::int16_t in_right)
        {
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                return NumericArithmetic(in_left, in_right);
            }
            // Scaling keeps the interval's own fields and works from both sides: 2 times a DAY
            // interval and a DAY interval times 2 are both DAY.
            if (IsNumeric(in_left) && IsInterval(in_right))
            {
                return in_right;
            }
            if (IsInterval(in_left) && IsNumeric(in_right))
            {
                return in_left;
            }
            return NO_TYPE;
        }

        constexpr std::int16_t DivideRule(std::int16_t in_left, std::int16_t in_right)
        {
            // Must stand before the numeric rules, which would answer DOUBLE. It holds for this
            // order only: BIT divided by DOUBLE is DOUBLE.
            if ((SQL_DOUBLE == in_left) && (SQL_BIT == in_right))
            {
                return NO_TYPE;
            }
            // Must precede NumericArithmetic, which would give the wider integer type, such as
            // INTEGER for INTEGER by INTEGER, and so drop the fraction of 1 / 2.
            if (IsInteger(in_left) && IsInteger(in_right))
            {
                // The server's quotient of two integers is a double.
                return SQL_DOUBLE;
            }
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                return NumericArithmetic(in_left, in_right);
            }
            // An interval can be divided by a number but not the reverse, so unlike multiplication
            // there is no mirrored test.
            if (IsInterval(in_left) && IsNumeric(in_right))
            {
                return in_left;
            }
            return NO_TYPE;
        }

        // Ordered from losing to winning type, with length above width: VARCHAR with WCHAR
        // compares as WCHAR, and WVARCHAR with LONGVARCHAR as LONGVARCHAR.
        constexpr std::array<std::int16_t, 6> COMPARED_CHARACTERS = {
            SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_LONGVARCHAR, SQL_WLONGVARCHAR};

        // Also from losing to winning: BIGINT with DECIMAL compares as DECIMAL, and INTEGER with
        // REAL as REAL. The pairs of REAL with DOUBLE, FLOAT or an exact number are taken out
        // before this order is used.
        constexpr std::array<std::int16_t, 10> COMPARED_NUMBERS = {
            SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT, SQL_NUMERIC, SQL_DECIMAL, SQL_DOUBLE,
            SQL_FLOAT, SQL_REAL};

        constexpr std::int16_t ComparisonRule(std::int16_t in_left, std::int16_t in_right)
        {
            if (IsInterval(in_left) && IsInterval(in_right))
            {
                return CombineIntervals(in_left, in_right);
            }
            // Returns for every right operand, so the later tests never see a TIMESTAMP on the
            // left. Of the numbers only DOUBLE is accepted here: TIMESTAMP with INTEGER has no
            // type, while INTEGER with TIMESTAMP is a TIMESTAMP further down.
            if (SQL_TYPE_TIMESTAMP == in_left)
            {
                return (IsChar(in_right) || (SQL_DOUBLE == in_right) || IsDatetime(in_right)) ? SQL_TYPE_TIMESTAMP : NO_TYPE;
            }
            if (IsBinary(in_left) && IsBinary(in_right))
            {
                // Bytes compare with bytes, in the longer kind of the two.
                return ((SQL_LONGVARBINARY == in_left) || (SQL_LONGVARBINARY == in_right)) ? SQL_LONGVARBINARY : SQL_VARBINARY;
            }
            if ((IsBinary(in_left) && IsChar(in_right)) || (IsChar(in_left) && IsBinary(in_right)))
            {
                // Text beside bytes is read as its bytes (UTF-8), as the server reads it.
                const bool isLong = IsLong(in_left) || IsLong(in_right) || (SQL_LONGVARBINARY == in_left) || (SQL_LONGVARBINARY == in_right);
                return isLong ? SQL_LONGVARBINARY : SQL_VARBINARY;
            }
            // Bytes paired with bytes or with text have returned by now, so this refuses bytes
            // beside numbers, dates, intervals and GUIDs.
            if (IsBinary(in_left) || IsBinary(in_right))
            {
                return NO_TYPE;
            }
            if (IsChar(in_left) && IsChar(in_right))
            {
                return Later(COMPARED_CHARACTERS, in_left, in_right);
            }
            if (IsChar(in_left))
            {
                // Text takes the type of what it is compared with: VARCHAR with INTEGER compares
                // as INTEGER, and CHAR with GUID as GUID. The exception is long text beside a
                // number, where the number becomes text, so LONGVARCHAR with INTEGER is
                // LONGVARCHAR.
                return (IsLong(in_left) && IsNumeric(in_right)) ? in_left : in_right;
            }
            if (IsChar(in_right) && IsNumeric(in_left))
            {
                return IsLong(in_right) ? in_right : in_left;
            }
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                // A REAL meets a DOUBLE or an exact number in a DOUBLE, which holds both, as
                // the server compares them.
                const bool real = (SQL_REAL == in_left) || (SQL_REAL == in_right);
                const std::int16_t other = (SQL_REAL == in_left) ? in_right : in_left;
                // REAL with REAL does not match, since the other operand is then REAL itself, and
                // stays REAL through the order below. REAL with an integer also goes there and is
                // REAL.
                if (real && ((SQL_DOUBLE == other) || (SQL_FLOAT == other) || IsExact(other)))
                {
                    return SQL_DOUBLE;
                }
                return Later(COMPARED_NUMBERS, in_left, in_right);
            }
            if (IsNumeric(in_left) && (SQL_TYPE_TIMESTAMP == in_right))
            {
                // FLOAT is the one numeric type refused beside a TIMESTAMP on the right; beside a
                // DATE or TIME the next test accepts it with the other numbers.
                return (SQL_FLOAT == in_left) ? NO_TYPE : SQL_TYPE_TIMESTAMP;
            }
            if (IsNumeric(in_left) && ((SQL_TYPE_DATE == in_right) || (SQL_TYPE_TIME == in_right)))
            {
                return in_right;
            }
            // Among dates and times TIMESTAMP wins over DATE, and DATE over TIME. The tests for
            // TIME below give the same answers with the operands swapped.
            if (SQL_TYPE_DATE == in_left)
            {
                if (SQL_TYPE_TIMESTAMP == in_right)
                {
                    return SQL_TYPE_TIMESTAMP;
                }
                return (IsChar(in_right) || IsNumeric(in_right) || (SQL_TYPE_DATE == in_right) ||
                        (SQL_TYPE_TIME == in_right))
                           ? SQL_TYPE_DATE
                           : NO_TYPE;
            }
            if (SQL_TYPE_TIME == in_left)
            {
                if (SQL_TYPE_TIMESTAMP == in_right)
                {
                    return SQL_TYPE_TIMESTAMP;
                }
                if (SQL_TYPE_DATE == in_right)
                {
                    return SQL_TYPE_DATE;
                }
                return (IsChar(in_right) || IsNumeric(in_right) || (SQL_TYPE_TIME == in_right)) ? SQL_TYPE_TIME : NO_TYPE;
            }
            if (SQL_GUID == in_left)
            {
                return (IsChar(in_right) || (SQL_GUID == in_right)) ? SQL_GUID : NO_TYPE;
            }
            // Reached by an interval on the left with anything but an interval. With text on the
            // left instead, the pair has already taken the interval's type.
            return NO_TYPE;
        }

        // The longer kind wins, and equal kinds stay as they are: BINARY with BINARY is BINARY
        // here, whereas a comparison makes it VARBINARY.
        constexpr std::array<std::int16_t, 3> SET_BINARIES = {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};

        constexpr std::array<std::int16_t, 4> SET_INTEGERS = {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT};

        // Expects two numeric types with no BIT on the left, as SetOperationRule settles that case
        // itself. It keeps equal types where arithmetic would widen them: REAL with REAL stays
        // REAL and FLOAT with FLOAT stays FLOAT.
        constexpr std::int16_t SetNumbers(std::int16_t in_left, std::int16_t in_right)
        {
            if ((SQL_DOUBLE == in_left) || (SQL_DOUBLE == in_right))
            {
                return SQL_DOUBLE;
            }
            // A BIT column joins an integer or exact column without changing its type. Beside
            // FLOAT or REAL the result is DOUBLE. After this test neither operand is BIT.
            if (SQL_BIT == in_right)
            {
                return (IsInteger(in_left) || IsExact(in_left)) ? in_left : SQL_DOUBLE;
            }
            if (IsInteger(in_left) && IsInteger(in_right))
            {
                return Later(SET_INTEGERS, in_left, in_right);
            }
            if ((SQL_REAL == in_left) || (SQL_REAL == in_right))
            {
                return ((SQL_REAL == in_left) && (SQL_REAL == in_right)) ? SQL_REAL : SQL_DOUBLE;
            }
            if ((SQL_FLOAT == in_left) || (SQL_FLOAT == in_right))
            {
                const std::int16_t other = (SQL_FLOAT == in_left) ? in_right : in_left;
                return ((SQL_FLOAT == other) || IsExact(other)) ? SQL_FLOAT : SQL_DOUBLE;
            }
            if (IsExact(in_left) && IsExact(in_right))
            {
                return ((SQL_NUMERIC == in_left) && (SQL_NUMERIC == in_right)) ? SQL_NUMERIC : SQL_DECIMAL;
            }
            // One side is exact and the other an integer here, and the exact type wins in both
            // orders: INTEGER with NUMERIC is NUMERIC, as is NUMERIC with INTEGER.
            return IsExact(in_left) ? in_left : in_right;
        }

        constexpr std::int16_t SetOperationRule(std::int16_t in_left, std::int16_t in_right)
        {
            if (IsInterval(in_left) && IsInterval(in_right))
            {
                return CombineIntervals(in_left, in_right);
            }
            if (IsChar(in_left) && IsChar(in_right))
            {
                if (IsLong(in_left) || IsLong(in_right))
                {
                    return LongCharacter(in_left, in_right);
                }
                // Fixed-length text becomes variable-length, so columns of different lengths fit
                // one type: CHAR with CHAR gives VARCHAR, and CHAR with WCHAR gives WVARCHAR.
                return (IsWide(in_left) || IsWide(in_right)) ? SQL_WVARCHAR : SQL_VARCHAR;
            }
            if (IsBinary(in_left) && IsBinary(in_right))
            {
                return Later(SET_BINARIES, in_left, in_right);
            }
            // Must come before the numeric test, because SetNumbers has no case for a BIT on the
            // left. BIT with INTEGER has no type, while INTEGER with BIT is INTEGER.
            if (SQL_BIT == in_left)
            {
                return (SQL_BIT == in_right) ? SQL_BIT : NO_TYPE;
            }
            if (IsNumeric(in_left) && IsNumeric(in_right))
            {
                return SetNumbers(in_left, in_right);
            }
            if (IsDatetime(in_left) && IsDatetime(in_right))
            {
                // Equal types are kept first, since the line below would otherwise refuse DATE
                // with DATE. DATE with TIME has no type, and either of them with TIMESTAMP becomes
                // TIMESTAMP.
                if (in_left == in_right)
                {
                    return in_left;
                }
                return ((SQL_TYPE_TIMESTAMP == in_left) || (SQL_TYPE_TIMESTAMP == in_right)) ? SQL_TYPE_TIMESTAMP : NO_TYPE;
            }
            if ((SQL_GUID == in_left) && (SQL_GUID == in_right))
            {
                return SQL_GUID;
            }
            return NO_TYPE;
        }

        using Table = std::array<std::array<std::int16_t, TYPES>, TYPES>;

        // Calls the rule for all 36 by 36 pairs. The rule must be usable in a constant expression,
        // because the results initialise constexpr tables, and it must return NO_TYPE for a pair
        // it does not know.
        template <typename TRule>
        constexpr Table MakeTable(TRule in_rule)
        {
            Table table{};
            for (std::size_t left = 0; left < TYPES; ++left)
            {
                for (std::size_t right = 0; right < TYPES; ++right)
                {
                    // The left type picks the row. Swapping the two subscripts would still compile
                    // but would mirror every asymmetric rule.
                    table[left][right] = in_rule(TYPE_ORDER[left], TYPE_ORDER[right]);
                }
            }
            return table;
        }

        // The six tables, in the order addition, subtraction, multiplication, division,
        // comparison, set operation.
        constexpr Table ADDITION = MakeTable(AddRule);
        constexpr Table SUBTRACTION = MakeTable(SubtractRule);
        constexpr Table MULTIPLICATION = MakeTable(MultiplyRule);
        constexpr Table DIVISION = MakeTable(DivideRule);
        constexpr Table COMPARISON = MakeTable(ComparisonRule);
        constexpr Table SET_OPERATION = MakeTable(SetOperationRule);

        // These checks use positions in TYPE_ORDER: 3 is BIT, 6 INTEGER, 7 BIGINT, 19 DOUBLE, 29
        // MINUTE and 32 SECOND. They stop the build if one of these types moves or if its rule
        // changes its answer.
        static_assert(SQL_INTEGER == ADDITION[6][6], "INTEGER plus INTEGER is INTEGER");
        static_assert(SQL_BIGINT == MULTIPLICATION[6][7], "INTEGER times BIGINT is BIGINT");
        static_assert(SQL_DOUBLE == DIVISION[6][6], "INTEGER divided by INTEGER is DOUBLE");
        static_assert(SQL_INTERVAL_HOUR_TO_SECOND == ADDITION[32][29], "SECOND plus MINUTE spans the hour");
        static_assert(NO_TYPE == DIVISION[19][3], "DOUBLE divided by BIT has no type");

        /// The table of a lookup code; null for another code.
        constexpr const Table* TableOf(std::int32_t in_lookupCode)
        {
            switch (in_lookupCode)
            {
                case AE_LTC_ADD:
                    return &ADDITION;
                case AE_LTC_SUBTRACT:
                    return &SUBTRACTION;
                case AE_LTC_DIVIDE:
                    return &DIVISION;
                case AE_LTC_MULTIPLY:
                    return &MULTIPLICATION;
                case AE_LTC_COMPARISON:
                    return &COMPARISON;
                case AE_LTC_UNION:
                // The three set operations type their columns alike and share a table; their codes
                // stay distinct for the error text and the operator id.
                case AE_LTC_EXCEPT:
                case AE_LTC_INTERSECT:
                    return &SET_OPERATION;
                default:
                    return nullptr;
            }
        }

        // Ties the count to the last lookup code, so INTERSECT must stay 7. A code added after it
        // needs a case in TableOf and in the two switches at the end.
        static_assert(TABLE_COUNT == AE_LTC_INTERSECT + 1);

        kelvo_wstring TypeName(std::int16_t in_sqlType)
        {
            return kelvo_wstring(
                Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_sqlType));
        }

        /// The parameters of an unknown type: its name, then where it was refused.
        std::vector<Support::LocalizableString> UnknownTypeParams(std::int16_t in_sqlType, int in_line)
        {
            // The line number comes from the caller, since __LINE__ used here would name this
            // helper and not the place of the refusal.
            std::vector<Support::LocalizableString> params = SEMakeSourceParams(__FILE__, in_line);
            params.insert(params.begin(), Support::LocalizableString(TypeName(in_sqlType)));
            return params;
        }
    }

    // Gives the next signed type that holds the whole unsigned range: an unsigned TINYINT reaches
    // 255, past the signed maximum of 127, and fits SMALLINT. No integer type is wider than
    // BIGINT, so its unsigned values, up to 18446744073709551615, go to DECIMAL. Other types are
    // unchanged.
    std::int16_t AESqlTypesLookupTable::PromoteUnsignedType(std::int16_t in_sqlType)
    {
        switch (in_sqlType)
        {
            case SQL_TINYINT:
                return SQL_SMALLINT;
            case SQL_SMALLINT:
                return SQL_INTEGER;
            case SQL_INTEGER:
                return SQL_BIGINT;
            case SQL_BIGINT:
                return SQL_DECIMAL;
            default:
                return in_sqlType;
        }
    }

    std::size_t AESqlTypesLookupTable::GetIndexForType(std::int16_t in_sqlType)
    {
        std::int16_t type = in_sqlType;
        // Maps the older ODBC date and time codes to the SQL_TYPE_ codes, the only ones TYPE_ORDER
        // and the rules know. Without this step a column described by the older code would be
        // refused as unknown.
        switch (in_sqlType)
        {
            case SQL_DATE:
                type = SQL_TYPE_DATE;
                break;
            case SQL_TIME:
                type = SQL_TYPE_TIME;
                break;
            case SQL_TIMESTAMP:
                type = SQL_TYPE_TIMESTAMP;
                break;
            default:
                break;
        }
        const int index = Rank(TYPE_ORDER, type);
        // Has to be tested before the cast below, which would turn -1 into a huge index. The error
        // names the type as the caller passed it, not the mapped one.
        if (index < 0)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), UnknownTypeParams(in_sqlType, __LINE__));
        }
        return static_cast<std::size_t>(index);
    }

    // The inverse of GetIndexForType for positions 0 to 35. A type given by an older date code
    // comes back as its SQL_TYPE_ form.
    std::int16_t AESqlTypesLookupTable::GetTypeForIndex(std::size_t in_index)
    {
        if (in_index >= TYPES)
        {
            SETHROW_INVALID_ARG();
        }
        return TYPE_ORDER[in_index];
    }

    // Gives the raw cell, so a pair without a type is returned as INVALID_ENTRY and the caller
    // must test for it. Only an unknown code or a position outside the table is an error here.
    std::int16_t AESqlTypesLookupTable::GetTableEntry(std::int32_t in_lookupCode, std::size_t in_leftIndex, std::size_t in_rightIndex)
    {
        const Table* table = TableOf(in_lookupCode);
        if ((nullptr == table) || (in_leftIndex >= TYPES) || (in_rightIndex >= TYPES))
        {
            SETHROW_INVALID_ARG();
        }
        return (*table)[in_leftIndex][in_rightIndex];
    }

    std::int16_t AESqlTypesLookupTable::GetEntry(
        std::int32_t in_lookupCode,
        const Support::SqlTypeMetadata& in_left,
        const Support::SqlTypeMetadata& in_right)
    {
        return GetEntry(in_lookupCode, in_left.GetSqlType(), in_left.IsUnsigned(), in_right.GetSqlType(), in_right.IsUnsigned());
    }

    std::int16_t AESqlTypesLookupTable::GetEntry(
        std::int32_t in_lookupCode,
        std::int16_t in_leftType,
        bool in_leftUnsigned,
        std::int16_t in_rightType,
        bool in_rightUnsigned)
    {
        std::int16_t left = in_leftType;
        std::int16_t right = in_rightType;
        // Two unsigned operands are not widened and look up like signed ones. With mixed signs,
        // unsigned INTEGER plus INTEGER reads the cell for BIGINT and INTEGER and gives BIGINT;
        // unsigned BIGINT plus INTEGER reads DECIMAL and INTEGER and gives DECIMAL.
        if (in_leftUnsigned != in_rightUnsigned)
        {
            // Only the unsigned side widens, so that its whole range fits the signed type.
            if (in_leftUnsigned)
            {
                left = PromoteUnsignedType(left);
            }
            else
            {
                right = PromoteUnsignedType(right);
            }
        }
        const std::size_t leftIndex = GetIndexForType(left);
        const std::size_t rightIndex = GetIndexForType(right);
        const std::int16_t entry = GetTableEntry(in_lookupCode, leftIndex, rightIndex);
        if (NO_TYPE == entry)
        {
            // The message names the types after widening, so an unsigned INTEGER refused beside a
            // signed type appears as BIGINT.
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INCOMP_BINARY_OPERAND_TYPES),
                AEMakeTextParams({TypeName(left), TypeName(right), GetStringForLUTCode(in_lookupCode)}));
        }
        return entry;
    }

    // Supplies the operation name that GetEntry puts in its error message. It accepts the same
    // eight codes as TableOf, so a code that passed the table lookup has a name here.
    kelvo_wstring AESqlTypesLookupTable::GetStringForLUTCode(std::int32_t in_lookupCode)
    {
        switch (in_lookupCode)
        {
            case AE_LTC_ADD:
                return kelvo_wstring(u"binary plus");
            case AE_LTC_SUBTRACT:
                return kelvo_wstring(u"binary minus");
            case AE_LTC_DIVIDE:
                return kelvo_wstring(u"divide");
            case AE_LTC_MULTIPLY:
                return kelvo_wstring(u"multiply");
            case AE_LTC_COMPARISON:
                return kelvo_wstring(u"boolean operation");
            case AE_LTC_UNION:
                return kelvo_wstring(u"union");
            case AE_LTC_EXCEPT:
                return kelvo_wstring(u"except");
            case AE_LTC_INTERSECT:
                return kelvo_wstring(u"intersect");
            default:
                SETHROW_INVALID_ARG();
        }
    }

    // AE_LTC_COMPARISON is not mapped: it stands for comparisons in general, so it ends in the
    // invalid-argument error together with unknown codes. Callers must handle comparisons before
    // they ask.
    std::int32_t AESqlTypesLookupTable::LUTCodeToOperatorID(std::int32_t in_lookupCode)
    {
        switch (in_lookupCode)
        {
            case AE_LTC_ADD:
                return SE_OP_ADD;
            case AE_LTC_SUBTRACT:
                return SE_OP_SUBTRACT;
            case AE_LTC_DIVIDE:
                return SE_OP_DIVIDE;
            case AE_LTC_MULTIPLY:
                return SE_OP_MULTIPLY;
            case AE_LTC_UNION:
                return SE_OP_UNION;
            case AE_LTC_EXCEPT:
                return SE_OP_EXCEPT;
            case AE_LTC_INTERSECT:
                return SE_OP_INTERSECT;
            default:
                SETHROW_INVALID_ARG();
        }
    }
}
