#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/CInterface/TaskTextConversion.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace
{
    using Kelvo::ODBC::CInterfaceUtilities;
    using Kelvo::ODBC::KelvoWStringHelper;
    using Kelvo::ODBC::OwnedSQLWCHARArray;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Wide;

    /// The platform (for the SQLWCHAR converter) for the tests of this file.
    class StringUtilitiesTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            KelvoTest::InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }
    };

    // ANSI results ---------------------------------------------------------------------------

    struct AnsiCopyCase
    {
        std::u16string m_text;
        SQLSMALLINT m_bufferLength;
        std::string m_written;
        SQLSMALLINT m_length;
        bool m_truncated;
    };

    class CopyAsAnsiTest : public StringUtilitiesTest, public ::testing::WithParamInterface<AnsiCopyCase>
    {
    };

    TEST_P(CopyAsAnsiTest, WritesWholeCharactersBeforeTheNulAndReportsTheFullLength)
    {
        const AnsiCopyCase& testCase = GetParam();
        const std::vector<SQLWCHAR> source = Wide(testCase.m_text);
        std::vector<char> buffer(static_cast<std::size_t>(testCase.m_bufferLength) + 4, '#');
        SQLSMALLINT length = -1;
        bool truncated = !testCase.m_truncated;
        Kelvo::ODBC::CopySQLWCHARAsAnsi(
            source.data(), SQL_NTS, buffer.data(), testCase.m_bufferLength, &length, false, Kelvo::Support::ENC_UTF8,
            &truncated);
        EXPECT_EQ(testCase.m_length, length);
        EXPECT_EQ(testCase.m_truncated, truncated);
        if (testCase.m_bufferLength > 0)
        {
            EXPECT_EQ(testCase.m_written, std::string(buffer.data()));
        }
        EXPECT_EQ('#', buffer[static_cast<std::size_t>(testCase.m_bufferLength)]);
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases,
        CopyAsAnsiTest,
        ::testing::Values(
            AnsiCopyCase{u"abc", 0, "", 3, true},
            AnsiCopyCase{u"abc", 1, "", 3, true},
            AnsiCopyCase{u"abc", 3, "ab", 3, true},
            AnsiCopyCase{u"abc", 4, "abc", 3, false},
            // "ü" is two bytes, "€" three, the emoji four (a surrogate pair).
            AnsiCopyCase{u"a\u00FC", 3, "a", 3, true},
            AnsiCopyCase{u"a\u00FC", 4, "a\xC3\xBC", 3, false},
            AnsiCopyCase{u"\u20AC\u20AC", 5, "\xE2\x82\xAC", 6, true},
            AnsiCopyCase{u"x\U0001F600", 4, "x", 5, true},
            AnsiCopyCase{u"x\U0001F600", 6, "x\xF0\x9F\x98\x80", 5, false}));

    TEST_F(StringUtilitiesTest, CopyAsAnsiWithoutABufferTouchesNothing)
    {
        const std::vector<SQLWCHAR> source = Wide(u"abc");
        SQLSMALLINT length = 99;
        bool truncated = true;
        Kelvo::ODBC::CopySQLWCHARAsAnsi(
            source.data(), SQL_NTS, nullptr, 10, &length, false, Kelvo::Support::ENC_UTF8, &truncated);
        EXPECT_EQ(99, length);
        EXPECT_TRUE(truncated);
    }

    TEST_F(StringUtilitiesTest, CopyAsAnsiReportsAHugeLengthWithoutWrapping)
    {
        // 20000 three-byte characters: 60000 bytes do not fit 16 bits signed.
        const std::u16string text(20000, u'\u20AC');
        const std::vector<SQLWCHAR> source = Wide(text);
        std::vector<char> buffer(32, '#');
        SQLSMALLINT length = 0;
        bool truncated = false;
        Kelvo::ODBC::CopySQLWCHARAsAnsi(
            source.data(), SQL_NTS, buffer.data(), 8, &length, false, Kelvo::Support::ENC_UTF8, &truncated);
        // The full length cannot be told: the bytes copied are, so a caller that reads as
        // many as it is told stays inside its buffer.
        EXPECT_EQ(6, length);
        EXPECT_TRUE(truncated);
        EXPECT_EQ(std::string("\xE2\x82\xAC\xE2\x82\xAC"), std::string(buffer.data()));
        EXPECT_EQ('#', buffer[8]);
    }

    TEST_F(StringUtilitiesTest, ConvertAnsiToSQLWCHARWritesTheTextAndATerminator)
    {
        SQLWCHAR buffer[8];
        std::memset(buffer, 0xEE, sizeof(buffer));
        bool truncated = true;
        EXPECT_EQ(3, Kelvo::ODBC::ConvertAnsiToSQLWCHAR("G\xC3\xBC" "t", SQL_NTS, buffer, 8, false, &truncated));
        EXPECT_FALSE(truncated);
        EXPECT_EQ(u'G', buffer[0]);
        EXPECT_EQ(u'\u00FC', buffer[1]);
        EXPECT_EQ(0, buffer[3]);
        EXPECT_EQ(0, Kelvo::ODBC::ConvertAnsiToSQLWCHAR(nullptr, 5, buffer, 8, false, &truncated));
        EXPECT_EQ(2, Kelvo::ODBC::ConvertAnsiToSQLWCHAR("abcdef", 6, buffer, 3, false, &truncated));
        EXPECT_TRUE(truncated);
    }

    TEST_F(StringUtilitiesTest, AnsiInputTextHoldsEveryUnitOfTheTextAndATerminator)
    {
        // One, two, three and four bytes a character; a large text of them all, sized from
        // what it decodes to.
        std::string large;
        std::u16string largeWide;
        for (int i = 0; i < 100000; ++i)
        {
            large += "a\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80";
            largeWide += u"a\u00FC\u65E5\U0001F600";
        }
        const struct
        {
            std::string m_text;
            SQLINTEGER m_length;
            std::u16string m_wide;
        } cases[] = {
            {"select 1", SQL_NTS, u"select 1"},
            {"", SQL_NTS, u""},
            {"G\xC3\xBC" "t", 4, u"G\u00FCt"},
            // The given length, not the terminator, ends the text.
            {"abcdef", 3, u"abc"},
            {"x\xF0\x9F\x98\x80y", SQL_NTS, u"x\U0001F600y"},
            {large, static_cast<SQLINTEGER>(large.size()), largeWide},
        };
        for (const auto& c : cases)
        {
            const Kelvo::ODBC::AnsiInputText text(reinterpret_cast<const SQLCHAR*>(c.m_text.c_str()), c.m_length);
            ASSERT_EQ(static_cast<SQLINTEGER>(c.m_wide.size()), text.GetLength()) << c.m_text.substr(0, 20);
            EXPECT_TRUE(std::u16string(reinterpret_cast<const char16_t*>(text.GetText()), c.m_wide.size()) == c.m_wide)
                << c.m_text.substr(0, 20);
            EXPECT_EQ(0, text.GetText()[c.m_wide.size()]) << c.m_text.substr(0, 20);
        }
        const Kelvo::ODBC::AnsiInputText none(nullptr, 7);
        EXPECT_EQ(nullptr, none.GetText());
        EXPECT_EQ(7, none.GetLength());
        EXPECT_THROW(Kelvo::ODBC::AnsiInputText(reinterpret_cast<const SQLCHAR*>("abc"), -5), Kelvo::Support::ErrorException);
    }

    // SQLWCHAR copies --------------------------------------------------------------------------

    TEST_F(StringUtilitiesTest, CopyFromDriverManagerReusesAnArrayOfTheSameSize)
    {
        OwnedSQLWCHARArray copy;
        const std::vector<SQLWCHAR> text = Wide(u"abcd");
        EXPECT_EQ(0, CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(text.data(), 0, copy));
        EXPECT_EQ(0, copy.m_length);
        EXPECT_NE(nullptr, copy.m_array);
        EXPECT_EQ(4, CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(text.data(), SQL_NTS, copy));
        EXPECT_EQ(8, copy.m_length);
        const std::uint8_t* const first = copy.m_array.get();
        const std::vector<SQLWCHAR> other = Wide(u"wxyz");
        EXPECT_EQ(4, CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(other.data(), 4, copy));
        EXPECT_EQ(first, copy.m_array.get());
        EXPECT_EQ(0, std::memcmp(other.data(), copy.m_array.get(), 8));
    }

    struct ToApplicationCase
    {
        SQLINTEGER m_bufferLength;
        bool m_inBytes;
        std::vector<SQLWCHAR> m_expected; // units written, then 0xEEEE where nothing was written
        bool m_truncated;
    };

    class CopyToApplicationTest : public StringUtilitiesTest, public ::testing::WithParamInterface<ToApplicationCase>
    {
    };

    TEST_P(CopyToApplicationTest, CopiesWholeUnitsAndATerminatorWhenThereIsRoom)
    {
        const ToApplicationCase& testCase = GetParam();
        OwnedSQLWCHARArray stored;
        const std::vector<SQLWCHAR> text = Wide(u"abc");
        CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(text.data(), 4, stored);
        SQLWCHAR buffer[6];
        std::memset(buffer, 0xEE, sizeof(buffer));
        bool truncated = !testCase.m_truncated;
        Kelvo::ODBC::CopySQLWCHARBufferToApplication(
            stored, testCase.m_inBytes ? 6 : 3, buffer, testCase.m_bufferLength, testCase.m_inBytes, &truncated, true);
        EXPECT_EQ(testCase.m_truncated, truncated);
        for (std::size_t i = 0; i < testCase.m_expected.size(); ++i)
        {
            EXPECT_EQ(testCase.m_expected[i], buffer[i]) << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases,
        CopyToApplicationTest,
        ::testing::Values(
            ToApplicationCase{4, false, {u'a', u'b', u'c', 0, 0xEEEE}, false},
            ToApplicationCase{3, false, {u'a', u'b', 0, 0xEEEE}, true},
            ToApplicationCase{1, false, {0, 0xEEEE}, true},
            ToApplicationCase{0, false, {0xEEEE}, true},
            ToApplicationCase{8, true, {u'a', u'b', u'c', 0, 0xEEEE}, false},
            // Odd byte capacities keep to whole code units.
            ToApplicationCase{7, true, {u'a', u'b', 0, 0xEEEE}, true},
            ToApplicationCase{3, true, {0, 0xEEEE}, true},
            ToApplicationCase{1, true, {0xEEEE}, true}));

    // DoExtract ---------------------------------------------------------------------------------

    TEST_F(StringUtilitiesTest, ExtractReportsTheFullLengthOrWhatANarrowLengthCanTell)
    {
        const kelvo_wstring text(std::u16string(40000, u'x'));
        SQLWCHAR buffer[4];
        SQLSMALLINT shortLength = 0;
        bool truncated = false;
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(text, true, buffer, 4, &shortLength, nullptr, &truncated);
        EXPECT_TRUE(truncated);
        // Too long for a narrow length: what the buffer holds before its terminator.
        EXPECT_EQ(3, shortLength);
        EXPECT_EQ(0, buffer[3]);
        // Without a buffer the narrow length saturates.
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(text, true, nullptr, 0, &shortLength, nullptr, &truncated);
        EXPECT_EQ(32767, shortLength);
        SQLINTEGER longLength = 0;
        KelvoWStringHelper::DoExtract<SQLINTEGER>(text, false, buffer, 8, &longLength, nullptr, &truncated);
        EXPECT_EQ(80000, longLength);
        // Without a buffer: nothing written, not truncated, the length still reported.
        KelvoWStringHelper::DoExtract<SQLINTEGER>(text, true, nullptr, 0, &longLength, nullptr, &truncated);
        EXPECT_FALSE(truncated);
        EXPECT_EQ(40000, longLength);
        EXPECT_THROW(
            KelvoWStringHelper::DoExtract<SQLINTEGER>(text, true, buffer, -1, &longLength, nullptr, &truncated),
            Kelvo::Support::ErrorException);
    }

    // GetInfoSqlType ----------------------------------------------------------------------------

    TEST(GetInfoSqlTypeTest, KindsOfInformationTypes)
    {
        struct Case
        {
            SQLUSMALLINT m_infoType;
            Kelvo::Support::AttributeType m_kind;
        };
        for (const Case& testCase : {Case{SQL_MAX_DRIVER_CONNECTIONS, Kelvo::Support::ATTR_UINT16},
                                     Case{SQL_DRIVER_NAME, Kelvo::Support::ATTR_WSTRING},
                                     Case{SQL_DRIVER_HDBC, Kelvo::Support::ATTR_UINT_NATIVE},
                                     Case{SQL_FETCH_DIRECTION, Kelvo::Support::ATTR_INT32},
                                     Case{SQL_DEFAULT_TXN_ISOLATION, Kelvo::Support::ATTR_UINT32},
                                     Case{SQL_CURSOR_COMMIT_BEHAVIOR, Kelvo::Support::ATTR_UINT16},
                                     Case{9, Kelvo::Support::ATTR_INT16},
                                     Case{173, Kelvo::Support::ATTR_UINT32},
                                     Case{10000, Kelvo::Support::ATTR_WSTRING},
                                     Case{10001, Kelvo::Support::ATTR_UINT32},
                                     Case{10005, Kelvo::Support::ATTR_UINT16},
                                     Case{10025, Kelvo::Support::ATTR_UINT32}})
        {
            EXPECT_EQ(testCase.m_kind, CInterfaceUtilities::GetInfoSqlType(testCase.m_infoType)) << testCase.m_infoType;
        }
        for (const SQLUSMALLINT unknown : {174, 9999, 10006, 10020, 10026, 65535})
        {
            EXPECT_THROW(CInterfaceUtilities::GetInfoSqlType(unknown), Kelvo::Support::ErrorException) << unknown;
        }
    }
}
