#include <gtest/gtest.h>

#include <cstdint>

#include "DriverCommon/TolvaSettings.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using Kelvo::Support::CriticalSection;
    using Kelvo::Tolva::TolvaSettings;

    /// A connection's three settings locks and its live record.
    struct SettingsRecordFixture : public ::testing::Test
    {
        CriticalSection m_capabilityLock;
        CriticalSection m_testSettingsLock;
        CriticalSection m_stragglerTestLock;
        TolvaSettings m_settings{&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock};
    };

    struct VersionCase
    {
        std::uint16_t m_held[3];
        std::uint16_t m_asked[3];
        bool m_expected;
    };

    TEST_F(SettingsRecordFixture, IsServerVersionAtLeastComparesTheTripleInOrder)
    {
        // A fresh record holds 0.8.0.
        EXPECT_TRUE(m_settings.IsServerVersionAtLeast(0, 8, 0));
        EXPECT_FALSE(m_settings.IsServerVersionAtLeast(0, 8, 1));

        const VersionCase cases[] = {
            {{3, 0, 0}, {2, 1, 0}, true},   {{2, 1, 0}, {2, 1, 0}, true},   {{2, 2, 5}, {2, 1, 0}, true},
            {{2, 0, 9}, {2, 1, 0}, false},  {{1, 9, 9}, {2, 0, 0}, false},  {{3, 0, 0}, {3, 0, 1}, false},
            {{3, 0, 1}, {3, 0, 1}, true},   {{2, 3, 0}, {2, 2, 99}, true},  {{0, 0, 0}, {0, 0, 0}, true},
            {{65535, 0, 0}, {65534, 65535, 65535}, true}};
        for (const VersionCase& entry : cases)
        {
            m_settings.m_serverMajorVersion = entry.m_held[0];
            m_settings.m_serverMinorVersion = entry.m_held[1];
            m_settings.m_serverPatchVersion = entry.m_held[2];
            EXPECT_EQ(entry.m_expected,
                      m_settings.IsServerVersionAtLeast(entry.m_asked[0], entry.m_asked[1], entry.m_asked[2]))
                << entry.m_held[0] << "." << entry.m_held[1] << "." << entry.m_held[2] << " >= " << entry.m_asked[0]
                << "." << entry.m_asked[1] << "." << entry.m_asked[2];
        }
    }

    TEST_F(SettingsRecordFixture, AFreshRecordHoldsTheInitialValues)
    {
        // The transports' part first, then the record's own changes to it.
        EXPECT_EQ(10000, m_settings.m_port);
        EXPECT_EQ("_HOST", m_settings.m_krbHostFQDN);
        EXPECT_EQ(1, m_settings.m_transportMode);
        EXPECT_EQ("default", m_settings.m_initialSchema);
        EXPECT_EQ("UNKNOWN", m_settings.m_distro);
        EXPECT_EQ("/tmp/kelvo", m_settings.m_hdfsTempTableDir);
        EXPECT_EQ("\n", m_settings.m_tableRowTerminator);
        EXPECT_EQ("\t", m_settings.m_tableFieldDelimiter);
        EXPECT_EQ(314572800u, m_settings.m_maxBytesPerFetchReq);
        EXPECT_EQ(314572800u, m_settings.m_testClientSettings.m_expectedMaxBytesPerFetchRequest);
        EXPECT_EQ(2, m_settings.m_authMech);
        EXPECT_EQ(3, m_settings.m_serverType);
        EXPECT_EQ(7, m_settings.m_hiveMinorVersion);
        EXPECT_DOUBLE_EQ(1.5, m_settings.m_stragglerDownloadMultiplier);
        EXPECT_TRUE(m_settings.m_isEnableFetchRetry);
        EXPECT_TRUE(m_settings.m_isServerProtocolV2OrLater);
        EXPECT_FALSE(m_settings.m_isServerProtocolV2OrLaterForSchemas);
        EXPECT_TRUE(m_settings.m_testClientSettings.m_isTestStatementCheck);
        EXPECT_TRUE(m_settings.IsServerSupportsFetchFirst());
        EXPECT_TRUE(m_settings.IsServerSupportsFetchPrior());
        EXPECT_TRUE(m_settings.IsServerReportsCorrectStartRowOffset());
        // Without a product file neither product flag is on.
        EXPECT_FALSE(m_settings.m_isEnableCurlDebugLogging);
        EXPECT_FALSE(m_settings.m_isSetDatabaseWithQuery);
        EXPECT_EQ(&m_testSettingsLock, m_settings.m_testClientSettings.m_testSettingsLock);
        EXPECT_EQ(&m_stragglerTestLock, m_settings.m_lumbrelTestSettings.m_stragglerTestLock);
    }

    TEST_F(SettingsRecordFixture, ACopyOwnsItsMapsAndSharesTheLocks)
    {
        m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo[1].m_httpStatus = 503;
        m_settings.m_serverSideProperties["a"] = "1";
        m_settings.m_stagingAllowedLocalPaths.push_back("/data");
        TolvaSettings saved(m_settings);

        m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo[1].m_httpStatus = 429;
        m_settings.m_testClientSettings.m_httpRetryRespEmulationInfo[2].m_httpStatus = 500;
        m_settings.m_serverSideProperties["a"] = "2";
        m_settings.m_stagingAllowedLocalPaths.clear();

        ASSERT_EQ(1u, saved.m_testClientSettings.m_httpRetryRespEmulationInfo.size());
        EXPECT_EQ(503, saved.m_testClientSettings.m_httpRetryRespEmulationInfo[1].m_httpStatus);
        EXPECT_EQ("1", saved.m_serverSideProperties["a"]);
        ASSERT_EQ(1u, saved.m_stagingAllowedLocalPaths.size());
        EXPECT_EQ(&m_testSettingsLock, saved.m_testClientSettings.m_testSettingsLock);
        EXPECT_EQ(&m_stragglerTestLock, saved.m_lumbrelTestSettings.m_stragglerTestLock);
    }

    TEST_F(SettingsRecordFixture, ACapabilitySwitchStaysClearedUntilTheSavedRecordIsCopiedBack)
    {
        TolvaSettings saved(m_settings);
        m_settings.SetServerNotSupportsFetchFirst();
        m_settings.SetServerNotSupportsFetchPrior();
        m_settings.SetServerReportsIncorrectStartRowOffset();
        m_settings.m_isEnableFetchRetry = false;
        EXPECT_FALSE(m_settings.IsServerSupportsFetchFirst());
        EXPECT_FALSE(m_settings.IsServerSupportsFetchPrior());
        EXPECT_FALSE(m_settings.IsServerReportsCorrectStartRowOffset());

        // A second copy taken now keeps the cleared switch.
        const TolvaSettings later(m_settings);
        EXPECT_FALSE(later.IsServerSupportsFetchFirst());
        EXPECT_FALSE(later.m_isEnableFetchRetry);

        m_settings = saved;
        EXPECT_TRUE(m_settings.IsServerSupportsFetchFirst());
        EXPECT_TRUE(m_settings.IsServerSupportsFetchPrior());
        EXPECT_TRUE(m_settings.IsServerReportsCorrectStartRowOffset());
        EXPECT_TRUE(m_settings.m_isEnableFetchRetry);
    }
}
