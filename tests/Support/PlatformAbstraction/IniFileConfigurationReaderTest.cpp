#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/ProductException.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/SupportTestHelpers.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::Entries;
using KelvoTest::ToEntries;
using KelvoTest::TempFolder;
using KelvoTest::WriteFile;

namespace
{
    /// The outcome of reading a file: its entries, or the parameters of the parse error.
    struct Outcome
    {
        Entries m_entries;
        std::vector<std::string> m_errorParameters;
    };

    class IniFileConfigurationReaderTest : public testing::Test
    {
    protected:
        Outcome Read(const std::string& in_contents, const std::optional<std::string>& in_section, bool in_keepKeyCase = false)
        {
            WriteFile(m_path, in_contents);
            IniFileConfigurationReader reader(in_keepKeyCase, nullptr);
            reader.SetFileEncoding(ENC_UTF8);
            ConfigurationMap map;
            const kelvo_wstring section = in_section ? W(*in_section) : kelvo_wstring();
            Outcome outcome;
            try
            {
                EXPECT_TRUE(reader.LoadConfiguration(map, W(m_path), in_section ? &section : nullptr));
                outcome.m_entries = ToEntries(map);
            }
            catch (const ProductException& e)
            {
                EXPECT_EQ("IniParseError", e.GetMessageKeyOrText().GetAsUTF8());
                for (const kelvo_wstring& parameter : e.GetMessageParameters())
                {
                    outcome.m_errorParameters.push_back(parameter.GetAsUTF8());
                }
            }
            return outcome;
        }

        TempFolder m_folder;
        const std::string m_path = m_folder / "settings.ini";
    };

    struct ParseCase
    {
        const char* m_name;
        const char* m_contents;
        std::optional<std::string> m_section;
        Entries m_expected;
        /// Lines read before the malformed one; -1 when the file is fine.
        int m_errorLine;
    };
}

TEST_F(IniFileConfigurationReaderTest, FormatTable)
{
    const ParseCase cases[] = {
        {"section match ignores case", "[driver]\nLogLevel=6\n", "Driver", {{"LOGLEVEL", "6"}}, -1},
        {"blanks inside brackets do not match", "[ Driver ]\nLogLevel=6\n", "Driver", {}, -1},
        {"keys before any header need no section", "A=1\n[Driver]\nB=2\n", std::nullopt, {{"A", "1"}}, -1},
        {"keys before any header are not in a section", "A=1\n[Driver]\nB=2\n", "Driver", {{"B", "2"}}, -1},
        {"later value wins", "[D]\nLogLevel=1\nLOGLEVEL=2\n", "D", {{"LOGLEVEL", "2"}}, -1},
        {"repeated section adds up", "[D]\nA=1\n[E]\nA=9\n[d]\nB=2\n", "D", {{"A", "1"}, {"B", "2"}}, -1},
        {"comments and blanks", "; c\n# c\n\n  [D] ; c\n \tKey = spaced value \t# c\n", "D", {{"KEY", "spaced value"}}, -1},
        {"CR LF lines and a last line without LF", "[D]\r\nA=1\r\nB=2", "D", {{"A", "1"}, {"B", "2"}}, -1},
        {"empty value", "[D]\nA=\n", "D", {{"A", ""}}, -1},
        {"only the first = splits", "[D]\nA=b=c\n", "D", {{"A", "b=c"}}, -1},
        {"double quotes removed", "[D]\nA=\" x \"\n", "D", {{"A", " x "}}, -1},
        {"single quotes removed", "[D]\nA='x'\n", "D", {{"A", "x"}}, -1},
        {"closing quote alone stays", "[D]\nA=x'\n", "D", {{"A", "x'"}}, -1},
        {"lone quote stays", "[D]\nA='\n", "D", {{"A", "'"}}, -1},
        {"other mark inside quotes", "[D]\nA='a\"b'\n", "D", {{"A", "a\"b"}}, -1},
        {"third quote is an error", "[D]\nA='a'b'\n", "D", {}, 1},
        {"mismatched quotes are an error", "[D]\nA='x\"\n", "D", {}, 1},
        {"marks inside quotes belong to the value", "[D]\nA=\"a;b\"\nB='a #b ;c'\n", "D", {{"A", "a;b"}, {"B", "a #b ;c"}}, -1},
        {"marks inside a bare value belong to it", "[D]\nPWD=ab;cd\nLogPath=/var/log/app#1\n", "D",
         {{"LOGPATH", "/var/log/app#1"}, {"PWD", "ab;cd"}}, -1},
        {"a quoted path with a hash", "[D]\nLogPath=\"/var/log/app#1\"\nLogLevel=6\n", "D",
         {{"LOGLEVEL", "6"}, {"LOGPATH", "/var/log/app#1"}}, -1},
        {"a blank before the mark starts a comment", "[D]\nA=x;y #z\nB=\"q r\" ;c\nC=v\t;c\n", "D",
         {{"A", "x;y"}, {"B", "q r"}, {"C", "v"}}, -1},
        {"a mark right after the quote is no comment", "[D]\nB=1\nA='a';b\n", "D", {}, 2},
        {"no = on the first line", "no equals\n", std::nullopt, {}, 0},
        {"= first", "[D]\nA=1\n=x\n", "D", {}, 2},
        {"errors count in every section", "[Other]\n=x\n[D]\nA=1\n", "D", {}, 1},
    };
    for (const ParseCase& testCase : cases)
    {
        const Outcome outcome = Read(testCase.m_contents, testCase.m_section);
        if (testCase.m_errorLine < 0)
        {
            EXPECT_TRUE(outcome.m_errorParameters.empty()) << testCase.m_name;
            EXPECT_EQ(testCase.m_expected, outcome.m_entries) << testCase.m_name;
        }
        else
        {
            const std::vector<std::string> parameters = {m_path, std::to_string(testCase.m_errorLine)};
            EXPECT_EQ(parameters, outcome.m_errorParameters) << testCase.m_name;
        }
    }
}

TEST_F(IniFileConfigurationReaderTest, KeyCaseKeptOnRequest)
{
    const Outcome outcome = Read("[D]\nLogLevel=1\nlogLEVEL=2\nOther=x\n", "d", true);
    EXPECT_EQ((Entries{{"LogLevel", "2"}, {"Other", "x"}}), outcome.m_entries);
}

TEST_F(IniFileConfigurationReaderTest, TheCallersMapIsReplacedOnlyWhenTheFileIsRead)
{
    IniFileConfigurationReader reader(false, nullptr);
    ConfigurationMap map;
    map[W("EARLIER")] = Variant(W("x"));
    const kelvo_wstring section = W("Driver");

    // Missing file, empty name, a folder: not opened, the map stays.
    EXPECT_FALSE(reader.LoadConfiguration(map, W(m_folder / "missing.ini"), &section));
    EXPECT_FALSE(reader.LoadConfiguration(map, kelvo_wstring::GetEmptyString(), &section));
    EXPECT_FALSE(reader.LoadConfiguration(map, kelvo_wstring(), &section));
    EXPECT_FALSE(reader.LoadConfiguration(map, W(m_folder.Path().string()), &section));
    EXPECT_EQ((Entries{{"EARLIER", "x"}}), ToEntries(map));

    // A malformed file leaves it too.
    WriteFile(m_path, "[Driver]\nA=1\nbad\n");
    EXPECT_THROW(reader.LoadConfiguration(map, W(m_path), &section), ProductException);
    EXPECT_EQ((Entries{{"EARLIER", "x"}}), ToEntries(map));

    // A file without the section empties it.
    WriteFile(m_path, "[Other]\nA=1\n");
    EXPECT_TRUE(reader.LoadConfiguration(map, W(m_path), &section));
    EXPECT_TRUE(map.empty());
}

TEST_F(IniFileConfigurationReaderTest, RelativeNamesAreLookedUpBesideTheLibrary)
{
    const kelvo_wstring& libraryFolder = DirectoryUtil::GetDriverLibDirPath();
    ASSERT_GT(libraryFolder.GetLength(), 0);
    const std::string name = "kelvo-ini-reader-test-" + std::to_string(::getpid()) + ".ini";
    const std::string path = libraryFolder.GetAsUTF8() + name;
    WriteFile(path, "[D]\nA=beside\n");
    ConfigurationMap map;
    const kelvo_wstring section = W("D");
    int dummy = 0;
    EXPECT_TRUE(IniFileConfigurationReader(false, &dummy).LoadConfiguration(map, W(name), &section));
    EXPECT_EQ((Entries{{"A", "beside"}}), ToEntries(map));
    // Without a library the name is relative to the current directory, where it is not.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.Path());
    EXPECT_FALSE(IniFileConfigurationReader(false, nullptr).LoadConfiguration(map, W(name), &section));
    std::filesystem::current_path(previous);
    std::remove(path.c_str());
}

TEST_F(IniFileConfigurationReaderTest, TraceShowsKeysButNeverSecretValues)
{
    KelvoTest::TraceCapture capture(3);
    if (!capture.Available())
    {
        GTEST_SKIP() << "the trace goes to standard error";
    }
    Read("[D]\nPWD=hunter2\nAuth_Client_Secret = 'sesame' ; c\nLogLevel=6\n", "D");
    Read("[D]\nAccessToken='tok'en'\n", "D");
    const std::string trace = capture.Text();
    EXPECT_NE(std::string::npos, trace.find("Key=\"PWD\" Value=\"*****\"")) << trace;
    EXPECT_NE(std::string::npos, trace.find("Line=\"PWD=*****\"")) << trace;
    EXPECT_NE(std::string::npos, trace.find("Key=\"Auth_Client_Secret\" Value=\"*****\"")) << trace;
    EXPECT_NE(std::string::npos, trace.find("Key=\"LogLevel\" Value=\"6\"")) << trace;
    EXPECT_NE(std::string::npos, trace.find("Value incorrectly quoted: *****")) << trace;
    for (const char* secret : {"hunter2", "sesame", "tok"})
    {
        EXPECT_EQ(std::string::npos, trace.find(secret)) << secret;
    }
}

TEST_F(IniFileConfigurationReaderTest, NonAsciiTextNeedsAKnownEncoding)
{
    const std::string contents = "; Grüße in a comment are fine\n[D]\nName=Grüße\n";
    WriteFile(m_path, contents);
    const std::string path = m_path;
    // Without the application encoding, bytes above 0x7F cannot be read; with it, or with
    // an encoding of its own, the reader reads them.
    Kelvo::Support::TestHelpers::RunInFreshProcess([path]() -> std::string {
        std::string failures;
        ConfigurationMap map;
        const kelvo_wstring section = kelvo_wstring::CreateFromUTF8("D");
        IniFileConfigurationReader reader(false, nullptr);
        try
        {
            reader.LoadConfiguration(map, kelvo_wstring::CreateFromUTF8(path), &section);
            failures += "read before the application encoding was known\n";
        }
        catch (const ProductException& e)
        {
            if (e.GetMessageParameters().at(1).GetAsUTF8() != "2")
            {
                failures += "wrong line count\n";
            }
        }
        reader.SetFileEncoding(ENC_UTF8);
        if (!reader.LoadConfiguration(map, kelvo_wstring::CreateFromUTF8(path), &section) ||
            (map.begin()->second.GetString() != "Grüße"))
        {
            failures += "UTF-8 file not read\n";
        }
        return failures;
    });

    Kelvo::Support::TestHelpers::ScopedAppEncoding latin1("ISO-8859-1");
    IniFileConfigurationReader reader(false, nullptr);
    ConfigurationMap map;
    const kelvo_wstring section = W("D");
    ASSERT_TRUE(reader.LoadConfiguration(map, W(m_path), &section));
    // The UTF-8 bytes read as Latin-1 characters.
    EXPECT_EQ("GrÃ¼Ã\u009Fe", map.begin()->second.GetString());
}
