#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;

        std::string BytesOf(const Holder& in_holder)
        {
            return std::string(static_cast<const char*>(in_holder.m_data->GetBuffer()), in_holder.m_data->GetLength());
        }

        /// Text re-encoded by ICU directly: what every re-encoding copy must give.
        std::string IcuConvert(const char* in_to, const char* in_from, const std::string& in_text)
        {
            UErrorCode status = U_ZERO_ERROR;
            std::vector<char> out(in_text.size() * 4 + 16);
            const std::int32_t length = ucnv_convert(in_to, in_from, out.data(), static_cast<std::int32_t>(out.size()),
                in_text.data(), static_cast<std::int32_t>(in_text.size()), &status);
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
            return std::string(out.data(), static_cast<std::size_t>(length));
        }

        Holder MakeText(int in_tdw, EncodingType in_encoding, const std::string& in_bytes)
        {
            Holder holder = Make(in_tdw);
            holder.m_meta->SetEncoding(in_encoding);
            SqlToSqlTest::SetBytes(holder, in_bytes.data(), in_bytes.size());
            return holder;
        }
    }

    TEST(SqlToSqlCopyTest, CharacterCopiesIgnoreTheDeclaredLength)
    {
        // CAST('abcdef' AS CHAR(3)) keeps every byte: the copies size the target to the value.
        const std::string text(300, 'q');
        Holder source = MakeText(TDW_SQL_VARCHAR, ENC_UTF8, text);
        Holder target = Make(TDW_SQL_CHAR, 10);
        target.m_meta->SetEncoding(ENC_UTF8);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, target));
        EXPECT_EQ(text, BytesOf(target));
        EXPECT_FALSE(target.m_data->IsNull());
    }

    TEST(SqlToSqlCopyTest, ReEncodingMatchesIcuBothWays)
    {
        const std::string utf8 = "abc \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 z";
        struct Case
        {
            int m_sourceType;
            EncodingType m_from;
            const char* m_fromName;
            int m_targetType;
            EncodingType m_to;
            const char* m_toName;
        };
        const Case cases[] = {
            {TDW_SQL_VARCHAR, ENC_UTF8, "UTF-8", TDW_SQL_WVARCHAR, ENC_UTF16_LE, "UTF-16LE"},
            {TDW_SQL_VARCHAR, ENC_UTF8, "UTF-8", TDW_SQL_WVARCHAR, ENC_UTF32_LE, "UTF-32LE"},
            {TDW_SQL_WVARCHAR, ENC_UTF16_LE, "UTF-16LE", TDW_SQL_VARCHAR, ENC_UTF8, "UTF-8"},
            {TDW_SQL_WVARCHAR, ENC_UTF32_LE, "UTF-32LE", TDW_SQL_WCHAR, ENC_UTF16_LE, "UTF-16LE"},
            {TDW_SQL_WLONGVARCHAR, ENC_UTF16_LE, "UTF-16LE", TDW_SQL_WVARCHAR, ENC_UTF32_LE, "UTF-32LE"},
        };
        for (const Case& c : cases)
        {
            const std::string sourceBytes = IcuConvert(c.m_fromName, "UTF-8", utf8);
            Holder source = MakeText(c.m_sourceType, c.m_from, sourceBytes);
            Holder target = Make(c.m_targetType);
            target.m_meta->SetEncoding(c.m_to);
            EXPECT_EQ("", SqlToSqlTest::Convert(source, target)) << c.m_fromName << " " << c.m_toName;
            EXPECT_EQ(IcuConvert(c.m_toName, c.m_fromName, sourceBytes), BytesOf(target)) << c.m_fromName << " " << c.m_toName;
        }
    }

    TEST(SqlToSqlCopyTest, OneConverterServesManyValuesAndALargeOne)
    {
        Holder source = MakeText(TDW_SQL_VARCHAR, ENC_UTF8, "first");
        Holder target = Make(TDW_SQL_WVARCHAR);
        target.m_meta->SetEncoding(ENC_UTF16_LE);
        const std::unique_ptr<ISqlToSqlConverter> converter = SqlToSqlTest::ConverterFor(source, target);
        EXPECT_EQ(nullptr, converter->Convert(*source, *target));
        EXPECT_EQ(IcuConvert("UTF-16LE", "UTF-8", "first"), BytesOf(target));

        // 5 MiB of three-byte characters: the bound is taken in 64 bits and nothing is cut.
        std::string large;
        large.reserve(5u << 20);
        while (large.size() + 3 <= (5u << 20))
        {
            large += "\xE2\x82\xAC";
        }
        SqlToSqlTest::SetBytes(source, large.data(), large.size());
        EXPECT_EQ(nullptr, converter->Convert(*source, *target));
        EXPECT_EQ(large.size() / 3 * 2, target.m_data->GetLength());
        EXPECT_EQ(IcuConvert("UTF-16LE", "UTF-8", large), BytesOf(target));

        source.m_data->SetNull(true);
        EXPECT_EQ(nullptr, converter->Convert(*source, *target));
        EXPECT_TRUE(target.m_data->IsNull());
    }

    TEST(SqlToSqlCopyTest, BinaryCopiesAndFixedImages)
    {
        Holder source = Make(TDW_SQL_VARBINARY);
        const std::string bytes("\x00\x01\xFF\x7F", 4);
        SqlToSqlTest::SetBytes(source, bytes.data(), bytes.size());
        Holder target = Make(TDW_SQL_BINARY, 2);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, target));
        EXPECT_EQ(bytes, BytesOf(target));

        Holder integer = Make(TDW_SQL_SINTEGER);
        SqlToSqlTest::SetValue(integer, std::int32_t{1});
        EXPECT_EQ("", SqlToSqlTest::Convert(integer, target));
        EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), BytesOf(target));

        Holder time = Make(TDW_SQL_TYPE_TIME);
        SqlToSqlTest::SetValue(time, TDWTime(10, 20, 30, 0));
        EXPECT_EQ("", SqlToSqlTest::Convert(time, target));
        EXPECT_EQ(std::string("\x0A\x00\x14\x00\x1E\x00\x00\x00\x00\x00", 10), BytesOf(target));

        Holder date = Make(TDW_SQL_TYPE_DATE);
        SqlToSqlTest::SetValue(date, TDWDate(2024, 2, 29));
        EXPECT_EQ("", SqlToSqlTest::Convert(date, target));
        EXPECT_EQ(std::string("\xE8\x07\x02\x00\x1D\x00", 6), BytesOf(target));
        Holder dateCopy = Make(TDW_SQL_TYPE_DATE);
        EXPECT_EQ("", SqlToSqlTest::Convert(date, dateCopy));
        EXPECT_EQ(std::string("\xE8\x07\x02\x00\x1D\x00", 6), BytesOf(dateCopy));

        Holder stamp = Make(TDW_SQL_TYPE_TIMESTAMP);
        SqlToSqlTest::SetValue(stamp, TDWTimestamp(1999, 12, 31, 23, 59, 58, 7));
        EXPECT_EQ("", SqlToSqlTest::Convert(stamp, target));
        EXPECT_EQ(std::string("\xCF\x07\x0C\x00\x1F\x00\x17\x00\x3B\x00\x3A\x00\x07\x00\x00\x00", 16), BytesOf(target));

        // A buffer that cannot grow keeps what fits, with a warning.
        Holder shape = Make(TDW_SQL_BINARY);
        SqlToSqlTest::CappedHolder capped(shape.m_meta.get(), 3);
        const std::unique_ptr<ConversionResult> cut = SqlToSqlTest::ConverterFor(source, shape)->Convert(*source, capped);
        EXPECT_EQ("01004", SqlToSqlTest::OutcomeOf(cut.get()));
        EXPECT_EQ(3u, capped.GetLength());
        EXPECT_EQ(bytes.substr(0, 3), std::string(static_cast<const char*>(capped.GetBuffer()), 3));
        EXPECT_EQ('\xEE', capped.Guard());
    }

    TEST(SqlToSqlCopyTest, HexTextIntoBinary)
    {
        struct Case
        {
            int m_sourceType;
            const char* m_text;
            std::string m_bytes;
            const char* m_outcome;
        };
        const Case cases[] = {
            {TDW_SQL_VARCHAR, "0A1b", std::string("\x0A\x1B", 2), ""},
            {TDW_SQL_VARCHAR, "0A1", std::string("\x0A", 1), ""},
            {TDW_SQL_VARCHAR, "", std::string(), ""},
            {TDW_SQL_WVARCHAR, "ff00", std::string("\xFF\x00", 2), ""},
            {TDW_SQL_VARCHAR, "0G", std::string("\x00", 1), "22018"},
            {TDW_SQL_VARCHAR, "0x12", std::string("\x00\x00", 2), "22018"},
        };
        for (const Case& c : cases)
        {
            Holder source = Make(c.m_sourceType);
            SqlToSqlTest::SetText(source, c.m_text);
            Holder target = Make(TDW_SQL_VARBINARY);
            const std::string outcome = SqlToSqlTest::Convert(source, target);
            EXPECT_EQ(c.m_outcome, outcome) << c.m_text;
            if (outcome.empty())
            {
                EXPECT_EQ(c.m_bytes, BytesOf(target)) << c.m_text;
            }
        }

        Holder source = Make(TDW_SQL_CHAR);
        SqlToSqlTest::SetText(source, "A1B2C3");
        Holder shape = Make(TDW_SQL_BINARY);
        SqlToSqlTest::CappedHolder capped(shape.m_meta.get(), 2);
        const std::unique_ptr<ConversionResult> cut = SqlToSqlTest::ConverterFor(source, shape)->Convert(*source, capped);
        EXPECT_EQ("01004", SqlToSqlTest::OutcomeOf(cut.get()));
        EXPECT_EQ(std::string("\xA1\xB2", 2), std::string(static_cast<const char*>(capped.GetBuffer()), capped.GetLength()));
        EXPECT_EQ('\xEE', capped.Guard());
    }

    TEST(SqlToSqlCopyTest, GuidIntoNarrowAndWideText)
    {
        // uuid.UUID('00112233-4455-6677-8899-aabbccddeeff').bytes_le
        const unsigned char image[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        SQLGUID raw;
        std::memcpy(&raw, image, 16);
        const TDWGuid guid(raw);
        Holder source = Make(TDW_SQL_GUID);
        SqlToSqlTest::SetValue(source, guid);
        const char* expected = "00112233-4455-6677-8899-AABBCCDDEEFF";

        Holder narrow = Make(TDW_SQL_VARCHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, narrow));
        EXPECT_EQ(expected, SqlToSqlTest::TextOf(narrow));
        Holder wide = Make(TDW_SQL_WCHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, wide));
        EXPECT_EQ(72u, wide.m_data->GetLength());
        EXPECT_EQ(expected, SqlToSqlTest::TextOf(wide));
        Holder copy = Make(TDW_SQL_GUID);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, copy));
        EXPECT_EQ(0, std::memcmp(image, copy.m_data->GetBuffer(), 16));

        // And back from its text, bare, in braces and in the escape, narrow and wide.
        for (const std::string& text : {std::string(expected), "{" + std::string(expected) + "}",
                                       std::string("{guid '00112233-4455-6677-8899-aabbccddeeff'}")})
        {
            for (const int sourceType : {TDW_SQL_CHAR, TDW_SQL_WVARCHAR})
            {
                Holder textSource = Make(sourceType);
                SqlToSqlTest::SetText(textSource, text);
                Holder parsed = Make(TDW_SQL_GUID);
                EXPECT_EQ("", SqlToSqlTest::Convert(textSource, parsed)) << text;
                EXPECT_EQ(0, std::memcmp(image, parsed.m_data->GetBuffer(), 16)) << text;
            }
        }
        Holder badText = Make(TDW_SQL_VARCHAR);
        SqlToSqlTest::SetText(badText, "00112233-4455-6677-8899-AABBCCDDEEFG");
        Holder parsed = Make(TDW_SQL_GUID);
        // Text that is no GUID is a value out of range, as the GUID parser reports it.
        EXPECT_EQ("22003/2", SqlToSqlTest::Convert(badText, parsed));

        Holder shape = Make(TDW_SQL_VARCHAR);
        SqlToSqlTest::CappedHolder capped(shape.m_meta.get(), 35);
        const std::unique_ptr<ConversionResult> cut = SqlToSqlTest::ConverterFor(source, shape)->Convert(*source, capped);
        EXPECT_EQ("22003/2", SqlToSqlTest::OutcomeOf(cut.get()));
    }

    TEST(SqlToSqlCopyTest, NullSourcesGiveNullTargets)
    {
        const int pairs[][2] = {{TDW_SQL_VARCHAR, TDW_SQL_WVARCHAR}, {TDW_SQL_VARBINARY, TDW_SQL_BINARY},
                                {TDW_SQL_CHAR, TDW_SQL_BINARY}, {TDW_SQL_TYPE_TIME, TDW_SQL_BINARY},
                                {TDW_SQL_GUID, TDW_SQL_WCHAR}};
        for (const auto& pair : pairs)
        {
            SqlToSqlTest::ExpectNullGivesNull(pair[0], pair[1]);
        }
    }
}
