// Integer columns (signed and unsigned TINYINT, SMALLINT, INTEGER, BIGINT) converted in
// blocks: every integer target against a model of the ranges in 128-bit arithmetic, the
// byte copies of the tiny types, and the decimal text at its limits.

#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BulkExactSourceTestSupport.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoTest::BulkBlockRun;
    using KelvoTest::PostedAt;

    using IntegerWide = __int128;

    /// The range and width of an integer type index (source or C).
    struct IntegerRange
    {
        IntegerWide m_min;
        IntegerWide m_max;
        std::uint32_t m_size;
    };

    template <typename T>
    IntegerRange IntegerRangeOf()
    {
        return IntegerRange{static_cast<IntegerWide>(std::numeric_limits<T>::min()), static_cast<IntegerWide>(std::numeric_limits<T>::max()), sizeof(T)};
    }

    IntegerRange IntegerSourceRange(int in_type)
    {
        switch (in_type)
        {
            case TDW_SQL_STINYINT: return IntegerRangeOf<std::int8_t>();
            case TDW_SQL_UTINYINT: return IntegerRangeOf<std::uint8_t>();
            case TDW_SQL_SSMALLINT: return IntegerRangeOf<std::int16_t>();
            case TDW_SQL_USMALLINT: return IntegerRangeOf<std::uint16_t>();
            case TDW_SQL_SINTEGER: return IntegerRangeOf<std::int32_t>();
            case TDW_SQL_UINTEGER: return IntegerRangeOf<std::uint32_t>();
            case TDW_SQL_SBIGINT: return IntegerRangeOf<std::int64_t>();
            default: return IntegerRangeOf<std::uint64_t>();
        }
    }

    IntegerRange IntegerTargetRange(int in_type)
    {
        switch (in_type)
        {
            case TDW_C_STINYINT:
            case TDW_C_TINYINT: return IntegerRangeOf<std::int8_t>();
            case TDW_C_UTINYINT: return IntegerRangeOf<std::uint8_t>();
            case TDW_C_SBIGINT: return IntegerRangeOf<std::int64_t>();
            case TDW_C_UBIGINT: return IntegerRangeOf<std::uint64_t>();
            case TDW_C_SSHORT:
            case TDW_C_SHORT: return IntegerRangeOf<std::int16_t>();
            case TDW_C_USHORT: return IntegerRangeOf<std::uint16_t>();
            case TDW_C_ULONG: return IntegerRangeOf<std::uint32_t>();
            default: return IntegerRangeOf<std::int32_t>();
        }
    }

    /// The cells that copy the source byte whatever its value: a tiny source into its own
    /// C type and into SQL_C_TINYINT.
    bool IsTinyByteCopy(int in_source, int in_target)
    {
        return ((TDW_SQL_STINYINT == in_source) && ((TDW_C_STINYINT == in_target) || (TDW_C_TINYINT == in_target))) ||
               ((TDW_SQL_UTINYINT == in_source) && ((TDW_C_UTINYINT == in_target) || (TDW_C_TINYINT == in_target)));
    }

    class BulkIntegerSourcesTest : public KelvoTest::BulkExactSourceFixture
    {
    };

    // Eight sources by the eleven integer targets over the boundary values, in one block per
    // cell with a NULL row in the middle: a value in the target's range arrives at the
    // target's width, one outside posts 22003 (kind 1 below, 0 above) charged to its own row
    // and leaves the element as it was; the tiny byte copies take every value.
    TEST_F(BulkIntegerSourcesTest, RangeTableAgainstWideModel)
    {
        std::size_t checked = 0;
        for (int s = TDW_SQL_STINYINT; s <= TDW_SQL_UBIGINT; ++s)
        {
            const IntegerRange source = IntegerSourceRange(s);
            std::vector<IntegerWide> values;
            std::vector<std::vector<unsigned char>> bytes;
            for (IntegerWide value : KelvoTest::IntegerBoundaries())
            {
                if ((value >= source.m_min) && (value <= source.m_max))
                {
                    values.push_back(value);
                    bytes.push_back(KelvoTest::LowBytes(value, source.m_size));
                }
            }
            // A NULL row among them: it keeps its element, reads -1 and posts nothing.
            const std::size_t nullRow = values.size() / 2;
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(nullRow), 0);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(nullRow), std::vector<unsigned char>(source.m_size, 0x5A));

            for (int c = TDW_C_STINYINT; c <= TDW_C_LONG; ++c)
            {
                const IntegerRange target = IntegerTargetRange(c);
                std::unique_ptr<ISqlToCBulkConverter> converter = Make(s, c, target.m_size);
                ASSERT_TRUE(converter);
                ASSERT_EQ(c, m_targetMetadata->GetTDWType());
                const BulkBlockRun run =
                    KelvoTest::RunBulkBlock(*converter, bytes, source.m_size, static_cast<std::int32_t>(target.m_size), {nullRow}, true, 7);

                std::vector<std::string> expectedPosted;
                for (std::size_t row = 0; row < values.size(); ++row)
                {
                    const std::string where = std::to_string(s) + " -> " + std::to_string(c) + " row " + std::to_string(row) +
                                              " value " + std::to_string(static_cast<long long>(values[row]));
                    if (row == nullRow)
                    {
                        EXPECT_EQ(SQL_NULL_DATA, run.m_lengths[row]) << where;
                        EXPECT_EQ(std::vector<unsigned char>(target.m_size, FunctorTest::POISON), run.m_elements[row]) << where;
                        continue;
                    }
                    EXPECT_EQ(static_cast<SQLLEN>(target.m_size), run.m_lengths[row]) << where;
                    const IntegerWide value = values[row];
                    if (IsTinyByteCopy(s, c) || ((value >= target.m_min) && (value <= target.m_max)))
                    {
                        EXPECT_EQ(KelvoTest::LowBytes(value, target.m_size), run.m_elements[row]) << where;
                    }
                    else
                    {
                        EXPECT_EQ(std::vector<unsigned char>(target.m_size, FunctorTest::POISON), run.m_elements[row]) << where;
                        expectedPosted.push_back(PostedAt(7 + row, (value < target.m_min) ? "22003/1" : "22003/0"));
                    }
                    ++checked;
                }
                EXPECT_EQ(expectedPosted, run.m_posted) << s << " -> " << c;
                EXPECT_EQ(7 + values.size(), run.m_rowNumberAfter);
            }
        }
        EXPECT_GT(checked, 1000u);
    }

    // The tiny byte copies, by name: signed -5 keeps its byte in SQL_C_STINYINT and
    // SQL_C_TINYINT, unsigned 200 keeps its byte in SQL_C_UTINYINT and SQL_C_TINYINT (a
    // signed reader sees -56), while SQL_C_STINYINT refuses unsigned 128.
    TEST_F(BulkIntegerSourcesTest, TinyByteCopies)
    {
        struct Case
        {
            int m_source;
            int m_target;
            unsigned char m_byte;
            std::string m_posted;
        };
        const Case cases[] = {
            {TDW_SQL_STINYINT, TDW_C_STINYINT, 0xFB, ""},
            {TDW_SQL_STINYINT, TDW_C_TINYINT, 0xFB, ""},
            {TDW_SQL_UTINYINT, TDW_C_UTINYINT, 200, ""},
            {TDW_SQL_UTINYINT, TDW_C_TINYINT, 200, ""},
            {TDW_SQL_UTINYINT, TDW_C_STINYINT, 128, "1:22003/0"},
        };
        for (const Case& test : cases)
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, test.m_target, 1);
            ASSERT_TRUE(converter);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {{test.m_byte}}, 1, 1);
            EXPECT_EQ(1, run.m_lengths[0]);
            EXPECT_EQ(test.m_posted.empty() ? test.m_byte : FunctorTest::POISON, run.m_elements[0][0]) << test.m_source << " -> " << test.m_target;
            EXPECT_EQ(test.m_posted.empty() ? std::vector<std::string>{} : std::vector<std::string>{test.m_posted}, run.m_posted);
        }
    }

    // Decimal text at the limits of the widest types: 20 characters need 21 bytes, one byte
    // less posts 22003 kind 2 with the capacity as length; a buffer of 0 bytes the same with
    // length 0; with no target the character count and nothing posted.
    TEST_F(BulkIntegerSourcesTest, TextAtTheWidestValues)
    {
        struct Case
        {
            int m_source;
            std::vector<unsigned char> m_value;
            std::string m_text;
        };
        const Case cases[] = {
            {TDW_SQL_SBIGINT, KelvoTest::ValueBytes(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
            {TDW_SQL_UBIGINT, KelvoTest::ValueBytes(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
            {TDW_SQL_SINTEGER, KelvoTest::ValueBytes(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        };
        for (const Case& test : cases)
        {
            const std::int32_t size = static_cast<std::int32_t>(test.m_text.size());
            const std::uint32_t valueSize = static_cast<std::uint32_t>(test.m_value.size());
            {
                std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, TDW_C_CHAR, size + 1);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, valueSize, size + 1);
                EXPECT_EQ(test.m_text, KelvoTest::ElementText(run.m_elements[0]));
                EXPECT_EQ(0, run.m_elements[0][static_cast<std::size_t>(size)]);
                EXPECT_EQ(size, run.m_lengths[0]);
                EXPECT_TRUE(run.m_posted.empty());
            }
            {
                std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, TDW_C_CHAR, size);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, valueSize, size);
                EXPECT_EQ(size, run.m_lengths[0]);
                EXPECT_EQ(std::vector<std::string>{"1:22003/2"}, run.m_posted) << test.m_text;
            }
            {
                std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, TDW_C_CHAR, 0);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, valueSize, 0);
                EXPECT_EQ(0, run.m_lengths[0]);
                EXPECT_EQ(std::vector<std::string>{"1:22003/2"}, run.m_posted);
            }
            {
                std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, TDW_C_CHAR, size + 1);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, valueSize, size + 1, {}, false);
                EXPECT_EQ(size, run.m_lengths[0]);
                EXPECT_TRUE(run.m_posted.empty());
            }
        }
    }

    // The same text in UTF-16 of either byte order: each character one code unit with the
    // digit in the low byte, a zero unit after; one byte short zeroes the whole element and
    // posts 22003 kind 2.
    TEST_F(BulkIntegerSourcesTest, WideTextInBothByteOrders)
    {
        const std::string text = "-9223372036854775808";
        const std::vector<unsigned char> value = KelvoTest::ValueBytes(std::numeric_limits<std::int64_t>::min());
        const std::int32_t needed = static_cast<std::int32_t>(2 * (text.size() + 1));
        for (EncodingType encoding : {ENC_UTF16_LE, ENC_UTF16_BE})
        {
            const bool bigEndian = (ENC_UTF16_BE == encoding);
            std::vector<unsigned char> expected;
            for (char ch : text)
            {
                expected.push_back(bigEndian ? 0 : static_cast<unsigned char>(ch));
                expected.push_back(bigEndian ? static_cast<unsigned char>(ch) : 0);
            }
            expected.push_back(0);
            expected.push_back(0);
            for (const std::int32_t bound : {needed, needed - 1})
            {
                m_sourceMetadata = Source(TDW_SQL_SBIGINT);
                m_targetMetadata = Target(TDW_C_WCHAR, bound);
                m_targetMetadata->SetEncoding(encoding);
                std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
                ASSERT_TRUE(converter);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {value}, 8, bound);
                EXPECT_EQ(static_cast<SQLLEN>(2 * text.size()), run.m_lengths[0]);
                if (bound == needed)
                {
                    EXPECT_EQ(expected, run.m_elements[0]) << encoding;
                    EXPECT_TRUE(run.m_posted.empty());
                }
                else
                {
                    EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(bound), 0), run.m_elements[0]) << encoding;
                    EXPECT_EQ(std::vector<std::string>{"1:22003/2"}, run.m_posted);
                }
            }
        }
    }

    // The most negative values into single-field intervals: the magnitude is taken without
    // overflow (the sanitizers watch), the sign set, the field refused when it has more
    // digits than the leading precision.
    TEST_F(BulkIntegerSourcesTest, MostNegativeValuesIntoIntervals)
    {
        struct Case
        {
            int m_source;
            std::vector<unsigned char> m_value;
            std::int32_t m_leadingPrecision;
        };
        const Case cases[] = {
            {TDW_SQL_SBIGINT, KelvoTest::ValueBytes(std::numeric_limits<std::int64_t>::min()), 2},
            {TDW_SQL_SBIGINT, KelvoTest::ValueBytes(std::numeric_limits<std::int64_t>::min()), 19},
            {TDW_SQL_SINTEGER, KelvoTest::ValueBytes(std::numeric_limits<std::int32_t>::min()), 9},
            {TDW_SQL_SINTEGER, KelvoTest::ValueBytes(std::numeric_limits<std::int32_t>::min()), 10},
        };
        for (const Case& test : cases)
        {
            m_sourceMetadata = Source(test.m_source);
            m_targetMetadata = Target(TDW_C_INTERVAL_DAY, 28);
            m_targetMetadata->SetIntervalPrecision(test.m_leadingPrecision);
            std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
            ASSERT_TRUE(converter);
            const BulkBlockRun run =
                KelvoTest::RunBulkBlock(*converter, {test.m_value}, static_cast<std::uint32_t>(test.m_value.size()), 28);
            EXPECT_EQ(28, run.m_lengths[0]);
            SQL_INTERVAL_STRUCT interval;
            std::memcpy(&interval, run.m_elements[0].data(), sizeof(interval));
            EXPECT_EQ(SQL_IS_DAY, interval.interval_type);
            EXPECT_EQ(SQL_TRUE, interval.interval_sign);
            // Every case overflows: the digits or the field's nine digits.
            ASSERT_EQ(1u, run.m_posted.size()) << test.m_source << " precision " << test.m_leadingPrecision;
            EXPECT_EQ(0u, run.m_posted[0].find("1:22015/"));
        }
    }
}

namespace
{
    using namespace Kelvo::Support;

    class BulkIntegerOutcomesTest : public KelvoTest::BulkExactSourceFixture
    {
    };

    // Without a target array every row still gets its length and the range checks still
    // post; the text targets report their length and post nothing.
    TEST_F(BulkIntegerOutcomesTest, NullTargetStillPostsRangeOutcomes)
    {
        struct Case
        {
            int m_target;
            std::int64_t m_bound;
            SQLLEN m_length;
            std::vector<std::string> m_posted;
        };
        const Case cases[] = {
            {TDW_C_BIT, 1, 1, {"1:22003/0", "2:22003/1"}},
            {TDW_C_BINARY, 7, 7, {"1:22003/2", "2:22003/2"}},
            {TDW_C_CHAR, 21, 1, {}},
            {TDW_C_UBIGINT, 8, 8, {"2:22003/1"}},
        };
        for (const Case& test : cases)
        {
            Make(TDW_SQL_SBIGINT, test.m_target, test.m_bound);
            m_targetMetadata->SetEncoding(ENC_UTF16_LE);
            std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
            const KelvoTest::BulkBlockRun run = KelvoTest::RunBulkBlock(
                *converter, {KelvoTest::ValueBytes(std::int64_t{2}), KelvoTest::ValueBytes(std::int64_t{-1})}, 8,
                static_cast<std::int32_t>(test.m_bound), {}, false);
            EXPECT_EQ(test.m_length, run.m_lengths[0]) << test.m_target;
            EXPECT_EQ(test.m_posted, run.m_posted) << test.m_target;
        }
    }

    // Leading precision 10: 999999999 fits a field, 10^9 does not (kind 0, or 1 for a
    // negative value), and 5,000,000,000 has ten digits but overflows all the same.
    TEST_F(BulkIntegerOutcomesTest, IntervalFieldsStopBelowTenDigits)
    {
        Make(TDW_SQL_SBIGINT, TDW_C_INTERVAL_YEAR, 28);
        m_targetMetadata->SetIntervalPrecision(10);
        std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
        const KelvoTest::BulkBlockRun run = KelvoTest::RunBulkBlock(
            *converter,
            {KelvoTest::ValueBytes(std::int64_t{999999999}), KelvoTest::ValueBytes(std::int64_t{1000000000}),
             KelvoTest::ValueBytes(std::int64_t{-1000000000}), KelvoTest::ValueBytes(std::int64_t{5000000000})},
            8, 28);
        EXPECT_EQ((std::vector<std::string>{"2:22015/0", "3:22015/1", "4:22015/0"}), run.m_posted);
        SQL_INTERVAL_STRUCT interval;
        std::memcpy(&interval, run.m_elements[0].data(), sizeof(interval));
        EXPECT_EQ(SQL_IS_YEAR, interval.interval_type);
        EXPECT_EQ(999999999u, interval.intval.year_month.year);
    }
}
