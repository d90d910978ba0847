/*
 * Checks the text that TypeConverter makes from raw bytes, both as plain hex and by SQL type.
 * Typed values take two routes: ConvertToUTF8String gets the type from a metadata object, while
 * ConvertToString gets a type code, byte length, output limit and precision directly. The fixture
 * supplies the metadata factory and the utilities object passed to both routes, and its Text
 * helpers wrap the metadata route. Its constructor also replaces the process-wide
 * SqlDataTypeUtilities, and one test sets the database's wide encoding, so some state outlives a
 * single test.
 */
#include "Support/TypedDataWrapper/TypeConverter.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/SingletonWrapperT.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        TEST(TypeConverterTest, BinaryToHex)
        {
            const std::uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xFF};
            // The '#' filler shows where writing stops: two bytes fill four characters and the
            // fifth stays '#', so no terminator is written.
            std::string text(10, '#');
            TypeConverter::ConvertBinaryToHex(bytes, 2, text.data());
            EXPECT_EQ("01AB######", text);
            TypeConverter::ConvertBinaryToHex(bytes, 4, text.data());
            EXPECT_EQ("01AB00FF##", text);

            const std::uint8_t field[] = {0x01, 0x02, 0x03, 0x04};
            // The last argument reverses the byte order but not the digits within a byte: 01 02 03
            // 04 becomes 04030201.
            TypeConverter::ConvertBinaryToHex(field, 4, text.data(), true);
            EXPECT_EQ("04030201##", text);

            // A length of zero writes nothing, so the digits of the previous call are still there.
            TypeConverter::ConvertBinaryToHex(field, 0, text.data());
            EXPECT_EQ("04030201##", text);

            // The char16_t form needs the same two units per byte. Starting at bytes + 1 covers AB
            // and 00, and the zero byte still gives two digits.
            std::u16string wide(4, u'#');
            TypeConverter::ConvertBinaryToHex(bytes + 1, 2, wide.data());
            EXPECT_EQ(u"AB00", wide);
        }

        class TypedValueTextTest : public testing::Test
        {
        protected:
            TypedValueTextTest() : m_factory(ENC_UTF8, ENC_UTF16_LE)
            {
                // The wrapper owns what it is given and deletes the instance it replaces. Since
                // the fixture is built anew for each test, a pointer taken from the wrapper in one
                // test must not be kept for the next.
                SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            }

            /// The text of a value through its metadata, as a holder would give it.
            template <typename T>
            std::string Text(std::int16_t in_sqlType, const T& in_value, bool in_isUnsigned = false)
            {
                // sizeof(T) becomes the value's length, so T has to be the native type that the
                // SQL type is stored as, such as float for 7 but double for 6 and 8.
                const auto metadata = m_factory.CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned);
                // Starting from a non-empty text makes a conversion that leaves its output
                // untouched show up as "unchanged".
                std::string text = "unchanged";
                TypeConverter::ConvertToUTF8String(m_utilities, *metadata, &in_value, sizeof(T), false, text);
                return text;
            }

            // The length comes from the string's size, so zero bytes inside the value, as in
            // UTF-16 data, are passed on too.
            std::string Text(const SqlTypeMetadata& in_metadata, const std::string& in_bytes)
            {
                std::string text;
                TypeConverter::ConvertToUTF8String(
                    m_utilities, in_metadata, in_bytes.data(), static_cast<std::uint32_t>(in_bytes.size()), false, text);
                return text;
            }

            SqlDataTypeUtilities m_utilities;
            SqlTypeMetadataFactory m_factory;
        };

        TEST_F(TypedValueTextTest, NullAndEmptyValuesGiveEmptyText)
        {
            const std::int32_t value = 5;
            // Type 110 has no text form and is refused further down, yet here it gives empty text:
            // null and zero length are settled before the type is.
            for (std::int16_t sqlType : {4, 12, -3, 110})
            {
                const auto metadata = m_factory.CreateNewSqlTypeMetadata(sqlType);
                std::string text = "unchanged";
                // The null flag wins even though the pointer and the length of 4 describe a
                // readable value.
                TypeConverter::ConvertToUTF8String(m_utilities, *metadata, &value, 4, true, text);
                EXPECT_EQ("", text);
                text = "unchanged";
                TypeConverter::ConvertToUTF8String(m_utilities, *metadata, &value, 0, false, text);
                EXPECT_EQ("", text);
            }
            // The raw form has no null flag, so a null pointer stands for the null value, whatever
            // length is given.
            EXPECT_EQ("", TypeConverter::ConvertToString(m_utilities, nullptr, 4, 4, 8, 0, 0, false));
        }

        TEST_F(TypedValueTextTest, Numbers)
        {
            EXPECT_EQ("1", Text<std::uint8_t>(-7, 1));
            // Both calls pass the same byte, 0xFF. The unsigned flag alone decides between -1 and
            // 255.
            EXPECT_EQ("-1", Text<std::int8_t>(-6, -1, false));
            EXPECT_EQ("255", Text<std::int8_t>(-6, -1, true));
            EXPECT_EQ("-32768", Text<std::int16_t>(5, std::numeric_limits<std::int16_t>::min()));
            EXPECT_EQ("65535", Text<std::uint16_t>(5, 65535, true));
            EXPECT_EQ("-2147483648", Text<std::int32_t>(4, std::numeric_limits<std::int32_t>::min()));
            EXPECT_EQ("4294967295", Text<std::uint32_t>(4, std::numeric_limits<std::uint32_t>::max(), true));
            EXPECT_EQ("-9223372036854775808", Text<std::int64_t>(-5, std::numeric_limits<std::int64_t>::min()));
            EXPECT_EQ("18446744073709551615", Text<std::uint64_t>(-5, std::numeric_limits<std::uint64_t>::max(), true));
            EXPECT_EQ("0.1", Text<double>(8, 0.1));
            EXPECT_EQ("0.1", Text<double>(6, 0.1));
            // 0.1f is really 0.10000000149..., and nine significant digits of it give 0.100000001.
            // Doubles are written differently, since 0.1 stays "0.1".
            EXPECT_EQ("0.100000001", Text<float>(7, 0.1f));
            EXPECT_EQ("NaN", Text<double>(8, std::numeric_limits<double>::quiet_NaN()));
            EXPECT_EQ("-INFINITY", Text<float>(7, -std::numeric_limits<float>::infinity()));
            // The exponent has three digits, where printf would by itself write 3e+20. Code that
            // compares these texts depends on that width.
            EXPECT_EQ("3e+020", Text<double>(8, 3e20));

            // Unaligned raw values are read as they are.
            unsigned char bytes[9] = {};
            const std::int64_t value = -42;
            // The ninth byte makes room for the eight value bytes at offset 1. They are copied in
            // because a store through an int64 pointer would need an aligned address.
            std::memcpy(bytes + 1, &value, sizeof(value));
            EXPECT_EQ("-42", TypeConverter::ConvertToString(m_utilities, bytes + 1, -5, 8, 16, 0, 0, false));
        }

        TEST_F(TypedValueTextTest, ExactNumericsDatesTimesAndGuids)
        {
            // A zero is put before the bare decimal point and the trailing zero is kept, so "-.50"
            // becomes "-0.50". The 4 is the character count of the input.
            EXPECT_EQ("-0.50", Text(3, TDWExactNumericType("-.50", 4, true)));
            EXPECT_EQ("12345.678", Text(2, TDWExactNumericType("12345.678", 9, true)));
            EXPECT_EQ("2024-02-29", Text(91, TDWDate(2024, 2, 29)));
            EXPECT_EQ("2024-02-29", Text(9, TDWDate(2024, 2, 29)));

            auto time = m_factory.CreateNewSqlTypeMetadata(92);
            // The precision in the metadata sets the number of fraction digits: 123456789
            // nanoseconds at precision 3 give .123.
            time->SetPrecision(3);
            const TDWTime timeValue(13, 5, 9, 123456789);
            std::string text;
            TypeConverter::ConvertToUTF8String(m_utilities, *time, &timeValue, sizeof(timeValue), false, text);
            EXPECT_EQ("13:05:09.123", text);
            // The fraction is cut, never rounded, and a zero fraction is not written.
            EXPECT_EQ("13:05:09.1234", TypeConverter::ConvertToString(m_utilities, &timeValue, 10, 12, 24, 4, 0, false));
            const TDWTime whole(13, 5, 9, 0);
            // Even with precision 6 no ".000000" follows, whereas the non-zero timestamp fraction
            // below is padded to its precision.
            EXPECT_EQ("13:05:09", TypeConverter::ConvertToString(m_utilities, &whole, 92, 12, 24, 6, 0, false));

            const TDWTimestamp timestamp(kelvo_wstring("2001-02-03 04:05:06.7"), true);
            EXPECT_EQ("2001-02-03 04:05:06.700000", Text(93, timestamp)); // precision 6, zero-padded
            EXPECT_EQ("2001-02-03 04:05:06.7", TypeConverter::ConvertToString(m_utilities, &timestamp, 11, 16, 32, 1, 0, false));

            const TDWGuid guid("01234567-89AB-CDEF-0123-456789ABCDEF", true);
            const std::string guidText = Text(-11, guid);
            // 36 is 32 hex digits plus 4 hyphens, so neither braces nor a terminator are part of
            // the text.
            EXPECT_EQ(36u, guidText.size());
            EXPECT_EQ("01234567-89AB-CDEF-0123-456789ABCDEF", guidText);
        }

        TEST_F(TypedValueTextTest, CharacterData)
        {
            auto latin1 = m_factory.CreateNewSqlTypeMetadata(12);
            latin1->SetEncoding(ENC_LATIN1);
            // In Latin-1 the byte E9 is U+00E9, which takes two bytes in UTF-8: C3 A9.
            EXPECT_EQ("\xC3\xA9", Text(*latin1, "\xE9"));
            auto utf8 = m_factory.CreateNewSqlTypeMetadata(12);
            utf8->SetEncoding(ENC_UTF8);
            EXPECT_EQ("\xE9", Text(*utf8, "\xE9")); // copied, not decoded
            auto ascii = m_factory.CreateNewSqlTypeMetadata(1);
            ascii->SetEncoding(ENC_US_ASCII);
            // ASCII takes the same copying path as UTF-8, so a byte above 7F comes through
            // unchanged.
            EXPECT_EQ("\xE9", Text(*ascii, "\xE9"));

            auto wide = m_factory.CreateNewSqlTypeMetadata(-9);
            const std::u16string utf16 = u"h\u00E9";
            // The bytes are 68 00 E9 00. The explicit length is needed because a string built from
            // the pointer alone would end at the first zero byte.
            const std::string wideBytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
            EXPECT_EQ("h\xC3\xA9", Text(*wide, wideBytes));

            // Raw form: the given encoding, or the database's wide encoding.
            EXPECT_EQ("h\xC3\xA9", TypeConverter::ConvertToString(m_utilities, wideBytes.data(), -8, 4, 100, 0, 0, false, ENC_UTF16_LE));
            // The next call names no encoding and falls back on this setting, so it has to be made
            // first. It is process-wide and stays set afterwards.
            kelvo_wstring::SetDatabaseWCharEncoding(ENC_UTF16_LE);
            EXPECT_EQ("h\xC3\xA9", TypeConverter::ConvertToString(m_utilities, wideBytes.data(), -10, 4, 100, 0, 0, false));
            // A cut keeps whole code units.
            EXPECT_EQ("h", TypeConverter::ConvertToString(m_utilities, wideBytes.data(), -9, 4, 3, 0, 0, false, ENC_UTF16_LE));
            EXPECT_EQ("abc", TypeConverter::ConvertToString(m_utilities, "abcdef", 1, 6, 3, 0, 0, false));
        }

        TEST_F(TypedValueTextTest, BinaryData)
        {
            auto varbinary = m_factory.CreateNewSqlTypeMetadata(-3);
            EXPECT_EQ("01AB", Text(*varbinary, std::string("\x01\xAB", 2)));
            const std::uint8_t bytes[10] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
            // For binary data the limit counts hex digits, not bytes. Five digits cover 00, 11 and
            // the first half of 22, so a cut may split a byte.
            EXPECT_EQ("00112", TypeConverter::ConvertToString(m_utilities, bytes, -2, 10, 5, 0, 0, false));
            EXPECT_EQ("0011", TypeConverter::ConvertToString(m_utilities, bytes, -4, 10, 4, 0, 0, false));
            EXPECT_EQ("00112233445566778899", TypeConverter::ConvertToString(m_utilities, bytes, -3, 10, 100, 0, 0, false));
            EXPECT_EQ("", TypeConverter::ConvertToString(m_utilities, bytes, -3, 10, 0, 0, 0, false));
        }

        TEST_F(TypedValueTextTest, TypesWithoutATextForm)
        {
            const TDWSingleFieldInterval interval;
            for (std::int16_t sqlType : {103, 110, 0, 2000})
            {
                try
                {
                    TypeConverter::ConvertToString(m_utilities, &interval, sqlType, sizeof(interval), 100, 0, 0, false);
                    // Reached when nothing was thrown. The failure isn't fatal, so the remaining
                    // type codes are still tried.
                    ADD_FAILURE() << sqlType;
                }
                catch (const InvalidArgumentException& e)
                {
                    EXPECT_EQ("InvalidArgumentParam", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                    // This check must stop the test on a mismatch, since the next line reads
                    // element 0.
                    ASSERT_EQ(3u, e.GetMessageParameters().size());
                    EXPECT_EQ("in_sqlType", e.GetMessageParameters()[0].GetAsUTF8());
                }
            }
            // The factory accepts type 103, so the exception below comes from the conversion and
            // not from making the metadata.
            auto interval_metadata = m_factory.CreateNewSqlTypeMetadata(103);
            std::string text;
            EXPECT_THROW(TypeConverter::ConvertToUTF8String(m_utilities, *interval_metadata, &interval, sizeof(interval), false, text),
                         InvalidArgumentException);
        }
    }
}
