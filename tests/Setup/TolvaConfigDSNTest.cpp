#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <odbcinst.h>

#include <optional>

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
                // The installer's own refusal of the empty name comes first.
                {ODBC_ADD_DSN, "Host=h\0", 9, "Invalid DSN"},
                {ODBC_ADD_DSN, "\0", 9, "Invalid DSN"},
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
}
