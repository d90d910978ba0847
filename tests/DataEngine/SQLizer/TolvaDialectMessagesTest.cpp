/*
 * Checks the dialect's error messages against the message files on disk. One test scrapes key-like
 * literals from the sources under KELVO_SOURCE_DIR, assigns each to a component and loads its text
 * through a DSIMessageSource. The other builds ErrorException objects with a source file and line
 * among their parameters, and checks that the localized text hides them while GetRaisePosition
 * returns them. Both set ERRORMESSAGESPATH through ScopedDriverSettings before a text is read, so
 * the settings object has to exist before the lookups and stay alive during them.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace
{
    // A file that cannot be opened reads as an empty string, so it adds no keys instead of failing
    // here; the count check in the test catches a wholesale miss.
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
        // Takes a whole UTF-16 literal made of letters alone: u"TolvaInsertRowTooLong" matches and
        // capture 1 is the key, while a literal with a space, digit, dot or underscore does not. A
        // letters-only literal that is no message key would be collected too and looked up like
        // one.
        const std::regex raised(R"(u\"([A-Za-z]+)\")");
        std::set<std::pair<std::string, std::int32_t>> keys;
        std::vector<std::filesystem::path> sources{root / "Utils" / "TolvaSQLStatementTexts.cpp"};
        // Lists the folder itself, not its subfolders, so a source moved into one drops out of the
        // check.
        for (const auto& entry : std::filesystem::directory_iterator(root / "DataEngine" / "SQLizer"))
        {
            if (".cpp" == entry.path().extension())
            {
                sources.push_back(entry.path());
            }
        }
        for (const std::filesystem::path& source : sources)
        {
            // The regex iterator keeps positions into this string, so it needs a named object that
            // outlives the loop.
            const std::string text = ReadDialectSource(source);
            for (std::sregex_iterator it(text.begin(), text.end(), raised), end; it != end; ++it)
            {
                const std::string key = (*it)[1];
                // A key that starts with TE belongs to component 200, any other to 100; the
                // comparison is case-sensitive, so TolvaInsertRowTooLong goes to 100. The set
                // folds a key raised in several places into one entry.
                keys.insert({key, (0 == key.rfind("TE", 0)) ? 200 : 100});
            }
        }
        // Stops the test when 12 or fewer keys turn up, since the loops below would pass on an
        // empty set without checking anything.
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
                // Starts below zero so that a lookup that leaves it untouched fails the check for
                // a positive code.
                std::int32_t nativeError = -1;
                source->LoadMessage("en-US", Kelvo::Support::kelvo_wstring::CreateFromUTF8(key), component,
                                    {Kelvo::Support::kelvo_wstring(u"first"), Kelvo::Support::kelvo_wstring(u"second")}, text,
                                    nativeError);
                EXPECT_GT(nativeError, 0) << key << ": " << text.GetAsUTF8();
                // A percent sign left in the text counts as an unfilled parameter, so a text with
                // a literal one fails too.
                EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << key << ": " << text.GetAsUTF8();
            }
        };
        check(std::filesystem::path("Core") / "Resources" / "Messages", "FeldspireMessages", 100);
        check(std::filesystem::path("shared-thriftextension") / "Resources" / "Messages", "ThriftExtensionMessages", 200);
    }

    // An internal error's text names no source file or line, whichever layer raised it (the
    // generator's refusal of a node it does not write among them): the exception keeps the
    // position for the log.
    TEST(TolvaDialectMessages, InternalErrorsShowNoSourcePosition)
    {
        const std::filesystem::path root(KELVO_SOURCE_DIR);
        struct Case
        {
            const char* m_folder;
            const char* m_file;
            std::int32_t m_component;
            const char* m_key;
            // The last two entries are the file and the line, in that order; with fewer than two,
            // the size() - 2 index below would wrap around.
            std::vector<const char16_t*> m_parameters;
        };
        const Case cases[] = {
            {"ODBC", "ODBCMessages", Kelvo::Support::SUPPORT_ERROR, "InvalidOperation", {u"SQLizerBase::DefaultHandle", u"SQLizer/SQLizerBase", u"1996"}},
            {"ODBC", "ODBCMessages", Kelvo::Support::SUPPORT_ERROR, "InvalidArgumentParam", {u"in_value", u"TDWDate.cpp", u"77"}},
            {"SQLEngine", "SQLEngineMessages", Kelvo::Support::SQL_ENGINE_ERROR, "LogicError", {u"ETTable.cpp", u"12"}},
            {"SQLEngine", "SQLEngineMessages", Kelvo::Support::SQL_ENGINE_ERROR, "InvalidParseTree", {u"PSParser.cpp", u"34"}},
            {"SQLEngine", "SQLEngineMessages", Kelvo::Support::SQL_ENGINE_ERROR, "InvalidAET", {u"AEBuilder.cpp", u"56"}},
            {"SQLEngine", "SQLEngineMessages", Kelvo::Support::SQL_ENGINE_ERROR, "InvalidArgument", {u"AEValue.cpp", u"78"}},
        };
        // One source per message file, its texts read while its folder is the configured one.
        for (const char* folder : {"ODBC", "SQLEngine"})
        {
            // Declared before the source, so the source is destroyed first, while its folder is
            // still configured.
            std::unique_ptr<KelvoTest::ScopedDriverSettings> settings;
            Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source;
            for (const Case& c : cases)
            {
                if (std::string(folder) != c.m_folder)
                {
                    continue;
                }
                SCOPED_TRACE(c.m_key);
                // Only the first case of a folder gets in here; the later ones reuse its source,
                // so the cases of one folder have to name the same file and component.
                if (!settings)
                {
                    settings = std::make_unique<KelvoTest::ScopedDriverSettings>(KelvoTest::SettingMap{
                        {"ERRORMESSAGESPATH", (root / c.m_folder / "Resources" / "Messages").string() + "/"}});
                    source = Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(new Kelvo::DSI::DSIMessageSource(false));
                    try
                    {
                        source->RegisterMessages(c.m_file, c.m_component);
                    }
                    catch (const Kelvo::Support::ErrorException&)
                    {
                        // The test program registered this file for the component already.
                    }
                }
                std::vector<Kelvo::Support::LocalizableString> parameters;
                for (const char16_t* parameter : c.m_parameters)
                {
                    parameters.emplace_back(Kelvo::Support::kelvo_wstring(parameter));
                }
                const Kelvo::Support::ErrorException error(Kelvo::Support::DIAG_GENERAL_ERROR, c.m_component,
                                                           Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_key), parameters);
                const std::string text = error.GetLocalizedMessage(source.Get(), "en-US").GetAsUTF8();
                // Counts from the end because other parameters may come first: InvalidOperation
                // has three, giving SQLizer/SQLizerBase and 1996, while LogicError has two, giving
                // ETTable.cpp and 12.
                const std::string file = Kelvo::Support::kelvo_wstring(c.m_parameters[c.m_parameters.size() - 2]).GetAsUTF8();
                const std::string line = Kelvo::Support::kelvo_wstring(c.m_parameters.back()).GetAsUTF8();
                EXPECT_EQ(std::string::npos, text.find(file)) << text;
                EXPECT_EQ(std::string::npos, text.find(line)) << text;
                EXPECT_EQ(std::string::npos, text.find("line")) << text;
                EXPECT_EQ(std::string::npos, text.find('%')) << text;
                EXPECT_EQ(file + ", line " + line, error.GetRaisePosition());
            }
        }
        // Any other message keeps its parameters to itself.
        const Kelvo::Support::ErrorException other(Kelvo::Support::DIAG_GENERAL_ERROR, 100,
                                                   Kelvo::Support::kelvo_wstring(u"TolvaTooManyParameterMarkers"),
                                                   {Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"a")),
                                                    Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"9"))});
        EXPECT_EQ("", other.GetRaisePosition());
    }
}
