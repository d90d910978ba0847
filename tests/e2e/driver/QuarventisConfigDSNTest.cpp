// The driver's ConfigDSN as applications reach it: SQLConfigDataSource of the installer
// library, which finds the driver through Setup= in odbcinst.ini. Each run is a process of its
// own (the installer reads its folders once per process), over a configuration folder of the
// test's own; the DSN written is then used by isql against the service test server.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

#if defined(KELVO_E2E_RUN_CLIENTS) && defined(KELVO_SERVICE_TEST_SERVER_PROGRAM)
    /// A folder with the driver's registration and empty system and user DSN files; the
    /// driver-wide settings and messages of the shared configuration.
    class DsnFolder
    {
    public:
        explicit DsnFolder(const std::string& in_name)
        {
            E2EConfiguration& config = QuarventisConfiguration();
            m_folder = config.Folder() / in_name;
            std::filesystem::create_directories(m_folder);
            std::filesystem::copy_file(config.Folder() / "odbcinst.ini", m_folder / "odbcinst.ini",
                                       std::filesystem::copy_options::overwrite_existing);
            config.Write(std::filesystem::relative(m_folder / "odbc.ini", config.Folder()).string(), "");
            config.Write(std::filesystem::relative(m_folder / "user.ini", config.Folder()).string(), "");
            m_variables = config.Variables();
            m_variables["ODBCSYSINI"] = m_folder.string();
            m_variables["ODBCINSTINI"] = "odbcinst.ini";
            m_variables["ODBCINI"] = (m_folder / "user.ini").string();
        }

        /// One process making the calls: form, request, driver, attributes (";" between
        /// entries) for each; its output.
        std::string Configure(const std::vector<std::string>& in_calls) const
        {
            std::vector<std::string> arguments = {"/usr/bin/python3", KELVO_E2E_CONFIG_DSN_SCRIPT};
            arguments.insert(arguments.end(), in_calls.begin(), in_calls.end());
            return RunProcess(arguments, m_variables).m_output;
        }

        std::string SystemIni() const
        {
            return E2EConfiguration::Read(m_folder / "odbc.ini");
        }

        std::string UserIni() const
        {
            return E2EConfiguration::Read(m_folder / "user.ini");
        }

        void SetVariable(const std::string& in_name, const std::string& in_value)
        {
            m_variables[in_name] = in_value;
        }

        const std::map<std::string, std::string>& Variables() const
        {
            return m_variables;
        }

    private:
        std::filesystem::path m_folder;
        std::map<std::string, std::string> m_variables;
    };

    bool Has(const std::string& in_text, const std::string& in_part)
    {
        return std::string::npos != in_text.find(in_part);
    }

    TEST(QuarventisConfigDSNTest, SQLConfigDataSourceRequests)
    {
        const DsnFolder folder("configdsn-requests");
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_call;
            const char* m_output;
            const char* m_inSystem;
            const char* m_notInSystem;
            const char* m_inUser;
            const char* m_notInUser;
        };
        // Run in order: each case sees what the ones before it wrote.
        const Case cases[] = {
            {"a system DSN reaches the driver as an add in the system mode",
             {"A", "4", "Quarventis", "DSN=cfg_sys;Host=h1;Port=1"}, "result=1", "[cfg_sys]", nullptr, nullptr, "cfg_sys"},
            {"a user DSN lands in the user file", {"A", "1", "Quarventis", "DSN=cfg_user;Host=h2;Description=\xE4\xB8\xAD"},
             "result=1", nullptr, "cfg_user", "[cfg_user]", nullptr},
            {"the text is UTF-8", {"A", "2", "Quarventis", "DSN=cfg_user;Port=2"}, "result=1", nullptr, nullptr,
             "Description=\xE4\xB8\xAD", nullptr},
            {"configure keeps what it was not given and stores what it was", {"A", "2", "Quarventis", "DSN=cfg_user;Port=3"},
             "result=1", nullptr, nullptr, "Host=h2", "Port=2"},
            {"a wide request arrives as the narrow one", {"W", "5", "Quarventis", "DSN=cfg_sys;Port=4"}, "result=1",
             "Port=4", "Port=1", nullptr, nullptr},
            {"remove", {"A", "3", "Quarventis", "DSN=cfg_user"}, "result=1", nullptr, nullptr, nullptr, "cfg_user"},
            {"an unknown request", {"A", "7", "Quarventis", "DSN=cfg_sys"}, "error=5:Invalid type of request.", "[cfg_sys]",
             nullptr, nullptr, nullptr},
            {"a forbidden character",
             {"A", "1", "Quarventis", "DSN=a[b;Host=h"},
             "error=11:Data Source Name value cannot contain any of the following characters: []{}(),;?*=!@\\", nullptr,
             "a[b", nullptr, "a[b"},
            {"an empty name", {"A", "1", "Quarventis", "Host=nameless"}, "result=0", nullptr, "nameless", nullptr, "nameless"},
            {"system remove", {"A", "6", "Quarventis", "DSN=cfg_sys"}, "result=1", nullptr, "cfg_sys", nullptr, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string output = folder.Configure(c.m_call);
            EXPECT_TRUE(Has(output, c.m_output)) << output;
            const std::string system = folder.SystemIni();
            const std::string user = folder.UserIni();
            if (nullptr != c.m_inSystem)
            {
                EXPECT_TRUE(Has(system, c.m_inSystem)) << system;
            }
            if (nullptr != c.m_notInSystem)
            {
                EXPECT_FALSE(Has(system, c.m_notInSystem)) << system;
            }
            if (nullptr != c.m_inUser)
            {
                EXPECT_TRUE(Has(user, c.m_inUser)) << user;
            }
            if (nullptr != c.m_notInUser)
            {
                EXPECT_FALSE(Has(user, c.m_notInUser)) << user;
            }
        }
    }

    TEST(QuarventisConfigDSNTest, WhatTheStoreCannotHoldIsRefusedAndTold)
    {
        DsnFolder folder("configdsn-refusals");
        const std::string lineBreak = "Data source names, keys and values cannot contain a line break (CR or LF)";
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_call;
            std::string m_output;
            const char* m_notInUser;
        };
        const Case cases[] = {
            {"a value starting another data source",
             {"A", "1", "Quarventis", "DSN=p1;Host=h\n[evil]\nDriver=/tmp/any.so"}, "error=8:" + lineBreak, "evil"},
            {"a key adding another key", {"A", "1", "Quarventis", "DSN=p2;Bad\nKey=v"}, "error=8:" + lineBreak,
             "Key=v"},
            {"the same through the wide call", {"W", "1", "Quarventis", "DSN=p3;Host=h\r\n[evil]"},
             "error=8:" + lineBreak, "evil"},
            {"a value the installer would cut", {"A", "1", "Quarventis", "DSN=p4;Host=" + std::string(70000, 'h')},
             "error=8:The value is too long to be stored whole", "hhh"},
            {"an empty name", {"A", "1", "Quarventis", "DSN=;Host=h"}, "error=9:The data source name is empty.",
             "Host=h"},
            {"a name of 300 characters", {"A", "1", "Quarventis", "DSN=" + std::string(300, 'n') + ";Host=h"},
             "error=9:The data source name is longer than 32 bytes.", "Host=h"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string output = folder.Configure(c.m_call);
            EXPECT_TRUE(Has(output, "result=0")) << output;
            EXPECT_TRUE(Has(output, c.m_output)) << output;
            EXPECT_FALSE(Has(folder.UserIni(), c.m_notInUser)) << folder.UserIni();
            EXPECT_FALSE(Has(folder.UserIni(), "[p")) << "nothing is written\n" << folder.UserIni();
        }
    }

    TEST(QuarventisConfigDSNTest, PasswordsThatAreNotStoredAreTold)
    {
        DsnFolder folder("configdsn-passwords");
        // A system DSN keeps no password it cannot encrypt for everyone: a warning beside
        // the success.
        std::string output =
            folder.Configure({"A", "4", "Quarventis", "DSN=sys_pwd;Host=h;AuthMech=3;UID=u;PWD=secret"});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_TRUE(Has(output, "error=1:Warning: the value of PWD was not saved")) << output;
        EXPECT_TRUE(Has(folder.SystemIni(), "[sys_pwd]")) << folder.SystemIni();
        EXPECT_FALSE(Has(folder.SystemIni(), "secret")) << folder.SystemIni();

        // A user DSN's password is encrypted with a key kept in a folder of the user's alone;
        // a folder others may read is the reason given, not a bare failure.
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("configdsn-xdg-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "kelvo");
        std::filesystem::permissions(home / "kelvo", std::filesystem::perms(0755));
        folder.SetVariable("XDG_CONFIG_HOME", home.string());
        output = folder.Configure({"A", "1", "Quarventis", "DSN=user_pwd;Host=h;AuthMech=3;UID=u;PWD=secret"});
        EXPECT_TRUE(Has(output, "result=0")) << output;
        EXPECT_TRUE(Has(output, "error=11:Request failed. ")) << output;
        EXPECT_TRUE(Has(output, "is not a folder of its owner alone")) << output;
        EXPECT_FALSE(Has(output, "secret")) << output;
        EXPECT_FALSE(Has(folder.UserIni(), "user_pwd")) << folder.UserIni();

        std::filesystem::permissions(home / "kelvo", std::filesystem::perms(0700));
        output = folder.Configure({"A", "1", "Quarventis", "DSN=user_pwd;Host=h;AuthMech=3;UID=u;PWD=secret"});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_FALSE(Has(output, "error=")) << output;
        EXPECT_TRUE(Has(folder.UserIni(), "[user_pwd]")) << folder.UserIni();
        EXPECT_FALSE(Has(folder.UserIni(), "secret")) << folder.UserIni();
        std::filesystem::remove_all(home);
    }

    /// The driver manager's own reading of the configuration: every data source it lists,
    /// or the entries of one.
    std::string ListedByDriverManager(const DsnFolder& in_folder, const std::string& in_dsn = std::string())
    {
        std::vector<std::string> arguments = {"odbcinst", "-q", "-s"};
        if (!in_dsn.empty())
        {
            arguments.insert(arguments.end(), {"-n", in_dsn});
        }
        return RunProcess(arguments, in_folder.Variables()).m_output;
    }

    TEST(QuarventisConfigDSNTest, SecretsGivenUnderTheirAliasesAreStoredAsTheirKeys)
    {
        DsnFolder folder("configdsn-aliases");
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("configdsn-alias-xdg-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home / "kelvo");
        std::filesystem::permissions(home / "kelvo", std::filesystem::perms(0700));
        folder.SetVariable("XDG_CONFIG_HOME", home.string());
        const std::string secrets =
            "Host=h;AuthMech=3;UID=u;Password=Pw-Secret-4711;ClientPrivateKeyPassword=Key-Secret-0815";

        // A system DSN keeps neither, under either name, and says so under the key's name.
        std::string output = folder.Configure({"A", "4", "Quarventis", "DSN=alias_sys;" + secrets});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_TRUE(Has(output, "error=1:Warning: the value of PWD was not saved")) << output;
        EXPECT_TRUE(Has(output, "error=1:Warning: the value of ClientPrivateKeyPWD was not saved")) << output;
        std::string listed = ListedByDriverManager(folder, "alias_sys");
        EXPECT_TRUE(Has(listed, "[alias_sys]")) << listed;
        for (const char* part : {"Pw-Secret-4711", "Key-Secret-0815", "Password", "PWD="})
        {
            EXPECT_FALSE(Has(folder.SystemIni(), part)) << part << "\n" << folder.SystemIni();
            EXPECT_FALSE(Has(listed, part)) << part << "\n" << listed;
        }

        // A user DSN keeps them encrypted under the keys they stand for, and nothing in clear.
        output = folder.Configure({"A", "1", "Quarventis", "DSN=alias_user;" + secrets});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_FALSE(Has(output, "error=")) << output;
        listed = ListedByDriverManager(folder, "alias_user");
        EXPECT_TRUE(Has(listed, "EncryptedPWD=")) << listed;
        EXPECT_TRUE(Has(listed, "EncryptedClientPrivateKeyPWD=")) << listed;
        for (const char* part : {"Pw-Secret-4711", "Key-Secret-0815", "Password"})
        {
            EXPECT_FALSE(Has(folder.UserIni(), part)) << part << "\n" << folder.UserIni();
        }

        // The property lists' secrets: left out of a system DSN, with the warning; encrypted
        // in a user DSN, under their keys behind "Encrypted_".
        const std::string properties =
            "Host=h;SSP_spark.client.secret=Ssp-Secret-31;http.header.Authorization=Bearer Hdr-Secret-32";
        output = folder.Configure({"A", "4", "Quarventis", "DSN=alias_ssp;" + properties});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_TRUE(Has(output, "error=1:Warning: the value of SSP_spark.client.secret was not saved")) << output;
        EXPECT_TRUE(Has(output, "error=1:Warning: the value of http.header.Authorization was not saved")) << output;
        EXPECT_FALSE(Has(output, "saved in clear")) << output;
        listed = ListedByDriverManager(folder, "alias_ssp");
        EXPECT_TRUE(Has(listed, "[alias_ssp]")) << listed;
        for (const char* part : {"Ssp-Secret-31", "Hdr-Secret-32", "client.secret", "Authorization"})
        {
            EXPECT_FALSE(Has(folder.SystemIni(), part)) << part << "\n" << folder.SystemIni();
        }
        output = folder.Configure({"A", "1", "Quarventis", "DSN=alias_ssp_user;" + properties});
        EXPECT_TRUE(Has(output, "result=1")) << output;
        EXPECT_FALSE(Has(output, "error=")) << output;
        listed = ListedByDriverManager(folder, "alias_ssp_user");
        EXPECT_TRUE(Has(listed, "Encrypted_SSP_spark.client.secret=")) << listed;
        EXPECT_TRUE(Has(listed, "Encrypted_http.header.Authorization=")) << listed;
        for (const char* part : {"Ssp-Secret-31", "Hdr-Secret-32"})
        {
            EXPECT_FALSE(Has(folder.UserIni(), part)) << part << "\n" << folder.UserIni();
        }
        std::filesystem::remove_all(home);
    }

    TEST(QuarventisConfigDSNTest, NamesAndKeysTheInstallerWouldChangeAreRefused)
    {
        DsnFolder folder("configdsn-blanks");
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_call;
            const char* m_output;
        };
        const Case cases[] = {
            {"a blank, then a section, in a user DSN", {"A", "1", "Quarventis", "DSN=k1;Host=h; [evil]=x"},
             "error=8:Data source names, keys and values cannot contain a line break"},
            {"a tab, then a section, in a system DSN", {"A", "4", "Quarventis", "DSN=k2;Host=h;\t[evil]=x"},
             "error=8:Data source names, keys and values cannot contain a line break"},
            {"a key ending with a blank", {"W", "1", "Quarventis", "DSN=k3;Host =h"},
             "error=8:A key cannot begin or end with a blank"},
            {"a name beginning with a blank", {"A", "1", "Quarventis", "DSN= lead;Host=h;Port=1;AuthMech=0"},
             "error=9:The data source name cannot begin or end with a blank"},
            {"a system name ending with a tab", {"A", "4", "Quarventis", "DSN=lead\t;Host=h"},
             "error=9:The data source name cannot begin or end with a blank"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::string output = folder.Configure(c.m_call);
            EXPECT_TRUE(Has(output, "result=0")) << output;
            EXPECT_TRUE(Has(output, c.m_output)) << output;
            const std::string listed = ListedByDriverManager(folder);
            EXPECT_FALSE(Has(listed, "[evil]")) << listed;
            EXPECT_FALSE(Has(listed, "[lead]")) << listed;
            EXPECT_FALSE(Has(listed, "[k")) << "nothing is written\n" << listed;
        }
        EXPECT_EQ("", folder.UserIni());
        EXPECT_EQ("", folder.SystemIni());
    }

    TEST(QuarventisConfigDSNTest, TheDsnWrittenConnectsWithIsql)
    {
        const DsnFolder folder("configdsn-isql");
        const ServiceServerProcess server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509);
        const std::string output = folder.Configure(
            {"A", "4", "Quarventis",
             "DSN=cfg_isql;Host=127.0.0.1;Port=" + std::to_string(server.Port()) + ";AuthMech=0;ThriftTransport=0"});
        ASSERT_TRUE(Has(output, "result=1")) << output;
        const std::string ini = folder.SystemIni();
        EXPECT_TRUE(Has(ini, "Driver=Quarventis")) << ini;
        EXPECT_TRUE(Has(ini, "SocketTimeout=60")) << "the driver's defaults are written with the DSN\n" << ini;

        const ProcessResult isql = RunProcess({"isql", "-b", "-v", "cfg_isql"}, folder.Variables(), "");
        EXPECT_EQ(0, isql.m_status) << isql.m_output;
        EXPECT_FALSE(Has(isql.m_output, "[ISQL]ERROR")) << isql.m_output;
    }
#endif
}
