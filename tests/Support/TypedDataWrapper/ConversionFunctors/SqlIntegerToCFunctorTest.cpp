/*
 * Checks how integers of each SQL width and sign convert to C integers, text, bits, doubles,
 * numerics and intervals. The test cases call Convert with a source value, its size and a target
 * capacity, then look at the returned Outcome: the reported length, the posted result as a code
 * with a suffix, and the target's bytes. The integer cells are generated by templates from one
 * shared list of boundary values, while the other targets use small tables or single cases. Bytes
 * compared with POISON are those the conversion must not have written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        using Int128 = __int128;

        /// The values tried on every integer cell: each width's bounds and their neighbours.
        const std::vector<Int128>& BoundaryValues()
        {
            // The list is built on the first call and then shared, so the returned reference stays
            // valid. It has 40 entries: four small values and three around each of twelve bounds.
            // 128 bits are needed because INT64_MIN - 1 and UINT64_MAX + 1 fit no 64-bit type.
            static const std::vector<Int128> values = [] {
                std::vector<Int128> v = {0, 1, -1, 2};
                const Int128 bounds[] = {
                    INT8_MIN, INT8_MAX, UINT8_MAX, INT16_MIN, INT16_MAX, UINT16_MAX, INT32_MIN, INT32_MAX,
                    UINT32_MAX, INT64_MIN, INT64_MAX, static_cast<Int128>(UINT64_MAX)};
                for (Int128 b : bounds)
                {
                    v.push_back(b - 1);
                    v.push_back(b);
                    v.push_back(b + 1);
                }
                return v;
            }();
            return values;
        }

        // Gives the result expected for a target range: suffix 1 below it, suffix 0 above it, and
        // empty inside, both ends included. For an int8_t target, -129 gives "22003/1", 128 gives
        // "22003/0" and 127 gives "".
        std::string Expected(Int128 in_value, Int128 in_min, Int128 in_max)
        {
            if (in_value < in_min)
            {
                return "22003/1";
            }
            if (in_value > in_max)
            {
                return "22003/0";
            }
            return "";
        }

        // S and C choose the conversion, while TS and TC are the C++ types used for the sizes,
        // limits and copies. Each pair must describe the same type, or the sizes and the expected
        // range would be wrong.
        template <TDWType S, TDWType C, typename TS, typename TC>
        void CheckIntegerCell()
        {
            for (Int128 value : BoundaryValues())
            {
                // Values the source type can't hold are skipped, as the cast below would change
                // them: -1 is not tried on uint8_t, for example. The comparison is done in 128
                // bits, so signed and unsigned limits mix without wrapping.
                if ((value < std::numeric_limits<TS>::min()) || (value > std::numeric_limits<TS>::max()))
                {
                    continue;
                }
                const TS source = static_cast<TS>(value);
                const Outcome out = Convert<S, C>(&source, sizeof(TS), sizeof(TC));
                // std::to_string has no overload for __int128, so the value goes through long
                // double; this affects the trace text alone.
                SCOPED_TRACE(std::to_string(S) + " -> " + std::to_string(C) + " value " + std::to_string(static_cast<long double>(value)));
                // The length is the target's size even when the value is out of range.
                EXPECT_EQ(static_cast<std::int32_t>(sizeof(TC)), out.m_length);
                // A one-byte source going to TDW_C_TINYINT is expected to be copied bit for bit
                // with no range check. The uint8_t value 200 arrives as -56 and posts nothing,
                // whereas TDW_C_STINYINT must report "22003/0" for it.
                const bool byteCopy = (TDW_C_TINYINT == C) && (1 == sizeof(TS));
                const std::string expected =
                    byteCopy ? "" : Expected(value, std::numeric_limits<TC>::min(), std::numeric_limits<TC>::max());
                EXPECT_EQ(expected, out.m_results);
                if (expected.empty())
                {
                    TC written;
                    std::memcpy(&written, out.m_bytes.data(), sizeof(TC));
                    // Both sides are compared as 128-bit integers, so a wrong sign or width can't
                    // be hidden by a conversion between the two types.
                    EXPECT_EQ(byteCopy ? static_cast<TC>(source) : value, static_cast<Int128>(written));
                }
                else
                {
                    EXPECT_EQ(std::vector<unsigned char>(sizeof(TC), POISON), out.m_bytes);
                }
            }
        }

        // Pairs each C integer code with the type that carries its range. The codes without an
        // explicit sign, TDW_C_TINYINT, TDW_C_SHORT and TDW_C_LONG, are expected to behave as
        // signed.
        template <TDWType S, typename TS>
        void CheckSource()
        {
            CheckIntegerCell<S, TDW_C_STINYINT, TS, std::int8_t>();
            CheckIntegerCell<S, TDW_C_UTINYINT, TS, std::uint8_t>();
            CheckIntegerCell<S, TDW_C_TINYINT, TS, std::int8_t>();
            CheckIntegerCell<S, TDW_C_SSHORT, TS, std::int16_t>();
            CheckIntegerCell<S, TDW_C_USHORT, TS, std::uint16_t>();
            CheckIntegerCell<S, TDW_C_SHORT, TS, std::int16_t>();
            CheckIntegerCell<S, TDW_C_SLONG, TS, std::int32_t>();
            CheckIntegerCell<S, TDW_C_ULONG, TS, std::uint32_t>();
            CheckIntegerCell<S, TDW_C_LONG, TS, std::int32_t>();
            CheckIntegerCell<S, TDW_C_SBIGINT, TS, std::int64_t>();
            CheckIntegerCell<S, TDW_C_UBIGINT, TS, std::uint64_t>();
        }

        std::string Text(const Outcome& in_out)
        {
            return in_out.Text();
        }
    }

    // Eight source types against eleven targets give 88 cells, each run over the boundary values
    // its source can hold.
    TEST(SqlIntegerToCFunctorTest, EveryIntegerCellFollowsTheRangeOfItsTarget)
    {
        CheckSource<TDW_SQL_STINYINT, std::int8_t>();
        CheckSource<TDW_SQL_UTINYINT, std::uint8_t>();
        CheckSource<TDW_SQL_SSMALLINT, std::int16_t>();
        CheckSource<TDW_SQL_USMALLINT, std::uint16_t>();
        CheckSource<TDW_SQL_SINTEGER, std::int32_t>();
        CheckSource<TDW_SQL_UINTEGER, std::uint32_t>();
        CheckSource<TDW_SQL_SBIGINT, std::int64_t>();
        CheckSource<TDW_SQL_UBIGINT, std::uint64_t>();
    }

    TEST(SqlIntegerToCFunctorTest, TextNeedsRoomForTheTerminator)
    {
        const std::int64_t lowest = INT64_MIN;
        // The lowest 64-bit value takes 20 characters, sign included, so 21 bytes are the least
        // that hold it with the terminator.
        const Outcome fits = Convert<TDW_SQL_SBIGINT, TDW_C_CHAR>(&lowest, 8, 21);
        EXPECT_EQ("-9223372036854775808", Text(fits));
        EXPECT_EQ(20, fits.m_length);
        // Digits without a terminator don't count as a fit. The text is refused instead of cut,
        // and the length still tells the caller what is needed.
        const Outcome tight = Convert<TDW_SQL_SBIGINT, TDW_C_CHAR>(&lowest, 8, 20);
        EXPECT_EQ("22003/2", tight.m_results);
        EXPECT_EQ(20, tight.m_length);
        // A capacity of -1 posts nothing, unlike the short buffer above, and the length is still
        // 20.
        const Outcome none = Convert<TDW_SQL_SBIGINT, TDW_C_CHAR>(&lowest, 8, -1, Settings(3));
        EXPECT_EQ("", none.m_results);
        EXPECT_EQ(20, none.m_length);

        const std::int32_t lowest32 = INT32_MIN;
        EXPECT_EQ("-2147483648", Text(Convert<TDW_SQL_SINTEGER, TDW_C_CHAR>(&lowest32, 4, 12)));
        const std::uint64_t highest = UINT64_MAX;
        EXPECT_EQ("18446744073709551615", Text(Convert<TDW_SQL_UBIGINT, TDW_C_CHAR>(&highest, 8, 21)));
        // Zero must still yield one digit, so it needs two bytes; capacities of 1 and 0 are both
        // refused.
        const std::uint8_t zero = 0;
        const Outcome zeroText = Convert<TDW_SQL_UTINYINT, TDW_C_CHAR>(&zero, 1, 2);
        EXPECT_EQ("0", Text(zeroText));
        EXPECT_EQ(1, zeroText.m_length);
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_UTINYINT, TDW_C_CHAR>(&zero, 1, 1).m_results));
        EXPECT_EQ("22003/2", (Convert<TDW_SQL_UTINYINT, TDW_C_CHAR>(&zero, 1, 0).m_results));

        SqlToCFunctorSettings wide = Settings(8);
        const std::int16_t twelve = 12;
        // "12" takes four bytes as two 16-bit units, and the two-byte terminator brings the need
        // to exactly 6. The reported length leaves the terminator out.
        const Outcome widened = Convert<TDW_SQL_SSMALLINT, TDW_C_WCHAR>(&twelve, 2, 6, wide);
        EXPECT_EQ(4, widened.m_length);
        EXPECT_EQ((std::vector<unsigned char>{'1', 0, '2', 0, 0, 0}), widened.m_bytes);
        const Outcome zeroed = Convert<TDW_SQL_SSMALLINT, TDW_C_WCHAR>(&twelve, 2, 5, wide);
        EXPECT_EQ("22003/2", zeroed.m_results);
        // One byte less is refused, and here the buffer is expected to hold zeros, not POISON.
        EXPECT_EQ(std::vector<unsigned char>(5, 0), zeroed.m_bytes);
    }

    TEST(SqlIntegerToCFunctorTest, BitFloatingAndNumericTargets)
    {
        struct BitCase
        {
            std::int32_t m_value;
            const char* m_results;
        };
        for (const BitCase& c : {BitCase{0, ""}, BitCase{1, ""}, BitCase{5, "22003/0"}, BitCase{-1, "22003/1"}})
        {
            const Outcome out = Convert<TDW_SQL_SINTEGER, TDW_C_BIT>(&c.m_value, 4, 1);
            EXPECT_EQ(c.m_results, out.m_results) << c.m_value;
            EXPECT_EQ(1, out.m_length);
            // An accepted value is stored as the byte 0 or 1; a refused one leaves the byte at
            // POISON.
            EXPECT_EQ(out.m_results.empty() ? static_cast<unsigned char>(c.m_value) : POISON, out.m_bytes[0]);
        }
        // 2^53 + 1 is the first positive integer a double can't hold exactly. The result must
        // equal the language's own rounding, and the lost unit posts nothing.
        const std::int64_t big = (std::int64_t{1} << 53) + 1;
        const Outcome asDouble = Convert<TDW_SQL_SBIGINT, TDW_C_DOUBLE>(&big, 8, 8);
        double d = 0;
        std::memcpy(&d, asDouble.m_bytes.data(), 8);
        EXPECT_EQ(static_cast<double>(big), d);
        EXPECT_EQ("", asDouble.m_results);

        SqlToCFunctorSettings numeric;
        numeric.m_targetPrecision = 5;
        numeric.m_targetScale = 0;
        const std::int32_t value = -1234;
        const Outcome out = Convert<TDW_SQL_SINTEGER, TDW_C_NUMERIC>(&value, 4, 19, numeric);
        EXPECT_EQ(19, out.m_length);
        // The bytes are precision 5, scale 0, sign 0 for negative, then the magnitude with its
        // lowest byte first: 1234 is 0x04D2, so D2 comes before 04.
        EXPECT_EQ((std::vector<unsigned char>{5, 0, 0, 0xD2, 0x04}), std::vector<unsigned char>(out.m_bytes.begin(), out.m_bytes.begin() + 5));
        // Four digits don't fit a precision of 3, and the negative value gives suffix 1.
        numeric.m_targetPrecision = 3;
        EXPECT_EQ("22003/1", (Convert<TDW_SQL_SINTEGER, TDW_C_NUMERIC>(&value, 4, 19, numeric).m_results));
    }

    TEST(SqlIntegerToCFunctorTest, SingleFieldIntervalsCheckTheLeadingPrecision)
    {
        struct IntervalCase
        {
            const char* m_name;
            std::int64_t m_value;
            std::int32_t m_leadingPrecision;
            const char* m_results;
            std::uint32_t m_sign;
            std::uint32_t m_field;
        };
        // The sign is kept apart from the magnitude, so -42 becomes sign 1 and field 42.
        // 5000000000 passes the ten-digit check but not the 32-bit field, which is left with the
        // low 32 bits, 705032704. The suffix does not follow the sign alone: -42 with one digit
        // allowed ends in /0, INT64_MIN in /1.
        const IntervalCase cases[] = {
            {"fits", -42, 2, "", 1, 42},
            {"too many digits", -42, 1, "22015/0", 1, 0},
            {"above the field", 5000000000, 10, "22015/0", 0, static_cast<std::uint32_t>(5000000000u & 0xFFFFFFFFu)},
            {"lowest", INT64_MIN, 19, "22015/1", 1, 0},
        };
        for (const IntervalCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            SqlToCFunctorSettings settings;
            settings.m_leadingPrecision = c.m_leadingPrecision;
            const Outcome out = Convert<TDW_SQL_SBIGINT, TDW_C_INTERVAL_DAY>(&c.m_value, 8, 28, settings);
            EXPECT_EQ(28, out.m_length);
            EXPECT_EQ(c.m_results, out.m_results);
            std::uint32_t type = 0;
            std::uint16_t sign = 0;
            std::uint32_t day = 0;
            // The fields are read by offset: a four-byte type, a two-byte sign, two bytes of
            // padding, then the day at 8.
            std::memcpy(&type, out.m_bytes.data(), 4);
            std::memcpy(&sign, out.m_bytes.data() + 4, 2);
            std::memcpy(&day, out.m_bytes.data() + 8, 4);
            EXPECT_EQ(3u, type);
            EXPECT_EQ(c.m_sign, sign);
            EXPECT_EQ(c.m_field, day);
            // The last byte belongs to the unused fraction field. It must be zero, not POISON, for
            // the failing cases too.
            EXPECT_EQ(0, out.m_bytes[27]);
        }

        SqlToCFunctorSettings settings;
        settings.m_leadingPrecision = 10;
        const std::int32_t lowest = INT32_MIN;
        // The magnitude 2147483648 has ten digits and fits the unsigned field, yet the lowest
        // 32-bit value is still reported. The seconds are the fourth field, at offset 8 + 3 * 4 =
        // 20.
        const Outcome second = Convert<TDW_SQL_SINTEGER, TDW_C_INTERVAL_SECOND>(&lowest, 4, 28, settings);
        EXPECT_EQ("22015/1", second.m_results);
        std::uint32_t field = 0;
        std::memcpy(&field, second.m_bytes.data() + 20, 4);
        EXPECT_EQ(2147483648u, field);

        // The leading precision of 10 would admit these ten digits, so the refusal comes from
        // another bound, and the field is expected to be zero.
        const std::uint32_t billion = 1000000000;
        const Outcome year = Convert<TDW_SQL_UINTEGER, TDW_C_INTERVAL_YEAR>(&billion, 4, 28, settings);
        EXPECT_EQ("22015/0", year.m_results);
        // The variable still holds 2147483648 from the seconds case, so the zero checked next can
        // come only from this copy.
        std::memcpy(&field, year.m_bytes.data() + 8, 4);
        EXPECT_EQ(0u, field);

        const std::int8_t one = 1;
        // An integer can't fill an interval of several fields, which has a suffix of its own, 2.
        EXPECT_EQ("22015/2", (Convert<TDW_SQL_STINYINT, TDW_C_INTERVAL_HOUR_TO_SECOND>(&one, 1, 28).m_results));
    }
}

namespace Kelvo::Support
{
    using namespace FunctorTest;

    // Integers into UTF-16LE text (written directly) and into the other wide encodings
    // (through the platform's widening) leave the same digits, lengths and 22003 results for
    // every element size about the text's; nothing is written past the terminator.
    TEST(SqlIntegerToCFunctorTest, WideTextIsTheWidenedDigitsForEveryElementSize)
    {
        struct Value
        {
            std::int64_t m_value;
            std::string m_text;
        };
        std::vector<Value> values = {
            {0, "0"},
            {-1, "-1"},
            {7, "7"},
            {12345678, "12345678"},
            {-1234567, "-1234567"},
            {123456789, "123456789"},
            {INT32_MIN, "-2147483648"},
            {INT32_MAX, "2147483647"},
            {INT64_MIN, "-9223372036854775808"},
            {INT64_MAX, "9223372036854775807"}};
        // Every digit count, at both of its ends, of either sign.
        for (std::int64_t power = 10; power <= 1000000000000000000; power *= 10)
        {
            // A power of 10 gives 9, 10, -9 and -10: the longest one-digit and the shortest
            // two-digit number, with both signs.
            for (const std::int64_t v : {power - 1, power, -(power - 1), -power})
            {
                values.push_back({v, std::to_string(v)});
            }
        }
        for (const Value& value : values)
        {
            const std::string text = value.m_text;
            const auto units = static_cast<std::int32_t>(text.size());
            // The text needs 2 * units + 2 bytes, so the sizes run from nothing to three bytes
            // more than needed. For "-1" that is 0 to 9, with 6 the first that fits.
            for (std::int32_t capacity = 0; capacity <= 2 * units + 5; ++capacity)
            {
                SCOPED_TRACE(text + " into " + std::to_string(capacity) + " bytes");
                SqlToCFunctorSettings settings = Settings(capacity);
                settings.m_targetEncoding = ENC_UTF16_LE;
                const Outcome little = Convert<TDW_SQL_SBIGINT, TDW_C_WCHAR>(&value.m_value, 8, capacity, settings);
                settings.m_targetEncoding = ENC_UTF16_BE;
                const Outcome big = Convert<TDW_SQL_SBIGINT, TDW_C_WCHAR>(&value.m_value, 8, capacity, settings);
                // The full length in bytes is reported for each capacity, even 0.
                EXPECT_EQ(2 * units, little.m_length);
                EXPECT_EQ(big.m_length, little.m_length);
                EXPECT_EQ(big.m_results, little.m_results);
                EXPECT_EQ((capacity < 2 * (units + 1)) ? "22003/2" : "", little.m_results);
                // The big-endian bytes swapped in pairs are the little-endian ones.
                std::vector<unsigned char> swapped = big.m_bytes;
                // With an odd capacity the last byte has no partner and stays in place, so it must
                // be the same in both encodings. Writing the bound as i + 1 also keeps an empty
                // buffer from wrapping the unsigned size.
                for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
                {
                    std::swap(swapped[i], swapped[i + 1]);
                }
                EXPECT_EQ(swapped, little.m_bytes);
                if (little.m_results.empty())
                {
                    std::vector<unsigned char> expected;
                    for (const char digit : text)
                    {
                        expected.push_back(static_cast<unsigned char>(digit));
                        expected.push_back(0);
                    }
                    // The first resize adds the two-byte terminator and the second fills the rest
                    // with POISON, so their order matters. "7" in 7 bytes gives '7', 0, 0, 0 and
                    // three POISON bytes.
                    expected.resize(static_cast<std::size_t>(2 * units + 2), 0);
                    expected.resize(static_cast<std::size_t>(capacity), POISON);
                    EXPECT_EQ(expected, little.m_bytes);
                }
                if (2 * (units + 1) <= capacity)
                {
                    const std::int32_t narrow = static_cast<std::int32_t>(value.m_value);
                    // Only values that survive the cast to 32 bits are repeated with the narrower
                    // source, which must then leave identical bytes.
                    if (narrow == value.m_value)
                    {
                        // The settings were last switched to big-endian, so they must be set back
                        // before comparing with the little-endian bytes.
                        settings.m_targetEncoding = ENC_UTF16_LE;
                        EXPECT_EQ(
                            little.m_bytes,
                            (Convert<TDW_SQL_SINTEGER, TDW_C_WCHAR>(&narrow, 4, capacity, settings).m_bytes));
                    }
                }
            }
        }
        // The longest text, of an unsigned source.
        const std::uint64_t highest = UINT64_MAX;
        // Twenty digits take 40 bytes, and the terminator brings the buffer to exactly 42.
        const Outcome widest = Convert<TDW_SQL_UBIGINT, TDW_C_WCHAR>(&highest, 8, 42, Settings(42));
        std::vector<unsigned char> expected;
        for (const char digit : std::string("18446744073709551615"))
        {
            expected.push_back(static_cast<unsigned char>(digit));
            expected.push_back(0);
        }
        expected.push_back(0);
        expected.push_back(0);
        EXPECT_EQ(40, widest.m_length);
        EXPECT_EQ(expected, widest.m_bytes);
    }
}
