#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"

namespace
{
    std::string ReadDialectSource(const std::filesystem::path& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // Every key the dialect's pieces and the statement texts raise has an English text, with
    // a native error code, in the message file of its component; every parameter is filled.
    TEST(TolvaDialectMessages, EveryRaisedKeyHasAText)
    {
        const std::filesystem::path root(KELVO_SOURCE_DIR);
        const std::regex raised(R"(u\"([A-Za-z]+)\")");
        std::set<std::pair<std::string, std::int32_t>> keys;
        std::vector<std::filesystem::path> sources{root / "Utils" / "TolvaSQLStatementTexts.cpp"};
        for (const auto& entry : std::filesystem::directory_iterator(root / "DataEngine" / "SQLizer"))
        {
            if (".cpp" == entry.path().extension())
            {
                sources.push_back(entry.path());
            }
        }
        for (const std::filesystem::path& source : sources)
        {
            const std::string text = ReadDialectSource(source);
            for (std::sregex_iterator it(text.begin(), text.end(), raised), end; it != end; ++it)
            {
                const std::string key = (*it)[1];
                keys.insert({key, (0 == key.rfind("TE", 0)) ? 200 : 100});
            }
        }
        ASSERT_LT(12u, keys.size());

        // The message files are read when a text is first asked for: each component's keys
        // are checked while its folder is the configured one.
        const auto check = [&](const std::filesystem::path& in_folder, const char* in_file, std::int32_t in_component) {
            KelvoTest::ScopedDriverSettings settings({{"ERRORMESSAGESPATH", (root / in_folder).string() + "/"}});
            Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source(new Kelvo::DSI::DSIMessageSource(false));
            source->RegisterMessages(in_file, in_component);
            for (const auto& [key, component] : keys)
            {
                if (component != in_component)
                {
                    continue;
                }
                Kelvo::Support::kelvo_wstring text;
                std::int32_t nativeError = -1;
                source->LoadMessage("en-US", Kelvo::Support::kelvo_wstring::CreateFromUTF8(key), component,
                                    {Kelvo::Support::kelvo_wstring(u"first"), Kelvo::Support::kelvo_wstring(u"second")}, text,
                                    nativeError);
                EXPECT_GT(nativeError, 0) << key << ": " << text.GetAsUTF8();
                EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << key << ": " << text.GetAsUTF8();
            }
        };
        check(std::filesystem::path("Core") / "Resources" / "Messages", "FeldspireMessages", 100);
        check(std::filesystem::path("shared-thriftextension") / "Resources" / "Messages", "ThriftExtensionMessages", 200);
    }
}
