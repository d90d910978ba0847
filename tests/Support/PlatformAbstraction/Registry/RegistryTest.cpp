/*
 * Tests the hive text format and the registry calls built on it. The RegistryHiveFileTest cases
 * parse and serialize text in memory, while the RegistryTest cases go through Registry and
 * RegistryKey to a registry.ini file for each hive on disk. The hive directories are state shared
 * by the whole process, so the fixture redirects both before a test body runs and lifts the
 * redirection afterwards. RegistryLocationTest does without the fixture, because it checks the
 * directories that follow from environment variables when nothing overrides them.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/Registry/RegistryHiveFile.h"
#include "Support/PlatformAbstraction/Registry/RegistryKey.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::ReadFile;
using KelvoTest::ScopedEnv;
using KelvoTest::TempFolder;
using KelvoTest::WriteFile;

namespace
{
    // Each int is cut to its low 8 bits, so 0xFF gives the byte 255 and a larger number would
    // silently lose its upper part.
    std::vector<std::uint8_t> Bytes(std::initializer_list<int> in_bytes)
    {
        std::vector<std::uint8_t> bytes;
        for (const int b : in_bytes)
        {
            bytes.push_back(static_cast<std::uint8_t>(b));
        }
        return bytes;
    }

    /// Points both hives at folders of a temporary folder for the test.
    class RegistryTest : public testing::Test
    {
    protected:
        // Neither hive folder exists after this; only m_folder itself has been made, so a test
        // starts with two absent hives.
        RegistryTest()
        {
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, m_folder / "user");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, m_folder / "machine");
        }

        ~RegistryTest() override
        {
            // The empty string lifts the override. Left in place, it would send later tests of the
            // same process to a folder that is about to be deleted.
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, "");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, "");
        }

        // As a member it is made before the constructor's body uses its path, and destroyed after
        // the destructor's body has let go of the hives.
        TempFolder m_folder;
    };

    // One value line with the type and raw bytes it has to give. The test puts it under a [K]
    // header, and each line names its value V.
    struct ParsedValueCase
    {
        const char* m_line;
        std::uint32_t m_type;
        std::vector<std::uint8_t> m_data;
    };

    /// UTF-16LE bytes of ASCII text with the final U+0000.
    std::vector<std::uint8_t> Sz(const std::string& in_ascii)
    {
        // Each character gives its own byte and a zero high byte, low byte first, so "6" becomes
        // 36 00 and, with the terminator, 36 00 00 00.
        std::vector<std::uint8_t> bytes;
        for (const char c : in_ascii)
        {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(0);
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }
}

TEST(RegistryHiveFileTest, ValueLinesGiveTheirKindAndBytes)
{
    // Unquoted text is trimmed and otherwise literal, so ; and # stay in it; quotes keep outer
    // spaces and turn on backslash escapes. V= and V="" both give the two zero bytes of an empty
    // string. Numbers are stored low byte first: qword:0x100000000 is 2 to the power of 32, so
    // only the fifth byte is set. The last case keeps the QWORD type with no data at all, so the
    // hex form does not check the length against the type.
    const ParsedValueCase cases[] = {
        {"V=plain text", REGTYPE_SZ, Sz("plain text")},
        {"V =   padded  ", REGTYPE_SZ, Sz("padded")},
        {"V=a;b#c", REGTYPE_SZ, Sz("a;b#c")},
        {R"(V="  q \"x\" \\ \t")", REGTYPE_SZ, Sz("  q \"x\" \\ \t")},
        {R"(V="")", REGTYPE_SZ, Sz("")},
        {"V=", REGTYPE_SZ, Sz("")},
        {"V=dword:4294967295", REGTYPE_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"V=DWORD:0x10", REGTYPE_DWORD, Bytes({0x10, 0, 0, 0})},
        {"V=qword:18446744073709551615", REGTYPE_QWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"V=qword:0x100000000", REGTYPE_QWORD, Bytes({0, 0, 0, 0, 1, 0, 0, 0})},
        {"V=hex:01, ff,0a", REGTYPE_BINARY, Bytes({0x01, 0xFF, 0x0A})},
        {"V=hex(2):25,00,00,00", REGTYPE_EXPAND_SZ, Bytes({0x25, 0, 0, 0})},
        {"V=hex(b):", REGTYPE_QWORD, {}},
    };
    for (const ParsedValueCase& testCase : cases)
    {
        RegistryHiveFile contents;
        // A line that does not parse ends the whole test, as there would be no key to look at; the
        // message names the line at fault.
        ASSERT_TRUE(contents.Parse(std::string("[K]\n") + testCase.m_line + "\n", "t").IsSuccess()) << testCase.m_line;
        const RegistryHiveFile::Key* key = contents.FindKey(W("K"));
        ASSERT_NE(nullptr, key);
        ASSERT_EQ(1u, key->m_values.size()) << testCase.m_line;
        EXPECT_EQ("V", key->m_values[0].m_name.GetAsUTF8()) << testCase.m_line;
        EXPECT_EQ(testCase.m_type, key->m_values[0].m_type) << testCase.m_line;
        EXPECT_EQ(testCase.m_data, key->m_values[0].m_data) << testCase.m_line;
    }
}

TEST(RegistryHiveFileTest, StringDataReadsAsLittleEndianUnits)
{
    // The euro sign is a single UTF-16 unit, so the data is 61 00 AC 20 00 00. The terminator
    // counts as the third unit, which is why the expected string is built with an explicit length.
    RegistryValue value = RegistryValue::MakeString(W("V"), W("a\u20AC"));
    EXPECT_EQ(std::u16string(u"a\u20AC\0", 3), value.GetUnits());
    value.m_data.push_back(0x41); // an odd last byte is no unit
    EXPECT_EQ(std::u16string(u"a\u20AC\0", 3), value.GetUnits());
    // One byte is less than a unit, so the result is empty.
    value.m_data = {0x01};
    EXPECT_EQ(u"", value.GetUnits());
}

TEST(RegistryHiveFileTest, KeysAndNamesMergeWithoutRegardToCase)
{
    RegistryHiveFile contents;
    // The text starts with a UTF-8 byte order mark, which must not keep the comment after it from
    // being recognised. The doubled and the trailing backslash of the first header are dropped, so
    // both headers name one key and the second adds to it.
    const std::string text = "\xEF\xBB\xBF; written by hand\n"
                             "[Software\\\\Vendor\\Driver\\]\n"
                             "LogLevel=1\n"
                             "# another comment\n"
                             "\n"
                             "[SOFTWARE\\VENDOR\\DRIVER]\n"
                             "LOGLEVEL=6\n"
                             "@=default\n"
                             "\"a=b\"=quoted name\n";
    ASSERT_TRUE(contents.Parse(text, "t").IsSuccess());
    ASSERT_EQ(1u, contents.GetKeys().size());
    const RegistryHiveFile::Key* key = contents.FindKey(W("software\\vendor\\driver"));
    ASSERT_NE(nullptr, key);
    EXPECT_EQ("Software\\Vendor\\Driver", key->m_path.GetAsUTF8());
    ASSERT_EQ(3u, key->m_values.size());
    // The first spelling of a name stays, the later value wins.
    EXPECT_EQ("LogLevel", key->m_values[0].m_name.GetAsUTF8());
    EXPECT_EQ(Sz("6"), key->m_values[0].m_data);
    // The @ line is the default value, held under an empty name. In the last line the quotes let a
    // name contain '=', which would otherwise end it.
    EXPECT_EQ("", key->m_values[1].m_name.GetAsUTF8());
    EXPECT_EQ("a=b", key->m_values[2].m_name.GetAsUTF8());

    // HasKey also accepts a path that merely has keys below it, but it compares whole path
    // components, so SOFTWARE\vend does not match SOFTWARE\Vendor. FindKey returns stored keys
    // only and gives null for such an implied parent.
    EXPECT_TRUE(contents.HasKey(W("SOFTWARE\\vendor")));
    EXPECT_FALSE(contents.HasKey(W("SOFTWARE\\vend")));
    EXPECT_EQ(nullptr, contents.FindKey(W("SOFTWARE\\vendor")));
}

TEST(RegistryHiveFileTest, MalformedLinesNameTheirLine)
{
    const struct
    {
        const char* m_text;
        const char* m_message;
    } cases[] = {
        {"V=1\n", "t:1: a value before the first key header"},
        {"[K]\n\nno equals sign\n", "t:3: a value line needs '='"},
        {"[K]\n=x\n", "t:2: a value needs a name (\"@\" for the default value)"},
        {"[K\n", "t:1: a key header must end with ']'"},
        {"[K]\nV=dword:4294967296\n", "t:2: \"4294967296\" is not a number of 4 bytes"},
        {"[K]\nV=dword:-1\n", "t:2: \"-1\" is not a number of 4 bytes"},
        {"[K]\nV=\"open\n", "t:2: quoted text without closing quote"},
        {"[K]\nV=\"a\" b\n", "t:2: text after the closing quote"},
        {"[K]\nV=\"\\q\"\n", "t:2: unknown escape \\q"},
        {"[K]\nV=hex:1,xyz\n", "t:2: \"xyz\" is not a hexadecimal byte"},
        {"[K]\nV=hex(2:00\n", "t:2: hex( needs a type and \"):\""},
    };
    for (const auto& testCase : cases)
    {
        RegistryHiveFile contents;
        const RegistryResult result = contents.Parse(testCase.m_text, "t");
        EXPECT_EQ(RegistryStatus::FAILED, result.m_status) << testCase.m_text;
        EXPECT_EQ(testCase.m_message, result.m_message) << testCase.m_text;
        // A failed parse leaves no keys behind, not even the [K] whose header was read before the
        // bad line.
        EXPECT_TRUE(contents.GetKeys().empty());
    }
}

TEST(RegistryHiveFileTest, WrittenTextReadsBackTheSameValues)
{
    RegistryHiveFile original;
    const kelvo_wstring path = W("SOFTWARE\\Vendor\\Ünïcode");
    // Several of these would change meaning if written plainly: outer spaces would be trimmed, the
    // name @ would become the default value and the text dword:1 a number. Odd has three bytes and
    // Short has two for a DWORD, so neither fits the plain form of its type, and the raw bytes
    // have to survive.
    const RegistryValue values[] = {
        RegistryValue::MakeString(W("Plain"), W("value with spaces")),
        RegistryValue::MakeString(W(" padded name "), W("  padded value  ")),
        RegistryValue::MakeString(W("@"), W("dword:1")),
        RegistryValue::MakeString(kelvo_wstring::GetEmptyString(), W("\"quoted\"\nnew line\x01")),
        RegistryValue::MakeString(W("[bracket"), W("Grüße")),
        RegistryValue::MakeString(W("a=b"), W("")),
        RegistryValue::MakeDWord(W("Count"), 4294967295u),
        RegistryValue::MakeQWord(W("Big"), 18446744073709551615ull),
        RegistryValue{W("Odd"), REGTYPE_SZ, Bytes({0x41, 0x00, 0x42})},
        RegistryValue{W("Multi"), REGTYPE_MULTI_SZ, Bytes({0x41, 0, 0, 0, 0, 0})},
        RegistryValue{W("Short"), REGTYPE_DWORD, Bytes({1, 2})},
    };
    for (const RegistryValue& value : values)
    {
        ASSERT_TRUE(original.SetValue(path, value).IsSuccess());
    }
    // A key without values has to be written as well, or it would be lost in the copy.
    ASSERT_TRUE(original.CreateKey(W("SOFTWARE\\Empty")).IsSuccess());

    RegistryHiveFile copy;
    const std::string text = original.Serialize();
    ASSERT_TRUE(copy.Parse(text, "t").IsSuccess()) << text;
    // All values share one path, which with Empty makes two keys; the parent SOFTWARE is not
    // listed by itself.
    ASSERT_EQ(2u, copy.GetKeys().size());
    const RegistryHiveFile::Key* key = copy.FindKey(path);
    ASSERT_NE(nullptr, key) << text;
    // The order of the values is kept too, which lets the loop compare them by index.
    ASSERT_EQ(std::size(values), key->m_values.size()) << text;
    for (std::size_t i = 0; i < std::size(values); ++i)
    {
        EXPECT_EQ(values[i].m_name.GetAsUTF8(), key->m_values[i].m_name.GetAsUTF8()) << text;
        EXPECT_EQ(values[i].m_type, key->m_values[i].m_type) << values[i].m_name.GetAsUTF8();
        EXPECT_EQ(values[i].m_data, key->m_values[i].m_data) << values[i].m_name.GetAsUTF8();
    }
    EXPECT_NE(nullptr, copy.FindKey(W("software\\empty")));
}

TEST(RegistryHiveFileTest, UnstorablePathsAreRefused)
{
    // A path of backslashes alone leaves no component to name a key, and a path with a line break
    // does not fit a header of one line. Neither refused call may leave a key behind.
    RegistryHiveFile contents;
    EXPECT_EQ(RegistryStatus::FAILED, contents.SetValue(W("\\\\"), RegistryValue::MakeDWord(W("V"), 1)).m_status);
    EXPECT_EQ(RegistryStatus::FAILED, contents.CreateKey(W("A\nB")).m_status);
    EXPECT_TRUE(contents.GetKeys().empty());
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase)
{
    ASSERT_TRUE(Registry::SetValue(HIVE_CURRENT_USER, W("SOFTWARE\\Vendor\\Driver"),
                                   RegistryValue::MakeString(W("LogLevel"), W("6")))
                    .IsSuccess());
    // Another spelling reaches the same key and value. Type and data are both replaced, from the
    // text 6 to the number 4.
    ASSERT_TRUE(Registry::SetValue(HIVE_CURRENT_USER, W("software\\VENDOR\\driver"),
                                   RegistryValue::MakeDWord(W("LOGLEVEL"), 4))
                    .IsSuccess());

    RegistryKey key;
    ASSERT_TRUE(key.Open(HIVE_CURRENT_USER, W("Software\\Vendor\\DRIVER")).IsSuccess());
    EXPECT_EQ(1u, key.GetValueCount());
    RegistryValue value;
    ASSERT_EQ(RegistryStatus::SUCCESS, key.QueryValue(W("loglevel"), value));
    EXPECT_EQ("LogLevel", value.m_name.GetAsUTF8());
    EXPECT_EQ(static_cast<std::uint32_t>(REGTYPE_DWORD), value.m_type);
    // "LogLevel" has 8 characters, counted without a terminator, and a DWORD takes 4 bytes.
    EXPECT_EQ(8u, key.GetMaxValueNameLength());
    EXPECT_EQ(4u, key.GetMaxValueDataLength());
    EXPECT_EQ(RegistryStatus::SUCCESS, key.EnumValue(0, value));
    // Index 1 is one past the only value; the end of the values has a status of its own, apart
    // from NOT_FOUND and FAILED.
    EXPECT_EQ(RegistryStatus::NO_MORE_ITEMS, key.EnumValue(1, value));

    // A key with keys below it exists; a sibling does not, nor does anything in the other hive.
    EXPECT_TRUE(key.Open(HIVE_CURRENT_USER, W("SOFTWARE\\Vendor")).IsSuccess());
    // Values of the subkey Driver do not count for its parent.
    EXPECT_EQ(0u, key.GetValueCount());
    EXPECT_EQ(RegistryStatus::NOT_FOUND, key.Open(HIVE_CURRENT_USER, W("SOFTWARE\\Other")).m_status);
    // The object was open on SOFTWARE\Vendor until now, so a failed Open also gives up the key
    // held before.
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(RegistryStatus::NOT_FOUND, key.Open(HIVE_LOCAL_MACHINE, W("SOFTWARE\\Vendor\\Driver")).m_status);
}

TEST_F(RegistryTest, HiveFilesLiveInTheirFoldersWithTheirModes)
{
    // CreateKey makes the folder and writes the file before it returns, so stat finds the file
    // without any closing step.
    ASSERT_TRUE(Registry::CreateKey(HIVE_CURRENT_USER, W("SOFTWARE\\V")).IsSuccess());
    ASSERT_TRUE(Registry::CreateKey(HIVE_LOCAL_MACHINE, W("SOFTWARE\\V")).IsSuccess());
    EXPECT_EQ(m_folder / "user/registry.ini", Registry::GetHiveFilePath(HIVE_CURRENT_USER));
    EXPECT_EQ(m_folder / "machine/registry.ini", Registry::GetHiveFilePath(HIVE_LOCAL_MACHINE));
    struct stat info = {};
    ASSERT_EQ(0, ::stat((m_folder / "user/registry.ini").c_str(), &info));
    // The mask keeps the permission bits and drops the file type, which st_mode also holds. The
    // user's hive is for its owner alone, the machine's is readable by everyone.
    EXPECT_EQ(0600u, info.st_mode & 07777);
    ASSERT_EQ(0, ::stat((m_folder / "machine/registry.ini").c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 07777);
    // Only the created path gets a header, not its parent.
    EXPECT_EQ("[SOFTWARE\\V]\n", ReadFile(m_folder / "machine/registry.ini"));
}

TEST_F(RegistryTest, DeletingValuesAndKeys)
{
    const kelvo_wstring path = W("SOFTWARE\\V\\Driver");
    ASSERT_TRUE(Registry::SetValue(HIVE_LOCAL_MACHINE, path, RegistryValue::MakeString(W("A"), W("1"))).IsSuccess());
    ASSERT_TRUE(Registry::SetValue(HIVE_LOCAL_MACHINE, path, RegistryValue::MakeString(W("B"), W("2"))).IsSuccess());
    ASSERT_TRUE(Registry::CreateKey(HIVE_LOCAL_MACHINE, W("SOFTWARE\\V2")).IsSuccess());

    // The value was stored as "A", so deleting ignores case too. Deleting it a second time reports
    // NOT_FOUND instead of passing quietly.
    EXPECT_TRUE(Registry::DeleteValue(HIVE_LOCAL_MACHINE, path, W("a")).IsSuccess());
    EXPECT_EQ(RegistryStatus::NOT_FOUND, Registry::DeleteValue(HIVE_LOCAL_MACHINE, path, W("a")).m_status);
    RegistryKey key;
    ASSERT_TRUE(key.Open(HIVE_LOCAL_MACHINE, path).IsSuccess());
    EXPECT_EQ(1u, key.GetValueCount());

    // Removing a key removes what lies below it, not a key that merely shares its prefix.
    EXPECT_TRUE(Registry::DeleteKey(HIVE_LOCAL_MACHINE, W("software\\v")).IsSuccess());
    // The object was still open on this path from before the deletion; opening it again looks at
    // the hive as it is now.
    EXPECT_EQ(RegistryStatus::NOT_FOUND, key.Open(HIVE_LOCAL_MACHINE, path).m_status);
    EXPECT_TRUE(key.Open(HIVE_LOCAL_MACHINE, W("SOFTWARE\\V2")).IsSuccess());
    // SOFTWARE\V existed only through Driver below it, so it is gone together with that key.
    EXPECT_EQ(RegistryStatus::NOT_FOUND, Registry::DeleteKey(HIVE_LOCAL_MACHINE, W("SOFTWARE\\V")).m_status);
}

TEST_F(RegistryTest, AMalformedOrUnreadableHiveFailsToOpen)
{
    // WriteFile also makes the user folder, which does not exist yet.
    WriteFile(m_folder / "user/registry.ini", "[K]\nbroken line\n");
    RegistryKey key;
    const RegistryResult result = key.Open(HIVE_CURRENT_USER, W("K"));
    EXPECT_EQ(RegistryStatus::FAILED, result.m_status);
    // TempFolder's operator/ appends its whole argument to the folder's path, so this one string
    // is the full file path followed by the line number and the message.
    EXPECT_EQ(m_folder / "user/registry.ini:2: a value line needs '='", result.m_message);
    // A change does not overwrite a file it cannot read.
    EXPECT_EQ(RegistryStatus::FAILED,
              Registry::SetValue(HIVE_CURRENT_USER, W("K"), RegistryValue::MakeDWord(W("V"), 1)).m_status);
    EXPECT_EQ("[K]\nbroken line\n", ReadFile(m_folder / "user/registry.ini"));

    // A folder in the file's place has to give FAILED; treated as an absent hive it would give
    // NOT_FOUND.
    std::filesystem::create_directories(m_folder / "machine/registry.ini");
    EXPECT_EQ(RegistryStatus::FAILED, key.Open(HIVE_LOCAL_MACHINE, W("K")).m_status);

    // A pipe in the file's place is refused at once rather than waited on.
    std::filesystem::remove(m_folder / "user/registry.ini");
    // The path had to be removed first, since mkfifo fails on one that exists. A plain open for
    // reading would block here, as no writer ever comes.
    ASSERT_EQ(0, ::mkfifo((m_folder / "user/registry.ini").c_str(), 0600));
    EXPECT_EQ(RegistryStatus::FAILED, key.Open(HIVE_CURRENT_USER, W("K")).m_status);
}

TEST(RegistryLocationTest, HivesFollowTheEnvironment)
{
    TempFolder folder;
    {
        // The trailing slash must not show in the result. The user's hive gets a kelvo folder
        // below this one, while the system variable names the machine's folder itself.
        ScopedEnv config("XDG_CONFIG_HOME", folder / "config/");
        ScopedEnv system("KELVO_SYSTEM_CONFIG_DIR", folder / "etc");
        EXPECT_EQ(folder / "config/kelvo", Registry::GetHiveDirectory(HIVE_CURRENT_USER));
        EXPECT_EQ(folder / "etc", Registry::GetHiveDirectory(HIVE_LOCAL_MACHINE));

        // A directory set by a call goes before the environment, and the empty string gives the
        // choice back to the environment.
        Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, folder / "moved/");
        EXPECT_EQ(folder / "moved", Registry::GetHiveDirectory(HIVE_LOCAL_MACHINE));
        Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, "");
        EXPECT_EQ(folder / "etc", Registry::GetHiveDirectory(HIVE_LOCAL_MACHINE));
    }
    {
        // A relative configuration folder is ignored, as the base directory rules say.
        ScopedEnv config("XDG_CONFIG_HOME", std::string("relative"));
        // With the relative folder ignored, HOME decides, by way of its .config folder.
        ScopedEnv home("HOME", folder / "home");
        // Unset for this scope, so that the fixed /etc/kelvo is seen even if the variable is set
        // where the tests run.
        ScopedEnv system("KELVO_SYSTEM_CONFIG_DIR", std::nullopt);
        EXPECT_EQ(folder / "home/.config/kelvo", Registry::GetHiveDirectory(HIVE_CURRENT_USER));
        EXPECT_EQ("/etc/kelvo", Registry::GetHiveDirectory(HIVE_LOCAL_MACHINE));
    }
}

TEST_F(RegistryTest, CheckWritableAsksWithoutChanging)
{
    // A hive not made yet can be made: the nearest existing folder takes files.
    EXPECT_TRUE(Registry::CheckWritable(HIVE_LOCAL_MACHINE).IsSuccess());
    // Had the check tried out a real write, the folder would be there now.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "machine"));
    // From here on the hive exists, so the next check covers a present file, where the first
    // covered an absent one.
    ASSERT_TRUE(Registry::SetValue(HIVE_LOCAL_MACHINE, W("K"), RegistryValue::MakeDWord(W("V"), 1)).IsSuccess());
    EXPECT_TRUE(Registry::CheckWritable(HIVE_LOCAL_MACHINE).IsSuccess());
    // A malformed file is no permission problem: FAILED, never ACCESS_DENIED.
    std::filesystem::create_directories(m_folder / "user");
    WriteFile(m_folder / "user/registry.ini", "[K]\nbroken line\n");
    // The existing file is parsed before a value is merged in, so the bad second line stops the
    // write although [K] itself is well formed.
    EXPECT_EQ(RegistryStatus::FAILED,
              Registry::SetValue(HIVE_CURRENT_USER, W("K"), RegistryValue::MakeDWord(W("V"), 1)).m_status);
}
