/*
 * Checks how the values of a registry key become entries of a ConfigurationMap. The tests write
 * hive text into a temporary folder, let RegistryConfigurationReader load a key from it, and
 * mostly compare the map as a list of name and value texts. With an empty root the user's hive
 * comes before the machine's, while HKEY_LOCAL_MACHINE passes the user's hive by. The last two
 * tests also read the trace, which has to report an unreadable hive and hide secret values.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/RegistryConfigurationReader.h"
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
    class RegistryConfigurationReaderTest : public testing::Test
    {
    protected:
        // No hive file exists until WriteHive makes one, so a test that writes one hive also
        // covers the other being absent.
        RegistryConfigurationReaderTest()
        {
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, m_folder / "user");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, m_folder / "machine");
        }

        ~RegistryConfigurationReaderTest() override
        {
            // Runs before m_folder is destroyed, so the hives never point at a deleted folder.
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, "");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, "");
        }

        // Takes the path from Registry, so it relies on the directories set in the constructor and
        // writes where the reader will look.
        void WriteHive(RegistryHive in_hive, const std::string& in_contents)
        {
            WriteFile(Registry::GetHiveFilePath(in_hive), in_contents);
        }

        // Fills a new map on each call, so no entry carries over from one Read to the next. With a
        // section, the key read is the one below in_key: SOFTWARE\Vendor and Driver give
        // SOFTWARE\Vendor\Driver. With a null section, in_key is the whole path.
        Entries Read(const std::string& in_root, const std::string& in_key, const char* in_section,
                     bool in_includeDriver = false, bool in_keepKeyCase = false)
        {
            ConfigurationMap map;
            // A named variable, because the reader is given its address and it has to live through
            // the call.
            const kelvo_wstring section = (nullptr != in_section) ? W(in_section) : kelvo_wstring();
            RegistryConfigurationReader(in_keepKeyCase)
                .LoadConfiguration(map, W(in_root), W(in_key), (nullptr != in_section) ? &section : nullptr,
                                   in_includeDriver);
            return ToEntries(map);
        }

        TempFolder m_folder;
    };
}

TEST_F(RegistryConfigurationReaderTest, TheUserHiveComesBeforeTheMachineHive)
{
    WriteHive(HIVE_CURRENT_USER, "[SOFTWARE\\Vendor\\Driver]\nLogLevel=user\n");
    WriteHive(HIVE_LOCAL_MACHINE, "[SOFTWARE\\Vendor\\Driver]\nLogLevel=machine\nLogPath=/var/log\n"
                                  "[SOFTWARE\\Vendor\\Only]\nA=machine\n");

    // The user's key wins whole: the machine's values are not merged in.
    EXPECT_EQ((Entries{{"LOGLEVEL", "user"}}), Read("", "SOFTWARE\\Vendor", "Driver"));
    EXPECT_EQ((Entries{{"LOGLEVEL", "user"}}), Read("HKEY_CURRENT_USER", "software\\vendor\\driver", nullptr));
    EXPECT_EQ((Entries{{"LOGLEVEL", "machine"}, {"LOGPATH", "/var/log"}}),
              Read("HKEY_LOCAL_MACHINE", "SOFTWARE\\Vendor", "Driver"));
    // A key the user's hive lacks comes from the machine.
    EXPECT_EQ((Entries{{"A", "machine"}}), Read("", "SOFTWARE\\Vendor", "only"));
    // In no hive: nothing, and no error.
    EXPECT_TRUE(Read("", "SOFTWARE\\Vendor", "Missing").empty());
    EXPECT_THROW(Read("HKEY_CLASSES_ROOT", "SOFTWARE\\Vendor", "Driver"), std::runtime_error);
    // Root names are matched with regard to case, unlike key paths, so this spelling is refused
    // just as an unsupported root is.
    EXPECT_THROW(Read("hkey_local_machine", "SOFTWARE\\Vendor", "Driver"), std::runtime_error);
}

TEST_F(RegistryConfigurationReaderTest, ValueKindsBecomeTexts)
{
    WriteHive(HIVE_LOCAL_MACHINE, "[K]\n"
                                  "Driver=/opt/lib/driver.so\n"
                                  "MaxDword=dword:4294967295\n"
                                  "MaxQword=qword:18446744073709551615\n"
                                  "Expand=hex(2):25,00,00,00\n"
                                  "Binary=hex:01\n"
                                  "ShortDword=hex(4):01\n"
                                  "NoFinalNul=hex(1):41,00,42,00\n"
                                  "TwoFinalNuls=hex(1):41,00,00,00,00,00\n"
                                  "OddLength=hex(1):41,00,42\n"
                                  "Tiny=hex(1):41\n"
                                  "lower=Grüße\n");
    // Expand, Binary and ShortDword give no entry, and Driver gives one only on request. A single
    // final U+0000 is dropped: TwoFinalNuls holds three units, 41 and two zeros, and keeps one
    // zero. OddLength loses its lone last byte, then the terminator does not arise and "A" is
    // left. Tiny has no whole unit, yet still gives an entry with an empty text.
    const Entries expected = {
        {"LOWER", "Grüße"},
        {"MAXDWORD", "4294967295"},
        {"MAXQWORD", "18446744073709551615"},
        {"NOFINALNUL", "AB"},
        {"ODDLENGTH", "A"},
        {"TINY", ""},
        {"TWOFINALNULS", std::string("A\0", 2)},
    };
    EXPECT_EQ(expected, Read("HKEY_LOCAL_MACHINE", "K", nullptr));

    Entries withDriver = expected;
    // DRIVER sorts before LOWER, so the front is its place in the map's order.
    withDriver.insert(withDriver.begin(), {"DRIVER", "/opt/lib/driver.so"});
    EXPECT_EQ(withDriver, Read("HKEY_LOCAL_MACHINE", "K", nullptr, true));

    const Entries keptCase = Read("HKEY_LOCAL_MACHINE", "K", nullptr, true, true);
    ASSERT_FALSE(keptCase.empty());
    EXPECT_EQ("Driver", keptCase.front().first);
    // The order ignores case even when names keep their spelling; compared byte by byte, MaxDword
    // would come before lower.
    EXPECT_EQ("lower", keptCase[1].first);
}

TEST_F(RegistryConfigurationReaderTest, EntriesAreAddedOrReplacedNeverRemoved)
{
    WriteHive(HIVE_CURRENT_USER, "[K]\nLogLevel=6\n");
    ConfigurationMap map;
    // LOGLEVEL meets the hive's LogLevel once that name is in upper case, and is replaced. KEPT
    // has no counterpart in the hive and stays.
    map[W("LOGLEVEL")] = Variant(W("1"));
    map[W("KEPT")] = Variant(W("x"));
    RegistryConfigurationReader(false).LoadConfiguration(map, kelvo_wstring::GetEmptyString(), W("K"), nullptr, false);
    EXPECT_EQ((Entries{{"KEPT", "x"}, {"LOGLEVEL", "6"}}), ToEntries(map));
}

TEST_F(RegistryConfigurationReaderTest, AnUnreadableUserHiveFallsBackToTheMachine)
{
    WriteHive(HIVE_CURRENT_USER, "[K]\nnot a value line\n");
    WriteHive(HIVE_LOCAL_MACHINE, "[K]\nA=machine\n");
    KelvoTest::TraceCapture capture(1);
    // A user hive that cannot be parsed is passed over like one without the key, and no exception
    // reaches the caller.
    EXPECT_EQ((Entries{{"A", "machine"}}), Read("", "K", nullptr));
    // Without a capture only the trace check is left out; the fallback has been checked by now.
    if (capture.Available())
    {
        EXPECT_NE(std::string::npos, capture.Text().find("registry.ini:2: a value line needs '='"));
    }
}

TEST_F(RegistryConfigurationReaderTest, TraceNeverShowsSecretValues)
{
    WriteHive(HIVE_CURRENT_USER, "[K]\nPWD=hunter2\nLogLevel=6\n");
    KelvoTest::TraceCapture capture(2);
    if (!capture.Available())
    {
        GTEST_SKIP() << "the trace goes to standard error";
    }
    // The returned entries are not needed; the call is made for what it traces.
    Read("", "K", nullptr);
    const std::string trace = capture.Text();
    // The secret's name is still traced, with stars for its value, while an ordinary value is
    // shown. The last check searches the whole trace, so the secret may not turn up in another
    // line either.
    EXPECT_NE(std::string::npos, trace.find("\"PWD\" -> \"*****\"")) << trace;
    EXPECT_NE(std::string::npos, trace.find("\"LOGLEVEL\" -> \"6\"")) << trace;
    EXPECT_EQ(std::string::npos, trace.find("hunter2")) << trace;
}
