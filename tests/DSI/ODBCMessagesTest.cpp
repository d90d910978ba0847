/*
 * Holds the English message file against the list of message keys that the sources raise. The
 * fixture's tests load texts through the real DSIMessageSource and check that each listed key has
 * one, that its markers fit the parameter counts of its throw sites, and that parameters are
 * substituted. The last test parses the XML itself to find duplicate keys and native codes. The
 * key list is compiled in from an include file, so one test first checks that the list is
 * plausibly full.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    /// One message key the sources raise, with the parameter counts its throw sites show.
    struct RaisedMessageKey
    {
        std::int32_t m_componentId;
        const char16_t* m_key;
        // Must be in ascending order, since the marker test takes the first element as the fewest
        // and the last as the most. An empty list skips the comparison with the parameter counts.
        std::vector<int> m_parameterCounts;
        // Used only in failure output, to lead the reader to the place that raises the key.
        const char* m_site;
    };

    /// Every key the ODBC layer, the data-source interface, the Support runtime and the tools
    /// raise, listed from the sources at build time.
    const std::vector<RaisedMessageKey>& OdbcMessagesRaisedKeys()
    {
        // Built on the first call and deliberately never deleted, so references to it stay valid
        // until the process ends.
        static const auto* const s_keys = new std::vector<RaisedMessageKey>{
#include "ODBCMessageKeys.inc"
        };
        return *s_keys;
    }

    // The folder that contains the language folders: the file test appends "en-US" and the file
    // name to it. The macro has to be defined by the build.
    const std::filesystem::path& OdbcMessagesFolder()
    {
        static const auto* const s_folder = new std::filesystem::path(KELVO_ODBC_MESSAGES_FOLDER);
        return *s_folder;
    }

    /// The numbers of the %N% markers of a text.
    std::set<int> OdbcMessagesMarkers(const std::string& in_text)
    {
        static const std::regex marker("%([0-9]+)%");
        std::set<int> numbers;
        for (std::sregex_iterator it(in_text.begin(), in_text.end(), marker), end; it != end; ++it)
        {
            // A set keeps a repeated marker once: "%1% in %2%, %1%" gives {1, 2}, so its size is
            // the number of distinct parameters used.
            numbers.insert(std::stoi((*it)[1].str()));
        }
        return numbers;
    }

    std::string OdbcMessagesKeyName(const RaisedMessageKey& in_key)
    {
        return kelvo_wstring(in_key.m_key).GetAsUTF8() + " (component " + std::to_string(in_key.m_componentId) +
               ", " + in_key.m_site + ")";
    }

    /// The product message file read through the real message source: components 1, 2 and 3
    /// read "ODBCMessages" without being registered.
    class ODBCMessagesTest : public ::testing::Test
    {
    protected:
        ODBCMessagesTest()
            : m_settings({{"ERRORMESSAGESPATH", OdbcMessagesFolder().string()}}),
              m_source(new Kelvo::DSI::DSIMessageSource(false))
        {
        }

        /// The text as written (no substitution) and its native error code.
        std::pair<std::string, std::int32_t> Load(const RaisedMessageKey& in_key)
        {
            kelvo_wstring text;
            std::int32_t nativeError = 0;
            m_source->LoadMessage("en-US", kelvo_wstring(in_key.m_key), in_key.m_componentId, text, nativeError);
            return {text.GetAsUTF8(), nativeError};
        }

        // Declared before m_source, so the messages path is set before the message source is
        // constructed and stays set until after the source is released.
        KelvoTest::ScopedDriverSettings m_settings;
        Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> m_source;
    };

    TEST_F(ODBCMessagesTest, TheKeyListCoversEachComponent)
    {
        std::map<std::int32_t, std::set<std::string>> keys;
        for (const RaisedMessageKey& key : OdbcMessagesRaisedKeys())
        {
            // A key raised at several sites counts once here, because the set drops repeats.
            keys[key.m_componentId].insert(kelvo_wstring(key.m_key).GetAsUTF8());
        }
        // A scanner that stopped finding keys would pass everything below.
        EXPECT_GT(keys[1].size(), 80u);
        // The sizes are lower bounds, not exact counts, so adding or removing a few keys does not
        // break the test.
        EXPECT_GT(keys[2].size(), 20u);
        EXPECT_GT(keys[3].size(), 80u);
        EXPECT_TRUE(keys[1].count("GenErr1"));
        EXPECT_TRUE(keys[1].count("CatalogNameTooLong"));
        EXPECT_TRUE(keys[2].count("DSIConnPropNotFound"));
        EXPECT_TRUE(keys[3].count("InvalidOperation"));
        EXPECT_TRUE(keys[3].count("IOErrorWContext"));
        EXPECT_FALSE(keys[3].count("BinaryFile")) << "a parameter taken for a key";
    }

    TEST_F(ODBCMessagesTest, EveryRaisedKeyHasAnEnglishText)
    {
        for (const RaisedMessageKey& key : OdbcMessagesRaisedKeys())
        {
            const auto [text, nativeError] = Load(key);
            EXPECT_GT(nativeError, 0) << OdbcMessagesKeyName(key) << ": " << text;
            // The tagged form: "[component] (native code) text".
            EXPECT_NE(std::string::npos, text.find(") ")) << OdbcMessagesKeyName(key) << ": " << text;
            // The difference includes the ") " itself, so at least nine characters must follow it.
            // For "[DSI] (12) Failed" it is 17 - 9 = 8, which is too short.
            EXPECT_GT(text.size() - text.find(") "), 10u) << OdbcMessagesKeyName(key) << ": " << text;
        }
    }

    TEST_F(ODBCMessagesTest, MarkersMatchTheParametersTheThrowSitesPass)
    {
        for (const RaisedMessageKey& key : OdbcMessagesRaisedKeys())
        {
            // Load passes no parameters, so the markers are still in the text.
            const std::set<int> markers = OdbcMessagesMarkers(Load(key).first);
            // Markers are numbered from 1 without a gap.
            if (!markers.empty())
            {
                EXPECT_EQ(1, *markers.begin()) << OdbcMessagesKeyName(key);
                // With distinct numbers starting at 1, the largest equals the count only when none
                // is left out: {1, 3} has two elements but ends in 3.
                EXPECT_EQ(static_cast<int>(markers.size()), *markers.rbegin()) << OdbcMessagesKeyName(key);
            }
            if (key.m_parameterCounts.empty())
            {
                continue;
            }
            // With counts {1, 3}, a text may use %1% at most, because the site that passes one
            // parameter could not fill %2%.
            const int fewest = key.m_parameterCounts.front();
            const int most = key.m_parameterCounts.back();
            // A marker without its parameter would reach the application as written.
            EXPECT_LE(static_cast<int>(markers.size()), fewest) << OdbcMessagesKeyName(key);
            // Counts {2} demand exactly two markers; with {2, 3} the sites differ, so only the
            // upper bound above applies.
            if (fewest == most)
            {
                // Every parameter the sites pass appears in the text.
                EXPECT_EQ(most, static_cast<int>(markers.size())) << OdbcMessagesKeyName(key);
            }
        }
    }

    TEST_F(ODBCMessagesTest, ParametersAreSubstituted)
    {
        kelvo_wstring text;
        std::int32_t nativeError = 0;
        m_source->LoadMessage("en-US", kelvo_wstring(u"DuplicateComponentErr"), 2,
                              {kelvo_wstring(u"2"), kelvo_wstring(u"Other"), kelvo_wstring(u"ODBCMessages")}, text,
                              nativeError);
        EXPECT_GT(nativeError, 0);
        const std::string utf8 = text.GetAsUTF8();
        EXPECT_EQ(0u, utf8.find("[DSI] (")) << utf8;
        EXPECT_NE(std::string::npos, utf8.find("Other")) << utf8;
        EXPECT_NE(std::string::npos, utf8.find("ODBCMessages")) << utf8;
        // No percent sign may remain, which shows that each marker was replaced.
        EXPECT_EQ(std::string::npos, utf8.find('%')) << utf8;
    }

    // Works on the raw file because a lookup by key returns a single text and would not reveal a
    // second element with the same key.
    TEST(ODBCMessagesFileTest, NoKeyTwiceInAPackageAndNoNativeCodeTwiceInTheFile)
    {
        std::ifstream stream(OdbcMessagesFolder() / "en-US" / "ODBCMessages.xml", std::ios::binary);
        ASSERT_TRUE(stream.is_open());
        const std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // Group 1 is set for a package, groups 2 and 3 for an error. The raw string needs its own
        // delimiter because the pattern contains a parenthesis followed by a quote. The optional
        // minus sign lets a negative code match, so that the check for positive codes can reject
        // it.
        static const std::regex element(R"re(<Package [^>]*ID="([0-9]+)"|<Error Key="([^"]*)" NativeErrorCode="(-?[0-9]+)")re");
        std::string package;
        std::set<std::string> packages;
        std::set<std::string> keys;
        std::map<std::string, std::string> codes;
        std::size_t errors = 0;
        for (std::sregex_iterator it(content.begin(), content.end(), element), end; it != end; ++it)
        {
            const std::smatch& match = *it;
            if (match[1].matched)
            {
                package = match[1].str();
                EXPECT_TRUE(packages.insert(package).second) << "package " << package;
                // The package ID is remembered for the error elements that follow, up to the next
                // package.
                continue;
            }
            ++errors;
            const std::string key = match[2].str();
            // Prefixing the package lets two packages share a key, as in 1/X and 3/X, while native
            // codes below must be unique across the whole file.
            EXPECT_TRUE(keys.insert(package + "/" + key).second) << "key " << key << " twice in package " << package;
            // When the code is already present, emplace keeps the first entry and returns it, so
            // the message can name both keys.
            const auto [at, isNew] = codes.emplace(match[3].str(), key);
            EXPECT_TRUE(isNew) << "native code " << match[3].str() << " of " << key << " and " << at->second;
            EXPECT_GT(std::stol(match[3].str()), 0) << key;
        }
        EXPECT_EQ((std::set<std::string>{"1", "2", "3"}), packages);
        // Every element was understood by the pattern above.
        std::size_t tags = 0;
        // Counts the elements by plain text search. One whose attributes are in another order
        // would be counted here but not matched by the pattern, so the totals would differ.
        for (std::size_t at = content.find("<Error "); std::string::npos != at; at = content.find("<Error ", at + 1))
        {
            ++tags;
        }
        EXPECT_EQ(tags, errors);
    }
}
