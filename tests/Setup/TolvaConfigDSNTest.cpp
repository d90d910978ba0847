#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <odbcinst.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <string>

#include "Core/TolvaDriver.h"
#include "DSI/SharedSingletonManager.h"
#include "Setup/TolvaConfigDSN.h"
#include "Setup/TolvaConfiguration.h"
#include "Support/PlatformAbstraction/Dialogs/DialogTestSupport.h"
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
                EXPECT_THAT(LastInstallerError(code), HasSubstr("cannot contain a line break"));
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
}
