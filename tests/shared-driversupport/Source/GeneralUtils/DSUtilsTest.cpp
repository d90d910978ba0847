#include <string>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using KelvoTest::CaptureFailure;

    TEST(DSUtilsTest, ByteSizesTakeFractionsUnitsAndFallBack)
    {
        constexpr std::uint32_t DEFAULT = 20971520;
        const std::pair<const char*, std::uint32_t> cases[] = {
            {"1.5K", 1536},     {"10 MB", 10485760}, {"20971520", 20971520}, {"B", DEFAULT},
            {"  ", DEFAULT},    {"K", DEFAULT},      {"-1", DEFAULT},        {"4G", 4294967295u},
            {"3G", 3221225472u}, {"7", 7},           {"", DEFAULT},          {"12 kb ", 12288},
            {"nan", DEFAULT},   {"inf", 4294967295u}, {"1.2.3", DEFAULT}};
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, ParseByteSize(text, DEFAULT)) << "'" << text << "'";
        }
    }

    TEST(DSUtilsTest, ByteSizeUnitTableHasBothCases)
    {
        const std::map<char, std::uint64_t>& table = GetByteSizeUnitTable();
        EXPECT_EQ(8u, table.size());
        EXPECT_EQ(1u, table.at('b'));
        EXPECT_EQ(1024u, table.at('K'));
        EXPECT_EQ(1048576u, table.at('m'));
        EXPECT_EQ(1073741824u, table.at('G'));
    }

    TEST(DSUtilsTest, AbsolutePathsMustLeaveNoFolderUpwards)
    {
        const std::pair<const char*, bool> cases[] = {
            {"/var/cache", true},   {"/var/cache/", true}, {"/", true},         {"/a/../b", false},
            {"/a/..", false},       {"./cache", false},    {"cache", false},    {"", false},
            {"/a/..b/c", true},     {"/a/b../c", true},    {"../x", false}};
        for (const auto& [path, expected] : cases)
        {
            EXPECT_EQ(expected, IsValidAbsolutePath(path)) << path;
        }
    }

    TEST(DSUtilsTest, ThrownCopyKeepsStateKeyAndParameters)
    {
        const Kelvo::Support::ErrorException original(Kelvo::Support::DIAG_GENERAL_ERROR, DS_ERROR,
                                                      kelvo_wstring(u"DSInvalidPortError"),
                                                      {Kelvo::Support::LocalizableString(kelvo_wstring(u"Port"))});
        const KelvoTest::Failure failure = CaptureFailure([&] { ThrowErrorException(original); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ(DS_ERROR, failure.m_component);
        EXPECT_EQ("DSInvalidPortError", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"Port"}, failure.m_parameters);
    }

    TEST(DSUtilsTest, MessageTextIsNullWithoutDriverAndLogTextFallsBack)
    {
        const Kelvo::Support::ErrorException error(Kelvo::Support::DIAG_GENERAL_ERROR, DS_ERROR, kelvo_wstring(u"DSDecryptError"));
        kelvo_wstring text(u"old");
        EXPECT_TRUE(GetErrorExceptionMessage(text, error).IsNull());
        EXPECT_NE(std::string::npos, GetErrorExceptionLogText(error).find("DSDecryptError"));
    }

    TEST(DSUtilsTest, SetupErrorsHaveTheirTextsAndInstallerErrors)
    {
        struct Case
        {
            DSSetupException::SetupErrorCode m_code;
            std::uint32_t m_installerError;
            const char* m_textStart;
        };
        const Case cases[] = {
            {DSSetupException::SETUP_INVALID_HWND, 3, "Invalid window handle."},
            {DSSetupException::SETUP_INVALID_KEYWORD_VALUE, 8, "Invalid keyword-value pairs."},
            {DSSetupException::SETUP_INVALID_NAME, 7, "Invalid driver or translator name."},
            {DSSetupException::SETUP_INVALID_REQUEST_TYPE, 5, "Invalid type of request."},
            {DSSetupException::SETUP_REQUEST_FAILED, 11, "Request failed."},
            {DSSetupException::SETUP_DRIVER_SPECIFIC, 11, "Driver- or translator-specific error."},
            {DSSetupException::SETUP_WRITING_REGISTRY_FAILED, 19, "Error writing changes to registry"},
            {DSSetupException::SETUP_INVALID_DSN_CHARACTERS, 11, "Data Source Name value cannot contain"},
            {DSSetupException::SETUP_INVALID_LOG_FILE_COUNT, 11, "Invalid value for the maximum number of log files"},
            {DSSetupException::SETUP_INVALID_LOG_FILE_SIZE, 11, "Invalid value for the maximum size of each log file"},
            {DSSetupException::SETUP_EMPTY_DSN_NAME, 9, "The data source name is empty."},
            {DSSetupException::SETUP_DSN_NAME_TOO_LONG, 9, "The data source name is longer than 32 bytes."},
            {DSSetupException::SETUP_UNSTORABLE_CHARACTER, 8, "Data source names, keys and values cannot contain"},
            {DSSetupException::SETUP_VALUE_TOO_LONG, 8, "The value is too long to be stored whole"},
            {DSSetupException::SETUP_KEY_NOT_READ_AS_GIVEN, 8, "A key cannot begin or end with a blank"},
            {DSSetupException::SETUP_DSN_NAME_NOT_READ_AS_GIVEN, 9,
             "The data source name cannot begin or end with a blank"}};
        for (const Case& testCase : cases)
        {
            const DSSetupException exception(testCase.m_code);
            EXPECT_EQ(testCase.m_installerError, DSSetupException::GetInstallerErrorCode(exception)) << testCase.m_code;
            kelvo_wstring text;
            DSStringResources::GetTextForEnumValue(exception, text);
            EXPECT_EQ(0u, text.GetAsUTF8().rfind(testCase.m_textStart, 0)) << text.GetAsUTF8();
        }
        kelvo_wstring text;
        DSStringResources::GetTextForEnumValue(DSSetupException(DSSetupException::SETUP_INVALID_DSN_CHARACTERS), text);
        EXPECT_EQ("Data Source Name value cannot contain any of the following characters: []{}(),;?*=!@\\", text.GetAsUTF8());
        // A detail follows the code's text.
        const DSSetupException withDetail(DSSetupException::SETUP_REQUEST_FAILED, "Because.");
        DSStringResources::GetTextForEnumValue(withDetail, text);
        EXPECT_EQ("Request failed. Because.", text.GetAsUTF8());
    }

    TEST(DSUtilsTest, MissingStringResourcesFallBackOrRaise)
    {
        kelvo_wstring text;
        EXPECT_EQ("Error loading the string.", DSStringResources::LoadStringResource(text, 1).GetAsUTF8());
        const KelvoTest::Failure failure = CaptureFailure([] {
            kelvo_wstring ignored;
            DSStringResources::LoadStringById(4242, ignored);
        });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("DSStringResourceError", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"4242"}, failure.m_parameters);
        DSStringResources::LoadStringById(9106, text);
        EXPECT_EQ("Request failed.", text.GetAsUTF8());
    }
}
