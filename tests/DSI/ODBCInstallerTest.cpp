/*
 * Exercises the installer wrapper: which data source names it accepts, and a full round trip that
 * writes a section, reads it back through ODBCIniReader and removes it again.
 */
#include <string>

#include <gtest/gtest.h>

#include "DSI/OdbcIniTestSupport.h"
#include "DSI/ODBCIniReader.h"
#include "DSI/ODBCInstaller.h"

namespace
{
    using Kelvo::DSI::ODBCIniReader;
    using Kelvo::DSI::ODBCInstaller;
    using Kelvo::Support::kelvo_wstring;

    TEST(ODBCInstallerTest, ValidatesNames)
    {
        // The result is not used; the call is there so the folder fixture exists before the first
        // installer call.
        KelvoTest::OdbcIniFolder::Get();
        const std::pair<const char*, bool> cases[] = {
            {"Plain", true}, {"With Space", true}, {"", false}, {"a[b", false}, {"a=b", false}, {"a;b", false}};
        for (const auto& [name, valid] : cases)
        {
            EXPECT_EQ(valid, ODBCInstaller::ValidDSN(name, nullptr)) << name;
        }
    }

    TEST(ODBCInstallerTest, WritesAndRemovesUtf8Values)
    {
        KelvoTest::OdbcIniFolder::Get();
        const std::string dsn = KelvoTest::OdbcIniFolder::FreshName("Written");
        const std::uint64_t callsBefore = ODBCInstaller::GetCallCount();
        ASSERT_TRUE(ODBCInstaller::WriteDSNToIni(dsn.c_str(), "Some Driver", nullptr));
        // One two-byte and one three-byte character, five bytes in all, so a conversion that
        // treats bytes as characters would show up.
        const std::string text = "\xC3\xA9\xE4\xB8\xAD";
        ASSERT_TRUE(ODBCInstaller::WritePrivateProfileString(dsn.c_str(), "Key", text.c_str(), "ODBC.INI", nullptr));
        ASSERT_TRUE(ODBCInstaller::WritePrivateProfileString(dsn.c_str(), "Gone", "x", "ODBC.INI", nullptr));
        // A null value deletes the key, which the count of zero for Gone confirms below.
        ASSERT_TRUE(ODBCInstaller::WritePrivateProfileString(dsn.c_str(), "Gone", nullptr, "ODBC.INI", nullptr));
        EXPECT_LT(callsBefore, ODBCInstaller::GetCallCount());

        Kelvo::DSI::DSIConnSettingRequestMap map;
        ODBCIniReader::GetKeyValuePairs(ODBCIniReader::ODBC_INI, kelvo_wstring::CreateFromUTF8(dsn), map, nullptr);
        // Asserted before the subscript below, which would otherwise insert an empty entry for a
        // missing key.
        ASSERT_EQ(1u, map.count(kelvo_wstring(u"Key")));
        EXPECT_EQ(text, map[kelvo_wstring(u"Key")].GetWString().GetAsUTF8()) << "each character whole";
        EXPECT_EQ(0u, map.count(kelvo_wstring(u"Gone")));

        std::uint16_t mode = 99;
        ASSERT_TRUE(ODBCInstaller::GetConfigMode(mode, nullptr));
        EXPECT_EQ(ODBCInstaller::MODE_BOTH_DSN, mode);
        ASSERT_TRUE(ODBCInstaller::RemoveDSNFromIni(dsn.c_str(), nullptr));
        // The reader adds to the map it is given, so entries of the first read would remain and
        // hide the removal.
        map.clear();
        ODBCIniReader::GetKeyValuePairs(ODBCIniReader::ODBC_INI, kelvo_wstring::CreateFromUTF8(dsn), map, nullptr);
        EXPECT_TRUE(map.empty());
    }
}
