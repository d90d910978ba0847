/*
 * Checks the conversion of binary values to bytes and hexadecimal text, and of other SQL types to
 * their raw byte images. Variable-length data is cut to the buffer with warning 01004 and reports
 * its whole length, while a fixed-size image that does not fit is refused with 22003 and leaves
 * the target at POISON. Convert takes the source, its length and the capacity, and optionally the
 * settings a converter is made with and the length a call brings in, which lets a test make the
 * two disagree. Several sources are built over poisoned storage so that stray padding would show
 * in the image.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        const unsigned char ABCDEF[] = {0xAB, 0xCD, 0xEF};

        struct BinaryCase
        {
            const char* m_name;
            // A negative length means that its magnitude is present and more data follows; the
            // smallest 32-bit value is a marker that counts as empty.
            std::int32_t m_sourceLength;
            std::int32_t m_capacity;
            std::int32_t m_length;
            const char* m_results;
            std::vector<unsigned char> m_written;  ///< the target's first bytes
        };
    }

    TEST(SqlBinaryToCFunctorTest, BytesToBinaryCopyWhatFitsAndReportTheWholeLength)
    {
        // "goes on" fits its three bytes into three and still warns, because the value is not
        // complete. The marker is spelled as a subtraction since 2147483648 does not fit an int,
        // and it has no positive 32-bit counterpart to use as a length.
        const BinaryCase cases[] = {
            {"fits", 3, 3, 3, "", {0xAB, 0xCD, 0xEF}},
            {"cut", 3, 2, 3, "01004", {0xAB, 0xCD}},
            {"goes on", -3, 3, 3, "01004", {0xAB, 0xCD, 0xEF}},
            {"no room", 3, 0, 3, "01004", {}},
            {"marker counts as empty", -2147483647 - 1, 3, 0, "", {POISON}},
        };
        for (const BinaryCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Outcome out = Convert<TDW_SQL_VARBINARY, TDW_C_BINARY>(ABCDEF, c.m_sourceLength, c.m_capacity);
            EXPECT_EQ(c.m_length, out.m_length);
            EXPECT_EQ(c.m_results, out.m_results);
            // Compares only as many bytes as the row lists, so an empty list checks no bytes and
            // {POISON} checks that the first one is untouched.
            EXPECT_EQ(c.m_written, std::vector<unsigned char>(out.m_bytes.begin(), out.m_bytes.begin() + c.m_written.size()));
        }
    }

    TEST(SqlBinaryToCFunctorTest, BytesToHexTextKeepWholeBytesAndTheTerminator)
    {
        struct HexCase
        {
            std::int32_t m_capacity;
            const char* m_text;
            const char* m_results;
        };
        // Each byte needs two digits, and one character is kept for the terminator. Capacity 6
        // leaves five characters, which hold two whole pairs; capacity 2 leaves one, which holds
        // none.
        const HexCase cases[] = {{7, "ABCDEF", ""}, {6, "ABCD", "01004"}, {2, "", "01004"}, {1, "", "01004"}};
        for (const HexCase& c : cases)
        {
            SCOPED_TRACE(c.m_capacity);
            const Outcome out = Convert<TDW_SQL_BINARY, TDW_C_CHAR>(ABCDEF, 3, c.m_capacity);
            EXPECT_EQ(6, out.m_length);
            EXPECT_EQ(c.m_results, out.m_results);
            EXPECT_EQ(c.m_text, out.Text());
        }
        // Without room even for the terminator nothing can be written, but the warning and the
        // full length of 6 are still given.
        const Outcome none = Convert<TDW_SQL_BINARY, TDW_C_CHAR>(ABCDEF, 3, 0);
        EXPECT_EQ("01004", none.m_results);
        EXPECT_EQ(6, none.m_length);
        // An empty value is complete with the terminator alone, so one byte is enough and no
        // warning is recorded.
        const Outcome empty = Convert<TDW_SQL_BINARY, TDW_C_CHAR>(ABCDEF, 0, 1);
        EXPECT_EQ("", empty.m_results);
        EXPECT_EQ(0, empty.m_length);
        EXPECT_EQ(0, empty.m_bytes[0]);
    }

    TEST(SqlBinaryToCFunctorTest, BytesToWideHexTextKeepAnEvenNumberOfCharacters)
    {
        SqlToCFunctorSettings settings;
        settings.m_driverManagerEncoding = ENC_UTF16_LE;
        // Six characters of two bytes and a two-byte terminator fill exactly 14 bytes.
        const Outcome whole = Convert<TDW_SQL_BINARY, TDW_C_WCHAR>(ABCDEF, 3, 14, settings);
        EXPECT_EQ(12, whole.m_length);
        EXPECT_EQ("", whole.m_results);
        EXPECT_EQ((std::vector<unsigned char>{'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0, 'F', 0, 0, 0}), whole.m_bytes);

        // 12 bytes could hold five characters and the terminator, but the fifth would be half of a
        // byte's pair. Four are written, the terminator follows at byte 8 and the last two bytes
        // stay untouched.
        const Outcome cut = Convert<TDW_SQL_BINARY, TDW_C_WCHAR>(ABCDEF, 3, 12, settings);
        EXPECT_EQ(12, cut.m_length);
        EXPECT_EQ("01004", cut.m_results);
        EXPECT_EQ((std::vector<unsigned char>{'A', 0, 'B', 0, 'C', 0, 'D', 0, 0, 0, POISON, POISON}), cut.m_bytes);

        // Here a character and the terminator take four bytes each, so one source byte needs 12
        // and reports 8.
        settings.m_driverManagerEncoding = ENC_UTF32_BE;
        const Outcome wide = Convert<TDW_SQL_BINARY, TDW_C_WCHAR>(ABCDEF, 1, 12, settings);
        EXPECT_EQ(8, wide.m_length);
        EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 'A', 0, 0, 0, 'B', 0, 0, 0, 0}), wide.m_bytes);
    }

    TEST(SqlBinaryToCFunctorTest, AHugeSourceLengthNeverWrapsOrWritesPastTheBuffer)
    {
        // The value claims 2^30 bytes (2^31 hexadecimal characters): only what the 100-byte
        // buffer holds is read and written, and the total is the overflow marker.
        std::vector<unsigned char> source(64, 0x5A);
        // The length passed is 2^25, far more than the 64 bytes that exist. The 100-byte buffer
        // takes 49 pairs and a terminator, so a correct conversion reads only 49 source bytes.
        const Outcome narrow = Convert<TDW_SQL_LONGVARBINARY, TDW_C_CHAR>(source.data(), 0x40000000 / 32, 100);
        EXPECT_EQ("01004", narrow.m_results);
        EXPECT_EQ(98u, narrow.Text().size());

        // 2^30 bytes make 2^31 digits, one more than a signed 32-bit length can hold, so the
        // marker is reported instead of a wrapped number.
        const Outcome marker = Convert<TDW_SQL_LONGVARBINARY, TDW_C_CHAR>(source.data(), 0x40000000, -1);
        EXPECT_EQ(ConversionUtilities::LENGTH_OVERFLOW_MARKER, marker.m_length);
        // At two bytes a character the total would be 2^32, which wraps to 0 in 32 bits; the
        // marker must appear here too.
        const Outcome wide = Convert<TDW_SQL_LONGVARBINARY, TDW_C_WCHAR>(source.data(), 0x40000000, 100);
        EXPECT_EQ(ConversionUtilities::LENGTH_OVERFLOW_MARKER, wide.m_length);
        EXPECT_EQ("01004", wide.m_results);
    }

    TEST(SqlBinaryToCFunctorTest, AConverterKeptAcrossARebindUsesTheSmallerBuffer)
    {
        // Made for 64 bytes, called with a buffer of 4: the incoming length wins.
        const Outcome bytes = Convert<TDW_SQL_BINARY, TDW_C_BINARY>(ABCDEF, 3, 2, Settings(64), 2);
        EXPECT_EQ("01004", bytes.m_results);
        // Three bytes hold one pair and the terminator, although the settings speak of 64.
        const Outcome hex = Convert<TDW_SQL_BINARY, TDW_C_CHAR>(ABCDEF, 3, 3, Settings(64), 3);
        EXPECT_EQ("AB", hex.Text());
        const std::uint64_t big = 7;
        // Half an integer is no usable value, so four bytes for an eight-byte one are an error and
        // not a cut like the one above.
        const Outcome raw = Convert<TDW_SQL_UBIGINT, TDW_C_BINARY>(&big, 8, 4, Settings(64), 4);
        EXPECT_EQ("22003/2", raw.m_results);
    }

    TEST(SqlBinaryToCFunctorTest, IdentityCopiesAndMultiFieldRefusals)
    {
        const std::int32_t seven = 7;
        // Without a target the length is still reported, so a caller can ask for the size first.
        const Outcome noTarget = Convert<TDW_SQL_SINTEGER, TDW_C_SLONG>(&seven, 4, -1);
        EXPECT_EQ(4, noTarget.m_length);
        const Outcome copied = Convert<TDW_SQL_SINTEGER, TDW_C_SLONG>(&seven, 4, 4);
        std::int32_t value = 0;
        std::memcpy(&value, copied.m_bytes.data(), 4);
        EXPECT_EQ(7, value);

        const TDWExactNumericType numeric(12);
        // A multi-field interval cannot be made from a number. The refusal changes neither the
        // target nor the length, which keeps the 17 it came in with.
        const Outcome refused = Convert<TDW_SQL_NUMERIC, TDW_C_INTERVAL_DAY_TO_SECOND>(&numeric, 0, 28, Settings(28), 17);
        EXPECT_EQ("22015/2", refused.m_results);
        EXPECT_EQ(17, refused.m_length);
        EXPECT_EQ(std::vector<unsigned char>(28, POISON), refused.m_bytes);
    }

    TEST(SqlBinaryToCFunctorTest, RawImagesHaveTheirWidthAndZeroedPadding)
    {
        // Source values whose padding holds 0xAA: the images carry zeros there.
        alignas(8) unsigned char interval[sizeof(TDWSingleFieldInterval)];
        // Poisoning comes before the construction in place: bytes the constructor does not set
        // keep POISON, and a conversion that copied the whole object would carry them along.
        std::memset(interval, POISON, sizeof(interval));
        TDWSingleFieldInterval* single = new (interval) TDWSingleFieldInterval(42, true);
        (void)single;
        const Outcome image = Convert<TDW_SQL_INTERVAL_DAY, TDW_C_BINARY>(interval, 8, 16);
        EXPECT_EQ(8, image.m_length);
        // 42 in little-endian order, the sign flag at byte 4, then three padding bytes that must
        // be zero.
        EXPECT_EQ((std::vector<unsigned char>{42, 0, 0, 0, 1, 0, 0, 0}), std::vector<unsigned char>(image.m_bytes.begin(), image.m_bytes.begin() + 8));

        alignas(8) unsigned char guid[sizeof(TDWGuid)];
        std::memset(guid, POISON, sizeof(guid));
        TDWGuid* value = new (guid) TDWGuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", false);
        ASSERT_TRUE(value->IsValid());
        const Outcome guidImage = Convert<TDW_SQL_GUID, TDW_C_BINARY>(guid, 20, 20);
        EXPECT_EQ(20, guidImage.m_length);
        // Behind the 16 bytes of the identifier come a 1 and three zeroed padding bytes.
        EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0}), std::vector<unsigned char>(guidImage.m_bytes.begin() + 16, guidImage.m_bytes.end()));

        alignas(8) unsigned char numeric[sizeof(TDWExactNumericType)];
        std::memset(numeric, POISON, sizeof(numeric));
        new (numeric) TDWExactNumericType("-123.45", 7, true);
        const Outcome numericImage = Convert<TDW_SQL_DECIMAL, TDW_C_BINARY>(numeric, 68, 68);
        EXPECT_EQ(68, numericImage.m_length);
        // The last two of the 68 bytes are padding and must not show the poison.
        EXPECT_EQ(0, numericImage.m_bytes[66]);
        EXPECT_EQ(0, numericImage.m_bytes[67]);
        // One byte short is refused, even though only padding would be lost; the length is the 67
        // of the buffer, not the 68 needed.
        const Outcome shortBuffer = Convert<TDW_SQL_DECIMAL, TDW_C_BINARY>(numeric, 68, 67);
        EXPECT_EQ("22003/2", shortBuffer.m_results);
        EXPECT_EQ(67, shortBuffer.m_length);
        EXPECT_EQ(std::vector<unsigned char>(67, POISON), shortBuffer.m_bytes);

        TDWTime time;
        time.Hour = 1;
        time.Minute = 2;
        time.Second = 3;
        // Four different bytes make the order visible: the image ends in 7, 6, 5, 4.
        time.Fraction = 0x04050607;
        // The source is passed as 12 bytes but its image has 10, three 16-bit fields and the
        // fraction without padding.
        const Outcome timeImage = Convert<TDW_SQL_TYPE_TIME, TDW_C_BINARY>(&time, 12, 10);
        EXPECT_EQ(10, timeImage.m_length);
        EXPECT_EQ((std::vector<unsigned char>{1, 0, 2, 0, 3, 0, 7, 6, 5, 4}), timeImage.m_bytes);

        const std::int16_t small = -2;
        const Outcome oneByte = Convert<TDW_SQL_SSMALLINT, TDW_C_BINARY>(&small, 2, 1);
        EXPECT_EQ("22003/2", oneByte.m_results);
        EXPECT_EQ(1, oneByte.m_length);
        const Outcome twoBytes = Convert<TDW_SQL_SSMALLINT, TDW_C_BINARY>(&small, 2, 2);
        EXPECT_EQ((std::vector<unsigned char>{0xFE, 0xFF}), twoBytes.m_bytes);
    }
}
