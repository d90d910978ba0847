/*
 * The test scans the driver-support sources for literals that look like message keys and requires
 * an English text for each one found. RaisedKeys gathers the keys from the .cpp files under
 * KELVO_SOURCE_DIR, so the source tree must be present when the test runs. The keys are then
 * loaded one by one through a DSIMessageSource that is pointed at the message folder of the same
 * tree. A new key that fits one of the known prefixes is therefore covered without a change here.
 */
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    // Binary mode keeps the bytes as they are on disk, with no line end conversion.
    std::string ReadAll(const std::filesystem::path& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// Every message key the driver-support sources raise.
    std::set<std::string> RaisedKeys()
    {
        std::set<std::string> keys;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport"))
        {
            if (".cpp" != entry.path().extension())
            {
                continue;
            }
            // The search can also hit the closing quote of a string that ends in the letter u.
            // What follows up to the next quote is then code, which the letters-and-digits check
            // below normally rejects.
            const std::string text = ReadAll(entry.path());
            // Wide literals u"<key>" whose text starts like a message key of this folder.
            for (std::size_t start = text.find("u\""); std::string::npos != start; start = text.find("u\"", start + 1))
            {
                // The offset 2 skips the u and the opening quote. For u"DSN" the end lies 5 past
                // the start, and 5 - 2 gives the three characters of the key.
                const std::size_t end = text.find('"', start + 2);
                if (std::string::npos == end)
                {
                    break;
                }
                const std::string literal = text.substr(start + 2, end - start - 2);
                // The cast matters because std::isalnum is undefined for negative char values,
                // which bytes outside ASCII can have.
                const bool keyShape = !literal.empty() && std::all_of(literal.begin(), literal.end(), [](char in_char) {
                    return std::isalnum(static_cast<unsigned char>(in_char));
                });
                // A prefix counts only when a capital follows it: "DSDecryptError" passes with D
                // after "DS", while "DS" alone does not. The length is tested first so that
                // literal[length] is a real character.
                for (const char* prefix : {"DS", "UserAgent", "InvalidCharacterInUserAgent", "Uri", "UnsupportedUri"})
                {
                    const std::size_t length = std::strlen(prefix);
                    if (keyShape && (0 == literal.rfind(prefix, 0)) && (literal.size() > length) &&
                        std::isupper(static_cast<unsigned char>(literal[length])))
                    {
                        keys.insert(literal);
                    }
                }
            }
        }
        // Setting keys of the same shape, not messages.
        keys.erase("UserAgentEntry");
        // "DSN" fits the pattern by chance, as "DS" followed by N.
        keys.erase("DSN");
        return keys;
    }

    TEST(DSMessagesTest, EveryRaisedKeyHasAnEnglishText)
    {
        const std::filesystem::path folder =
            std::filesystem::path(KELVO_SOURCE_DIR) / "shared-driversupport" / "Resources" / "Messages";
        const std::set<std::string> keys = RaisedKeys();
        // With an empty set the loop below would pass without checking anything, so a minimum is
        // required first. The two named keys show that both the "DS" and the "UserAgent" prefix
        // are picked up.
        ASSERT_GT(keys.size(), 15u);
        EXPECT_TRUE(keys.count("DSDecryptError"));
        EXPECT_TRUE(keys.count("UserAgentEmptyProductName"));

        KelvoTest::ScopedDriverSettings settings({{"ERRORMESSAGESPATH", folder.string() + "/"}});
        Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source(new Kelvo::DSI::DSIMessageSource(false));
        source->RegisterMessages("DSMessages", Kelvo::DriverSupport::DS_ERROR);
        for (const std::string& key : keys)
        {
            kelvo_wstring text;
            // Starting at -1 makes the check fail if the load leaves the number untouched.
            std::int32_t nativeError = -1;
            // Three parameters are passed whatever the message needs. A percent sign left in the
            // result counts as a placeholder that was not filled, so a text using a literal
            // percent sign would fail as well.
            source->LoadMessage("en-US", kelvo_wstring::CreateFromUTF8(key), Kelvo::DriverSupport::DS_ERROR,
                                {kelvo_wstring(u"first"), kelvo_wstring(u"second"), kelvo_wstring(u"third")}, text,
                                nativeError);
            EXPECT_GT(nativeError, 0) << key << ": " << text.GetAsUTF8();
            EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << key << ": " << text.GetAsUTF8();
        }
    }
}
