
/*
 * Checks how a DSN configuration gathers its settings, validates them and writes them back. Load
 * merges the given attributes or connection settings with the stored section, the driver-wide
 * registry values and the defaults into one settings map. The setters change that map, and Save
 * sends the data source to the installer's ini file and changed logging keys to the machine's
 * driver-wide key. Tests that use these stores run through RunInOwnProcess and create a DsnStore
 * first, then seed it, load, change, save and compare the ini text or registry value. Refusals are
 * compared as codes from SetupCode, where -1 means that nothing was thrown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSNConfigTestSupport.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Registry/RegistryKey.h"

namespace
{
    using Kelvo::DriverSupport::DSDSNConfiguration;
    using Kelvo::DriverSupport::DSSetupException;
    using KelvoTest::Attributes;
    using KelvoTest::DsnStore;
    using KelvoTest::MakeReadOnly;
    using KelvoTest::RecordingLogger;
    using KelvoTest::RunInOwnProcess;
    using KelvoTest::TestDSNConfiguration;
    using KelvoTest::SetupCode;
    using KelvoTest::U8;
    using KelvoTest::W;
    using ::testing::HasSubstr;
    using ::testing::Not;

    // Writes below the path that DSDSNConfiguration itself reports, so the test and the code under
    // test meet at the same key. The ASSERT leaves only this helper: after a failed write the test
    // is marked as failed, but its caller carries on.
    void SetDriverWide(Kelvo::Support::RegistryHive in_hive, const std::string& in_name, const std::string& in_value)
    {
        ASSERT_TRUE(Kelvo::Support::Registry::SetValue(in_hive, DSDSNConfiguration::GetDriverWideKeyPath(),
                                                       Kelvo::Support::RegistryValue::MakeString(W(in_name), W(in_value)))
                        .IsSuccess());
    }

    /// The machine's driver-wide value, "<absent>" when there is none.
    std::string MachineValue(const std::string& in_name)
    {
        Kelvo::Support::RegistryKey key;
        // A key that does not open and a value that cannot be read give the same text, so an
        // expected "<absent>" does not tell the two apart.
        if (!key.Open(Kelvo::Support::HIVE_LOCAL_MACHINE, DSDSNConfiguration::GetDriverWideKeyPath()).IsSuccess())
        {
            return "<absent>";
        }
        Kelvo::Support::RegistryValue value;
        if (Kelvo::Support::RegistryStatus::SUCCESS != key.QueryValue(W(in_name), value))
        {
            return "<absent>";
        }
        // String data in the registry may carry its terminator. Trailing null units are dropped so
        // that a stored "10M" plus terminator still compares equal to "10M"; nulls inside the text
        // would stay.
        std::u16string units = value.GetUnits();
        while (!units.empty() && (u'\0' == units.back()))
        {
            units.pop_back();
        }
        return U8(Kelvo::Support::kelvo_wstring(units));
    }

    TEST(DSDSNConfigurationTest, AttributeGrammar)
    {
        RunInOwnProcess([] {
            DsnStore store;
            struct Case
            {
                std::vector<std::string> m_entries;
                const char* m_key;
                const char* m_expected;
            };
            // An entry is split at its first '=', so "HTTPPath=a=b" gives the value "a=b", and
            // "=x" is accepted with an empty key. Keys compare without regard to case and the last
            // duplicate wins: after "Host=h" and "HOST=H" a lookup of "host" gives "H".
            const Case cases[] = {
                {{"DSN=a", "DESCRIPTION=b", "Host=h"}, "DSN", "a"},
                {{"DSN=a", "DESCRIPTION=b", "Host=h"}, "DESCRIPTION", "b"},
                {{"DSN=a", "DESCRIPTION=b", "Host=h"}, "Host", "h"},
                {{"HTTPPath=a=b"}, "HTTPPath", "a=b"},
                {{"=x"}, "", "x"},
                {{"noequals", "Host=h"}, "noequals", ""},
                {{"DSN=a", "dsn=x"}, "DSN", "x"},
                {{"Host=h", "HOST=H"}, "host", "H"},
            };
            for (const Case& testCase : cases)
            {
                RecordingLogger logger;
                TestDSNConfiguration configuration(&logger);
                configuration.Load(Attributes(testCase.m_entries));
                EXPECT_EQ(testCase.m_expected, U8(configuration.GetValue(W(testCase.m_key))))
                    << testCase.m_entries[0] << " key " << testCase.m_key;
                // "Driver" always holds the installer's driver name.
                EXPECT_EQ("Test Driver", U8(configuration.GetValue(W("Driver"))));
                // GetValue gives an empty text for a missing key as well, so only the count in the
                // map shows that "noequals" was dropped and not stored with an empty value.
                EXPECT_EQ(0u, configuration.GetSettings().count(W("noequals"))) << "an entry without '=' is ignored";
            }
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=a", "dsn=x"}));
            // Two spellings of a key share one entry. The first spelling stays as the key while
            // the later value replaces the earlier one: "DSN=a" then "dsn=x" leaves "DSN" with
            // "x". The ASSERT also guards the dereference of find on the next line.
            ASSERT_EQ(1u, configuration.GetSettings().count(W("dsn")));
            EXPECT_EQ("DSN", U8(configuration.GetSettings().find(W("dsn"))->first));
            // A refused name: code 7 from SetDSN.
            EXPECT_EQ(DSSetupException::SETUP_INVALID_DSN_CHARACTERS,
                      SetupCode([&] { configuration.Load(Attributes({"DSN=a[b]"})); }));
        });
    }

    TEST(DSDSNConfigurationTest, PrecedenceAttributeStoredDriverWideDefault)
    {
        RunInOwnProcess([] {
            DsnStore store;
            // Each source has a key that only it can supply: DESCRIPTION and Schema come from the
            // section, Port from the driver-wide key. Host is in both the section and the
            // attributes, and the attribute must win. The stored Driver path must not come
            // through, as the configuration keeps its own driver name.
            store.WriteUserIni("[Prec]\nDriver=/some/path.so\nHost=stored\nDESCRIPTION=kept\nSchema=s\n");
            SetDriverWide(Kelvo::Support::HIVE_LOCAL_MACHINE, "Port", "20000");
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Prec", "Host=attr"}));
            EXPECT_EQ("attr", U8(configuration.GetValue(W("Host"))));
            EXPECT_EQ("kept", U8(configuration.GetDescription()));
            // Asked for in lower case although the section spells it "Schema": stored keys are
            // matched without regard to case too.
            EXPECT_EQ("s", U8(configuration.GetValue(W("schema"))));
            EXPECT_EQ("20000", U8(configuration.GetValue(W("Port"))));
            EXPECT_EQ("Test Driver", U8(configuration.GetValue(W("Driver"))));

            // Without a stored or driver-wide value the built-in default.
            TestDSNConfiguration fresh(&logger);
            fresh.Load(Attributes({"DSN=NotStored"}));
            EXPECT_EQ("localhost", U8(fresh.GetValue(W("Host"))));
        });
    }

    TEST(DSDSNConfigurationTest, ConnectionSettingsRoad)
    {
        RunInOwnProcess([] {
            DsnStore store;
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger, DSDSNConfiguration::REQUEST_CONNECTION_PROMPT);
            Kelvo::Support::ConnectionSettingMap settings;
            // On this road the Driver entry is taken over, so GetDriverName gives "Other Driver",
            // whereas loading from attributes keeps "Test Driver" even when the stored section
            // names another. Port is not in the map and must still be filled in, as 10000.
            settings[W("DSN")] = Kelvo::Support::Variant(W("conn"));
            settings[W("Driver")] = Kelvo::Support::Variant(W("Other Driver"));
            settings[W("Host")] = Kelvo::Support::Variant(W("h"));
            settings[W("LogLevel")] = Kelvo::Support::Variant(W("6"));
            configuration.Load(settings, true);
            EXPECT_FALSE(configuration.IsDSNSetup());
            EXPECT_EQ("Other Driver", U8(configuration.GetDriverName()));
            EXPECT_EQ("10000", U8(configuration.GetValue(W("Port"))));
            // A name from a dialog is ignored once loaded from the connection.
            configuration.SetDSN(W("bad[name]"));
            EXPECT_EQ("conn", U8(configuration.GetDSN()));

            Kelvo::Support::ConnectionSettingMap out;
            configuration.SaveToConnectionSettings(out);
            EXPECT_EQ(1u, out.count(W("DSN")));
            EXPECT_EQ(1u, out.count(W("Driver")));
            // LogLevel went in as "6" and must still not come out: logging values belong to the
            // whole driver, so none of them may travel with one connection's settings.
            for (const char* key : {"LogLevel", "LogPath", "LogFileCount", "LogFileSize"})
            {
                EXPECT_EQ(0u, out.count(W(key))) << key;
            }
        });
    }

    /// A model with a key never stored and older names of Host.
    class TableDSNConfiguration : public DSDSNConfiguration
    {
    public:
        TableDSNConfiguration(const std::set<Kelvo::Support::kelvo_wstring, Kelvo::Support::WStringCaseInsensitiveLess>* in_excluded,
                              const std::map<Kelvo::Support::kelvo_wstring, std::vector<Kelvo::Support::kelvo_wstring>,
                                             Kelvo::Support::WStringCaseInsensitiveLess>* in_legacy) :
            DSDSNConfiguration(W("Test Driver"), nullptr, REQUEST_CONFIG_DSN, true, in_excluded, in_legacy)
        {
        }

        // With "localhost" as the default, the test can tell a Host taken from an older name from
        // one that was not found at all.
        void GetDefaultDriverProperties(Kelvo::DriverSupport::DSNPropertyList& out_properties) override
        {
            out_properties.emplace_back(W("Host"), W("localhost"));
        }
    };

    TEST(DSDSNConfigurationTest, ExcludedAndLegacyKeys)
    {
        RunInOwnProcess([] {
            DsnStore store;
            // The section has no Host, only two older names for it. Server stands first in the
            // file but HostName first in the legacy list, so the expected "older" shows that the
            // order of the list decides.
            store.WriteUserIni("[Tables]\nDriver=x\nSecretStore=s\nServer=old\nHostName=older\n");
            const std::set<Kelvo::Support::kelvo_wstring, Kelvo::Support::WStringCaseInsensitiveLess> excluded = {W("SecretStore")};
            const std::map<Kelvo::Support::kelvo_wstring, std::vector<Kelvo::Support::kelvo_wstring>,
                           Kelvo::Support::WStringCaseInsensitiveLess>
                legacy = {{W("Host"), {W("HostName"), W("Server")}}};
            TableDSNConfiguration configuration(&excluded, &legacy);
            configuration.Load(Attributes({"DSN=Tables"}));
            EXPECT_EQ("", U8(configuration.GetValue(W("SecretStore")))) << "never read from the store";
            EXPECT_EQ("older", U8(configuration.GetValue(W("Host"))));
            // Once its value has moved to Host, an older name must leave the map, since Save
            // writes what the map holds and would otherwise store the setting twice.
            EXPECT_EQ(0u, configuration.GetSettings().count(W("Server")));
            EXPECT_EQ(0u, configuration.GetSettings().count(W("HostName")));
            // An excluded key can still be set and read in memory; it is the save that leaves it
            // out. The old line "SecretStore=s" goes as well, because the section is rewritten and
            // not merged.
            configuration.SetValue(W("SecretStore"), W("new"));
            configuration.Save();
            const std::string ini = store.UserIni();
            EXPECT_THAT(ini, HasSubstr("Host=older"));
            EXPECT_THAT(ini, Not(HasSubstr("SecretStore")));
            EXPECT_THAT(ini, Not(HasSubstr("Server")));

            // Beside the key itself an older name is never kept: a save would store both.
            TableDSNConfiguration given(&excluded, &legacy);
            given.Load(Attributes({"DSN=Tables", "Host=given", "Server=other"}));
            EXPECT_EQ("given", U8(given.GetValue(W("Host"))));
            EXPECT_EQ(0u, given.GetSettings().count(W("Server")));
        });
    }

    TEST(DSDSNConfigurationTest, BooleanValues)
    {
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger);
        // The accepted words are matched without regard to case, as "False" shows, and an empty
        // text counts as false. The values go straight into the map through SetValue, so neither
        // Load nor a store is needed.
        const std::pair<const char*, bool> cases[] = {
            {"no", false}, {"False", false}, {"0", false}, {"", false}, {"1", true}, {"yes", true}, {"true", true}};
        for (const auto& [text, expected] : cases)
        {
            configuration.SetValue(W("Flag"), W(text));
            EXPECT_EQ(expected, configuration.GetBooleanValue(W("Flag"))) << text;
        }
        // A key that was never set reads as false, just like an empty one, so a caller cannot tell
        // the two apart here.
        EXPECT_FALSE(configuration.GetBooleanValue(W("Absent")));
    }

    TEST(DSDSNConfigurationTest, SaveRewritesTheSectionWithUnicode)
    {
        RunInOwnProcess([] {
            DsnStore store;
            store.WriteUserIni("[Uni]\nDriver=/old.so\nHost=old\nStale=1\n");
            RecordingLogger logger;
            {
                TestDSNConfiguration configuration(&logger);
                // The escapes are UTF-8: two bytes for the first character and three for the
                // second. They must survive the way into wide text, out to the ini file and back
                // through a second Load.
                configuration.Load(Attributes({"DSN=Uni", "Host=h\xC3\xA9\xE4\xB8\xAD"}));
                // Load has brought Stale into the map from the section. Erasing it there must also
                // remove it from the file, which works only if Save replaces the whole section and
                // does not just update the keys it knows.
                configuration.GetSettings().erase(W("Stale"));
                configuration.Save();
            }
            const std::string ini = store.UserIni();
            EXPECT_THAT(ini, HasSubstr("Host=h\xC3\xA9\xE4\xB8\xAD"));
            EXPECT_THAT(ini, HasSubstr("Driver=Test Driver"));
            EXPECT_THAT(ini, Not(HasSubstr("Stale")));
            EXPECT_THAT(ini, Not(HasSubstr("LogLevel")));
            TestDSNConfiguration reloaded(&logger);
            reloaded.Load(Attributes({"DSN=Uni"}));
            EXPECT_EQ("h\xC3\xA9\xE4\xB8\xAD", U8(reloaded.GetValue(W("Host"))));
            // Logging never touched: nothing written driver-wide.
            EXPECT_EQ("<absent>", MachineValue("LogFileSize"));

            // A DSN without a name is refused as such; one the installer does not create
            // fails the save.
            TestDSNConfiguration unnamed(&logger);
            unnamed.Load(Attributes({"Host=h"}));
            EXPECT_EQ(DSSetupException::SETUP_EMPTY_DSN_NAME, SetupCode([&] { unnamed.Save(); }));
            // SetValue does not run the check that a name gets while attributes are loaded. The
            // bracket therefore gets as far as the installer, and the code is
            // SETUP_REQUEST_FAILED, not SETUP_INVALID_DSN_CHARACTERS.
            unnamed.SetValue(W("DSN"), W("a[b"));
            EXPECT_EQ(DSSetupException::SETUP_REQUEST_FAILED, SetupCode([&] { unnamed.Save(); }));
        });
    }

    TEST(DSDSNConfigurationTest, AValueThatMayHaveBeenCutIsNotSaved)
    {
        RunInOwnProcess([] {
            DsnStore store;
            // Long enough for the read to reach its limit, so that Load cannot be sure it received
            // the whole value.
            const std::string longValue(1200, 'v');
            const std::string original = "[Cut]\nDriver=x\nLong=" + longValue + "\nHost=h\n";
            store.WriteUserIni(original);
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Cut"}));
            // Save replaces the section, so going ahead would put a shortened value in place of
            // the full one. It has to refuse before the first write, which is why the whole file
            // is compared with its original text.
            EXPECT_EQ(DSSetupException::SETUP_REQUEST_FAILED, SetupCode([&] { configuration.Save(); }));
            EXPECT_EQ(original, store.UserIni()) << "nothing emptied";
            // Once the value is given anew the save goes through.
            configuration.SetValue(W("Long"), W("short"));
            EXPECT_EQ(-1, SetupCode([&] { configuration.Save(); }));
            EXPECT_THAT(store.UserIni(), HasSubstr("Long=short"));
        });
    }

    TEST(DSDSNConfigurationTest, LogFileCountAndSizeChecks)
    {
        RecordingLogger logger;
        TestDSNConfiguration configuration(&logger);
        // The limit is the largest unsigned 32-bit number: 4294967295 passes and 4294967296 gives
        // code 8. A sign, a trailing letter or a leading space is refused too, while an empty text
        // is accepted and read back as empty.
        const std::pair<const char*, int> counts[] = {
            {"4294967295", -1}, {"", -1}, {"0", -1}, {"4294967296", 8}, {"-1", 8}, {"12x", 8}, {" 1", 8}};
        for (const auto& [text, code] : counts)
        {
            // Setting a known good value before each row shows that a refused text leaves the
            // earlier one in place: after "12x" the count is still "7".
            configuration.SetLogFileCount(W("7"));
            EXPECT_EQ(code, SetupCode([&] { configuration.SetLogFileCount(W(text)); })) << text;
            EXPECT_EQ((-1 == code) ? text : "7", U8(configuration.GetLogFileCount())) << text;
        }
        // Sizes are whole megabytes up to 4096, and anything above gives code 9. A unit is refused
        // here, as in "1M", although a driver-wide value may carry one.
        const std::pair<const char*, int> sizes[] = {{"4096", -1}, {"", -1}, {"0", -1}, {"4097", 9}, {"65536", 9}, {"1M", 9}};
        for (const auto& [text, code] : sizes)
        {
            configuration.SetLogFileSize(W("5"));
            EXPECT_EQ(code, SetupCode([&] { configuration.SetLogFileSize(W(text)); })) << text;
            EXPECT_EQ((-1 == code) ? text : "5", U8(configuration.GetLogFileSize())) << text;
        }
    }

    TEST(DSDSNConfigurationTest, LoadsDriverWideLoggingValues)
    {
        // A driver-wide size without a unit is in bytes and is rounded down to megabytes: 3145728
        // / 1048576 = 3, while 1048575 is one byte short of the first and gives 0. Text that is no
        // size, or no value, gives 20. Levels may be names, with or without "LOG_" and in either
        // case; 9 is capped at 6 and an unknown word becomes 0. A nullptr means that the value is
        // not written.
        const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> cases = {
            {{"LogFileSize", "1048575"}, "0"}, {{"LogFileSize", "3145728"}, "3"}, {{"LogFileSize", "10M"}, "10"},
            {{"LogFileSize", "lots"}, "20"},   {{"LogFileSize", nullptr}, "20"},   {{"LogLevel", "LOG_DEBUG"}, "5"},
            {{"LogLevel", "debug"}, "5"},      {{"LogLevel", "9"}, "6"},           {{"LogLevel", "verbose"}, "0"},
            {{"LogFileCount", nullptr}, "50"},
        };
        for (const auto& [setting, expected] : cases)
        {
            RunInOwnProcess([&] {
                DsnStore store;
                if (nullptr != setting.second)
                {
                    SetDriverWide(Kelvo::Support::HIVE_LOCAL_MACHINE, setting.first, setting.second);
                }
                RecordingLogger logger;
                TestDSNConfiguration configuration(&logger);
                // Both logging attributes are given as 1 and must have no effect, not even when
                // the driver-wide value is absent. This is the reverse of Host, where an attribute
                // beats the other sources.
                configuration.Load(Attributes({"DSN=Log", "LogFileSize=1", "LogLevel=1"}));
                EXPECT_EQ(expected, U8(configuration.GetValue(W(setting.first))))
                    << setting.first << "=" << (setting.second ? setting.second : "<absent>");
            });
        }
    }

    TEST(DSDSNConfigurationTest, SaveWritesOnlyChangedLoggingKeys)
    {
        RunInOwnProcess([] {
            DsnStore store;
            SetDriverWide(Kelvo::Support::HIVE_LOCAL_MACHINE, "LogFileSize", "10M");
            SetDriverWide(Kelvo::Support::HIVE_LOCAL_MACHINE, "LogLevel", "2");
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Changed"}));
            // Only the level is changed. The size was loaded as "10", and writing it back would
            // replace the stored "10M", so Save has to know which logging keys differ from what
            // was loaded.
            configuration.SetLogLevel(W("4"));
            configuration.Save();
            EXPECT_EQ("10M", MachineValue("LogFileSize")) << "an unchanged size keeps its unit";
            EXPECT_EQ("4", MachineValue("LogLevel"));
            EXPECT_EQ("<absent>", MachineValue("LogPath"));

            // The size is set in megabytes but stored in bytes: 4096 * 1048576 = 4294967296. That
            // is one more than 32 bits can hold, so the product needs a wider type.
            configuration.SetLogFileSize(W("4096"));
            configuration.Save();
            EXPECT_EQ("4294967296", MachineValue("LogFileSize"));
            // An emptied size is written as "0"; the value is not removed from the key.
            configuration.SetLogFileSize(W(""));
            configuration.Save();
            EXPECT_EQ("0", MachineValue("LogFileSize"));
        });
    }

    // The logging dialog's values go driver-wide: a line break in one is refused before the
    // data source or any of them is written.
    TEST(DSDSNConfigurationTest, ALineBreakInALoggingValueIsRefusedBeforeAnythingIsWritten)
    {
        RunInOwnProcess([] {
            DsnStore store;
            RecordingLogger logger;
            TestDSNConfiguration configuration(&logger);
            configuration.Load(Attributes({"DSN=Logged"}));
            // The level is valid and changed, the path is not storable. Finding neither in the
            // registry shows that all logging values are checked before the first is written;
            // otherwise a refused save could leave half of them behind.
            configuration.SetLogLevel(W("4"));
            configuration.SetLogPath(W("/tmp\n[x]"));
            EXPECT_EQ(DSSetupException::SETUP_UNSTORABLE_CHARACTER, SetupCode([&] { configuration.Save(); }));
            EXPECT_EQ("<absent>", MachineValue("LogPath"));
            EXPECT_EQ("<absent>", MachineValue("LogLevel"));
            EXPECT_EQ(std::string::npos, store.UserIni().find("[Logged]")) << store.UserIni();
        });
    }

    TEST(DSDSNConfigurationTest, AShadowingValueGivesOneWarning)
    {
        for (const std::string store : {"user key", "ini file"})
        {
            RunInOwnProcess([&store] {
                DsnStore dsnStore;
                KelvoTest::TempDir folder;
                if (store == "ini file")
                {
                    // This file is the second place that can hide a machine value. Its folder
                    // object lives until the end of the lambda, so the file is still there when
                    // Save looks for shadowing values.
                    const std::string ini = folder.Write("driver.ini", "[Driver]\nLogLevel=1\n").string();
                    Kelvo::Support::KelvoSettingReader::SetSettingsFileName(W(ini));
                }
                else
                {
                    SetDriverWide(Kelvo::Support::HIVE_CURRENT_USER, "LogLevel", "1");
                }
                RecordingLogger logger;
                TestDSNConfiguration configuration(&logger);
                configuration.Load(Attributes({"DSN=Shadow"}));
                // The shadowing value is also the one that loads, so the dialog would show "1"
                // here.
                EXPECT_EQ("1", U8(configuration.GetLogLevel())) << store;
                configuration.SetLogLevel(W("5"));
                configuration.SetLogPath(W("/tmp/logs"));
                // Both changed keys are written to the machine, but only LogLevel is hidden by
                // another value. LogPath has nothing above it, so exactly one warning is due, and
                // the write of "5" still takes place.
                configuration.Save();
                int warnings = 0;
                for (const auto& entry : logger.Entries())
                {
                    if (entry.m_operation == "LogWarning")
                    {
                        ++warnings;
                        EXPECT_THAT(entry.m_message, HasSubstr("LogLevel")) << store;
                    }
                }
                EXPECT_EQ(1, warnings) << store;
                EXPECT_EQ("5", MachineValue("LogLevel")) << store;
            });
        }
    }

    TEST(DSDSNConfigurationTest, DeniedDriverWideWriteByMode)
    {
        // With mode 1 the data source goes to the user's ini file, with mode 2 to the system one.
        // The mode also decides how a denied driver-wide write is reported.
        for (const unsigned short mode : {1, 2})
        {
            RunInOwnProcess([mode] {
                DsnStore store;
                RecordingLogger logger;
                TestDSNConfiguration configuration(&logger);
                EXPECT_FALSE(configuration.IsDriverWideKeyWriteDenied()) << "a missing key is no denial";
                if (!MakeReadOnly(store.Hives().MachineFolder()))
                {
                    GTEST_SKIP() << "no read-only folder can be made here";
                }
                DsnStore::SetConfigMode(mode);
                EXPECT_TRUE(configuration.IsDriverWideKeyWriteDenied());
                // A direct write confirms that the hive really refuses, so that the results below
                // can be put down to the denial.
                EXPECT_EQ(Kelvo::Support::RegistryStatus::ACCESS_DENIED,
                          Kelvo::Support::Registry::SetValue(Kelvo::Support::HIVE_LOCAL_MACHINE, W("K"),
                                                             Kelvo::Support::RegistryValue::MakeDWord(W("V"), 1))
                              .m_status);
                configuration.Load(Attributes({"DSN=Denied"}));
                EXPECT_EQ(-1, SetupCode([&] { configuration.Save(); })) << "logging untouched: no driver-wide write";
                configuration.SetLogLevel(W("3"));
                // Now a logging key has changed and the driver-wide write is tried and denied. For
                // a user DSN the save still counts as done; for a system DSN the failure is
                // thrown. In both cases the section saved before is still in its file.
                const int code = SetupCode([&] { configuration.Save(); });
                if (1 == mode)
                {
                    EXPECT_EQ(-1, code) << "a user DSN stays saved";
                    EXPECT_THAT(store.UserIni(), HasSubstr("[Denied]"));
                }
                else
                {
                    EXPECT_EQ(DSSetupException::SETUP_WRITING_REGISTRY_FAILED, code);
                    EXPECT_THAT(store.SystemIni(), HasSubstr("[Denied]"));
                }
            });
        }
    }
}
