/*
 * Exercises the core's driver object from its settings down to the connections its environments
 * make. One table test calls a static decision function without any driver; the fixture tests
 * share the driver held by the core fixture, which GoogleTest builds anew for each test. The
 * lifetime test makes its own drivers in inner scopes, because it compares the process's thread
 * count before, during and after a driver's life.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaDriver.h"
#include "Core/TolvaODBCSemantics.h"
#include "ProcessThreads.h"
#include "DSI/DSIMessageSource.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaDriver;

    TEST(TolvaDriverTest, UseStdlibForStrtodDriverWideValueOverridesTheProductSetting)
    {
        struct Case
        {
            const char16_t* m_driverWide; // null: absent
            bool m_product;
            bool m_expected;
        };
        // Rows with "yes" come in both product values to show that unrecognised text leaves the
        // product's choice standing: true stays true, false stays false. The last row does the
        // same for " true": with the product at false the result is false, so the leading space is
        // not trimmed away.
        const Case cases[] = {
            {u"TRUE", false, true},  {u"true", false, true},  {u"1", false, true},    {u"tRuE", true, true},
            {u"false", true, false}, {u"FALSE", true, false}, {u"0", true, false},    {u"yes", true, true},
            {u"yes", false, false},  {u"", true, true},       {nullptr, true, true},  {nullptr, false, false},
            {u" true", false, false}};
        for (const Case& entry : cases)
        {
            // The absent row takes the default constructor, so the null pointer never reaches the
            // constructor that takes text.
            const kelvo_wstring value = (nullptr == entry.m_driverWide) ? kelvo_wstring() : kelvo_wstring(entry.m_driverWide);
            EXPECT_EQ(entry.m_expected, TolvaDriver::DecideUseStdlibForStrtod(value, entry.m_product))
                << (value.IsNull() ? std::string("<absent>") : value.GetAsUTF8()) << " product " << entry.m_product;
        }
    }

    struct DriverFixture : public ::testing::Test
    {
        KelvoTest::DriverCoreFixture m_core;
    };

    TEST_F(DriverFixture, SetsItsPropertiesAndRegistersItsMessages)
    {
        TolvaDriver& driver = m_core.m_driver;
        EXPECT_EQ(kelvo_wstring(u"Kelvo Quarventis ODBC Driver"), driver.GetProperty(3)->GetWStringValue());
        EXPECT_EQ(0, driver.GetProperty(14)->GetInt16Value());
        EXPECT_EQ(0, driver.GetProperty(15)->GetInt16Value());
        EXPECT_EQ(1u, driver.GetProperty(20)->GetUInt32Value());

        // Every key the driver core raises has its text.
        KelvoTest::ScopedDriverSettings settings(KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}});
        // Built after the scoped settings, so that it starts with their message path; the
        // fixture's own driver was constructed before them and is not used for the lookups.
        TolvaDriver withMessages(kelvo_wstring(u"Kelvo"), kelvo_wstring(u"Kelvo Quarventis ODBC Driver"));
        for (const char16_t* key : {u"TolvaConnectNotAvailable", u"TolvaServerClientNotAvailable",
                                    u"TolvaEmptyStatementString", u"TolvaHiveError",
                                    u"TolvaHS2CloseOperationError", u"TolvaServerOperationError"})
        {
            const Kelvo::Support::ErrorException error(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(key));
            const std::string text = error.GetLocalizedMessage(withMessages.GetMessageSource().Get(), "en-US").GetAsUTF8();
            EXPECT_NE(std::string::npos, text.find("[Kelvo]")) << text;
            // The key must not show in the text, which tells a found message from one that merely
            // echoes its key.
            EXPECT_EQ(std::string::npos, text.find(kelvo_wstring(key).GetAsUTF8())) << text;
        }
    }

    TEST_F(DriverFixture, ManagersAreMadeOnceAndShareOnePool)
    {
        TolvaDriver& driver = m_core.m_driver;
        auto* const heartbeat = driver.GetHeartbeatManager();
        auto* const refresh = driver.GetOCITokenRefreshManager();
        // Checked before the comparisons below, since two null pointers would also compare equal.
        ASSERT_NE(nullptr, heartbeat);
        ASSERT_NE(nullptr, refresh);
        EXPECT_NE(heartbeat, refresh);
        EXPECT_EQ(heartbeat, driver.GetHeartbeatManager());
        EXPECT_EQ(refresh, driver.GetOCITokenRefreshManager());
        EXPECT_EQ(driver.GetHeartbeatManagerFactory(), driver.GetHeartbeatManagerFactory());
        EXPECT_EQ(driver.GetResultDownloadManager(), driver.GetResultDownloadManager());
    }

    TEST(TolvaDriverLifetimeTest, DestroyingTheDriverStopsBothManagersAndJoinsThePool)
    {
        KelvoTest::ScopedDriverSettings settings;
        // Counted after the settings are in place, so whatever they start belongs to the baseline.
        const std::size_t before = KelvoTest::CountThreads();
        {
            TolvaDriver driver(kelvo_wstring(u"Kelvo"), kelvo_wstring(u"Kelvo Quarventis ODBC Driver"));
            driver.GetHeartbeatManager();
            driver.GetOCITokenRefreshManager();
            // Only growth is required, not a number of threads, so the pool's size may change
            // without touching this test.
            EXPECT_LT(before, KelvoTest::CountThreads());
        }
        // The driver's scope has closed here, so a thread still running would lift the count above
        // the baseline.
        EXPECT_EQ(before, KelvoTest::SettledThreadCount(before));

        // A driver whose services were never asked for starts no thread.
        {
            TolvaDriver driver(kelvo_wstring(u"Kelvo"), kelvo_wstring(u"Kelvo Quarventis ODBC Driver"));
            EXPECT_EQ(before, KelvoTest::SettledThreadCount(before));
        }
    }

    TEST_F(DriverFixture, EnvironmentsMakeTheDriversConnections)
    {
        auto environment = m_core.m_driver.CreateEnvironment();
        auto connection = environment->CreateConnection();
        // The factory methods return interfaces; dynamic_cast gives null for another concrete
        // type, so these checks pin the class behind each interface.
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaConnection*>(connection.get()));
        EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaODBCSemantics*>(m_core.m_driver.CreateODBCSemantics().get()));
    }
}
