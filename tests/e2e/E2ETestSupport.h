#pragma once

// Fixtures of the end-to-end tests: a temporary configuration (odbcinst.ini, odbc.ini, the
// driver-wide settings and the message files) that the driver manager and the test data
// source read, the driver's logs, and helpers for calls through libodbc. The test programs
// link libodbc only: the driver is reached through the driver manager, as applications
// reach it.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessThreads.h"

namespace KelvoE2ETest
{
    /// The SQLSTATE, native code and text of one diagnostic record.
    struct DiagRecord
    {
        std::string m_state;
        SQLINTEGER m_native = 0;
        std::string m_text;
    };

    /// The driver names the configuration registers, one for each way the driver manager
    /// treats a driver.
    inline constexpr const char* DRIVER_DEFAULT = "KelvoE2E";        ///< Threading=0, never unloaded
    inline constexpr const char* DRIVER_SERIALISED = "KelvoE2ESerial"; ///< Threading=3
    inline constexpr const char* DRIVER_UNLOADED = "KelvoE2EUnload";  ///< DontDLClose=0
    inline constexpr const char* DRIVER_POOLED = "KelvoE2EPooled";    ///< CPTimeout=60

    /// The password and the extra secret the default fixture scripts.
    inline constexpr const char* PASSWORD = "s3cret-Pa55";
    inline constexpr const char* ACCESS_TOKEN = "tok-7f3a9c-e2e";

    /// A temporary folder with the configuration, pointed at by ODBCSYSINI, ODBCINI and
    /// XDG_CONFIG_HOME for the life of the object. The driver manager keeps what it read of
    /// the ini files for the rest of the process, so a process has one configuration
    /// (Shared) and tests change only the fixture file, which the data source reads at each
    /// connect. Data sources: "e2e" (default driver), "e2e_serial", "e2e_unload",
    /// "e2e_pooled", each with the default fixture file. in_pooling writes Pooling=Yes.
    class E2EConfiguration
    {
    public:
        /// in_pooling: Pooling=Yes in [ODBC]. in_setVariables: point this process at the
        /// configuration (otherwise only child processes are, through Variables()).
        explicit E2EConfiguration(bool in_pooling = false, bool in_setVariables = true)
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-e2e-XXXXXX").string();
            if (nullptr == ::mkdtemp(pattern.data()))
            {
                throw std::runtime_error("mkdtemp failed");
            }
            m_folder = pattern;
            std::filesystem::create_directories(LogFolder());
            std::filesystem::create_directories(m_folder / "config" / "kelvo");
            std::filesystem::copy(KELVO_E2E_MESSAGES, m_folder / "messages", std::filesystem::copy_options::recursive);
            Write("config/kelvo/registry.ini", "[SOFTWARE\\Kelvo\\Driver]\nLogLevel=6\nLogPath=" + LogFolder().string() +
                                                   "/\nERRORMESSAGESPATH=" + (m_folder / "messages").string() + "/\n");
            WriteFixture("");
            std::string drivers = in_pooling ? "[ODBC]\nPooling=Yes\n\n" : "";
            const std::pair<const char*, const char*> driverKeys[] = {{DRIVER_DEFAULT, "Threading=0\n"},
                                                                     {DRIVER_SERIALISED, "Threading=3\n"},
                                                                     {DRIVER_UNLOADED, "Threading=0\nDontDLClose=0\n"},
                                                                     {DRIVER_POOLED, "Threading=0\nCPTimeout=60\n"}};
            std::string sources;
            for (const auto& [name, keys] : driverKeys)
            {
                drivers += std::string("[") + name + "]\nDriver=" + KELVO_E2E_DATASOURCE + "\n" + keys + "\n";
            }
            const std::pair<const char*, const char*> dataSources[] = {{"e2e", DRIVER_DEFAULT},
                                                                      {"e2e_serial", DRIVER_SERIALISED},
                                                                      {"e2e_unload", DRIVER_UNLOADED},
                                                                      {"e2e_pooled", DRIVER_POOLED}};
            for (const auto& [name, driver] : dataSources)
            {
                sources += std::string("[") + name + "]\nDriver=" + driver + "\nFixture=" + FixturePath() + "\n\n";
            }
            Write("odbcinst.ini", drivers);
            Write("odbc.ini", sources);
            m_variables = {{"ODBCSYSINI", m_folder.string()},
                           {"ODBCINSTINI", "odbcinst.ini"},
                           {"ODBCINI", (m_folder / "odbc.ini").string()},
                           {"XDG_CONFIG_HOME", (m_folder / "config").string()}};
            for (const auto& [name, value] : m_variables)
            {
                if (!in_setVariables)
                {
                    break;
                }
                const char* previous = std::getenv(name.c_str());
                m_previous.emplace_back(name, (nullptr == previous) ? std::string() : std::string(previous),
                                        nullptr != previous);
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }

        ~E2EConfiguration()
        {
            for (const auto& [name, value, wasSet] : m_previous)
            {
                wasSet ? ::setenv(name.c_str(), value.c_str(), 1) : ::unsetenv(name.c_str());
            }
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }

        /// The configuration of this process, made on first use and removed at exit.
        static E2EConfiguration& Shared()
        {
            static E2EConfiguration* const s_configuration = [] {
                auto* configuration = new E2EConfiguration();
                std::atexit([] { delete &Shared(); });
                return configuration;
            }();
            return *s_configuration;
        }

        /// The default fixture again and an empty journal, for the next test.
        void Reset()
        {
            WriteFixture("");
            Write("journal.txt", "");
        }

        E2EConfiguration(const E2EConfiguration&) = delete;
        E2EConfiguration& operator=(const E2EConfiguration&) = delete;

        /// Replaces the fixture file: the default script followed by the given lines.
        void WriteFixture(const std::string& in_lines)
        {
            Write("fixture.ini", std::string("Required=UID,PWD\nOptional=AccessToken,Database\nSecret=AccessToken\n") +
                                     "Password=" + PASSWORD + "\nJournal=" + JournalPath() + "\n" + in_lines);
        }

        std::filesystem::path Write(const std::string& in_relativePath, const std::string& in_content) const
        {
            const std::filesystem::path path = m_folder / in_relativePath;
            std::ofstream stream(path, std::ios::binary | std::ios::trunc);
            stream << in_content;
            return path;
        }

        static std::string Read(const std::filesystem::path& in_path)
        {
            std::ifstream stream(in_path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }

        /// The lines the test data source wrote to its journal so far.
        std::vector<std::string> Journal() const
        {
            std::vector<std::string> lines;
            std::istringstream stream(Read(JournalPath()));
            for (std::string line; std::getline(stream, line);)
            {
                lines.push_back(line);
            }
            return lines;
        }

        /// Every driver log written so far, one after another.
        std::string Logs() const
        {
            std::string text;
            for (const auto& entry : std::filesystem::directory_iterator(LogFolder()))
            {
                text += Read(entry.path());
            }
            return text;
        }

        std::filesystem::path LogFolder() const
        {
            return m_folder / "logs";
        }

        std::string JournalPath() const
        {
            return (m_folder / "journal.txt").string();
        }

        std::string FixturePath() const
        {
            return (m_folder / "fixture.ini").string();
        }

        const std::filesystem::path& Folder() const
        {
            return m_folder;
        }

        /// The variables the configuration sets, for child processes.
        const std::map<std::string, std::string>& Variables() const
        {
            return m_variables;
        }

    private:
        std::filesystem::path m_folder;
        std::map<std::string, std::string> m_variables;
        std::vector<std::tuple<std::string, std::string, bool>> m_previous;
    };

    /// A test on the process's configuration, reset before the test.
    class E2ETest : public ::testing::Test
    {
    protected:
        E2ETest() : m_config(E2EConfiguration::Shared())
        {
            m_config.Reset();
        }

        E2EConfiguration& m_config;
    };

    /// What a child process did: its exit status (-1 when it did not exit normally) and its
    /// standard output and error, mixed.
    struct ProcessResult
    {
        int m_status = -1;
        std::string m_output;
    };

    /// Runs a program (found on PATH when the name has no '/') with this process's
    /// environment plus the given variables, the input on its standard input, and waits for
    /// it. Never through a shell.
    inline ProcessResult RunProcess(const std::vector<std::string>& in_arguments,
                                    const std::map<std::string, std::string>& in_variables,
                                    const std::string& in_input = std::string())
    {
        const E2EConfiguration& config = E2EConfiguration::Shared();
        static std::atomic<int> s_runs{0};
        const std::string stem = (config.Folder() / ("process-" + std::to_string(s_runs++))).string();
        config.Write(std::filesystem::path(stem + ".in").filename().string(), in_input);
        std::vector<std::string> environment;
        for (char** entry = environ; nullptr != *entry; ++entry)
        {
            const std::string text = *entry;
            if (0 == in_variables.count(text.substr(0, text.find('='))))
            {
                environment.push_back(text);
            }
        }
        for (const auto& [name, value] : in_variables)
        {
            environment.push_back(name + "=" + value);
        }
        std::vector<char*> argv;
        for (const std::string& argument : in_arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
        {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (stem + ".in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (stem + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ProcessResult result;
        if (0 != error)
        {
            result.m_output = "cannot start " + in_arguments[0] + ": " + std::strerror(error);
            return result;
        }
        int status = 0;
        while ((::waitpid(child, &status, 0) < 0) && (EINTR == errno))
        {
        }
        result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.m_output = E2EConfiguration::Read(stem + ".out");
        return result;
    }

    /// The connection string of the default data source with the right credentials.
    inline std::string GoodConnectionString(const std::string& in_dsn = "e2e")
    {
        return "DSN=" + in_dsn + ";UID=alice;PWD=" + PASSWORD + ";AccessToken=" + ACCESS_TOKEN;
    }

    /// How often a text holds a part.
    inline std::size_t CountOccurrences(const std::string& in_text, const std::string& in_part)
    {
        std::size_t count = 0;
        for (std::size_t at = in_text.find(in_part); std::string::npos != at; at = in_text.find(in_part, at + 1))
        {
            ++count;
        }
        return count;
    }

    /// The records of a handle (ANSI reader), in order.
    inline std::vector<DiagRecord> Diagnostics(SQLSMALLINT in_type, SQLHANDLE in_handle)
    {
        std::vector<DiagRecord> records;
        for (SQLSMALLINT number = 1;; ++number)
        {
            SQLCHAR state[6] = {};
            SQLCHAR text[1024] = {};
            SQLSMALLINT length = 0;
            DiagRecord record;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(in_type, in_handle, number, state, &record.m_native, text, sizeof(text), &length)))
            {
                return records;
            }
            record.m_state = reinterpret_cast<const char*>(state);
            record.m_text = reinterpret_cast<const char*>(text);
            records.push_back(record);
        }
    }

    /// Every record of a handle, for failure messages.
    inline std::string DescribeDiagnostics(SQLSMALLINT in_type, SQLHANDLE in_handle)
    {
        std::string text;
        for (const DiagRecord& record : Diagnostics(in_type, in_handle))
        {
            text += "[" + record.m_state + "] " + record.m_text + "\n";
        }
        return text;
    }

    /// An ODBC 3 environment and one connection handle, freed at the end.
    class Handles
    {
    public:
        explicit Handles(SQLINTEGER in_version = SQL_OV_ODBC3)
        {
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_environment));
            EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION,
                                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(in_version)), 0));
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_environment, &m_connection));
        }

        ~Handles()
        {
            if (m_connected)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_connection)) << DescribeDiagnostics(SQL_HANDLE_DBC, m_connection);
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, m_connection));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, m_environment));
        }

        Handles(const Handles&) = delete;
        Handles& operator=(const Handles&) = delete;

        /// SQLDriverConnect (ANSI) without prompting; the completed string in m_completed.
        SQLRETURN DriverConnect(const std::string& in_connectionString)
        {
            SQLCHAR out[1024];
            SQLSMALLINT length = -1;
            const SQLRETURN rc = SQLDriverConnect(m_connection, nullptr,
                                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_connectionString.c_str())),
                                                  SQL_NTS, out, sizeof(out), &length, SQL_DRIVER_NOPROMPT);
            m_connected = SQL_SUCCEEDED(rc);
            m_completed = m_connected ? std::string(reinterpret_cast<const char*>(out)) : std::string();
            return rc;
        }

        SQLRETURN Disconnect()
        {
            const SQLRETURN rc = SQLDisconnect(m_connection);
            m_connected = m_connected && !SQL_SUCCEEDED(rc);
            return rc;
        }

        SQLHANDLE Environment() const
        {
            return m_environment;
        }

        SQLHANDLE Connection() const
        {
            return m_connection;
        }

        void MarkConnected(bool in_connected)
        {
            m_connected = in_connected;
        }

        std::string m_completed;

    private:
        SQLHANDLE m_environment = SQL_NULL_HANDLE;
        SQLHANDLE m_connection = SQL_NULL_HANDLE;
        bool m_connected = false;
    };

    using KelvoTest::CountThreads;
    using KelvoTest::SettledThreadCount;
}
