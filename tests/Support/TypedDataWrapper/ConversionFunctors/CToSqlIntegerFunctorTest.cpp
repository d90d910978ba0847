/*
 * Feeds integer and bit parameters to the conversion and checks the stored bytes or the refusal
 * code for integer, bit, text, floating, exact numeric and interval targets. The first test lists
 * no expected results: it crosses source bounds with target ranges and works out the outcome in
 * 128-bit arithmetic. The other tests are tables whose rows give source bytes, a target and the
 * expected result. In all of them Run from the shared helpers does the conversion, and an empty
 * result string stands for success.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::Target;

        /// One C integer type at one of its values, as a wide signed number for the model.
        struct CToSqlIntegerSource
        {
            // The C type code is kept beside the bytes since one storage type serves two codes:
            // int32_t is used for both SQL_C_SLONG and SQL_C_LONG.
            std::int16_t m_cType;
            std::string m_bytes;
            // __int128 holds both INT64_MIN and UINT64_MAX, so the range checks compare true
            // values with no signed to unsigned conversion.
            __int128 m_value;
        };

        // Adds the smallest value, 0, 1 and the largest value of T, and -1 when T is signed. For
        // an unsigned T the smallest is 0, so zero goes in twice, which merely repeats a check.
        template <typename T>
        void AddCToSqlIntegerBounds(std::vector<CToSqlIntegerSource>& io_sources, std::int16_t in_cType)
        {
            // The casts give all four entries type T, which a braced list in a range-for needs to
            // be deduced as one initializer_list.
            for (const T value : {std::numeric_limits<T>::min(), static_cast<T>(0), static_cast<T>(1), std::numeric_limits<T>::max()})
            {
                io_sources.push_back({in_cType, CToSqlTest::BytesOf(value), static_cast<__int128>(value)});
            }
            // Decided at compile time, since -1 cast to an unsigned T would become its maximum
            // while the model value stayed -1.
            if constexpr (std::is_signed_v<T>)
            {
                io_sources.push_back({in_cType, CToSqlTest::BytesOf(static_cast<T>(-1)), -1});
            }
        }

        /// An SQL integer target and its range as the integer grid states it.
        struct CToSqlIntegerTarget
        {
            Target m_target;
            std::uint32_t m_width;
            __int128 m_min;
            __int128 m_max;
        };

        class CToSqlIntegerFunctorTest : public CToSqlTest::CToSqlFixture
        {
        };
    }

    // The expected outcome follows from the model alone: above m_max gives 22003/0, below m_min
    // gives 22003/1, and a value in range must be stored exactly. UINT64_MAX into SQL_INTEGER is
    // thus 22003/0, and -1 into unsigned SQL_SMALLINT is 22003/1.
    TEST_F(CToSqlIntegerFunctorTest, EveryIntegerSourceAtItsBoundsIntoEveryIntegerTarget)
    {
        std::vector<CToSqlIntegerSource> sources;
        AddCToSqlIntegerBounds<std::int8_t>(sources, SQL_C_STINYINT);
        AddCToSqlIntegerBounds<std::int8_t>(sources, SQL_C_TINYINT);
        AddCToSqlIntegerBounds<std::uint8_t>(sources, SQL_C_UTINYINT);
        AddCToSqlIntegerBounds<std::int16_t>(sources, SQL_C_SSHORT);
        AddCToSqlIntegerBounds<std::int16_t>(sources, SQL_C_SHORT);
        AddCToSqlIntegerBounds<std::uint16_t>(sources, SQL_C_USHORT);
        AddCToSqlIntegerBounds<std::int32_t>(sources, SQL_C_SLONG);
        AddCToSqlIntegerBounds<std::int32_t>(sources, SQL_C_LONG);
        AddCToSqlIntegerBounds<std::uint32_t>(sources, SQL_C_ULONG);
        AddCToSqlIntegerBounds<std::int64_t>(sources, SQL_C_SBIGINT);
        AddCToSqlIntegerBounds<std::uint64_t>(sources, SQL_C_UBIGINT);

        // Signed TINYINT -128 to 127, unsigned 0 to 255, and so on to BIGINT; BIT 0 to 1.
        const std::vector<CToSqlIntegerTarget> targets = {
            {{SQL_TINYINT}, 1, -128, 127},
            {{SQL_TINYINT, -1, -1, -1, -1, true}, 1, 0, 255},
            {{SQL_SMALLINT}, 2, -32768, 32767},
            {{SQL_SMALLINT, -1, -1, -1, -1, true}, 2, 0, 65535},
            {{SQL_INTEGER}, 4, -2147483648LL, 2147483647},
            {{SQL_INTEGER, -1, -1, -1, -1, true}, 4, 0, 4294967295LL},
            {{SQL_BIGINT}, 8, static_cast<__int128>(INT64_MIN), INT64_MAX},
            {{SQL_BIGINT, -1, -1, -1, -1, true}, 8, 0, static_cast<__int128>(UINT64_MAX)},
            {{SQL_BIT}, 1, 0, 1},
        };
        for (const CToSqlIntegerTarget& target : targets)
        {
            for (const CToSqlIntegerSource& source : sources)
            {
                const CToSqlTest::Outcome outcome = Run(source.m_cType, source.m_bytes, target.m_target);
                // std::to_string has no __int128 overload, hence the long double; the text serves
                // the failure message alone.
                const std::string where = std::to_string(source.m_cType) + " -> " + std::to_string(target.m_target.m_sqlType) +
                                          (target.m_target.m_isUnsigned ? "u" : "") + " value " +
                                          std::to_string(static_cast<long double>(source.m_value));
                if (source.m_value > target.m_max)
                {
                    EXPECT_EQ("22003/0", outcome.m_result) << where;
                    continue;
                }
                if (source.m_value < target.m_min)
                {
                    // -1 as TINYINT into an unsigned target is refused too, never read as 255.
                    EXPECT_EQ("22003/1", outcome.m_result) << where;
                    continue;
                }
                ASSERT_EQ("", outcome.m_result) << where;
                ASSERT_EQ(target.m_width, outcome.m_convertedLength) << where;
                // The bytes land in the low end of a zeroed 64-bit word on a little-endian
                // machine, so the upper bytes stay 0 and the value is not sign-extended: TINYINT
                // -128 is read back as 0x80.
                std::uint64_t stored = 0;
                std::memcpy(&stored, outcome.m_bytes.data(), target.m_width);
                // Shifting a 64-bit one by 64 is undefined, so width 8 takes the full mask
                // directly. For width 1 the mask is 0xFF, and -128 masked gives 0x80, the same as
                // the stored word.
                const std::uint64_t mask = (8 == target.m_width) ? UINT64_MAX : ((std::uint64_t{1} << (8 * target.m_width)) - 1);
                EXPECT_EQ(static_cast<std::uint64_t>(source.m_value) & mask, stored) << where;
            }
        }
    }

    // The treatment of a byte other than 0 and 1 depends on the target: BIT refuses 2 with
    // 22003/0, while VARCHAR turns 7 into "1".
    TEST_F(CToSqlIntegerFunctorTest, BitSourcesStoreOnlyZeroAndOne)
    {
        struct Case
        {
            Target m_target;
            std::uint8_t m_bit;
            std::string m_result;
            std::string m_value;  // the bytes stored, or text
        };
        // The expected byte for 0 is written as std::string(1, '\0'), because a "\0" literal would
        // make an empty string.
        const std::vector<Case> cases = {
            {{SQL_BIT}, 0, "", std::string(1, '\0')},
            {{SQL_BIT}, 1, "", std::string(1, '\1')},
            // A byte of 2 is no bit: refused, not stored.
            {{SQL_BIT}, 2, "22003/0", ""},
            {{SQL_BIT}, 200, "22003/0", ""},
            {{SQL_VARCHAR, 10}, 1, "", "1"},
            {{SQL_VARCHAR, 10}, 0, "", "0"},
            {{SQL_VARCHAR, 10}, 7, "", "1"},
            {{SQL_WVARCHAR, 10}, 1, "", CToSqlTest::Utf16("1")},
            {{SQL_SMALLINT}, 1, "", CToSqlTest::BytesOf<std::int16_t>(1)},
            {{SQL_DOUBLE}, 1, "", CToSqlTest::BytesOf<double>(1.0)},
        };
        for (const Case& c : cases)
        {
            const CToSqlTest::Outcome outcome = Run(SQL_C_BIT, std::string(1, static_cast<char>(c.m_bit)), c.m_target);
            EXPECT_EQ(c.m_result, outcome.m_result) << c.m_target.m_sqlType << " bit " << int{c.m_bit};
            if (c.m_result.empty())
            {
                EXPECT_EQ(c.m_value, outcome.Text()) << c.m_target.m_sqlType << " bit " << int{c.m_bit};
            }
        }
    }

    TEST_F(CToSqlIntegerFunctorTest, TextFloatAndExactTargets)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::string m_source;
            Target m_target;
            std::string m_result;
            // Expected text or raw bytes; left empty for the clean NUMERIC and DECIMAL rows, whose
            // expected value the loop derives from the source.
            std::string m_value;
        };
        // Several rows sit on both sides of a limit. NUMERIC(9,2) leaves 9 - 2 = 7 integer digits,
        // so 1234567 fits and 12345678 is refused, and the minus sign is not counted. Zero has no
        // integer digits to place, so NUMERIC(2,2) takes it. In a text column the sign does count:
        // -128 needs 4 characters. 16777217 is 2^24 + 1 and becomes 16777216 as REAL.
        const std::vector<Case> cases = {
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(INT32_MIN), {SQL_VARCHAR, 100}, "", "-2147483648"},
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(0), {SQL_VARCHAR, 100}, "", "0"},
            {SQL_C_UBIGINT, CToSqlTest::BytesOf<std::uint64_t>(UINT64_MAX), {SQL_CHAR, 20}, "", "18446744073709551615"},
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(INT64_MIN), {SQL_VARCHAR, 100}, "", "-9223372036854775808"},
            {SQL_C_STINYINT, CToSqlTest::BytesOf<std::int8_t>(-128), {SQL_VARCHAR, 4}, "", "-128"},
            // Sign and digits longer than the column: refused whole, never cut.
            {SQL_C_STINYINT, CToSqlTest::BytesOf<std::int8_t>(-128), {SQL_VARCHAR, 3}, "22003/2", ""},
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(123456), {SQL_VARCHAR, 5}, "22003/2", ""},
            {SQL_C_USHORT, CToSqlTest::BytesOf<std::uint16_t>(65535), {SQL_WVARCHAR, 10}, "", CToSqlTest::Utf16("65535")},
            {SQL_C_SSHORT, CToSqlTest::BytesOf<std::int16_t>(-7), {SQL_WCHAR, 10}, "", CToSqlTest::Utf16("-7")},
            // 2^53 + 1 rounds to nearest once.
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(9007199254740993LL), {SQL_DOUBLE}, "", CToSqlTest::BytesOf<double>(9007199254740992.0)},
            {SQL_C_ULONG, CToSqlTest::BytesOf<std::uint32_t>(16777217U), {SQL_REAL}, "", CToSqlTest::BytesOf<float>(16777216.0F)},
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(-5), {SQL_FLOAT}, "", CToSqlTest::BytesOf<double>(-5.0)},
            // The integer digits must fit precision minus scale.
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(12345678), {SQL_NUMERIC, -1, 9, 2}, "22003/2", ""},
            {SQL_C_SLONG, CToSqlTest::BytesOf<std::int32_t>(1234567), {SQL_NUMERIC, -1, 9, 2}, "", ""},
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(-1234567), {SQL_DECIMAL, -1, 9, 2}, "", ""},
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(-12345678), {SQL_DECIMAL, -1, 9, 2}, "22003/2", ""},
            {SQL_C_UTINYINT, CToSqlTest::BytesOf<std::uint8_t>(0), {SQL_NUMERIC, -1, 2, 2}, "", ""},
        };
        for (const Case& c : cases)
        {
            const CToSqlTest::Outcome outcome = Run(c.m_cType, c.m_source, c.m_target);
            const std::string where = std::to_string(c.m_cType) + " -> " + std::to_string(c.m_target.m_sqlType);
            EXPECT_EQ(c.m_result, outcome.m_result) << where;
            if (!c.m_result.empty())
            {
                continue;
            }
            // An exact numeric is compared as text with one built from the source at scale 0, so
            // the check does not depend on the byte layout of the type.
            if ((SQL_NUMERIC == c.m_target.m_sqlType) || (SQL_DECIMAL == c.m_target.m_sqlType))
            {
                ASSERT_EQ(sizeof(TDWExactNumericType), outcome.m_convertedLength) << where;
                const TDWExactNumericType value = ValueOf<TDWExactNumericType>(outcome);
                std::int64_t expected = 0;
                std::memcpy(&expected, c.m_source.data(), c.m_source.size());
                // The copy leaves the upper four bytes 0, so an SQL_C_SLONG of -5 would read as
                // 4294967291; narrowing to int32_t and widening again restores the sign.
                // SQL_C_SBIGINT fills all 8 bytes and needs no such step.
                if (SQL_C_SLONG == c.m_cType)
                {
                    expected = static_cast<std::int32_t>(expected);
                }
                EXPECT_EQ(TDWExactNumericType(expected, 0).ToString(true), value.ToString(true)) << where;
                continue;
            }
            EXPECT_EQ(c.m_value, outcome.Text()) << where;
            EXPECT_EQ(c.m_value.size(), outcome.m_convertedLength) << where;
        }
    }

    // The leading precision counts decimal digits of the magnitude, the sign apart: -99 fits
    // precision 2 and -100 does not. SECOND rows tell the side of a refusal, 22015/0 above and
    // 22015/1 below, while the other single-field rows give 22015/0 for both.
    TEST_F(CToSqlIntegerFunctorTest, SingleFieldIntervalsCheckTheLeadingPrecisionAndTheBound)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::string m_source;
            Target m_target;
            std::string m_result;
            std::uint32_t m_value;
            bool m_isNegative;
        };
        const auto l = [](std::int32_t in_value) { return CToSqlTest::BytesOf(in_value); };
        // UINT64_MAX and INT64_MIN test the width of the arithmetic: the first does not fit a
        // signed 64-bit integer, and the magnitude of the second, 2^63, is one more than
        // INT64_MAX.
        const std::vector<Case> cases = {
            {SQL_C_SLONG, l(99), {SQL_INTERVAL_DAY, -1, -1, -1, 2}, "", 99, false},
            {SQL_C_SLONG, l(-99), {SQL_INTERVAL_HOUR, -1, -1, -1, 2}, "", 99, true},
            {SQL_C_SLONG, l(100), {SQL_INTERVAL_MINUTE, -1, -1, -1, 2}, "22015/0", 0, false},
            {SQL_C_SLONG, l(-100), {SQL_INTERVAL_YEAR, -1, -1, -1, 2}, "22015/0", 0, false},
            {SQL_C_SLONG, l(0), {SQL_INTERVAL_MONTH, -1, -1, -1, 2}, "", 0, false},
            {SQL_C_SLONG, l(999999999), {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "", 999999999, false},
            {SQL_C_SLONG, l(1000000000), {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", 0, false},
            {SQL_C_UBIGINT, CToSqlTest::BytesOf(UINT64_MAX), {SQL_INTERVAL_DAY, -1, -1, -1, 9}, "22015/0", 0, false},
            {SQL_C_SSHORT, CToSqlTest::BytesOf<std::int16_t>(-42), {SQL_INTERVAL_SECOND, -1, -1, -1, 2}, "", 42, true},
            {SQL_C_SSHORT, CToSqlTest::BytesOf<std::int16_t>(-420), {SQL_INTERVAL_SECOND, -1, -1, -1, 2}, "22015/1", 0, false},
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(1000000000), {SQL_INTERVAL_SECOND, -1, -1, -1, 9}, "22015/0", 0, false},
            {SQL_C_SBIGINT, CToSqlTest::BytesOf<std::int64_t>(INT64_MIN), {SQL_INTERVAL_SECOND, -1, -1, -1, 9}, "22015/1", 0, false},
            // A bit byte is stored as it is.
            {SQL_C_BIT, std::string(1, '\x05'), {SQL_INTERVAL_DAY, -1, -1, -1, 1}, "", 5, false},
            {SQL_C_BIT, std::string(1, '\x01'), {SQL_INTERVAL_SECOND, -1, -1, -1, 1}, "", 1, false},
        };
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[i];
            const CToSqlTest::Outcome outcome = Run(c.m_cType, c.m_source, c.m_target);
            EXPECT_EQ(c.m_result, outcome.m_result) << "case " << i;
            if (!c.m_result.empty())
            {
                continue;
            }
            // SECOND has a type of its own, with a fraction that an integer source must leave at
            // 0.
            if (SQL_INTERVAL_SECOND == c.m_target.m_sqlType)
            {
                ASSERT_EQ(sizeof(TDWSecondInterval), outcome.m_convertedLength) << "case " << i;
                EXPECT_EQ(TDWSecondInterval(c.m_value, 0, c.m_isNegative), ValueOf<TDWSecondInterval>(outcome)) << "case " << i;
                continue;
            }
            ASSERT_EQ(sizeof(TDWSingleFieldInterval), outcome.m_convertedLength) << "case " << i;
            const TDWSingleFieldInterval value = ValueOf<TDWSingleFieldInterval>(outcome);
            EXPECT_EQ(c.m_value, value.Value) << "case " << i;
            EXPECT_EQ(c.m_isNegative, value.IsNegative) << "case " << i;
        }
    }
}
