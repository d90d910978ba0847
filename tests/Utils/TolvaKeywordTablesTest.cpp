/*
 * Pins down the contents of the keyword, key-set and value-type tables behind TolvaUtils and
 * TolvaStaticTables, together with the small parsers and checks beside them. The table tests
 * compare sizes, sample words and object addresses, so a deliberate change to a table has to be
 * matched here. The keyword-list test drives one settings object through several Hive versions and
 * reuses its output string, which also shows that old contents are replaced. The later tests feed
 * values at and just past the limits to the workspace parser, the range check and the version
 * lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Utils/TolvaStaticTables.h"
#include "Utils/TolvaUtils.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::Tolva::TolvaSettings;
    using Kelvo::Tolva::TolvaStaticTables;
    using Kelvo::Tolva::TolvaUtils;

    // Counts commas and adds one, so "a,b" gives 2. The empty list needs its own branch, as it
    // would otherwise count as one word. Empty items count too: "a,,b" gives 3.
    std::size_t CountWords(const std::string& in_list)
    {
        return in_list.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(in_list.begin(), in_list.end(), ','));
    }

    TEST(TolvaKeywordTablesTest, TheTablesHoldTheirWords)
    {
        // The exact sizes catch a word lost or added by accident, which the sample lookups below
        // would miss.
        EXPECT_EQ(137u, TolvaUtils::GetHiveKeywords().size());
        EXPECT_EQ(15u, TolvaUtils::GetHiveTypeNames().size());
        EXPECT_EQ(235u, TolvaUtils::GetSQL92ReservedWords().size());
        EXPECT_EQ(1u, TolvaUtils::GetHiveKeywords().count("UTC_TMESTAMP"));
        EXPECT_EQ(0u, TolvaUtils::GetHiveKeywords().count("VIEWS"));
        EXPECT_EQ(21u, TolvaUtils::GetValidApiCallNames().size());
        EXPECT_EQ(1u, TolvaUtils::GetValidApiCallNames().count("CancelDelegationToken"));
        // One object, built once.
        EXPECT_EQ(&TolvaUtils::GetValidApiCallNames(), &TolvaUtils::GetValidApiCallNames());
    }

    TEST(TolvaKeywordTablesTest, TheKeywordListFollowsTheHiveVersion)
    {
        // The settings object is given pointers to these locks. Declared first, they are destroyed
        // last and so outlive it.
        CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        const struct
        {
            std::uint16_t m_major;
            std::uint16_t m_minor;
            std::size_t m_count;
        } cases[] = {{3, 0, 40}, {4, 1, 40}, {2, 2, 39}, {2, 1, 37}, {2, 0, 36}, {1, 2, 33}, {0, 7, 33}};
        // The counts grow with the version: 33 words at 0.7 and 1.2, 36 at 2.0, 37 at 2.1, 39 at
        // 2.2 and 40 from 3.0. The 3.0 row shows that the major version is weighed before the
        // minor one, since its minor number 0 is lower than that of 2.2.
        for (const auto& entry : cases)
        {
            settings.m_hiveMajorVersion = entry.m_major;
            settings.m_hiveMinorVersion = entry.m_minor;
            // The leftover text must vanish: if the list were added after it with a comma, the
            // count would be one too high.
            std::string keywords = "old";
            TolvaUtils::GetSQLKeywords(settings, keywords);
            EXPECT_EQ(entry.m_count, CountWords(keywords)) << entry.m_major << "." << entry.m_minor << ": " << keywords;
        }

        // Only the major version is set, so the minor one is still the 7 of the last case and this
        // asks for version 3.7. The list must come out sorted, in capitals and without blanks
        // after the commas.
        settings.m_hiveMajorVersion = 3;
        std::string keywords;
        TolvaUtils::GetSQLKeywords(settings, keywords);
        EXPECT_EQ("CACHE,CONF,CUBE,DATABASE,DAYOFWEEK,EXCHANGE,EXTENDED,FLOOR,FOLLOWING,FUNCTION,GROUPING,IF,IMPORT,"
                  "LATERAL,LESS,MACRO,MORE,OUT,OVER,PARTIALSCAN,PARTITION,PERCENT,PRECEDING,RANGE,READS,REDUCE,REGEXP,"
                  "RLIKE,ROLLUP,ROW,START,SYNC,TABLESAMPLE,TRANSFORM,TRIGGER,TRUNCATE,UNBOUNDED,UNIQUEJOIN,UTC_TMESTAMP,"
                  "WINDOW",
                  keywords);

        settings.m_hiveMajorVersion = 2;
        settings.m_hiveMinorVersion = 1;
        // The string still holds the longer 3.7 list, which has the three words looked for below,
        // so they are missing only if the call overwrites it. Those three also explain the counts
        // above: 40 less 3 is the 37 of version 2.1.
        TolvaUtils::GetSQLKeywords(settings, keywords);
        for (const char* const missing : {"SYNC", "DAYOFWEEK", "FLOOR"})
        {
            // Commas are put round both the list and the word so that whole words are compared,
            // the first and last included; a longer word that merely contains "SYNC" would not
            // match.
            EXPECT_EQ(std::string::npos, ("," + keywords + ",").find(std::string(",") + missing + ",")) << missing;
        }
        EXPECT_NE(std::string::npos, keywords.find("CACHE"));
    }

    TEST(TolvaKeywordTablesTest, AUserKeywordListLosesTheReservedWords)
    {
        // The first case shows three effects at once: SELECT is dropped as reserved, the second
        // "a" as a duplicate, and the rest is sorted. In "a,,b" the empty item ends the reading,
        // so "b" is lost. Blanks round a word are trimmed, and a list of nothing but reserved
        // words becomes empty.
        const char* const cases[][2] = {{"b,a,SELECT,a", "a,b"}, {"a,,b", "a"}, {" x , y ", "x,y"}, {"", ""},
                                        {"SELECT,FROM", ""}};
        for (const auto& entry : cases)
        {
            std::string keywords = entry[0];
            TolvaUtils::RemoveSQL92ReservedWords(keywords);
            EXPECT_EQ(entry[1], keywords) << entry[0];
        }
    }

    TEST(TolvaKeywordTablesTest, TheKeySetsNameTheirKeys)
    {
        const auto* const uidPwd = TolvaUtils::GetUidPwdKeySet();
        EXPECT_EQ(kelvo_wstring(u"UID"), uidPwd->m_uidKey);
        EXPECT_EQ(kelvo_wstring(u"EncryptedPWD"), uidPwd->m_encryptedPwdKey);
        EXPECT_TRUE(uidPwd->m_keyPrefix.IsNull());
        EXPECT_TRUE(uidPwd->m_uidRequired);

        const auto* const aoss = TolvaUtils::GetAOSSUidPwdKeySet();
        EXPECT_EQ(kelvo_wstring(u"AOSS_"), aoss->m_keyPrefix);
        // This compares addresses, not contents: the AOSS and JWT sets must point at the very
        // object that GetUidPwdKeySet returns.
        EXPECT_EQ(uidPwd, aoss->m_alternateKeys);
        EXPECT_EQ(uidPwd, TolvaUtils::GetJWTKeyFileKeySet()->m_alternateKeys);
        EXPECT_FALSE(TolvaUtils::GetOAuthClientKeySet()->m_pwdRequired);
        EXPECT_EQ(kelvo_wstring(u"Auth_Encrypted_Client_Secret"), TolvaUtils::GetOAuthClientKeySet()->m_encryptedPwdKey);

        const auto* const proxy = TolvaUtils::GetProxyKeySet();
        EXPECT_EQ(kelvo_wstring(u"ProxyEncryptedPWD"), proxy->m_credentialKeys.m_encryptedPwdKey);
        EXPECT_EQ(kelvo_wstring(u"ProxyIgnoreList"), proxy->m_nonProxyHostsKey);
        EXPECT_FALSE(proxy->m_useProxyDefault);

        const auto* const ssl = TolvaUtils::GetSSLKeySet();
        // An assertion that stops the test, because the next line reads through this pointer.
        ASSERT_NE(nullptr, ssl->m_clientKeyKeys);
        EXPECT_EQ(kelvo_wstring(u"ClientPrivateKeyPWD"), ssl->m_clientKeyKeys->m_pwdKey);
        EXPECT_TRUE(ssl->m_twoWayAllowed);
        const auto* const aossSsl = TolvaUtils::GetAOSSSSLKeySet();
        EXPECT_EQ(kelvo_wstring(u"AOSS_"), aossSsl->m_keyPrefix);
        // The AOSS variant has no client key set and allows no two-way TLS, so code that takes
        // either SSL key set must check this pointer before using it.
        EXPECT_EQ(nullptr, aossSsl->m_clientKeyKeys);
        EXPECT_FALSE(aossSsl->m_twoWayAllowed);
        EXPECT_EQ(nullptr, aossSsl->m_aliasPrefix);
    }

    TEST(TolvaKeywordTablesTest, TheWorkspaceIsFoundAnywhereInTheHttpPath)
    {
        const struct
        {
            const char* m_path;
            bool m_found;
            std::int64_t m_id;
        } cases[] = {{"sql/protocolv1/o/1234/abc", true, 1234},
                     {"/sql/protocolv1/o/1234/abcd", true, 1234},
                     {"/sql/protocolv1/o/77/abcd/more", true, 77},
                     {"/sql/1.0/warehouses/abc", false, 0},
                     {"/sql/protocolv1/o/notanumber/abcd", false, 0},
                     {"/sql/protocolv1/o/1234", false, 0}};
        // The leading slash is optional, but the number must be followed by a further segment:
        // ".../o/1234/abc" gives 1234 while ".../o/1234" gives nothing. After a failure the id is
        // still 0.
        for (const auto& entry : cases)
        {
            std::int64_t id = 0;
            EXPECT_EQ(entry.m_found, TolvaUtils::ParseWorkspaceId(entry.m_path, id)) << entry.m_path;
            EXPECT_EQ(entry.m_id, id) << entry.m_path;
        }
    }

    TEST(TolvaStaticTablesTest, RangesAndNamesOfValueTypes)
    {
        EXPECT_EQ("bit", TolvaStaticTables::GetValueTypeNames().at(1));
        EXPECT_EQ("string cell info", TolvaStaticTables::GetValueTypeNames().at(13));
        EXPECT_NO_THROW(TolvaStaticTables::CheckValueInRange(0, Kelvo::Tolva::TOLVA_VALUE_INT64, Kelvo::Tolva::TOLVA_VALUE_BIT));
        EXPECT_NO_THROW(TolvaStaticTables::CheckValueInRange(1, Kelvo::Tolva::TOLVA_VALUE_INT64, Kelvo::Tolva::TOLVA_VALUE_BIT));
        // 4294967295 is the largest 32-bit unsigned value, so the upper limit itself is allowed.
        // The next check uses a value beyond 32 bits, which would show a limit of the wrong width.
        EXPECT_NO_THROW(TolvaStaticTables::CheckValueInRange(4294967295LL, Kelvo::Tolva::TOLVA_VALUE_INT64,
                                                             Kelvo::Tolva::TOLVA_VALUE_UINT32));
        EXPECT_NO_THROW(TolvaStaticTables::CheckValueInRange(1LL << 40, Kelvo::Tolva::TOLVA_VALUE_INT64,
                                                             Kelvo::Tolva::TOLVA_VALUE_INT64));
        try
        {
            TolvaStaticTables::CheckValueInRange(2, Kelvo::Tolva::TOLVA_VALUE_INT32, Kelvo::Tolva::TOLVA_VALUE_BIT);
            // Reached only if the call above returns normally; without it a missing exception
            // would pass unnoticed.
            FAIL() << "no error";
        }
        catch (const ErrorException& exception)
        {
            EXPECT_EQ(kelvo_wstring(u"DataConversionError"), exception.GetMessageKeyOrText());
            EXPECT_EQ(100, exception.GetComponentId());
        }
        // One below the lowest 8-bit value, -128.
        EXPECT_THROW(TolvaStaticTables::CheckValueInRange(-129, Kelvo::Tolva::TOLVA_VALUE_INT64, Kelvo::Tolva::TOLVA_VALUE_INT8),
                     ErrorException);
        // Converted to unsigned before the comparison, -1 would turn into 4294967295 and pass, so
        // the sign has to be checked on the wide value.
        EXPECT_THROW(TolvaStaticTables::CheckValueInRange(-1, Kelvo::Tolva::TOLVA_VALUE_INT64, Kelvo::Tolva::TOLVA_VALUE_UINT32),
                     ErrorException);
    }

    TEST(TolvaStaticTablesTest, HiveVersionsImplyServerVersions)
    {
        // The last argument is the answer for versions without an entry. Thus 0.9 maps to "0.8",
        // while 0.10, lying between two known versions, gives back "x": nothing is rounded to a
        // neighbour. 1.9 gives "x" as well, so the major number has to match too.
        EXPECT_EQ("0.8", TolvaStaticTables::GetServerVersionForHiveVersion(0, 9, "x"));
        EXPECT_EQ("0.9", TolvaStaticTables::GetServerVersionForHiveVersion(0, 11, "x"));
        EXPECT_EQ("1.1", TolvaStaticTables::GetServerVersionForHiveVersion(0, 12, "x"));
        EXPECT_EQ("x", TolvaStaticTables::GetServerVersionForHiveVersion(0, 10, "x"));
        EXPECT_EQ("x", TolvaStaticTables::GetServerVersionForHiveVersion(1, 9, "x"));
    }
}
