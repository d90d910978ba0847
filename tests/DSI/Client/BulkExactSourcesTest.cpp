// NUMERIC and DECIMAL columns converted in blocks: their text with the connection's two
// switches and short buffers, a seconds interval, a tiny integer, and SQL_NUMERIC_STRUCT at
// several precisions and scales against values worked out independently.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BulkExactSourceTestSupport.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoTest::BulkBlockRun;

    // The tests below bind 19 and 28 bytes as plain numbers and copy elements straight into these
    // structs, so a different packing has to stop the build rather than shift every field they
    // compare.
    static_assert(sizeof(SQL_NUMERIC_STRUCT) == 19, "the C layout of SQL_C_NUMERIC");
    static_assert(sizeof(SQL_INTERVAL_STRUCT) == 28, "the C layout of the interval C types");

    // Parses the decimal text into the value record and returns the record's raw bytes. The result
    // is exactly sizeof(TDWExactNumericType) long, which RunBulkBlock relies on because it copies
    // that many bytes from each value.
    std::vector<unsigned char> ExactSourceBytes(const std::string& in_text)
    {
        return KelvoTest::ValueBytes(TDWExactNumericType(in_text.c_str(), in_text.size(), true));
    }

    // Adds control of the numeric-text switches to the base fixture. Tests that call Make or
    // Remake directly run with what the base SetUp left, where the leading-zero switch is on.
    class BulkExactSourcesTest : public KelvoTest::BulkExactSourceFixture
    {
    protected:
        /// The converter of in_source (NUMERIC or DECIMAL) into in_target with the
        /// connection's two numeric-text switches as given.
        std::unique_ptr<ISqlToCBulkConverter> MakeWithSwitches(
            int in_source,
            int in_target,
            std::int64_t in_bound,
            bool in_keepLeadingZero = false,
            bool in_truncateZero = false)
        {
            // Both switches are written on each call, zeros included: the base SetUp has turned
            // the leading zero on, and an earlier table row may have left either one set. They
            // must be in place before Make creates the converter.
            m_connection->SetProperty(
                Kelvo::DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(in_keepLeadingZero ? 1 : 0));
            m_connection->SetProperty(
                Kelvo::DSI::DSI_CONN_TRUNCATE_NUMSTRING_ZERO, AttributeData::MakeNewUInt32AttributeData(in_truncateZero ? 1 : 0));
            return Make(in_source, in_target, in_bound);
        }
    };

    // The text of exact values, one row per case, through both source types: what fits is
    // written with its NUL, a cut text keeps whole characters (never a trailing point) and
    // reports the length of the whole text with 01004; a buffer without room for the integer
    // digits posts 22003 kind 2 and reports its own size; no target reports the whole text.
    TEST_F(BulkExactSourcesTest, TextTable)
    {
        struct Case
        {
            const char* m_value;
            std::int32_t m_bound;  ///< -1: no target array
            bool m_keepLeadingZero;
            bool m_truncateZero;
            // Null where the element is not compared, either because nothing usable is expected in
            // it or because there was no target.
            const char* m_text;
            // The expected length slot, without the NUL. It is the whole text's length even when
            // the text was cut, but the buffer's own size when 22003 is posted.
            SQLLEN m_length;
            // The result without its row prefix, "" for none; PostedAt adds the "1:" of the only
            // row.
            const char* m_posted;
        };
        // 12.345 shows the steps. Seven bytes hold six characters and the NUL. Four bytes would
        // hold "12.", so the point goes too and "12" is left with length 6. Three bytes still hold
        // "12", but two cannot take both integer digits and the NUL, hence 22003. For 0.05 without
        // the leading zero the full text is ".05", so the length is 3 even where the cut text
        // reads "0".
        const Case cases[] = {
            {"12.345", 7, false, false, "12.345", 6, ""},
            {"12.345", 6, false, false, "12.34", 6, "01004"},
            {"12.345", 4, false, false, "12", 6, "01004"},
            {"12.345", 3, false, false, "12", 6, "01004"},
            {"12.345", 2, false, false, nullptr, 2, "22003/2"},
            {"12.345", -1, false, false, nullptr, 6, ""},
            {"-12.345", 5, false, false, "-12", 7, "01004"},
            {"-12.345", 4, false, false, "-12", 7, "01004"},
            {"0.05", 4, false, false, ".05", 3, ""},
            {"0.05", 4, true, false, "0.0", 4, "01004"},
            {"0.05", 5, true, false, "0.05", 4, ""},
            {"0.05", 3, false, false, "0", 3, "01004"},
            {"0.05", 3, true, false, "0", 4, "01004"},
            {"-0.05", 5, false, false, "-.05", 4, ""},
            {"-128.9", 7, false, false, "-128.9", 6, ""},
            {"-128.9", 5, false, false, "-128", 6, "01004"},
            {"0.00", 8, false, true, "0", 1, ""},
            {"0.00", 8, true, false, "0.00", 4, ""},
            {"0.00", 8, false, false, ".00", 3, ""},
            {"0", 8, false, false, "0", 1, ""},
            // A large exponent does not make the text longer than its digits.
            {"1E+30", 40, false, false, "1000000000000000000000000000000", 31, ""},
            {"1E-30", 40, false, false, ".000000000000000000000000000001", 31, ""},
        };
        for (int source : {TDW_SQL_NUMERIC, TDW_SQL_DECIMAL})
        {
            for (const Case& test : cases)
            {
                // A case without a target still needs a bound size for its metadata and a positive
                // element width for the strides. 40 serves for both, and the null target is
                // requested separately through the last argument of RunBulkBlock.
                const std::int32_t bound = (test.m_bound < 0) ? 40 : test.m_bound;
                std::unique_ptr<ISqlToCBulkConverter> converter = MakeWithSwitches(source, TDW_C_CHAR, bound, test.m_keepLeadingZero, test.m_truncateZero);
                ASSERT_TRUE(converter);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(
                    *converter, {ExactSourceBytes(test.m_value)}, sizeof(TDWExactNumericType), bound, {}, test.m_bound >= 0);
                const std::string where = std::string(test.m_value) + " in " + std::to_string(test.m_bound) + " bytes";
                EXPECT_EQ(test.m_length, run.m_lengths[0]) << where;
                if (nullptr != test.m_text)
                {
                    EXPECT_EQ(test.m_text, KelvoTest::ElementText(run.m_elements[0])) << where;
                }
                // An empty m_posted becomes an empty list, not a list holding an empty string, so
                // an unexpected warning fails the comparison as surely as a missing one.
                const std::vector<std::string> posted =
                    (0 == *test.m_posted) ? std::vector<std::string>{} : std::vector<std::string>{KelvoTest::PostedAt(1, test.m_posted)};
                EXPECT_EQ(posted, run.m_posted) << where;
            }
        }
    }

    // SQL_C_WCHAR: 12.345 in UTF-16LE with room, cut by one byte (five characters, length
    // of the whole text) and with room for two characters only.
    TEST_F(BulkExactSourcesTest, WideText)
    {
        struct Case
        {
            // Counted in bytes, not characters, so it may be odd.
            std::int32_t m_bound;
            const char* m_text;
            SQLLEN m_length;
            const char* m_posted;
        };
        // Each character takes two bytes and so does the NUL. 14 bytes hold all six characters; 13
        // hold five and the NUL in 12 bytes, with one byte left over; 5 hold only two units, while
        // "12" and its NUL need 6. The lengths are in bytes as well: 12 for the whole text.
        const Case cases[] = {{14, "12.345", 12, ""}, {13, "12.34", 12, "01004"}, {5, nullptr, 5, "22003/2"}};
        for (const Case& test : cases)
        {
            m_sourceMetadata = Source(TDW_SQL_DECIMAL);
            m_targetMetadata = Target(TDW_C_WCHAR, test.m_bound);
            // The encoding belongs to the target metadata and has to be set before the converter
            // is created. That is why the test fills the metadata itself and calls Remake instead
            // of Make.
            m_targetMetadata->SetEncoding(ENC_UTF16_LE);
            std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
            ASSERT_TRUE(converter);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {ExactSourceBytes("12.345")}, sizeof(TDWExactNumericType), test.m_bound);
            EXPECT_EQ(test.m_length, run.m_lengths[0]) << test.m_bound;
            if (nullptr != test.m_text)
            {
                std::string narrow;
                // Walks the UTF-16LE units by their low bytes up to the NUL. Testing i + 1 keeps
                // the read of the high byte inside an element of odd size, such as the 13-byte
                // one.
                for (std::size_t i = 0; (i + 1 < run.m_elements[0].size()) && (0 != run.m_elements[0][i]); i += 2)
                {
                    EXPECT_EQ(0, run.m_elements[0][i + 1]);
                    narrow += static_cast<char>(run.m_elements[0][i]);
                }
                EXPECT_EQ(test.m_text, narrow) << test.m_bound;
            }
            const std::vector<std::string> posted =
                (0 == *test.m_posted) ? std::vector<std::string>{} : std::vector<std::string>{KelvoTest::PostedAt(1, test.m_posted)};
            EXPECT_EQ(posted, run.m_posted) << test.m_bound;
        }
    }

    // -128.9 into SQL_C_STINYINT: -128 with a fractional truncation (kind 0 for a negative
    // value); 12.75 into SQL_C_INTERVAL_SECOND at seconds precision 6 and 1.
    TEST_F(BulkExactSourcesTest, TinyIntegerAndSecondsInterval)
    {
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(TDW_SQL_NUMERIC, TDW_C_STINYINT, 1);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {ExactSourceBytes("-128.9")}, sizeof(TDWExactNumericType), 1);
            EXPECT_EQ(1, run.m_lengths[0]);
            // 0x80 is -128 in two's complement: the fraction .9 is dropped towards zero, not
            // rounded to -129, which would be out of range.
            EXPECT_EQ(0x80, run.m_elements[0][0]);
            EXPECT_EQ(std::vector<std::string>{"1:01S07/0"}, run.m_posted);
        }
        struct Case
        {
            const char* m_value;
            std::int16_t m_precision;
            // Counted in units of the last digit the precision keeps: .75 is 750000 at precision
            // 6, and 7 at precision 1, where the lost 5 causes the 01S07.
            std::uint32_t m_fraction;
            const char* m_posted;
        };
        // The negative value expects the same fraction and the same kind 1 as the positive one,
        // unlike the tiny integer above, where a negative value gives kind 0.
        const Case cases[] = {{"12.75", 6, 750000, ""}, {"12.75", 1, 7, "01S07/1"}, {"-12.75", 1, 7, "01S07/1"}};
        for (const Case& test : cases)
        {
            m_sourceMetadata = Source(TDW_SQL_DECIMAL);
            m_targetMetadata = Target(TDW_C_INTERVAL_SECOND, 28);
            m_targetMetadata->SetPrecision(test.m_precision);
            std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
            ASSERT_TRUE(converter);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {ExactSourceBytes(test.m_value)}, sizeof(TDWExactNumericType), 28);
            EXPECT_EQ(28, run.m_lengths[0]);
            SQL_INTERVAL_STRUCT interval;
            std::memcpy(&interval, run.m_elements[0].data(), sizeof(interval));
            EXPECT_EQ(SQL_IS_SECOND, interval.interval_type);
            // The sign is held only in this flag; seconds and fraction are unsigned magnitudes, so
            // -12.75 is still checked against 12 and 7.
            EXPECT_EQ(('-' == test.m_value[0]) ? SQL_TRUE : SQL_FALSE, interval.interval_sign);
            EXPECT_EQ(12u, interval.intval.day_second.second) << test.m_value << " at " << test.m_precision;
            EXPECT_EQ(test.m_fraction, interval.intval.day_second.fraction) << test.m_value << " at " << test.m_precision;
            const std::vector<std::string> posted =
                (0 == *test.m_posted) ? std::vector<std::string>{} : std::vector<std::string>{KelvoTest::PostedAt(1, test.m_posted)};
            EXPECT_EQ(posted, run.m_posted);
        }
    }

    // One row of the table: a decimal text, the precision and scale it is bound with, and the
    // struct or diagnostic expected from it.
    struct NumericStructCase
    {
        const char* m_value;
        std::int16_t m_precision;
        std::int16_t m_scale;
        const char* m_posted;
        // Compared directly with the struct's sign field, in which ODBC uses 1 for positive and 0
        // for negative.
        unsigned char m_sign;
        // The first eight bytes of the value field, read as a little-endian integer; m_high is the
        // next eight. The field holds the value scaled to an integer, so 12.34 at scale 2 would be
        // 1234 here and 0 in m_high.
        std::uint64_t m_low;
        std::uint64_t m_high;
    };

    // The included rows must follow the member order of NumericStructCase. A row whose precision
    // or scale is not among those the test loops over is selected by no binding and so checks
    // nothing.
    const NumericStructCase NUMERIC_STRUCT_CASES[] = {
#include "BulkNumericStructCases.inc"
    };

    // SQL_NUMERIC_STRUCT at precisions 0, 4 and 38 and scales -1, 0 and 2, in one block per
    // binding: precision, scale, sign and the 16 value bytes as worked out with exact
    // decimal arithmetic; a value that does not fit posts 22003 (kind by its sign).
    TEST_F(BulkExactSourcesTest, NumericStructAgainstDecimalArithmetic)
    {
        // Counts the rows whose struct was really compared, so that a table or filter that selects
        // too little cannot let the test pass unnoticed.
        std::size_t checked = 0;
        for (std::int16_t precision : {0, 4, 38})
        {
            for (std::int16_t scale : {-1, 0, 2})
            {
                // cases and values grow together, so the same index names the expectation, the
                // source value and the block's row.
                std::vector<const NumericStructCase*> cases;
                std::vector<std::vector<unsigned char>> values;
                for (const NumericStructCase& test : NUMERIC_STRUCT_CASES)
                {
                    if ((test.m_precision == precision) && (test.m_scale == scale))
                    {
                        cases.push_back(&test);
                        values.push_back(ExactSourceBytes(test.m_value));
                    }
                }
                m_sourceMetadata = Source(TDW_SQL_NUMERIC);
                m_targetMetadata = Target(TDW_C_NUMERIC, 19);
                // Precision and scale are properties of the binding, not of a row, so rows are
                // grouped by the pair and each pair gets its own converter.
                m_targetMetadata->SetPrecision(precision);
                m_targetMetadata->SetScale(scale);
                std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
                ASSERT_TRUE(converter);
                const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, values, sizeof(TDWExactNumericType), 19);
                std::vector<std::string> expectedPosted;
                for (std::size_t row = 0; row < cases.size(); ++row)
                {
                    const NumericStructCase& test = *cases[row];
                    const std::string where = std::string(test.m_value) + " at (" + std::to_string(precision) + "," + std::to_string(scale) + ")";
                    EXPECT_EQ(19, run.m_lengths[row]) << where;
                    if (0 != *test.m_posted)
                    {
                        // The listener numbers rows from 1 while the index starts at 0: a
                        // diagnostic for the third value is expected as "3:" and its result. The
                        // list is built in row order, which is also the posting order required.
                        expectedPosted.push_back(KelvoTest::PostedAt(1 + row, test.m_posted));
                    }
                    // Only the SQLSTATE is matched, whatever the kind. An overflowing row has no
                    // struct worth comparing, but its length was already checked above; rows with
                    // a mere truncation go on to the full comparison.
                    if (0 == std::strncmp(test.m_posted, "22003", 5))
                    {
                        continue;
                    }
                    SQL_NUMERIC_STRUCT numeric;
                    std::memcpy(&numeric, run.m_elements[row].data(), sizeof(numeric));
                    EXPECT_EQ(precision, numeric.precision) << where;
                    EXPECT_EQ(scale, numeric.scale) << where;
                    EXPECT_EQ(test.m_sign, numeric.sign) << where;
                    std::uint64_t halves[2];
                    // The copy is needed because val starts at byte 3 of the struct and is not
                    // aligned for 64-bit reads. Matching the halves with m_low and m_high assumes
                    // a little-endian host.
                    std::memcpy(halves, numeric.val, sizeof(halves));
                    EXPECT_EQ(test.m_low, halves[0]) << where;
                    EXPECT_EQ(test.m_high, halves[1]) << where;
                    ++checked;
                }
                // Compared once per binding as a whole list, so a diagnostic that is extra,
                // missing or posted for the wrong row fails.
                EXPECT_EQ(expectedPosted, run.m_posted) << precision << "," << scale;
            }
        }
        EXPECT_GT(checked, 30u);
    }

    // The SQL_C_BINARY image is the 68-byte value record: 68 bytes copy it, 67 post 22003
    // kind 2 and report 67.
    TEST_F(BulkExactSourcesTest, BinaryImageNeedsItsWholeSize)
    {
        const std::vector<unsigned char> value = ExactSourceBytes("-12.345");
        for (const std::int32_t bound : {68, 67})
        {
            std::unique_ptr<ISqlToCBulkConverter> converter = Make(TDW_SQL_NUMERIC, TDW_C_BINARY, bound);
            ASSERT_TRUE(converter);
            const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, {value}, sizeof(TDWExactNumericType), bound);
            // Both bounds report themselves, for different reasons: 68 is the size of the copied
            // record, 67 the size of the buffer that was too small.
            EXPECT_EQ(bound, run.m_lengths[0]);
            if (68 == bound)
            {
                EXPECT_TRUE(run.m_posted.empty());
                // The comparison covers the first 62 bytes of the record; the last six are left
                // out of it.
                EXPECT_EQ(0, std::memcmp(value.data(), run.m_elements[0].data(), 62));
            }
            else
            {
                EXPECT_EQ(std::vector<std::string>{"1:22003/2"}, run.m_posted);
            }
        }
    }
}
