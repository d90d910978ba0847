// BIT and binary columns converted in blocks: every BIT byte reads as 0 or 1, the short
// buffers of each target, hexadecimal text and byte copies, and the bound lengths a
// converter keeps (never more than the element it is handed, a negative one as 0).

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BulkExactSourceTestSupport.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoTest::BulkBlockRun;

    std::vector<std::string> BitBinaryPostedOnce(const std::string& in_result)
    {
        return in_result.empty() ? std::vector<std::string>{} : std::vector<std::string>{KelvoTest::PostedAt(1, in_result)};
    }

    class BulkBitBinarySourcesTest : public KelvoTest::BulkExactSourceFixture
    {
    protected:
        /// One value of a binary type as a one-row block.
        BulkBlockRun Binary(int in_target, const std::vector<unsigned char>& in_value, std::int32_t in_bound, int in_source = TDW_SQL_VARBINARY)
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(in_source, in_target, in_bound);
            return KelvoTest::RunBulkBlock(*converter, {in_value}, 0, in_bound);
        }
    };

    // The bytes 0, 1, 2 and 255 of a BIT column into every fixed-size target: any byte but 0
    // is the value 1, in SQL_C_BIT, the integers, the floating types and SQL_C_NUMERIC alike.
    TEST_F(BulkBitBinarySourcesTest, EveryNonZeroBitByteIsOne)
    {
        const std::vector<std::vector<unsigned char>> bytes = {{0}, {1}, {2}, {255}};
        for (int c = TDW_C_BIT; c <= TDW_C_DOUBLE; ++c)
        {
            if ((TDW_C_WCHAR == c) || (TDW_C_BINARY == c))
            {
                continue;
            }
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(TDW_SQL_BIT, c, 64);
            const std::int32_t size = static_cast<std::int32_t>(m_targetMetadata->GetOctetLength());
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, bytes, 1, size);
            EXPECT_TRUE(run.m_posted.empty()) << c;
            EXPECT_TRUE(run.m_gapsIntact) << c;
            for (std::size_t row = 0; row < bytes.size(); ++row)
            {
                EXPECT_EQ(size, run.m_lengths[row]) << c;
                const std::vector<unsigned char>& element = run.m_elements[row];
                const bool one = (0 != bytes[row][0]);
                if (TDW_C_NUMERIC == c)
                {
                    EXPECT_EQ((std::vector<unsigned char>{1, 0, 1, static_cast<unsigned char>(one ? 1 : 0)}),
                              std::vector<unsigned char>(element.begin(), element.begin() + 4));
                }
                else if (TDW_C_FLOAT == c)
                {
                    float value = 0;
                    std::memcpy(&value, element.data(), sizeof(value));
                    EXPECT_EQ(one ? 1.0F : 0.0F, value);
                }
                else if (TDW_C_DOUBLE == c)
                {
                    double value = 0;
                    std::memcpy(&value, element.data(), sizeof(value));
                    EXPECT_EQ(one ? 1.0 : 0.0, value);
                }
                else
                {
                    std::vector<unsigned char> expected(static_cast<std::size_t>(size), 0);
                    expected[0] = one ? 1 : 0;
                    EXPECT_EQ(expected, element) << c << " byte " << int(bytes[row][0]);
                }
            }
        }
        // The text and byte targets and an interval field take the same 1.
        EXPECT_EQ("1", KelvoTest::ElementText(KelvoTest::RunBulkBlock(*Make(TDW_SQL_BIT, TDW_C_CHAR, 2), {{2}}, 1, 2).m_elements[0]));
        EXPECT_EQ(1, KelvoTest::RunBulkBlock(*Make(TDW_SQL_BIT, TDW_C_BINARY, 1), {{255}}, 1, 1).m_elements[0][0]);
        const BulkBlockRun day = KelvoTest::RunBulkBlock(*Make(TDW_SQL_BIT, TDW_C_INTERVAL_DAY, 28), {{100}}, 1, 28);
        SQL_INTERVAL_STRUCT interval;
        std::memcpy(&interval, day.m_elements[0].data(), sizeof(interval));
        EXPECT_EQ(1u, interval.intval.day_second.day);
        EXPECT_TRUE(day.m_posted.empty());
    }

    // The short buffers of the BIT targets: text below 2 bytes, wide text below two code
    // units (zeroed), bytes below 1; each posts 22003 kind 2 and reports the value's length.
    TEST_F(BulkBitBinarySourcesTest, BitShortBuffers)
    {
        struct Case
        {
            int m_target;
            std::int32_t m_bound;
            std::vector<unsigned char> m_element;
            SQLLEN m_length;
            std::string m_posted;
        };
        const unsigned char P = FunctorTest::POISON;
        const Case cases[] = {
            {TDW_C_CHAR, 2, {'1', 0}, 1, ""},
            {TDW_C_CHAR, 1, {P}, 1, "22003/2"},
            {TDW_C_WCHAR, 4, {'1', 0, 0, 0}, 2, ""},
            {TDW_C_WCHAR, 3, {0, 0, 0}, 2, "22003/2"},
            {TDW_C_BINARY, 1, {1}, 1, ""},
            {TDW_C_BINARY, 0, {}, 1, "22003/2"},
        };
        for (const Case& test : cases)
        {
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*Make(TDW_SQL_BIT, test.m_target, test.m_bound), {{7}}, 1, test.m_bound);
            EXPECT_EQ(test.m_element, run.m_elements[0]) << test.m_target << " in " << test.m_bound;
            EXPECT_EQ(test.m_length, run.m_lengths[0]) << test.m_target << " in " << test.m_bound;
            EXPECT_EQ(BitBinaryPostedOnce(test.m_posted), run.m_posted) << test.m_target << " in " << test.m_bound;
            EXPECT_TRUE(run.m_gapsIntact);
        }
    }

    // The wide BIT text follows the driver manager's encoding in force when the converter
    // is built, not later changes.
    TEST_F(BulkBitBinarySourcesTest, BitWideTextTakesTheEncodingAtBuildTime)
    {
        kelvo_wstring::SetDriverManagerEncoding(ENC_UTF16_BE);
        std::unique_ptr<ISqlToCBulkConverter> converter = Make(TDW_SQL_BIT, TDW_C_WCHAR, 4);
        kelvo_wstring::SetDriverManagerEncoding(ENC_UTF16_LE);
        const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {{1}}, 1, 4);
        EXPECT_EQ((std::vector<unsigned char>{0, '1', 0, 0}), run.m_elements[0]);
        EXPECT_EQ(2, run.m_lengths[0]);
    }

    // Intervals from BIT: one digit against the leading precision; multi-field targets
    // refuse every row with kind 2 and keep the element length in the slot; SQL_C_NUMERIC
    // keeps precision 1 and scale 0 whatever the application set.
    TEST_F(BulkBitBinarySourcesTest, BitIntervalsAndNumeric)
    {
        m_sourceMetadata = Source(TDW_SQL_BIT);
        m_targetMetadata = Target(TDW_C_INTERVAL_DAY, 28);
        m_targetMetadata->SetIntervalPrecision(0);
        std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
        BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {{0}, {1}}, 1, 28);
        EXPECT_EQ((std::vector<std::string>{"1:22015/0", "2:22015/0"}), run.m_posted);
        SQL_INTERVAL_STRUCT interval;
        std::memcpy(&interval, run.m_elements[1].data(), sizeof(interval));
        EXPECT_EQ(SQL_IS_DAY, interval.interval_type);
        EXPECT_EQ(0u, interval.intval.day_second.day);

        run = KelvoTest::RunBulkBlock(*Make(TDW_SQL_BIT, TDW_C_INTERVAL_HOUR_TO_SECOND, 28), {{1}, {0}}, 1, 28, {1});
        EXPECT_EQ((std::vector<std::string>{"1:22015/2"}), run.m_posted);
        EXPECT_EQ(28, run.m_lengths[0]);
        EXPECT_EQ(SQL_NULL_DATA, run.m_lengths[1]);
        EXPECT_EQ(std::vector<unsigned char>(28, FunctorTest::POISON), run.m_elements[0]);

        m_targetMetadata = Target(TDW_C_NUMERIC, 19);
        m_targetMetadata->SetPrecision(10);
        m_targetMetadata->SetScale(2);
        converter = Remake();
        run = KelvoTest::RunBulkBlock(*converter, {{1}}, 1, 19);
        EXPECT_EQ((std::vector<unsigned char>{1, 0, 1, 1, 0}), std::vector<unsigned char>(run.m_elements[0].begin(), run.m_elements[0].begin() + 5));
    }

    // Hexadecimal text and byte copies of 00 AB FF, one row per case, in each of the three
    // binary types: cut text keeps whole bytes and its terminator and reports the whole
    // text's length with 01004; a wide buffer below one code unit receives nothing.
    TEST_F(BulkBitBinarySourcesTest, HexTextAndByteCopies)
    {
        struct Case
        {
            int m_target;
            std::vector<unsigned char> m_value;
            std::int32_t m_bound;
            std::vector<unsigned char> m_element;
            SQLLEN m_length;
            std::string m_posted;
        };
        const unsigned char P = FunctorTest::POISON;
        const std::vector<unsigned char> value = {0x00, 0xAB, 0xFF};
        const Case cases[] = {
            {TDW_C_CHAR, value, 10, {'0', '0', 'A', 'B', 'F', 'F', 0, P, P, P}, 6, ""},
            {TDW_C_CHAR, value, 6, {'0', '0', 'A', 'B', 0, P}, 6, "01004"},
            {TDW_C_CHAR, value, 0, {}, 6, "01004"},
            {TDW_C_CHAR, {}, 1, {0}, 0, ""},
            {TDW_C_CHAR, {}, 0, {}, 0, "01004"},
            {TDW_C_WCHAR, value, 14, {'0', 0, '0', 0, 'A', 0, 'B', 0, 'F', 0, 'F', 0, 0, 0}, 12, ""},
            {TDW_C_WCHAR, value, 12, {'0', 0, '0', 0, 'A', 0, 'B', 0, 0, 0, P, P}, 12, "01004"},
            {TDW_C_WCHAR, value, 1, {P}, 12, "01004"},
            {TDW_C_WCHAR, value, 0, {}, 12, "01004"},
            {TDW_C_WCHAR, {}, 2, {0, 0}, 0, ""},
            {TDW_C_BINARY, value, 3, value, 3, ""},
            {TDW_C_BINARY, value, 2, {0x00, 0xAB}, 3, "01004"},
            {TDW_C_BINARY, value, 0, {}, 3, "01004"},
            {TDW_C_BINARY, {}, 0, {}, 0, ""},
        };
        for (int source : {TDW_SQL_BINARY, TDW_SQL_VARBINARY, TDW_SQL_LONGVARBINARY})
        {
            for (const Case& test : cases)
            {
                const BulkBlockRun run = Binary(test.m_target, test.m_value, test.m_bound, source);
                const std::string where = std::to_string(source) + " -> " + std::to_string(test.m_target) + " in " + std::to_string(test.m_bound);
                EXPECT_EQ(test.m_element, run.m_elements[0]) << where;
                EXPECT_EQ(test.m_length, run.m_lengths[0]) << where;
                EXPECT_EQ(BitBinaryPostedOnce(test.m_posted), run.m_posted) << where;
                EXPECT_TRUE(run.m_gapsIntact) << where;
            }
        }
    }

    // A value whose text would pass INT32_MAX bytes: a source that claims 0x40000000 bytes
    // (only 64 of them there) into 100 bytes reads no more than the text that fits, is cut
    // with 01004 and reports SQL_NO_TOTAL; the row after it converts normally.
    TEST_F(BulkBitBinarySourcesTest, HexTextBeyondTheLengthRange)
    {
        // Its own allocation, so that the address sanitizer sees any read past byte 64.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[64]);
        for (int i = 0; i < 64; ++i)
        {
            bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        }
        const unsigned char small[] = {0x5A};
        const BulkSourceCell cells[] = {{bytes.get(), 0x40000000}, {small, 1}};
        BulkSourceBlock block;
        block.m_layout = BULK_LAYOUT_CELLS;
        block.m_rowCount = 2;
        block.m_cells = cells;
        for (int target : {TDW_C_CHAR, TDW_C_WCHAR})
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(TDW_SQL_LONGVARBINARY, target, 100);
            std::vector<unsigned char> elements(200, FunctorTest::POISON);
            SQLLEN slots[2] = {0, 0};
            KelvoTest::BulkTestListener listener;
            converter->Convert(block, elements.data(), 100, 100, slots, sizeof(SQLLEN), listener);
            EXPECT_EQ(SQL_NO_TOTAL, slots[0]) << target;
            EXPECT_EQ((std::vector<std::string>{"1:01004"}), listener.m_posted) << target;
            const std::size_t unit = (TDW_C_CHAR == target) ? 1 : 2;
            EXPECT_EQ(static_cast<SQLLEN>(2 * unit), slots[1]) << target;
            EXPECT_EQ('0', elements[0]);
            EXPECT_EQ('5', elements[100]);
            EXPECT_EQ('A', elements[100 + unit]);
        }
    }

    // The bound length the converter keeps bounds every element even when a later block
    // hands a longer element length; a smaller element length (a rebind to a smaller buffer)
    // bounds it in turn. Nothing lands beyond an element.
    TEST_F(BulkBitBinarySourcesTest, KeptAndHandedLengthsBoundEachOther)
    {
        const std::vector<unsigned char> value = {0x00, 0xAB, 0xFF};
        struct Case
        {
            int m_source;
            int m_target;
            std::vector<unsigned char> m_value;
            std::uint32_t m_valueSize;
            std::int64_t m_kept;
            std::int32_t m_handed;
            std::string m_text;
            std::string m_posted;
        };
        const Case cases[] = {
            {TDW_SQL_VARBINARY, TDW_C_CHAR, value, 0, 5, 64, "00AB", "01004"},
            {TDW_SQL_VARBINARY, TDW_C_CHAR, value, 0, 64, 5, "00AB", "01004"},
            {TDW_SQL_VARBINARY, TDW_C_BINARY, value, 0, 64, 2, "", "01004"},
            {TDW_SQL_SBIGINT, TDW_C_CHAR, KelvoTest::ValueBytes(std::int64_t{-12345}), 8, 64, 6, "", "22003/2"},
            {TDW_SQL_SBIGINT, TDW_C_CHAR, KelvoTest::ValueBytes(std::int64_t{-12345}), 8, 6, 64, "", "22003/2"},
            {TDW_SQL_UTINYINT, TDW_C_CHAR, {255}, 1, 64, 3, "", "22003/2"},
            {TDW_SQL_BIT, TDW_C_CHAR, {1}, 1, 64, 1, "", "22003/2"},
            {TDW_SQL_UTINYINT, TDW_C_BINARY, {255}, 1, 64, 0, "", "22003/2"},
        };
        for (const Case& test : cases)
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, test.m_target, test.m_kept);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, test.m_valueSize, test.m_handed);
            const std::string where = std::to_string(test.m_source) + " -> " + std::to_string(test.m_target) + " kept " +
                                      std::to_string(test.m_kept) + " handed " + std::to_string(test.m_handed);
            EXPECT_TRUE(run.m_gapsIntact) << where;
            EXPECT_EQ(BitBinaryPostedOnce(test.m_posted), run.m_posted) << where;
            if (!test.m_text.empty())
            {
                EXPECT_EQ(test.m_text, KelvoTest::ElementText(run.m_elements[0])) << where;
            }
        }
    }

    // A negative bound length counts as 0 bytes: no text, byte or terminator is written, and
    // each target reports what it reports for an empty buffer.
    TEST_F(BulkBitBinarySourcesTest, NegativeBoundLengthCountsAsZero)
    {
        struct Case
        {
            int m_source;
            int m_target;
            std::vector<unsigned char> m_value;
            std::uint32_t m_valueSize;
            SQLLEN m_length;
            std::string m_posted;
        };
        const Case cases[] = {
            {TDW_SQL_BIT, TDW_C_CHAR, {1}, 1, 1, "22003/2"},
            {TDW_SQL_BIT, TDW_C_WCHAR, {1}, 1, 2, "22003/2"},
            {TDW_SQL_BIT, TDW_C_BINARY, {1}, 1, 1, "22003/2"},
            {TDW_SQL_VARBINARY, TDW_C_CHAR, {0xAB}, 0, 2, "01004"},
            {TDW_SQL_VARBINARY, TDW_C_WCHAR, {0xAB}, 0, 4, "01004"},
            {TDW_SQL_VARBINARY, TDW_C_BINARY, {0xAB}, 0, 1, "01004"},
            {TDW_SQL_SINTEGER, TDW_C_CHAR, KelvoTest::ValueBytes(std::int32_t{7}), 4, 0, "22003/2"},
            {TDW_SQL_STINYINT, TDW_C_BINARY, {7}, 1, 0, "22003/2"},
        };
        for (const Case& test : cases)
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(test.m_source, test.m_target, -16);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {test.m_value}, test.m_valueSize, 16);
            const std::string where = std::to_string(test.m_source) + " -> " + std::to_string(test.m_target);
            EXPECT_EQ(std::vector<unsigned char>(16, FunctorTest::POISON), run.m_elements[0]) << where;
            EXPECT_EQ(BitBinaryPostedOnce(test.m_posted), run.m_posted) << where;
            EXPECT_EQ(test.m_length, run.m_lengths[0]) << where;
        }
    }
}
