#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <odbcinst.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <string>

#include "Core/TolvaDriver.h"
#include "DSI/ODBCIniReader.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "DSI/SharedSingletonManager.h"
#include "Setup/TolvaConfigDSN.h"
#include "Setup/TolvaConfiguration.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSNConfigTestSupport.h"

namespace
{
    using Kelvo::Tolva::ConfigDSNFromAnsi;
    using Kelvo::Tolva::ConfigDSNFromWide;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConfiguration;
    using KelvoTest::W;
    using ::testing::HasSubstr;
    using ::testing::Not;

    /// The installer's last error, read through the installer library as an application
    /// reads it.
    std::string LastInstallerError(unsigned int& out_code)
    {
        void* const library = dlopen("libodbcinst.so.2", RTLD_NOW);
        if (nullptr == library)
        {
            return "<no installer library>";
        }
        using InstallerError = short (*)(unsigned short, unsigned int*, char*, unsigned short, unsigned short*);
        const auto read = reinterpret_cast<InstallerError>(dlsym(library, "SQLInstallerError"));
        char text[512] = {};
        unsigned short length = 0;
        out_code = 0;
        if ((nullptr == read) || (read(1, &out_code, text, sizeof(text), &length) < 0))
        {
            return "<no error>";
        }
        return text;
    }

    /// A DSN store in temporary folders, with the driver's start-up available to the setup
    /// entry, in a process of its own (the installer reads its folders once per process).
    void WithStore(const std::function<void(KelvoTest::DsnStore&)>& in_body)
    {
        KelvoTest::RunInOwnProcess([&] {
            KelvoTest::DsnStore store;
            Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&Kelvo::Tolva::CreateDriver);
            in_body(store);
        });
    }

    /// A stand-in for the main setup dialog: renames the DSN and answers in_result.
    struct ScopedSetupDialog
    {
        ScopedSetupDialog(const std::string& in_newName, std::intptr_t in_result)
        {
            Kelvo::Tolva::SetSetupDialogRunner([=](void*, TolvaConfiguration& io_configuration) {
                if (!in_newName.empty())
                {
                    io_configuration.SetDSN(W(in_newName));
                }
                return in_result;
            });
        }

        ~ScopedSetupDialog()
        {
            Kelvo::Tolva::SetSetupDialogRunner(nullptr);
        }
    };

    int Window;

    TEST(TolvaConfigDSNTest, RenameThroughTheDialogRemovesTheOldNameOnly)
    {
        struct Case
        {
            const char* m_newName;
            bool m_oldRemoved;
        };
        for (const Case c : {Case{"B", true}, Case{"a", false}, Case{"A", false}})
        {
            SCOPED_TRACE(c.m_newName);
            WithStore([&](KelvoTest::DsnStore& store) {
                store.WriteUserIni("[ODBC Data Sources]\nA=Test Driver\n\n[A]\nDriver=Test Driver\nHost=old\n");
                KelvoTest::FrontEndFixture frontEnd;
                const ScopedSetupDialog dialog(c.m_newName, 1);
                EXPECT_EQ(1, ConfigDSNFromAnsi(&Window, ODBC_CONFIG_DSN, "Test Driver", "DSN=A\0Port=1\0"));
                const std::string ini = store.UserIni();
                EXPECT_THAT(ini, HasSubstr("[" + std::string(c.m_newName) + "]"));
                EXPECT_THAT(ini, HasSubstr("Host=old"));
                EXPECT_THAT(ini, HasSubstr("Port=1"));
                if (c.m_oldRemoved)
                {
                    EXPECT_THAT(ini, Not(HasSubstr("[A]")));
                }
                else
                {
                    EXPECT_THAT(ini, Not(HasSubstr("[B]")));
                }
            });
        }
    }

    TEST(TolvaConfigDSNTest, WhatTheDialogDecides)
    {
        struct Case
        {
            const char* m_name;
            bool m_frontEnd;
            bool m_runner;
            std::intptr_t m_answer;
            int m_result;
            bool m_saved;
        };
        const Case cases[] = {
            {"confirmed", true, true, 1, 1, true},
            {"cancelled", true, true, 0, 1, false},
            // The main dialog itself, closed by the user: nothing is saved.
            {"main dialog closed", true, false, 0, 1, false},
            {"no front end acts as no window", false, false, 0, 1, true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            for (const unsigned short request : {ODBC_ADD_DSN, ODBC_CONFIG_DSN})
            {
                WithStore([&](KelvoTest::DsnStore& store) {
                    std::optional<KelvoTest::FrontEndFixture> frontEnd;
                    if (c.m_frontEnd)
                    {
                        frontEnd.emplace();
                    }
                    std::optional<ScopedSetupDialog> dialog;
                    if (c.m_runner)
                    {
                        dialog.emplace("", c.m_answer);
                    }
                    EXPECT_EQ(c.m_result, ConfigDSNFromAnsi(&Window, request, "Test Driver", "DSN=D\0Host=h\0"));
                    EXPECT_EQ(c.m_saved, std::string::npos != store.UserIni().find("Host=h")) << request;
                    if (0 == c.m_result)
                    {
                        unsigned int code = 0;
                        EXPECT_EQ("Request failed.", LastInstallerError(code));
                        EXPECT_EQ(11u, code);
                    }
                });
            }
        }
    }

    TEST(TolvaConfigDSNTest, TextIsUtf8AndInvalidTextIsRefused)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", "DSN=u\0Host=\xE4\xB8\xAD\0"));
            EXPECT_THAT(store.UserIni(), HasSubstr("Host=\xE4\xB8\xAD"));

            EXPECT_EQ(0, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", "DSN=v\0Host=\xE4\xB8\0"));
            unsigned int code = 0;
            EXPECT_EQ("Invalid keyword-value pairs.", LastInstallerError(code));
            EXPECT_EQ(8u, code);
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("[v]")));

            const unsigned short driver[] = {'T', 'e', 's', 't', ' ', 'D', 'r', 'i', 'v', 'e', 'r', 0};
            const unsigned short attributes[] = {'D', 'S', 'N', '=', 'w', 0, 'H', 'o', 's', 't', '=', 0x4E2D, 0, 0};
            EXPECT_EQ(1, ConfigDSNFromWide(nullptr, ODBC_ADD_DSN, driver, attributes));
            EXPECT_THAT(store.UserIni(), HasSubstr("[w]"));
        });
    }

    TEST(TolvaConfigDSNTest, RefusedRequests)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            struct Case
            {
                unsigned short m_request;
                const char* m_attributes;
                unsigned int m_code;
                const char* m_text;
            };
            const Case cases[] = {
                {0, "DSN=x\0", 5, "Invalid type of request."},
                {7, "DSN=x\0", 5, "Invalid type of request."},
                {ODBC_ADD_DSN, "DSN=a[b\0",
                 11, "Data Source Name value cannot contain any of the following characters: []{}(),;?*=!@\\"},
                // A missing name is told as such, before the installer is asked to write it.
                {ODBC_ADD_DSN, "Host=h\0", 9, "The data source name is empty."},
                {ODBC_ADD_DSN, "\0", 9, "The data source name is empty."},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::to_string(c.m_request) + " " + c.m_attributes);
                EXPECT_EQ(0, ConfigDSNFromAnsi(nullptr, c.m_request, "Test Driver", c.m_attributes));
                unsigned int code = 0;
                EXPECT_EQ(c.m_text, LastInstallerError(code));
                EXPECT_EQ(c.m_code, code);
            }
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("Host=h")));
        });
    }

    /// The attribute list of the entries (each may hold any byte but NUL), NUL-separated.
    std::string AttributeList(const std::vector<std::string>& in_entries)
    {
        std::string list;
        for (const std::string& entry : in_entries)
        {
            list += entry;
            list.push_back('\0');
        }
        list.push_back('\0');
        return list;
    }

    TEST(TolvaConfigDSNTest, WhatTheStoreCannotHoldIsRefusedAndNothingIsWritten)
    {
        const std::string lineBreak =
            "Data source names, keys and values cannot contain a line break (CR or LF) or a NUL character, and a key "
            "cannot begin with [, ; or #.";
        const std::string keyText = "A key cannot begin or end with a blank or contain \"=\"";
        const std::string nameText = "The data source name cannot begin or end with a blank";
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_entries;
            unsigned int m_code;
            std::string m_text;
        };
        const Case cases[] = {
            {"a value starting another data source", {"DSN=p1", "Host=h\n[evil]\nDriver=/tmp/any.so"}, 8,
             lineBreak + " Key: \"Host\"."},
            {"a carriage return in a value", {"DSN=p1", "Host=h\rX=1"}, 8, lineBreak},
            {"a key adding another key", {"DSN=p1", "Bad\nKey=v"}, 8, lineBreak + " Key: \"Bad\\nKey\"."},
            // Every control byte of a refused key is shown escaped, as the log sinks write it.
            {"a key with terminal escapes", {"DSN=p1", "SSP_k\x1b[31mRED\a\x7f\nx=v"}, 8,
             lineBreak + " Key: \"SSP_k\\x1b[31mRED\\x07\\x7f\\nx\"."},
            {"a key read back as a section", {"DSN=p1", "[evil]x=v"}, 8, lineBreak},
            {"a key read back as a comment", {"DSN=p1", "#k=v"}, 8, lineBreak},
            // The name is the value of the keyword DSN.
            {"a line break in the name", {"DSN=p1\n[evil]", "Host=h"}, 8, lineBreak},
            {"an empty name", {"DSN=", "Host=h"}, 9, "The data source name is empty."},
            {"a name of 33 bytes", {"DSN=" + std::string(33, 'n'), "Host=h"}, 9,
             "The data source name is longer than 32 bytes."},
            {"a name of 11 three-byte letters", {"DSN=" + std::string(11 * 3, '\0'), "Host=h"}, 9,
             "The data source name is longer than 32 bytes."},
            {"a value the installer would cut", {"DSN=p1", "Host=" + std::string(994, 'h')}, 8,
             "The value is too long to be stored whole: a key, \"=\" and the value may take at most 998 bytes of UTF-8 "
             "together. Key: \"Host\" (994 bytes)."},
            // Checked as the installer writes them: without the blanks at the ends.
            {"a blank before a section", {"DSN=p1", " [evil]=x"}, 8, lineBreak + " Key: \" [evil]\"."},
            {"a tab before a section", {"DSN=p1", "\t[evil]=x"}, 8, lineBreak + " Key: \"\\t[evil]\"."},
            {"a vertical tab before a comment", {"DSN=p1", "\v;c=1"}, 8, lineBreak},
            {"a blank before a comment", {"DSN=p1", " #c=1"}, 8, lineBreak},
            {"a blank before a key", {"DSN=p1", " Host=h"}, 8,
             keyText + ": the ODBC installer would store it as another key. Key: \" Host\"."},
            {"a blank after a key", {"DSN=p1", "Host =h"}, 8, keyText},
            {"a key of blanks", {"DSN=p1", "  =h"}, 8, keyText},
            {"a blank before the name", {"DSN= lead", "Host=h"}, 9, nameText},
            {"a tab after the name", {"DSN=lead\t", "Host=h"}, 9, nameText},
            {"a name of blanks", {"DSN=   ", "Host=h"}, 9, nameText},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            std::vector<std::string> entries = c.m_entries;
            if (std::string::npos != entries[0].find('\0'))
            {
                // Eleven times U+4E2D, three bytes each in UTF-8.
                entries[0] = "DSN=";
                for (int index = 0; index < 11; ++index)
                {
                    entries[0] += "\xE4\xB8\xAD";
                }
            }
            for (const unsigned short request : {ODBC_ADD_DSN, ODBC_CONFIG_DSN})
            {
                WithStore([&](KelvoTest::DsnStore& store) {
                    const std::string before =
                        "[ODBC Data Sources]\np1=Test Driver\n\n[p1]\nDriver=Test Driver\nHost=old\n";
                    store.WriteUserIni(before);
                    const std::string list = AttributeList(entries);
                    EXPECT_EQ(0, ConfigDSNFromAnsi(nullptr, request, "Test Driver", list.c_str()));
                    unsigned int code = 0;
                    EXPECT_THAT(LastInstallerError(code), HasSubstr(c.m_text));
                    EXPECT_EQ(c.m_code, code);
                    EXPECT_EQ(before, store.UserIni()) << "nothing is written";
                });
            }
        }
    }

    TEST(TolvaConfigDSNTest, ListsTheDialogsEditAreCheckedBeforeAnythingIsWritten)
    {
        struct Case
        {
            const char* m_name;
            std::function<void(TolvaConfiguration&)> m_edit;
            const char* m_text = "cannot contain a line break";
        };
        const Case cases[] = {
            {"a server-side property",
             [](TolvaConfiguration& io_configuration) {
                 io_configuration.GetServerSidePropertiesConfig().GetProperties()[W("a")] = W("1\n[evil]");
             }},
            {"an HTTP header",
             [](TolvaConfiguration& io_configuration) {
                 io_configuration.GetHTTPPropertiesConfig().GetProperties()[W("X\rY")] = W("1");
             }},
            {"the HTTP path",
             [](TolvaConfiguration& io_configuration) {
                 io_configuration.GetHTTPPropertiesConfig().m_httpPath = W("p\nq");
             }},
            // Read back split at its first "=", or without the blank: another key.
            {"a server-side property holding =",
             [](TolvaConfiguration& io_configuration) {
                 io_configuration.GetServerSidePropertiesConfig().GetProperties()[W("a=b")] = W("1");
             },
             "A key cannot begin or end with a blank or contain"},
            {"an HTTP header ending with a blank",
             [](TolvaConfiguration& io_configuration) {
                 io_configuration.GetHTTPPropertiesConfig().GetProperties()[W("X-Y ")] = W("1");
             },
             "A key cannot begin or end with a blank or contain"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            WithStore([&](KelvoTest::DsnStore& store) {
                KelvoTest::FrontEndFixture frontEnd;
                Kelvo::Tolva::SetSetupDialogRunner([&](void*, TolvaConfiguration& io_configuration) {
                    c.m_edit(io_configuration);
                    return std::intptr_t(1);
                });
                EXPECT_EQ(0, ConfigDSNFromAnsi(&Window, ODBC_ADD_DSN, "Test Driver", "DSN=lists\0Host=h\0"));
                Kelvo::Tolva::SetSetupDialogRunner(nullptr);
                unsigned int code = 0;
                EXPECT_THAT(LastInstallerError(code), HasSubstr(c.m_text));
                EXPECT_EQ(8u, code);
                EXPECT_THAT(store.UserIni(), Not(HasSubstr("lists")));
            });
        }
    }

    TEST(TolvaConfigDSNTest, NulIsRefusedWhereverItComesFrom)
    {
        using Kelvo::DriverSupport::DSDSNConfiguration;
        using Kelvo::DriverSupport::DSSetupException;
        const std::u16string nul(1, u'\0');
        struct Case
        {
            std::u16string m_key;
            std::u16string m_value;
            int m_code;
        };
        const Case cases[] = {
            {u"Host", u"a" + nul + u"b", DSSetupException::SETUP_UNSTORABLE_CHARACTER},
            {u"Ho" + nul + u"st", u"v", DSSetupException::SETUP_UNSTORABLE_CHARACTER},
            {u"Host", u"plain", -1},
            // 993 bytes of value with "Host=" make the longest line read back whole.
            {u"Host", std::u16string(993, u'h'), -1},
            {u"Host", std::u16string(331, u'\u4E2D'), -1},
            {u"Host", std::u16string(332, u'\u4E2D'), DSSetupException::SETUP_VALUE_TOO_LONG},
        };
        for (const Case& c : cases)
        {
            const int code = KelvoTest::SetupCode([&] {
                DSDSNConfiguration::CheckStorableEntry(kelvo_wstring(c.m_key), kelvo_wstring(c.m_value), true);
            });
            EXPECT_EQ(c.m_code, code) << c.m_value.size();
        }
        EXPECT_EQ(DSSetupException::SETUP_UNSTORABLE_CHARACTER,
                  KelvoTest::SetupCode([&] { DSDSNConfiguration::CheckDSNName(kelvo_wstring(u"a" + nul)); }));
        // Without the length check (the driver-wide key, which has no line limit).
        const kelvo_wstring longValue(std::u16string(5000, u'h'));
        EXPECT_EQ(-1, KelvoTest::SetupCode(
                          [&] { DSDSNConfiguration::CheckStorableEntry(kelvo_wstring(u"Host"), longValue, false); }));
    }

    TEST(TolvaConfigDSNTest, TheLongestStorableValueIsStoredWholeAndSavedAgain)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            const std::string value(993, 'h');
            const std::string list = AttributeList({"DSN=long", "Host=" + value});
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
            EXPECT_THAT(store.UserIni(), HasSubstr("Host=" + value + "\n"));
            // Read back whole, so a later configure saves it again.
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_CONFIG_DSN, "Test Driver", "DSN=long\0Port=5\0"));
            EXPECT_THAT(store.UserIni(), HasSubstr("Host=" + value + "\n"));
            EXPECT_THAT(store.UserIni(), HasSubstr("Port=5"));
        });
    }

    TEST(TolvaConfigDSNTest, AnEncryptedTokenIsStoredWholeOrRefusedNeverCut)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
            // Its encrypted form is well over twice as long as the token.
            std::string list =
                AttributeList({"DSN=tok", "AuthMech=11", "Auth_Flow=0", "Auth_AccessToken=" + std::string(800, 't')});
            EXPECT_EQ(0, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
            unsigned int code = 0;
            EXPECT_THAT(LastInstallerError(code), HasSubstr("The value is too long to be stored whole"));
            EXPECT_EQ(8u, code);
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("[tok]")));

            list =
                AttributeList({"DSN=tok", "AuthMech=11", "Auth_Flow=0", "Auth_AccessToken=" + std::string(300, 't')});
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
            EXPECT_THAT(store.UserIni(), HasSubstr("[tok]"));
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("ttttt")));
            // Stored whole: read back, decrypted and saved again.
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_CONFIG_DSN, "Test Driver", "DSN=tok\0Port=5\0"));
            EXPECT_THAT(store.UserIni(), HasSubstr("Port=5"));
        });
    }

    TEST(TolvaConfigDSNTest, AKeyFolderOthersMayChangeIsTheReasonGiven)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            const char* const withPassword = "DSN=k\0AuthMech=3\0UID=u\0PWD=secret\0";
            KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
            std::filesystem::create_directories(store.Hives().UserFolder());
            std::filesystem::permissions(store.Hives().UserFolder(), std::filesystem::perms(0755));
            EXPECT_EQ(0, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", withPassword));
            unsigned int code = 0;
            const std::string text = LastInstallerError(code);
            EXPECT_EQ(11u, code);
            EXPECT_THAT(text, HasSubstr("Request failed. "));
            EXPECT_THAT(text, HasSubstr("is not a folder of its owner alone"));
            EXPECT_THAT(text, Not(HasSubstr("secret")));
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("[k]")));

            std::filesystem::permissions(store.Hives().UserFolder(), std::filesystem::perms(0700));
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", withPassword));
            EXPECT_THAT(store.UserIni(), HasSubstr("[k]"));
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("secret")));
        });
    }

    TEST(TolvaConfigDSNTest, ASecretTheSaveLeavesOutIsAWarning)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            const char* const withPassword = "DSN=s\0AuthMech=3\0UID=u\0PWD=secret\0";
            KelvoTest::DsnStore::SetConfigMode(ODBC_SYSTEM_DSN);
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", withPassword));
            unsigned int code = 0;
            const std::string text = LastInstallerError(code);
            EXPECT_EQ(static_cast<unsigned int>(ODBC_ERROR_GENERAL_ERR), code);
            EXPECT_THAT(text, HasSubstr("Warning: the value of PWD was not saved"));
            EXPECT_THAT(store.SystemIni(), HasSubstr("[s]"));
            EXPECT_THAT(store.SystemIni(), Not(HasSubstr("secret")));
        });
    }

    /// Every message the installer holds, as "code:text", in its order.
    std::vector<std::string> InstallerMessages()
    {
        std::vector<std::string> messages;
        void* const library = dlopen("libodbcinst.so.2", RTLD_NOW);
        if (nullptr == library)
        {
            return messages;
        }
        using InstallerError = short (*)(unsigned short, unsigned int*, char*, unsigned short, unsigned short*);
        const auto read = reinterpret_cast<InstallerError>(dlsym(library, "SQLInstallerError"));
        for (unsigned short record = 1; (nullptr != read) && (record <= 8); ++record)
        {
            char text[512] = {};
            unsigned short length = 0;
            unsigned int code = 0;
            const short result = read(record, &code, text, sizeof(text), &length);
            if ((SQL_NO_DATA == result) || (result < 0))
            {
                break;
            }
            messages.push_back(std::to_string(code) + ":" + text);
        }
        return messages;
    }

    /// The section as the driver manager's installer reads it back (its current mode's file).
    std::map<std::string, std::string> StoredSection(const std::string& in_dsn)
    {
        Kelvo::DSI::DSIConnSettingRequestMap stored;
        Kelvo::DSI::ODBCIniReader::GetKeyValuePairs(Kelvo::DSI::ODBCIniReader::ODBC_INI, W(in_dsn), stored, nullptr);
        std::map<std::string, std::string> section;
        for (const auto& [key, value] : stored)
        {
            section[key.GetAsUTF8()] = value.GetWString().GetAsUTF8();
        }
        return section;
    }

    /// What a configure request of the DSN loads (stored secrets decrypted).
    std::string LoadedValue(const std::string& in_dsn, const std::string& in_key)
    {
        TolvaConfiguration configuration(W("Test Driver"), TolvaConfiguration::REQUEST_CONFIG_DSN, nullptr, true);
        configuration.Load(KelvoTest::Attributes({"DSN=" + in_dsn}));
        return KelvoTest::U8(configuration.GetValue(W(in_key)));
    }

    struct SecretAlias
    {
        std::string m_key;
        std::string m_alias;
    };

    /// Every alias the connection reads for a key the setup keeps only encrypted (an alias
    /// that is itself such a key keeps its own rule).
    std::vector<SecretAlias> SecretAliases()
    {
        TolvaConfiguration configuration(W("Test Driver"), TolvaConfiguration::REQUEST_ADD_DSN, nullptr, true);
        const std::vector<kelvo_wstring> keys = configuration.GetSecretKeys();
        const auto isSecretKey = [&](const char16_t* in_name) {
            for (const kelvo_wstring& key : keys)
            {
                if (key.CaseInsensitiveEquals(kelvo_wstring(in_name)))
                {
                    return true;
                }
            }
            return false;
        };
        std::vector<SecretAlias> aliases;
        for (const auto table : {Kelvo::Tolva::TolvaUtils::GetConnectionSettingAliases(),
                                 Kelvo::Tolva::TolvaUtils::GetClientCredentialsSettingAliases()})
        {
            for (const Kelvo::Tolva::TolvaSettingAlias& alias : table)
            {
                if (isSecretKey(alias.m_key) && !isSecretKey(alias.m_alias))
                {
                    aliases.push_back(
                        {kelvo_wstring(alias.m_key).GetAsUTF8(), kelvo_wstring(alias.m_alias).GetAsUTF8()});
                }
            }
        }
        return aliases;
    }

    bool HoldsText(const std::map<std::string, std::string>& in_section, const std::string& in_text)
    {
        for (const auto& [key, value] : in_section)
        {
            if ((std::string::npos != key.find(in_text)) || (std::string::npos != value.find(in_text)))
            {
                return true;
            }
        }
        return false;
    }

    bool HasKey(const std::map<std::string, std::string>& in_section, const std::string& in_key)
    {
        for (const auto& [key, value] : in_section)
        {
            if (kelvo_wstring(W(key)).CaseInsensitiveEquals(W(in_key)))
            {
                return true;
            }
        }
        return false;
    }

    TEST(TolvaConfigDSNTest, ASecretUnderAnotherNameTheConnectionReadsFollowsTheRuleOfItsKey)
    {
        const std::string secret = "Pw-Secret-4711";
        WithStore([&](KelvoTest::DsnStore&) {
            const std::vector<SecretAlias> aliases = SecretAliases();
            // PWD's Password and ClientPrivateKeyPWD's ClientPrivateKeyPassword at least.
            ASSERT_GE(aliases.size(), 2u);
            for (const SecretAlias& alias : aliases)
            {
                SCOPED_TRACE(alias.m_alias + " for " + alias.m_key);
                // A user DSN: encrypted as the key it stands for, and read back as the secret.
                KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
                std::string list = AttributeList({"DSN=u", "AuthMech=3", "UID=u", alias.m_alias + "=" + secret});
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                std::map<std::string, std::string> section = StoredSection("u");
                EXPECT_TRUE(HasKey(section, "AuthMech")) << "the DSN was written";
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_FALSE(HasKey(section, alias.m_alias));
                EXPECT_FALSE(HasKey(section, alias.m_key)) << "only its encrypted form";
                EXPECT_EQ(secret, LoadedValue("u", alias.m_key));

                // Given under both names: the key's value, as the connection reads it; the
                // other name is gone.
                list = AttributeList({"DSN=b", "AuthMech=3", alias.m_key + "=" + secret, alias.m_alias + "=Other-1"});
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                section = StoredSection("b");
                EXPECT_FALSE(HoldsText(section, "Other-1"));
                EXPECT_FALSE(HasKey(section, alias.m_alias));
                EXPECT_EQ(secret, LoadedValue("b", alias.m_key));

                // A system DSN: left out, with the warning of the key it stands for.
                KelvoTest::DsnStore::SetConfigMode(ODBC_SYSTEM_DSN);
                list = AttributeList({"DSN=s", "AuthMech=3", "UID=u", alias.m_alias + "=" + secret});
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                const std::string warning = "1:Warning: the value of " + alias.m_key + " was not saved";
                EXPECT_THAT(InstallerMessages(), ::testing::Contains(HasSubstr(warning)));
                section = StoredSection("s");
                EXPECT_TRUE(HasKey(section, "AuthMech")) << "the DSN was written";
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_FALSE(HasKey(section, alias.m_alias));
            }
        });
    }

    TEST(TolvaConfigDSNTest, EverySecretOfTheKeyTableIsStoredUnderItsEncryptedKeyAndItsAliasesAreWalked)
    {
        const std::string secret = "Row-Secret-4711";
        WithStore([&](KelvoTest::DsnStore&) {
            const std::vector<SecretAlias> walked = SecretAliases();
            TolvaConfiguration configuration(W("Test Driver"), TolvaConfiguration::REQUEST_ADD_DSN, nullptr, true);
            const std::vector<kelvo_wstring> pageKeys = configuration.GetSecretKeys();
            std::size_t stored = 0;
            for (const Kelvo::Tolva::TolvaSettingKey* const key : Kelvo::Tolva::GetTolvaSettingKeys())
            {
                SCOPED_TRACE(key->Utf8Name());
                bool isPageKey = false;
                for (const kelvo_wstring& pageKey : pageKeys)
                {
                    isPageKey = isPageKey || pageKey.CaseInsensitiveEquals(key->Name());
                }
                EXPECT_EQ(isPageKey, nullptr != key->m_encryptedKey) << "kept encrypted by a page of the DSN";
                if (nullptr == key->m_encryptedKey)
                {
                    continue;
                }
                EXPECT_TRUE(key->IsSecret());
                ++stored;
                const std::string encrypted = kelvo_wstring(key->m_encryptedKey).GetAsUTF8();
                KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
                const std::string list =
                    AttributeList({"DSN=r", "AuthMech=3", "UID=u", key->Utf8Name() + "=" + secret});
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                const std::map<std::string, std::string> section = StoredSection("r");
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_TRUE(HasKey(section, encrypted)) << "under " << encrypted;
                EXPECT_EQ(secret, LoadedValue("r", key->Utf8Name()));
                // Every other name of the secret goes through the alias walk above.
                for (const char16_t* const alias : key->m_aliases)
                {
                    const std::string name = kelvo_wstring(alias).GetAsUTF8();
                    bool isWalked = false;
                    for (const SecretAlias& entry : walked)
                    {
                        isWalked = isWalked || ((entry.m_key == key->Utf8Name()) && (entry.m_alias == name));
                    }
                    EXPECT_TRUE(isWalked) << name;
                }
            }
            EXPECT_EQ(pageKeys.size(), stored);
        });
    }

    TEST(TolvaConfigDSNTest, ASecretStoredUnderAnotherNameIsMovedToItsKeyWhenConfigured)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
            store.WriteUserIni("[ODBC Data Sources]\nold=Test Driver\n\n[old]\nDriver=Test Driver\nAuthMech=3\n"
                               "Password=Pw-Secret-4711\n");
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_CONFIG_DSN, "Test Driver", "DSN=old\0Port=5\0"));
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("Pw-Secret-4711")));
            EXPECT_THAT(store.UserIni(), Not(HasSubstr("Password")));
            EXPECT_THAT(store.UserIni(), HasSubstr("Port=5"));
            EXPECT_EQ("Pw-Secret-4711", LoadedValue("old", "PWD"));
        });
    }

    /// The keys the installer's messages say were left out ("was not saved") or stored in
    /// clear ("was saved in clear").
    std::vector<std::string> WarnedKeys(const std::string& in_what)
    {
        std::vector<std::string> warned;
        const std::string start = "1:Warning: the value of ";
        for (const std::string& message : InstallerMessages())
        {
            const std::size_t end = message.find(" " + in_what);
            if ((std::string::npos != end) && (0 == message.rfind(start, 0)))
            {
                warned.push_back(message.substr(start.size(), end - start.size()));
            }
        }
        return warned;
    }

    TEST(TolvaConfigDSNTest, EverySecretIsStoredEncryptedInAUserDsnAndNeverInClearInASystemDsn)
    {
        const std::string secret = "Sx-secret-4711";
        struct Secret
        {
            std::string m_key;
            std::string m_encryptedKey;
        };
        // Every secret row the DSN keeps, and the property lists' secrets.
        std::vector<Secret> secrets{{"SSP_fs.s3a.secret.key", "Encrypted_SSP_fs.s3a.secret.key"},
                                    {"http.header.Authorization", "Encrypted_http.header.Authorization"}};
        for (const Kelvo::Tolva::TolvaSettingKey* const key : Kelvo::Tolva::GetTolvaSettingKeys())
        {
            if (nullptr != key->m_encryptedKey)
            {
                secrets.push_back({key->Utf8Name(), kelvo_wstring(key->m_encryptedKey).GetAsUTF8()});
            }
        }
        ASSERT_GE(secrets.size(), 12u);
        for (const Secret& entry : secrets)
        {
            SCOPED_TRACE(entry.m_key);
            const std::string list =
                AttributeList({"DSN=c", "Host=h", "AuthMech=11", "Auth_Flow=2", entry.m_key + "=" + secret});
            WithStore([&](KelvoTest::DsnStore& store) {
                // A user DSN: encrypted, no message, read back as given by a configure request.
                KelvoTest::DsnStore::SetConfigMode(ODBC_USER_DSN);
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                EXPECT_THAT(WarnedKeys("was"), ::testing::IsEmpty());
                std::map<std::string, std::string> section = StoredSection("c");
                EXPECT_TRUE(HasKey(section, "Host")) << "the DSN was written";
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_FALSE(HasKey(section, entry.m_key));
                EXPECT_TRUE(HasKey(section, entry.m_encryptedKey));
                EXPECT_EQ(secret, LoadedValue("c", entry.m_key));
                // Configured again: still only encrypted.
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_CONFIG_DSN, "Test Driver", "DSN=c\0Port=7\0"));
                section = StoredSection("c");
                EXPECT_EQ("7", section["Port"]);
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_FALSE(HasKey(section, entry.m_key));
                EXPECT_EQ(secret, LoadedValue("c", entry.m_key));
                EXPECT_THAT(store.UserIni(), Not(HasSubstr(secret)));

                // A system DSN: left out, and told.
                KelvoTest::DsnStore::SetConfigMode(ODBC_SYSTEM_DSN);
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                EXPECT_THAT(WarnedKeys("was not saved"), ::testing::ElementsAre(entry.m_key));
                EXPECT_THAT(WarnedKeys("was saved in clear"), ::testing::IsEmpty());
                section = StoredSection("c");
                EXPECT_TRUE(HasKey(section, "Host")) << "the DSN was written";
                EXPECT_FALSE(HoldsText(section, secret));
                EXPECT_FALSE(HasKey(section, entry.m_key));
                EXPECT_FALSE(HasKey(section, entry.m_encryptedKey));
                EXPECT_THAT(store.SystemIni(), Not(HasSubstr(secret)));
            });
        }
    }

    TEST(TolvaConfigDSNTest, KeysThatOnlyReadAsSecretsAreToldOfInASystemDsn)
    {
        struct Case
        {
            const char* m_name;
            unsigned short m_mode;
            std::vector<std::string> m_entries;
            std::vector<std::string> m_warned;
        };
        const Case cases[] = {
            {"a system DSN", ODBC_SYSTEM_DSN, {"DSN=c", "MyToken=t0k3n", "SSP_spark.app.name=x", "Host=h"}, {"MyToken"}},
            {"a user DSN", ODBC_USER_DSN, {"DSN=c", "MyToken=t0k3n", "Host=h"}, {}},
            {"a system DSN without them", ODBC_SYSTEM_DSN, {"DSN=c", "Host=h", "SSP_spark.app.name=x"}, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            WithStore([&](KelvoTest::DsnStore&) {
                KelvoTest::DsnStore::SetConfigMode(c.m_mode);
                const std::string list = AttributeList(c.m_entries);
                EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", list.c_str()));
                EXPECT_THAT(WarnedKeys("was saved in clear"), ::testing::UnorderedElementsAreArray(c.m_warned));
                EXPECT_THAT(WarnedKeys("was not saved"), ::testing::IsEmpty());
                std::map<std::string, std::string> section = StoredSection("c");
                EXPECT_TRUE(HasKey(section, "Host")) << "the DSN was written";
                EXPECT_EQ(HasKey(section, "SSP_spark.app.name"),
                          std::find(c.m_entries.begin(), c.m_entries.end(), "SSP_spark.app.name=x") != c.m_entries.end())
                    << "a property that is no secret is stored as given";
            });
        }
    }

    TEST(TolvaConfigDSNTest, BlanksInsideANameOrAKeyAreReadBackAsWritten)
    {
        WithStore([](KelvoTest::DsnStore& store) {
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_ADD_DSN, "Test Driver", "DSN=my dsn\0Key With Blanks=v w\0"));
            EXPECT_EQ("v w", StoredSection("my dsn")["Key With Blanks"]);
            EXPECT_EQ(1, ConfigDSNFromAnsi(nullptr, ODBC_CONFIG_DSN, "Test Driver", "DSN=my dsn\0Port=7\0"));
            EXPECT_EQ("7", StoredSection("my dsn")["Port"]);
            const std::string ini = store.UserIni();
            EXPECT_EQ(ini.find("[my dsn]"), ini.rfind("[my dsn]")) << "one section\n" << ini;
        });
    }
}
