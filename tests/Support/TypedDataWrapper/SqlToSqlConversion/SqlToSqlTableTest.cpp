/*
 * Checks the table of SQL to SQL converters against a second copy written by hand. Expected sorts
 * both type numbers into families and picks the converter class for the pair, with helper
 * templates for the cells that depend on a number's representation. The static assertions count
 * the supported cells of chosen rows and of the whole table at compile time. The first test then
 * walks the full square of type numbers and compares support, availability and the dynamic class
 * of the converter with Expected; the second checks the error raised for pairs that have no
 * converter.
 */
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCells.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlTextParseConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntoIntervalConverters.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        // A transcription of the converter table kept apart from the table's own code: the
        // rows as they are written down, each naming the class of its cells. A null type
        // marks a supported pair of a family this build leaves empty; "no pair" is NONE_PAIR.
        const std::type_info* const NONE_PAIR = &typeid(void);

        // Groups types that share a rule in Expected. The two interval families are kept apart
        // because an interval converts to another one within its own family, and OTHER takes the
        // numbers that belong to no type of the table.
        enum Family { CHR, WCHR, BIT, BIN, EXACT, INT, APPROX, DATE, TIME, TS, DT_IVL, YM_IVL, GUID, OTHER };

        // The numbers are written out and not taken from the TDW constants, so renumbering a type
        // shows up as a failed comparison.
        Family FamilyOf(int in_t)
        {
            switch (in_t)
            {
                case 39: case 40: case 41: return CHR;
                case 42: case 43: case 44: return WCHR;
                case 45: return BIT;
                case 46: case 47: case 48: return BIN;
                case 49: case 50: return EXACT;
                case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58: return INT;
                case 59: case 60: case 61: return APPROX;
                case 62: return DATE;
                case 63: return TIME;
                case 64: return TS;
                case 74: case 76: case 77: return YM_IVL;
                case 78: return GUID;
                // 74, 76 and 77 have been returned as YM_IVL above, so the range leaves 65 to 73
                // and 75 for DT_IVL. Numbers below 39 or above 78 end as OTHER.
                default: return (in_t >= 65 && in_t <= 77) ? DT_IVL : OTHER;
            }
        }

        // Expected classes of the integer pairs, by source (rows) and target (columns):
        // stinyint, utinyint, ssmallint, usmallint, sinteger, uinteger, sbigint, ubigint.
        template <typename S, typename T>
        const std::type_info& IntegerPair(char in_rule)
        {
            // The letters come from INTEGER_RULES. 'C' has no case here, as IntegerRow turns it
            // into a copy class first; if it got this far it would be answered with the range
            // class.
            switch (in_rule)
            {
                case 'W': return typeid(NumToNumCvt<S, T>);
                case 'X': return typeid(NumToNumMaxCvt<S, T>);
                case 'N': return typeid(NumToNumMinCvt<S, T>);
                default: return typeid(NumToNumRangeCvt<S, T>);
            }
        }

        // The letter follows from the two value ranges. W stands where the target holds each
        // source value, N where just negative values can miss, X where just large ones can, R
        // where both can, and C on the diagonal. For example, short to unsigned char is row 2,
        // column 1, an R, since both -1 and 300 fail; short to unsigned short is an N, because no
        // positive short is too large.
        constexpr const char* INTEGER_RULES[8] = {
            // to: s8  u8  s16 u16 s32 u32 s64 u64
            "CNWNWNWN",  // from signed char
            "XCWWWWWW",  // from unsigned char
            "RRCNWNWN",  // from short
            "XXXCWWWW",  // from unsigned short
            "RRRRCNWN",  // from int
            "XXXXXCWW",  // from unsigned int
            "RRRRRRCN",  // from signed 64-bit
            "XXXXXXXC",  // from unsigned 64-bit
        };

        // Fixes the target type of the pair while S, the source type, comes from the caller.
        // Numbers other than 51 to 57 are taken as unsigned 64-bit, so the caller must have
        // established that the target is an integer type.
        template <typename S>
        const std::type_info& FromIntegerTo(int in_t, char in_rule)
        {
            switch (in_t)
            {
                case 51: return IntegerPair<S, std::int8_t>(in_rule);
                case 52: return IntegerPair<S, std::uint8_t>(in_rule);
                case 53: return IntegerPair<S, std::int16_t>(in_rule);
                case 54: return IntegerPair<S, std::uint16_t>(in_rule);
                case 55: return IntegerPair<S, std::int32_t>(in_rule);
                case 56: return IntegerPair<S, std::uint32_t>(in_rule);
                case 57: return IntegerPair<S, std::int64_t>(in_rule);
                default: return IntegerPair<S, std::uint64_t>(in_rule);
            }
        }

        // The representation-indexed instances: T names the target representation.
        template <template <typename> class C>
        const std::type_info& ByNumber(int in_t)
        {
            switch (in_t)
            {
                case 51: return typeid(C<std::int8_t>);
                case 52: return typeid(C<std::uint8_t>);
                case 53: return typeid(C<std::int16_t>);
                case 54: return typeid(C<std::uint16_t>);
                case 55: return typeid(C<std::int32_t>);
                case 56: return typeid(C<std::uint32_t>);
                case 57: return typeid(C<std::int64_t>);
                case 58: return typeid(C<std::uint64_t>);
                case 59: return typeid(C<float>);
                case 49: case 50: return typeid(C<TDWExactNumericType>);
                // Meant for 60 and 61, which are both stored as double. Any other number would end
                // here too, so callers have to sort out text, date and interval targets before
                // they ask.
                default: return typeid(C<double>);
            }
        }

        // Gives the expected class for an integer source, where S must be the representation of
        // type number in_row. Intervals, dates and GUID are answered by Expected beforehand.
        template <typename S>
        const std::type_info& IntegerRow(int in_row, int in_t)
        {
            const int r = in_row - 51;
            switch (FamilyOf(in_t))
            {
                case BIN: return typeid(FixedToBinaryCvt<S>);
                case CHR: return typeid(IntToCharCvt<S>);
                case WCHR: return typeid(IntToWCharCvt<S>);
                case BIT: return typeid(NumToBitCvt<S>);
                case EXACT: return typeid(NumToVEKExactNumCvt<S>);
                case APPROX: return (59 == in_t) ? typeid(NumToNumCvt<S, float>) : typeid(NumToNumCvt<S, double>);
                case INT:
                {
                    const char rule = INTEGER_RULES[r][in_t - 51];
                    if ('C' == rule)
                    {
                        // A copy depends on the width and not on the sign, so neighbouring signed
                        // and unsigned types share a class. Dividing the row index by two finds
                        // it: 55 and 56 have the indexes 4 and 5, and both give entry 2, the int
                        // copy.
                        static const std::type_info* const copies[4] = {&typeid(FixedCopyCvt<unsigned char>),
                            &typeid(FixedCopyCvt<short>), &typeid(FixedCopyCvt<int>), &typeid(FixedCopyCvt<std::int64_t>)};
                        return *copies[r / 2];
                    }
                    return FromIntegerTo<S>(in_t, rule);
                }
                default: return typeid(void);
            }
        }

        // The counterpart of IntegerRow for floating sources: S is float for row 59 and double for
        // rows 60 and 61. Each integer target has the same class template, without the W, X, N and
        // R split used between integers.
        template <typename S>
        const std::type_info& ApproxRow(int in_row, int in_t)
        {
            switch (FamilyOf(in_t))
            {
                case BIN: return typeid(FixedToBinaryCvt<S>);
                case CHR: return typeid(ApproxNumToCharCvt<S>);
                case WCHR: return typeid(ApproxNumToWCharCvt<S>);
                case BIT: return typeid(ApproxNumToBitCvt<S>);
                case EXACT: return typeid(NumToVEKExactNumCvt<S>);
                case INT:
                    // The default returns as well, so control can't run on into the APPROX case
                    // below.
                    switch (in_t)
                    {
                        case 51: return typeid(ApproxNumToNumCvt<S, std::int8_t>);
                        case 52: return typeid(ApproxNumToNumCvt<S, std::uint8_t>);
                        case 53: return typeid(ApproxNumToNumCvt<S, std::int16_t>);
                        case 54: return typeid(ApproxNumToNumCvt<S, std::uint16_t>);
                        case 55: return typeid(ApproxNumToNumCvt<S, std::int32_t>);
                        case 56: return typeid(ApproxNumToNumCvt<S, std::uint32_t>);
                        case 57: return typeid(ApproxNumToNumCvt<S, std::int64_t>);
                        default: return typeid(ApproxNumToNumCvt<S, std::uint64_t>);
                    }
                case APPROX:
                    // Equal representations are copied, and the float copy uses the int class
                    // because it has the same four bytes. FLOAT and DOUBLE are one representation,
                    // so the pairs between them are copies too. Only double to float has a class
                    // of its own, DoubleToSingleCvt, as that is the direction that can lose
                    // digits.
                    if (59 == in_row)
                    {
                        return (59 == in_t) ? typeid(FixedCopyCvt<int>) : typeid(NumToNumCvt<float, double>);
                    }
                    return (59 == in_t) ? typeid(DoubleToSingleCvt) : typeid(FixedCopyCvt<double>);
                default: return typeid(void);
            }
        }

        /// Text into each of the 13 interval types (one class per target type).
        template <typename S, int... Ts>
        const std::type_info& CharToIntervalOf(int in_t, std::integer_sequence<int, Ts...>)
        {
            // The target type is a template argument, so it can't be taken from in_t at run time.
            // The pack expansion makes one entry per interval type in number order, and in_t picks
            // one: 75 minus 65 is entry 10. in_t must lie from 65 to 77, since the index is not
            // checked.
            const std::type_info* const classes[] = {&typeid(CharToIntervalCvt<S, TDW_SQL_INTERVAL_DAY + Ts>)...};
            return *classes[in_t - TDW_SQL_INTERVAL_DAY];
        }

        template <typename S>
        const std::type_info& TextToInterval(int in_t)
        {
            // 13 is the number of types from 65 to 77 and has to cover that range, or the index in
            // CharToIntervalOf would run past the array.
            return CharToIntervalOf<S>(in_t, std::make_integer_sequence<int, 13>());
        }

        /// A number of representation S into an interval: a single field (DAY 65, HOUR 69,
        /// MINUTE 72, MONTH 74, YEAR 76), SECOND (75), or a multi-field type (none possible).
        template <typename S>
        const std::type_info& NumberToInterval(int in_t)
        {
            const bool single = (65 == in_t) || (69 == in_t) || (72 == in_t) || (74 == in_t) || (76 == in_t);
            // Multi-field targets are settled first and have the same class for each source
            // representation. After this line the target is a single field or SECOND.
            if (!single && (75 != in_t)) return typeid(NumToIntervalCvt);
            // A floating source has one class for both single fields and SECOND. The constexpr
            // branch also keeps the two classes below from being named with a floating S.
            if constexpr (std::is_floating_point_v<S>) return typeid(ApproxNumToSingleFieldIntervalCvt<S>);
            else if (single) return typeid(NumToSingleFieldIntervalCvt<S>);
            else return typeid(NumToSecondIntervalCvt<S>);
        }

        // One-parameter aliases that can be handed to ByNumber, which expects a template taking
        // just the target representation.
        template <typename T> using CharToNumOf = CharToNumCvt<T>;
        template <typename T> using WCharToNumOf = WCharToNumCvt<T>;

        /// The built class of the cell, NONE_PAIR without a converter, null for a pair left to
        /// the families not built yet.
        const std::type_info* Expected(int in_s, int in_t)
        {
            const Family s = FamilyOf(in_s);
            const Family t = FamilyOf(in_t);
            if ((OTHER == s) || (OTHER == t))
            {
                return NONE_PAIR;
            }
            const bool toInterval = (DT_IVL == t) || (YM_IVL == t);
            // GUID is counted here as well, because bit, exact, integer and floating sources have
            // no converter to it either, and one test then rules out the four families together.
            const bool toDateTime = (DATE == t) || (TIME == t) || (TS == t) || (GUID == t);
            switch (s)
            {
                case CHR:
                case WCHR:
                {
                    const bool wide = (WCHR == s);
                    if (BIT == t) return wide ? &typeid(CharToBitCvt<WideText>) : &typeid(CharToBitCvt<NarrowText>);
                    if (EXACT == t) return wide ? &typeid(CharToExactNumCvt<WideText>) : &typeid(CharToExactNumCvt<NarrowText>);
                    // Floating targets have parse classes of their own and leave in the inner
                    // block, so ByNumber is reached here with integer targets alone.
                    if (INT == t || APPROX == t)
                    {
                        if (APPROX == t)
                        {
                            if (59 == in_t) return wide ? &typeid(WCharToApproxNumCvt<float>) : &typeid(CharToApproxNumCvt<float>);
                            return wide ? &typeid(WCharToApproxNumCvt<double>) : &typeid(CharToApproxNumCvt<double>);
                        }
                        return wide ? &ByNumber<WCharToNumOf>(in_t) : &ByNumber<CharToNumOf>(in_t);
                    }
                    // The class depends on the width of the source text only; narrow and wide
                    // targets have the same one.
                    if (CHR == t || WCHR == t) return wide ? &typeid(CharToCharCvt<WideText>) : &typeid(CharToCharCvt<NarrowText>);
                    if (BIN == t) return wide ? &typeid(VarLenToBinCvt<WideText>) : &typeid(VarLenToBinCvt<NarrowText>);
                    if (DATE == t) return wide ? &typeid(CharToDateCvt<WideText>) : &typeid(CharToDateCvt<NarrowText>);
                    if (TIME == t) return wide ? &typeid(CharToTimeCvt<WideText>) : &typeid(CharToTimeCvt<NarrowText>);
                    if (TS == t) return wide ? &typeid(CharToTimestampCvt<WideText>) : &typeid(CharToTimestampCvt<NarrowText>);
                    if (GUID == t) return wide ? &typeid(CharToGuidCvt<WideText>) : &typeid(CharToGuidCvt<NarrowText>);
                    // The tests above have taken the other families, so an interval target is what
                    // remains.
                    return wide ? &TextToInterval<WideText>(in_t) : &TextToInterval<NarrowText>(in_t);
                }
                case BIT:
                    if (toDateTime) return NONE_PAIR;
                    if (CHR == t) return &typeid(BitCvt<NarrowText>);
                    if (WCHR == t) return &typeid(BitCvt<WideText>);
                    if (BIN == t) return &typeid(BitCvt<BinaryBytes>);
                    if (BIT == t) return &typeid(FixedCopyCvt<unsigned char>);
                    // A bit converts to an interval as an unsigned byte. This has to come before
                    // ByNumber, which would answer an interval type with its double class.
                    if (toInterval) return &NumberToInterval<std::uint8_t>(in_t);
                    return &ByNumber<BitCvt>(in_t);
                case BIN:
                    if (CHR == t) return &typeid(BinaryCvt<NarrowText>);
                    if (WCHR == t) return &typeid(BinaryCvt<WideText>);
                    // Binary sources reach text and binary targets and nothing else, which makes
                    // the nine cells asserted for these rows below.
                    return (BIN == t) ? &typeid(BinaryCopyCvt) : NONE_PAIR;
                case EXACT:
                    if (toDateTime) return NONE_PAIR;
                    if (CHR == t) return &typeid(VEKExactNumToCharCvt);
                    if (WCHR == t) return &typeid(VEKExactNumToWCharCvt);
                    if (BIT == t) return &typeid(NumToBitCvt<TDWExactNumericType>);
                    if (EXACT == t) return &typeid(VEKExactNumToVEKExactNumCvt);
                    if (BIN == t) return &typeid(FixedToBinaryCvt<TDWExactNumericType>);
                    if (INT == t || APPROX == t) return &ByNumber<VEKExactNumToNumCvt>(in_t);
                    return &NumberToInterval<TDWExactNumericType>(in_t);
                case INT:
                case APPROX:
                {
                    if (toDateTime) return NONE_PAIR;
                    const int r = in_s;
                    // Intervals are handled before the row functions, which have no case for them
                    // and would report the pair as unsupported.
                    if (toInterval)
                    {
                        switch (in_s)
                        {
                            case 51: return &NumberToInterval<std::int8_t>(in_t);
                            case 52: return &NumberToInterval<std::uint8_t>(in_t);
                            case 53: return &NumberToInterval<std::int16_t>(in_t);
                            case 54: return &NumberToInterval<std::uint16_t>(in_t);
                            case 55: return &NumberToInterval<std::int32_t>(in_t);
                            case 56: return &NumberToInterval<std::uint32_t>(in_t);
                            case 57: return &NumberToInterval<std::int64_t>(in_t);
                            case 58: return &NumberToInterval<std::uint64_t>(in_t);
                            case 59: return &NumberToInterval<float>(in_t);
                            default: return &NumberToInterval<double>(in_t);
                        }
                    }
                    switch (in_s)
                    {
                        case 51: return &IntegerRow<std::int8_t>(r, in_t);
                        case 52: return &IntegerRow<std::uint8_t>(r, in_t);
                        case 53: return &IntegerRow<std::int16_t>(r, in_t);
                        case 54: return &IntegerRow<std::uint16_t>(r, in_t);
                        case 55: return &IntegerRow<std::int32_t>(r, in_t);
                        case 56: return &IntegerRow<std::uint32_t>(r, in_t);
                        case 57: return &IntegerRow<std::int64_t>(r, in_t);
                        case 58: return &IntegerRow<std::uint64_t>(r, in_t);
                        case 59: return &ApproxRow<float>(r, in_t);
                        default: return &ApproxRow<double>(r, in_t);
                    }
                }
                case DATE:
                    if (BIN == t) return &typeid(FixedToBinaryCvt<TDWDate>);
                    // A date to a date is a plain copy, while time to time and timestamp to
                    // timestamp below name converter classes. A date reaches a timestamp but not a
                    // time.
                    if (DATE == t) return &typeid(FixedCopyCvt<TDWDate>);
                    if (CHR == t) return &typeid(DateCvt<NarrowText>);
                    if (WCHR == t) return &typeid(DateCvt<WideText>);
                    if (TS == t) return &typeid(DateCvt<TDWTimestamp>);
                    return (CHR == t || WCHR == t || BIN == t || DATE == t || TS == t) ? nullptr : NONE_PAIR;
                case TIME:
                    if (BIN == t) return &typeid(FixedToBinaryCvt<TDWTime>);
                    if (CHR == t) return &typeid(TimeCvt<NarrowText>);
                    if (WCHR == t) return &typeid(TimeCvt<WideText>);
                    if (TIME == t) return &typeid(TimeCvt<TDWTime>);
                    if (TS == t) return &typeid(TimeCvt<TDWTimestamp>);
                    return (CHR == t || WCHR == t || BIN == t || TIME == t || TS == t) ? nullptr : NONE_PAIR;
                case TS:
                    if (BIN == t) return &typeid(FixedToBinaryCvt<TDWTimestamp>);
                    if (CHR == t) return &typeid(TimestampCvt<NarrowText>);
                    if (WCHR == t) return &typeid(TimestampCvt<WideText>);
                    if (DATE == t) return &typeid(TimestampCvt<TDWDate>);
                    if (TIME == t) return &typeid(TimestampCvt<TDWTime>);
                    if (TS == t) return &typeid(TimestampCvt<TDWTimestamp>);
                    return (CHR == t || WCHR == t || BIN == t || DATE == t || TIME == t || TS == t) ? nullptr : NONE_PAIR;
                case DT_IVL:
                case YM_IVL:
                    if (CHR == t) return &typeid(IntervalToCharCvt<NarrowText>);
                    if (WCHR == t) return &typeid(IntervalToCharCvt<WideText>);
                    if (BIN == t) return &typeid(IntervalToBinaryCvt);
                    // Exact and integer targets are supported, floating ones are not:
                    // TDW_SQL_INTERVAL_HOUR to TDW_SQL_REAL is one of the refused pairs in the
                    // second test.
                    if (INT == t || EXACT == t) return &ByNumber<IntervalToNumberCvt>(in_t);
                    // Comparing families lets DAY convert to HOUR or SECOND, but not to MONTH or
                    // YEAR.
                    return (s == t) ? &typeid(IntervalToIntervalCvt) : NONE_PAIR;
                default:  // GUID
                    if (CHR == t) return &typeid(GuidToCharCvt<NarrowText>);
                    if (WCHR == t) return &typeid(GuidToCharCvt<WideText>);
                    return (GUID == t) ? &typeid(FixedCopyCvt<TDWGuid>) : NONE_PAIR;
            }
        }

        // Row counts of the table, as written down.
        constexpr int RowCount(int in_s)
        {
            // Counts from SqlToSqlCells::ClassOf, the table under test, and not from Expected.
            // Being constexpr, it lets a wrong row stop the build before a test runs.
            int count = 0;
            for (int t = 0; t < TDW_TYPE_COUNT; ++t)
            {
                count += (SqlToSqlClass::NONE != SqlToSqlCells::ClassOf(in_s, t)) ? 1 : 0;
            }
            return count;
        }

        // 40 is the sum of 6 text, 1 bit, 3 binary, 2 exact, 8 integer, 3 floating, 3 date and
        // time, 13 interval and 1 GUID targets. The numeric and bit rows lack the date, time,
        // timestamp and GUID targets, which leaves 36.
        static_assert(40 == RowCount(TDW_SQL_CHAR) && 40 == RowCount(TDW_SQL_WLONGVARCHAR));
        static_assert(36 == RowCount(TDW_SQL_BIT));
        static_assert(9 == RowCount(TDW_SQL_BINARY) && 9 == RowCount(TDW_SQL_LONGVARBINARY));
        static_assert(36 == RowCount(TDW_SQL_NUMERIC) && 36 == RowCount(TDW_SQL_DECIMAL));
        static_assert(36 == RowCount(TDW_SQL_STINYINT) && 36 == RowCount(TDW_SQL_UBIGINT));
        static_assert(36 == RowCount(TDW_SQL_REAL) && 36 == RowCount(TDW_SQL_DOUBLE));
        static_assert(11 == RowCount(TDW_SQL_TYPE_DATE) && 11 == RowCount(TDW_SQL_TYPE_TIME));
        static_assert(12 == RowCount(TDW_SQL_TYPE_TIMESTAMP));
        // Both kinds of interval reach 6 text, 3 binary, 8 integer and 2 exact types, 19 in total.
        // The day-time family adds its own 10 types and the year-month family its 3, giving 29 and
        // 22.
        static_assert(29 == RowCount(TDW_SQL_INTERVAL_DAY) && 29 == RowCount(TDW_SQL_INTERVAL_MINUTE_TO_SECOND));
        static_assert(22 == RowCount(TDW_SQL_INTERVAL_MONTH) && 22 == RowCount(TDW_SQL_INTERVAL_YEAR_TO_MONTH));
        static_assert(7 == RowCount(TDW_SQL_GUID));
        // Numbers outside the known types must give an empty row, also when they lie past either
        // end of the type numbers in use.
        static_assert(0 == RowCount(79) && 0 == RowCount(80) && 0 == RowCount(TDW_SQL_CHAR - 1));
        // The total over the rows: 240 for text, 36 for bit, 27 for binary, 72 for exact, 288 for
        // integers, 108 for floating types, 34 for date, time and timestamp, 356 for intervals and
        // 7 for GUID. A new pair changes this number, its row count and the count in the test
        // below.
        static_assert(1168 == SqlToSqlCells::CountCells(false));
    }

    // Visits unused type numbers too, so a converter registered for a pair outside the table is
    // found as well. Support by ClassOf and presence in the factory are checked separately,
    // because Expected can mark a pair as supported but not built by returning null.
    TEST(SqlToSqlTableTest, EveryCellMakesTheTranscribedClassOrNone)
    {
        SqlConverterFactory& factory = SqlToSqlTest::Factory();
        int supported = 0;
        int built = 0;
        for (int s = 0; s < TDW_TYPE_COUNT; ++s)
        {
            for (int t = 0; t < TDW_TYPE_COUNT; ++t)
            {
                const std::type_info* expected = Expected(s, t);
                SCOPED_TRACE(std::to_string(s) + " -> " + std::to_string(t));
                EXPECT_EQ(NONE_PAIR != expected, SqlToSqlClass::NONE != SqlToSqlCells::ClassOf(s, t));
                supported += (NONE_PAIR != expected) ? 1 : 0;
                const bool isBuilt = (nullptr != expected) && (NONE_PAIR != expected);
                // This one is an ASSERT because the steps below make holders and a converter for
                // the pair, which is pointless once the factory disagrees about it.
                ASSERT_EQ(isBuilt, factory.HasSqlToSqlConverter(static_cast<TDWType>(s), static_cast<TDWType>(t)));
                if (!isBuilt)
                {
                    continue;
                }
                ++built;
                SqlToSqlTest::Holder source = SqlToSqlTest::Make(s);
                SqlToSqlTest::Holder target = SqlToSqlTest::Make(t);
                const std::unique_ptr<ISqlToSqlConverter> converter = SqlToSqlTest::ConverterFor(source, target);
                ASSERT_NE(nullptr, converter);
                // typeid on the dereferenced pointer gives the class of the object and not the
                // interface. Comparing the names as strings puts both classes into the message
                // when they differ.
                EXPECT_EQ(std::string(expected->name()), std::string(typeid(*converter).name()));
            }
        }
        EXPECT_EQ(1168, supported);
        // Compares the converters met in the loop with the table's own count of built cells, so
        // the two can't drift apart unseen.
        EXPECT_EQ(SqlToSqlCells::CountCells(true), built);
    }

    // The names in the error are the SQL names, source first, and need not match the constant:
    // TDW_SQL_SINTEGER is reported as SQL_INTEGER.
    TEST(SqlToSqlTableTest, PairsWithoutAConverterNameBothTypes)
    {
        struct Case
        {
            int m_source;
            int m_target;
            const char* m_names[2];
        };
        const Case cases[] = {
            {TDW_SQL_GUID, TDW_SQL_BINARY, {"SQL_GUID", "SQL_BINARY"}},
            {TDW_SQL_TYPE_DATE, TDW_SQL_TYPE_TIME, {"SQL_TYPE_DATE", "SQL_TYPE_TIME"}},
            {TDW_SQL_DOUBLE, TDW_SQL_TYPE_DATE, {"SQL_DOUBLE", "SQL_TYPE_DATE"}},
            {TDW_SQL_BIT, TDW_SQL_GUID, {"SQL_BIT", "SQL_GUID"}},
            {TDW_SQL_BINARY, TDW_SQL_SINTEGER, {"SQL_BINARY", "SQL_INTEGER"}},
            {TDW_SQL_INTERVAL_HOUR, TDW_SQL_REAL, {"SQL_INTERVAL_HOUR", "SQL_REAL"}},
        };
        for (const Case& c : cases)
        {
            SqlToSqlTest::Holder source = SqlToSqlTest::Make(c.m_source);
            SqlToSqlTest::Holder target = SqlToSqlTest::Make(c.m_target);
            const Testing::RaisedError error = Testing::CatchError([&] { SqlToSqlTest::ConverterFor(source, target); });
            EXPECT_EQ("DataConvAlgorithmNotSupported", error.m_key);
            EXPECT_EQ((std::vector<std::string>{c.m_names[0], c.m_names[1]}), error.m_parameters);
            // Asks a second time because the caught error above is compared by key and parameters,
            // while this line pins down the exception type.
            EXPECT_THROW(SqlToSqlTest::ConverterFor(source, target), InvalidTypeConversionException);
        }
    }
}
