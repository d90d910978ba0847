#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSNConfigTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesConfiguration.h"

namespace
{
    using Kelvo::DriverSupport::DSHTTPPropertiesConfiguration;
    using Kelvo::DriverSupport::DSNSettingsMap;
    using Kelvo::DriverSupport::DSServerSidePropertiesConfiguration;
    using Kelvo::DriverSupport::DSSetupException;
    using Kelvo::Support::ConnectionSettingMap;
    using Kelvo::Support::Variant;
    using KelvoTest::Attributes;
    using KelvoTest::DsnStore;
    using KelvoTest::RecordingLogger;
    using KelvoTest::RunInOwnProcess;
    using KelvoTest::TestDSNConfiguration;
    using KelvoTest::SetupCode;
    using KelvoTest::U8;
    using KelvoTest::W;
    using ::testing::HasSubstr;
    using ::testing::Not;

    std::string Property(Kelvo::DriverSupport::DSCustomPropertiesConfiguration& in_set, const char* in_name)
    {
        const auto found = in_set.GetProperties().find(W(in_name));
        return (found == in_set.GetProperties().end()) ? "<absent>" : U8(found->second);
    }

    TEST(DSCustomPropertiesConfigurationTest, PrefixesSplitTheKeys)
    {
        DSNSettingsMap map;
        map[W("SSP_spark.sql.x")] = W("5");
        map[W("http.header.X-Trace")] = W("on");
        map[W("SSP_")] = W("bare");
        map[W("HTTPPath")] = W("cliservice");
        DSServerSidePropertiesConfiguration ssp;
        DSHTTPPropertiesConfiguration http;
        ssp.LoadFromDSNConfiguration(map);
        http.LoadFromDSNConfiguration(map);
        EXPECT_EQ(2u, ssp.GetProperties().size());
        EXPECT_EQ("5", Property(ssp, "spark.sql.x"));
        EXPECT_EQ("bare", Property(ssp, ""));
        EXPECT_EQ(1u, http.GetProperties().size());
        EXPECT_EQ("on", Property(http, "X-Trace"));
        EXPECT_EQ("cliservice", U8(http.m_httpPath));
        EXPECT_EQ("1", U8(ssp.m_applySSPWithQueries));
        EXPECT_TRUE(ssp.m_lcaseSspKeyName.IsNull()) << "kept as it was";
    }

    TEST(DSCustomPropertiesConfigurationTest, NamesDifferingInCaseAreOneProperty)
    {
        DSServerSidePropertiesConfiguration ssp;
        ssp.GetProperties()[W("Foo")] = W("1");
        ssp.GetProperties()[W("foo")] = W("2");
        ssp.GetProperties()[W("TITLE")] = W("3");
        ssp.GetProperties()[W("title")] = W("4");
        ASSERT_EQ(2u, ssp.GetProperties().size());
        EXPECT_EQ("Foo", U8(ssp.GetProperties().begin()->first)) << "first spelling kept";
        EXPECT_EQ("2", U8(ssp.GetProperties().begin()->second));
        EXPECT_EQ("4", Property(ssp, "Title"));
    }

    TEST(DSCustomPropertiesConfigurationTest, PromptRoadKeepsEditsAndRemovals)
    {
        ConnectionSettingMap settings;
        settings[W("ssp_A")] = Variant(W("1"));
        settings[W("SSP_c")] = Variant(W("old"));
        settings[W("SSP_keep")] = Variant(W("k"));
        DSServerSidePropertiesConfiguration ssp;
        ssp.LoadFromConnectionSettings(settings);
        // ssp_A does not carry the exact prefix: not a server-side property.
        EXPECT_EQ("<absent>", Property(ssp, "A"));
        ssp.GetProperties().erase(W("keep"));
        ssp.GetProperties()[W("b")] = W("added \xC3\xA9\xE4\xB8\xAD");
        ssp.GetProperties()[W("c")] = W("new");
        ssp.SaveToConnectionSettings(settings);
        EXPECT_EQ(0u, settings.count(W("SSP_keep")));
        EXPECT_EQ("added \xC3\xA9\xE4\xB8\xAD", U8(settings[W("SSP_b")].GetWString()));
        EXPECT_EQ("new", U8(settings[W("SSP_c")].GetWString()));
        EXPECT_EQ("1", U8(settings[W("ApplySSPWithQueries")].GetWString()));

        // The removal matches the key whatever its case in the settings.
        ConnectionSettingMap other;
        other[W("SSP_a")] = Variant(W("1"));
        DSServerSidePropertiesConfiguration second;
        second.LoadFromConnectionSettings(other);
        second.GetProperties().clear();
        other.erase(W("SSP_a"));
        other[W("ssp_A")] = Variant(W("1"));
        second.SaveToConnectionSettings(other);
        EXPECT_EQ(0u, other.count(W("SSP_a")));

        // Without support the switch is not saved.
        DSServerSidePropertiesConfiguration unsupported;
        unsupported.m_applySSPWithQueriesSupported = false;
        ConnectionSettingMap target;
        unsupported.SaveToConnectionSettings(target);
        EXPECT_EQ(0u, target.count(W("ApplySSPWithQueries")));
    }

    TEST(DSCustomPropertiesConfigurationTest, OdbcIniRoad)
    {
        RunInOwnProcess([] {
            DsnStore store;
            const std::string longValue = std::string(290, 'x') + "\xC3\xA9\xE4\xB8\xAD" + std::string(8, 'y');
            store.WriteUserIni("[Props]\nDriver=x\nSSP_a=1\nSSP_b=2\nhttp.header.H=h\n");
            DSServerSidePropertiesConfiguration ssp;
            DSHTTPPropertiesConfiguration http;
            EXPECT_EQ(DSSetupException::SETUP_INVALID_KEYWORD_VALUE, SetupCode([&] { ssp.LoadFromOdbcIni(); }));
            EXPECT_EQ(DSSetupException::SETUP_REQUEST_FAILED, SetupCode([&] { ssp.SetDSN(W("bad[name]")); }));
            ssp.SetDSN(W("Props"));
            http.SetDSN(W("Props"));
            ssp.LoadFromOdbcIni();
            http.LoadFromOdbcIni();
            EXPECT_EQ("2", Property(ssp, "b"));
            EXPECT_EQ("1", U8(ssp.m_lcaseSspKeyName)) << "absent from odbc.ini: 1";
            EXPECT_EQ("", U8(http.m_httpPath));
            ssp.GetProperties().erase(W("a"));
            ssp.GetProperties()[W("long")] = W(longValue);
            http.m_httpPath = W(longValue);
            ssp.SaveToOdbcIni();
            http.SaveToOdbcIni();
            const std::string ini = store.UserIni();
            EXPECT_THAT(ini, Not(HasSubstr("SSP_a=")));
            EXPECT_THAT(ini, HasSubstr("SSP_b=2"));

            DSServerSidePropertiesConfiguration reloaded;
            DSHTTPPropertiesConfiguration reloadedHttp;
            reloaded.SetDSN(W("Props"));
            reloadedHttp.SetDSN(W("Props"));
            reloaded.LoadFromOdbcIni();
            reloadedHttp.LoadFromOdbcIni();
            EXPECT_EQ(longValue, Property(reloaded, "long"));
            EXPECT_EQ(longValue, U8(reloadedHttp.m_httpPath)) << "300 characters whole";
            EXPECT_EQ("h", Property(reloadedHttp, "H"));
        });
    }

    TEST(DSCustomPropertiesConfigurationTest, ServerSideValuesAreMaskedInTheAttributeLog)
    {
        RunInOwnProcess([] {
            DsnStore store;
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"SSP_spark.token=topsecret", "DSN=Masked"}));
            bool logged = false;
            for (const auto& entry : logger.Entries())
            {
                EXPECT_THAT(entry.m_message, Not(HasSubstr("topsecret")));
                logged = logged || (entry.m_message.find("SSP_spark.token=*****") != std::string::npos);
            }
            EXPECT_TRUE(logged);
        });
    }
}
