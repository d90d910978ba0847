/*
 * Sends raw bytes as SQL_C_BINARY parameters into columns of many types. One test reuses a
 * converter while the value length rises and falls. Another has CToSqlBinaryFuzzImage build random
 * images for each type, and passes the stored bytes of the accepted ones to
 * CToSqlBinaryStoredIsSound. Generator, check and size table all rely on the same fixed byte
 * offsets, so a change to the layout of a stored type has to reach all three.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

// Binary parameters: a converter sized anew for every value, and value images that must leave
// only sound values behind (the image table itself is in CToSqlModelTest).

namespace Kelvo::Support
{
    namespace
    {
        /// Whether the stored value keeps the invariants later operations rely on; for an
        /// exact numeric, also that its text and arithmetic stay bounded.
        bool CToSqlBinaryStoredIsSound(std::int16_t in_sqlType, const std::vector<unsigned char>& in_bytes)
        {
            // The argument only names the type; its content is overwritten. memcpy gives a
            // properly aligned object, which a cast of the vector's bytes would not promise. It
            // reads sizeof(in_value) bytes unchecked, so the caller must have compared the size
            // first.
            const auto load = [&in_bytes](auto in_value) {
                std::memcpy(static_cast<void*>(&in_value), in_bytes.data(), sizeof(in_value));
                return in_value;
            };
            switch (in_sqlType)
            {
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                {
                    TDWExactNumericType::Validate(in_bytes.data(), in_bytes.size());
                    TDWExactNumericType value = load(TDWExactNumericType());
                    const std::string text = value.ToString(true);
                    bool overflow = false;
                    // SetScale() runs to put the accepted value through arithmetic. Its overflow
                    // flag is not looked at, since overflowing is a legitimate outcome; what
                    // counts is that the value is still valid afterwards.
                    value.SetScale(0, overflow);
                    return value.IsValid() && (text.size() < 40000);
                }
                case SQL_BIT:
                    // A bit takes one byte, and only 0 and 1 are sound; any other pattern could
                    // confuse code that reads it as a bool.
                    return in_bytes[0] <= 1;
                case SQL_TYPE_DATE:
                    return load(TDWDate()).IsValid();
                case SQL_TYPE_TIME:
                    // A time arrives as 10 bytes and is stored as 12. Bytes 6 and 7 must be zero
                    // in the stored form.
                    return load(TDWTime()).IsValid() && (0 == in_bytes[6]) && (0 == in_bytes[7]);
                case SQL_TYPE_TIMESTAMP:
                    return load(TDWTimestamp()).IsValid();
                case SQL_INTERVAL_SECOND:
                    return load(TDWSecondInterval()).IsValid();
                case SQL_INTERVAL_DAY_TO_HOUR:
                    return load(TDWDayHourInterval()).IsValid();
                case SQL_INTERVAL_DAY_TO_MINUTE:
                    return load(TDWDayMinuteInterval()).IsValid();
                case SQL_INTERVAL_DAY_TO_SECOND:
                    return load(TDWDaySecondInterval()).IsValid();
                case SQL_INTERVAL_HOUR_TO_MINUTE:
                    return load(TDWHourMinuteInterval()).IsValid();
                case SQL_INTERVAL_HOUR_TO_SECOND:
                    return load(TDWHourSecondInterval()).IsValid();
                case SQL_INTERVAL_MINUTE_TO_SECOND:
                    return load(TDWMinuteSecondInterval()).IsValid();
                case SQL_INTERVAL_YEAR_TO_MONTH:
                    return load(TDWYearMonthInterval()).IsValid();
                case SQL_INTERVAL_YEAR:
                case SQL_INTERVAL_MONTH:
                case SQL_INTERVAL_DAY:
                case SQL_INTERVAL_HOUR:
                case SQL_INTERVAL_MINUTE:
                    // Bytes 5 to 7 must be zero too, so an image with stray bits there has to be
                    // refused or cleared before it is stored.
                    return load(TDWSingleFieldInterval()).IsValid() && (0 == in_bytes[5]) && (0 == in_bytes[6]) && (0 == in_bytes[7]);
                case SQL_GUID:
                    return load(TDWGuid()).IsValid() && (0 == in_bytes[17]) && (0 == in_bytes[18]) && (0 == in_bytes[19]);
                // Reached by the integer and floating types of the table, where each bit pattern
                // is a value of the type.
                default:
                    return true;
            }
        }

        /// Random bytes shaped like the target's image often enough to pass its checks now
        /// and then: small fields, flags of 0 to 2, exact numerics with a word count, an
        /// exponent near its limits and a sign of -1 to 2.
        std::string CToSqlBinaryFuzzImage(std::int16_t in_sqlType, std::size_t in_size, std::mt19937& io_random)
        {
            std::string bytes(in_size, '\0');
            // Raw bytes now and then; mostly small fields: the date-time types hold 16-bit
            // fields, the intervals and the GUID's flag 32-bit-aligned ones.
            const bool raw = (0 == io_random() % 3);
            // The step is the distance between field starts; only the first byte of each field is
            // filled.
            const std::size_t step = ((SQL_TYPE_DATE == in_sqlType) || (SQL_TYPE_TIME == in_sqlType) || (SQL_TYPE_TIMESTAMP == in_sqlType)) ? 2 : 4;
            for (std::size_t i = 0; i < in_size; ++i)
            {
                // A shaped byte is 0 to 12 at each field start and 0 elsewhere. In a 6-byte date
                // that fills bytes 0, 2 and 4, so on a little-endian machine year, month and day
                // all lie in 0 to 12: a month of 0 must be refused, while 1 to 12 can pass.
                bytes[i] = raw ? static_cast<char>(io_random()) : ((0 == i % step) ? static_cast<char>(io_random() % 13) : '\0');
            }
            // Only a full 68-byte image gets the numeric layout, which also keeps the writes up to
            // offset 65 inside the string. Images one byte shorter or longer keep the general
            // pattern.
            if (((SQL_NUMERIC == in_sqlType) || (SQL_DECIMAL == in_sqlType)) && (68 == in_size))
            {
                // Offsets 4 to 59 hold 14 words of 4 bytes, so a count of 15 claims one word more
                // than there is room for. A count of 3 fills bytes 4 to 15 and leaves the rest
                // zero.
                const std::uint16_t count = static_cast<std::uint16_t>(io_random() % 16);
                for (std::size_t i = 4; i < 60; ++i)
                {
                    bytes[i] = (i < 4U + 4U * count) ? static_cast<char>(io_random()) : '\0';
                }
                // Gives -32800 to 32799, a little past the limits of a signed 16-bit number on
                // both sides.
                const std::int32_t exponent = static_cast<std::int32_t>(io_random() % 65600) - 32800;
                std::memcpy(bytes.data(), &exponent, sizeof(exponent));
                std::memcpy(bytes.data() + 60, &count, sizeof(count));
                bytes[64] = static_cast<char>(static_cast<int>(io_random() % 4) - 1);
                bytes[65] = static_cast<char>(io_random() % 3);
            }
            return bytes;
        }
    }

    class CToSqlBinaryFunctorTest : public CToSqlTest::CToSqlFixture
    {
    };

    TEST_F(CToSqlBinaryFunctorTest, OneConverterSizesEachValueAnew)
    {
        struct Step
        {
            std::size_t m_length;
            std::string m_result;
            std::uint32_t m_convertedLength;
        };
        struct Case
        {
            CToSqlTest::Target m_target;
            std::vector<Step> m_steps;
        };
        // Each step is a source length, the diagnostic and the converted length. Column size 0
        // sets no limit, as the 100 and 1000 byte values show. VARBINARY 10 cuts 12 bytes to 10
        // with 22001. WVARCHAR 5 holds five 2-byte units, so 10 bytes fit and 12 are cut; 3 bytes
        // are not whole units and give 22018. The step after each failure shows that the converter
        // works on normally.
        const Case cases[] = {
            {{SQL_VARBINARY, 0}, {{3, "", 3}, {100, "", 100}, {0, "", 0}, {7, "", 7}}},
            {{SQL_VARBINARY, 10}, {{5, "", 5}, {12, "22001", 10}, {10, "", 10}}},
            {{SQL_WVARCHAR, 5}, {{10, "", 10}, {12, "22001", 10}, {3, "22018", 3}, {4, "", 4}}},
            {{SQL_LONGVARCHAR, 0}, {{1000, "", 1000}, {1, "", 1}}},
        };
        for (const Case& c : cases)
        {
            // Created once per case, not per step, so a size kept from an earlier value would show
            // up in a later one.
            const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_BINARY, c.m_target);
            for (const Step& step : c.m_steps)
            {
                std::string bytes(step.m_length, '\0');
                for (std::size_t i = 0; i < step.m_length; ++i)
                {
                    // Neighbouring bytes differ, which exposes a shifted copy. In the 12-byte wide
                    // value the largest byte is 11 * 7 + 1 = 78, so no unit falls among the UTF-16
                    // surrogates.
                    bytes[i] = static_cast<char>(i * 7 + 1);
                }
                const CToSqlTest::Outcome outcome = Run(*converter, SQL_C_BINARY, bytes, c.m_target);
                EXPECT_EQ(step.m_result, outcome.m_result) << c.m_target.m_sqlType << " " << step.m_length;
                EXPECT_EQ(step.m_convertedLength, outcome.m_convertedLength) << c.m_target.m_sqlType << " " << step.m_length;
                // A cut or refused value is checked by its diagnostic and length only.
                if (step.m_result.empty())
                {
                    EXPECT_EQ(bytes, outcome.Text()) << c.m_target.m_sqlType << " " << step.m_length;
                }
            }
        }
    }

    TEST_F(CToSqlBinaryFunctorTest, GuidImageKeepsItsValidityFlagAtSixteen)
    {
        // CToSqlBinaryStoredIsSound takes bytes 17 to 19 of a GUID as the unused rest behind this
        // flag, which holds only while the flag is at 16.
        EXPECT_EQ(16U, TDWGuid::GetValidityFlagOffset());
    }

    TEST_F(CToSqlBinaryFunctorTest, RandomImagesLeaveOnlySoundValues)
    {
        struct Target
        {
            CToSqlTest::Target m_target;
            std::size_t m_size;
        };
        // The second number is the byte size of the image the source must supply, not always that
        // of the stored value.
        const Target targets[] = {
            {{SQL_BIT}, 1}, {{SQL_TINYINT}, 1}, {{SQL_SMALLINT, -1, -1, -1, -1, true}, 2}, {{SQL_INTEGER}, 4},
            {{SQL_BIGINT}, 8}, {{SQL_REAL}, 4}, {{SQL_DOUBLE}, 8}, {{SQL_NUMERIC}, 68}, {{SQL_DECIMAL}, 68},
            {{SQL_TYPE_DATE}, 6}, {{SQL_TYPE_TIME}, 10}, {{SQL_TYPE_TIMESTAMP}, 16}, {{SQL_INTERVAL_YEAR}, 8},
            {{SQL_INTERVAL_MINUTE}, 8}, {{SQL_INTERVAL_SECOND}, 12}, {{SQL_INTERVAL_DAY_TO_HOUR}, 12},
            {{SQL_INTERVAL_DAY_TO_MINUTE}, 16}, {{SQL_INTERVAL_DAY_TO_SECOND}, 24}, {{SQL_INTERVAL_HOUR_TO_MINUTE}, 12},
            {{SQL_INTERVAL_HOUR_TO_SECOND}, 20}, {{SQL_INTERVAL_MINUTE_TO_SECOND}, 16}, {{SQL_INTERVAL_YEAR_TO_MONTH}, 12},
            {{SQL_GUID}, 20},
        };
        // The fixed seed makes each run produce the same images, so a reported image index can be
        // reproduced. The targets share one generator: a new row or an extra draw changes the
        // images of the targets after it.
        std::mt19937 random(20241217U);
        for (const Target& t : targets)
        {
            const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_BINARY, t.m_target);
            int accepted = 0;
            for (int i = 0; i < 3000; ++i)
            {
                // Mostly the image's own size, now and then one byte either side.
                const std::size_t size = (0 == i % 10) ? (t.m_size + (random() % 3)) - 1 : t.m_size;
                // Every tenth size is m_size - 1, m_size or m_size + 1; for the one-byte types
                // that includes an empty image.
                const std::string image = CToSqlBinaryFuzzImage(t.m_target.m_sqlType, size, random);
                const CToSqlTest::Outcome outcome = Run(*converter, SQL_C_BINARY, image, t.m_target);
                if (!outcome.m_result.empty())
                {
                    // 22001 is not accepted here: an image of the wrong size must not be reported
                    // as cut to fit.
                    EXPECT_TRUE(("22003/2" == outcome.m_result) || ("22018" == outcome.m_result)) << t.m_target.m_sqlType << " " << outcome.m_result;
                    continue;
                }
                ++accepted;
                const std::size_t stored = (SQL_TYPE_TIME == t.m_target.m_sqlType) ? 12 : t.m_size;
                // Stops the test on a wrong size, because the soundness check indexes fixed
                // offsets and copies whole objects without looking at the length.
                ASSERT_EQ(stored, outcome.m_bytes.size()) << t.m_target.m_sqlType;
                EXPECT_TRUE(CToSqlBinaryStoredIsSound(t.m_target.m_sqlType, outcome.m_bytes)) << t.m_target.m_sqlType << " image " << i;
            }
            // The shaped images reach the store, not only the refusals.
            EXPECT_GT(accepted, 0) << t.m_target.m_sqlType;
        }
    }
}
