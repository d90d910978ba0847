/*
 * Writes sections into the ODBC ini files through the shared folder fixture, reads them back
 * through ODBCIniReader and compares the resulting setting maps as UTF-8 text. Tests use freshly
 * generated section names, because the reader keeps sections it has already read and the tests
 * share the same files. Most reads go through the Read helper, which starts from an empty map and
 * logs to the fixture's recorder. The test of merging calls the reader directly with a map that
 * already holds an entry.
 */
#include <atomic>
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/OdbcIniTestSupport.h"
#include "DSI/DSITestSupport.h"
#include "DSI/ODBCIniReader.h"
#include "DSI/ODBCInstaller.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::DSI::ODBCIniReader;
    using Kelvo::Support::kelvo_wstring;
    using ::testing::HasSubstr;

    // GoogleTest builds a new fixture object for each test, so m_logger starts without entries
    // from earlier tests, while the platform is initialized once for the whole suite and released
    // after its last test.
    class ODBCIniReaderTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            Kelvo::Support::Platform::InitializePlatform(false, Kelvo::Support::DriverType::ODBC);
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }

        static std::string FreshName(const std::string& in_prefix)
        {
            return KelvoTest::OdbcIniFolder::FreshName(in_prefix);
        }

        // The map starts empty, so what it holds afterwards came from the section alone; an empty
        // result means the section added nothing.
        Kelvo::DSI::DSIConnSettingRequestMap Read(ODBCIniReader::FileKind in_kind, const std::string& in_section)
        {
            Kelvo::DSI::DSIConnSettingRequestMap map;
            ODBCIniReader::GetKeyValuePairs(in_kind, kelvo_wstring::CreateFromUTF8(in_section), map, &m_logger);
            return map;
        }

        // An absent key gives "<missing>" and a key without a value gives "", so a comparison can
        // tell the two apart. The lookup uses the map's own key comparison, which ignores case.
        static std::string Value(const Kelvo::DSI::DSIConnSettingRequestMap& in_map, const char16_t* in_key)
        {
            const auto found = in_map.find(kelvo_wstring(in_key));
            return (found == in_map.end()) ? "<missing>" : found->second.GetWString().GetAsUTF8();
        }

        KelvoTest::RecordingLogger m_logger{Kelvo::Support::LOG_TRACE};
    };

    TEST_F(ODBCIniReaderTest, ReadsEveryKeyOfALongSection)
    {
        const std::string dsn = FreshName("Long");
        std::string ini;
        std::size_t keyBytes = 0;
        for (int i = 0; i < 300; ++i)
        {
            // Starting at 1000 keeps each number at four digits, so each key is 17 characters long
            // and the last one is SettingNumber1299.
            const std::string key = "SettingNumber" + std::to_string(1000 + i);
            keyBytes += key.size() + 1;
            ini += key + "=v" + std::to_string(i) + "\n";
        }
        // Guards the premise of the test: 300 keys of 17 characters plus one separator each make
        // 5400, so the list of key names is really long.
        ASSERT_GT(keyBytes, 5000u);
        KelvoTest::OdbcIniFolder::Get().AddDsn(dsn, ini);

        const auto map = Read(ODBCIniReader::ODBC_INI, dsn);
        EXPECT_EQ(300u, map.size());
        EXPECT_EQ("v0", Value(map, u"SettingNumber1000"));
        EXPECT_EQ("v299", Value(map, u"SettingNumber1299"));
    }

    TEST_F(ODBCIniReaderTest, ValuesKeepTheirUtf8TextAndEmptyValuesStay)
    {
        const std::string dsn = FreshName("Text");
        // The literal is split before the "e" because a hex escape takes in every hex digit that
        // follows; unsplit, \x9F and the e would be read as one escape.
        KelvoTest::OdbcIniFolder::Get().AddDsn(dsn, "Description=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\nEmpty=\nHOST=localhost\n");
        Kelvo::DSI::DSIConnSettingRequestMap map;
        // The map is filled beforehand under a lower-case key, while the section spells it HOST,
        // to show that reading merges into the caller's map.
        map[kelvo_wstring(u"host")] = Kelvo::Support::Variant(kelvo_wstring(u"old"));
        ODBCIniReader::GetKeyValuePairs(ODBCIniReader::ODBC_INI, kelvo_wstring::CreateFromUTF8(dsn), map, nullptr);
        EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", Value(map, u"Description"));
        EXPECT_EQ("", Value(map, u"Empty"));
        // Keys ignore case: the section's value replaced the one in the map.
        EXPECT_EQ("localhost", Value(map, u"host"));
        // Description, Empty and host: a case-sensitive map would hold a fourth entry for HOST.
        EXPECT_EQ(3u, map.size());
    }

    TEST_F(ODBCIniReaderTest, AValueTheInstallerMayHaveCutIsReported)
    {
        const std::string dsn = FreshName("Cut");
        // One value of 1500 characters beside one of three, so the warning can be shown to single
        // out the long one.
        KelvoTest::OdbcIniFolder::Get().AddDsn(dsn, "Token=" + std::string(1500, 'x') + "\nShort=abc\n");
        const auto map = Read(ODBCIniReader::ODBC_INI, dsn);
        EXPECT_EQ("abc", Value(map, u"Short"));
        std::string warnings;
        for (const auto& entry : m_logger.Entries())
        {
            // The recorder runs at trace level, so entries of other kinds are left out before the
            // text is searched; otherwise a trace line naming Short could fail the last check.
            if ("LogWarning" == entry.m_operation)
            {
                warnings += entry.m_message + "\n";
            }
        }
        EXPECT_THAT(warnings, HasSubstr("The value of Token in section " + dsn));
        EXPECT_THAT(warnings, HasSubstr("may have cut it"));
        EXPECT_THAT(warnings, ::testing::Not(HasSubstr("Short")));
    }

    TEST_F(ODBCIniReaderTest, AMissingSectionAddsNothingAndTheDriverFileIsTheOtherKind)
    {
        const std::string driver = FreshName("Driver");
        KelvoTest::OdbcIniFolder::Get().AddDriver(driver, "Driver=/nowhere/lib.so\n");
        EXPECT_TRUE(Read(ODBCIniReader::ODBC_INI, FreshName("Missing")).empty());
        // The driver's section exists, but in the other file, so asking for it with the wrong kind
        // finds nothing.
        EXPECT_TRUE(Read(ODBCIniReader::ODBC_INI, driver).empty());
        const auto map = Read(ODBCIniReader::ODBCINST_INI, driver);
        EXPECT_EQ("/nowhere/lib.so", Value(map, u"Driver"));
    }

    /// A section is read from the installer once, not at every connect (each installer call
    /// keeps memory for good); a change of the file is read at the next request.
    TEST_F(ODBCIniReaderTest, ASectionIsReadOnceUntilItsFileChanges)
    {
        const std::string section = FreshName("cached");
        KelvoTest::OdbcIniFolder::Get().AddDsn(section, "Host=one\nPort=1\n");
        EXPECT_EQ("one", Value(Read(ODBCIniReader::ODBC_INI, section), u"Host"));
        // Taken after the first read, so the calls that loaded the section are already counted and
        // the three reads below must leave the number unchanged.
        const std::uint64_t calls = Kelvo::DSI::ODBCInstaller::GetCallCount();
        for (int connect = 0; connect < 3; ++connect)
        {
            const auto map = Read(ODBCIniReader::ODBC_INI, section);
            EXPECT_EQ("one", Value(map, u"Host"));
            EXPECT_EQ("1", Value(map, u"Port"));
        }
        EXPECT_EQ(calls, Kelvo::DSI::ODBCInstaller::GetCallCount());

        // Another section written to the same file: the file changed, the section is read again.
        const std::string later = FreshName("later");
        KelvoTest::OdbcIniFolder::Get().AddDsn(later, "Host=two\n");
        // The section's own text did not change, so the value must be the same after the file was
        // modified.
        EXPECT_EQ("one", Value(Read(ODBCIniReader::ODBC_INI, section), u"Host"));
        EXPECT_EQ("two", Value(Read(ODBCIniReader::ODBC_INI, later), u"Host"));
        EXPECT_LT(calls, Kelvo::DSI::ODBCInstaller::GetCallCount());
    }
}
