/*
 * Checks that the OAuth message keys found in the support sources can be loaded as English texts.
 * The keys are collected by a regular expression that scans the .cpp files under KELVO_SOURCE_DIR
 * when the test runs, so the source tree must be present then. A new setting key that fits the
 * pattern has to be added to the list of removals, or it is taken for a message without a text.
 */
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace
{
    /// Every OAuth message key the OAuth support sources raise.
    std::set<std::string> OAuthRaisedKeys()
    {
        std::set<std::string> keys;
        // Takes letters only up to the closing quote, so a name with an underscore after "OAuth"
        // does not match.
        const std::regex key("u\"(OAuth[A-Za-z]+)\"");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(KELVO_SOURCE_DIR) / "shared-hadoop-driveroauthsupport" / "Source"))
        {
            if (".cpp" != entry.path().extension())
            {
                continue;
            }
            std::ifstream stream(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
            {
                keys.insert((*it)[1].str());
            }
        }
        // Setting keys of the same shape, not messages.
        for (const char* setting : {"OAuth2EnableEmptyRefreshTokenTest", "OAuth2TokenEndPoint", "OAuthAzureManagementEndpoint",
                                    "OAuthRequestRetryTimeout", "OAuthRequestRetryDelay", "OAuthIgnoreDriverNoPrompt",
                                    "OAuthWebserverTimeout", "OAuthWebServerTimeoutTakesPrecedence", "OAuthTrace4InternalDebugging",
                                    "OAuthRequestRetryMaxTimes", "OAuthErrorSQLStates"})
        {
            keys.erase(setting);
        }
        return keys;
    }

    TEST(OAuthMessagesTest, EveryRaisedKeyHasAnEnglishText)
    {
        const std::set<std::string> keys = OAuthRaisedKeys();
        // Guards against a scan that finds too little, which would let the loop below pass with
        // hardly anything checked.
        ASSERT_GE(keys.size(), 15u);
        EXPECT_TRUE(keys.count("OAuthAuthFail"));
        const std::filesystem::path folder =
            std::filesystem::path(KELVO_SOURCE_DIR) / "shared-hadoop-driveroauthsupport" / "Resources" / "Messages";
        KelvoTest::ScopedDriverSettings settings({{"ERRORMESSAGESPATH", folder.string() + "/"}});
        Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source(new Kelvo::DSI::DSIMessageSource(false));
        source->RegisterMessages("DSOAuthMessages", Kelvo::DriverOAuthSupport::OAUTH_ERROR);
        for (const std::string& key : keys)
        {
            SCOPED_TRACE(key);
            Kelvo::Support::kelvo_wstring text;
            // Starts at -1, so a load that leaves it untouched fails the check for a positive
            // number.
            std::int32_t nativeError = -1;
            source->LoadMessage("en-US", Kelvo::Support::kelvo_wstring::CreateFromUTF8(key), Kelvo::DriverOAuthSupport::OAUTH_ERROR,
                                {Kelvo::Support::kelvo_wstring(u"first")}, text, nativeError);
            // A remaining percent sign would mean a placeholder that the single parameter did not
            // fill.
            EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << text.GetAsUTF8();
            EXPECT_GT(nativeError, 0);
        }
    }
}
