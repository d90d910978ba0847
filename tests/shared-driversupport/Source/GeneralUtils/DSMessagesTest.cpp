#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    std::string ReadAll(const std::filesystem::path& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// Every message key the driver-support sources raise.
    std::set<std::string> RaisedKeys()
    {
        const std::regex keyPattern(R"(u"((DS|UserAgent|InvalidCharacterInUserAgent)[A-Z][A-Za-z0-9]*)\")");
        std::set<std::string> keys;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport"))
        {
            if (".cpp" != entry.path().extension())
            {
                continue;
            }
            const std::string text = ReadAll(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), keyPattern), end; it != end; ++it)
            {
                keys.insert((*it)[1].str());
            }
        }
        // Setting keys of the same shape, not messages.
        keys.erase("UserAgentEntry");
        return keys;
    }

    TEST(DSMessagesTest, EveryRaisedKeyHasAnEnglishText)
    {
        const std::filesystem::path folder =
            std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport" / "Resources" / "Messages";
        const std::set<std::string> keys = RaisedKeys();
        ASSERT_GT(keys.size(), 15u);
        EXPECT_TRUE(keys.count("DSDecryptError"));
        EXPECT_TRUE(keys.count("UserAgentEmptyProductName"));

        KelvoTest::ScopedDriverSettings settings({{"ERRORMESSAGESPATH", folder.string() + "/"}});
        Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source(new Kelvo::DSI::DSIMessageSource(false));
        source->RegisterMessages("DSMessages", Kelvo::DriverSupport::DS_ERROR);
        for (const std::string& key : keys)
        {
            kelvo_wstring text;
            std::int32_t nativeError = -1;
            source->LoadMessage("en-US", kelvo_wstring::CreateFromUTF8(key), Kelvo::DriverSupport::DS_ERROR,
                                {kelvo_wstring(u"first"), kelvo_wstring(u"second")}, text, nativeError);
            EXPECT_GT(nativeError, 0) << key << ": " << text.GetAsUTF8();
            EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << key << ": " << text.GetAsUTF8();
        }
    }
}
