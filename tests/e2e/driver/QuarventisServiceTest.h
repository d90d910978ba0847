#pragma once

// The real driver library registered with the driver manager beside the test data source, and
// the standalone service test server it talks to: shared by the end-to-end tests of the driver.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "E2ETestSupport.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoE2ETest
{
    inline constexpr const char* QUARVENTIS_DSN = "quarventis";
    /// A data source full of secrets, some under lower-case keys, over HTTP.
    inline constexpr const char* SECRETS_DSN = "quarventis_secrets";
    inline constexpr const char* REFUSAL_TEXT = "The connection to the server failed";

    /// Adds the driver, a data source for it, its driver-wide settings and its message files
    /// to the shared configuration, before the driver manager reads any of it.
    inline E2EConfiguration& QuarventisConfiguration()
    {
        static E2EConfiguration& s_configuration = [] () -> E2EConfiguration& {
            E2EConfiguration& config = E2EConfiguration::Shared();
            const std::filesystem::path folder = config.Folder();
            // Setup= too: the installer reaches ConfigDSN only through it.
            config.Write("odbcinst.ini", E2EConfiguration::Read(folder / "odbcinst.ini") + "[Quarventis]\nDriver=" +
                                             KELVO_DRIVER_LIBRARY + "\nSetup=" + KELVO_DRIVER_LIBRARY +
                                             "\nThreading=0\n\n");
            config.Write("odbc.ini", E2EConfiguration::Read(folder / "odbc.ini") + "[" + QUARVENTIS_DSN +
                                         "]\nDriver=Quarventis\nHost=127.0.0.1\nPort=9\n\n[" + SECRETS_DSN +
                                         "]\nDriver=Quarventis\nHost=127.0.0.1\nPort=9\nAuthMech=3\nThriftTransport=2\n"
                                         "UID=token\npwd=e2e-secret-pwd\nauth_client_secret=e2e-secret-client\n"
                                         "AOSS_PWD=e2e-secret-aoss\nhttp.header.Authorization=Bearer e2e-secret-header\n"
                                         "SSP_spark.password=e2e-secret-ssp\nProxyPWD=e2e-secret-proxy\n\n");
            // Every message file the build puts beside the driver library (a folder per
            // locale, each with the ODBC layer's file), as an installation has them: whichever
            // part of the driver raises an error finds its text.
            std::size_t messageFiles = 0;
            for (const auto& locale :
                 std::filesystem::directory_iterator(std::filesystem::path(KELVO_DRIVER_LIBRARY).parent_path()))
            {
                if (!std::filesystem::is_regular_file(locale.path() / "ODBCMessages.xml"))
                {
                    continue;
                }
                const std::filesystem::path messages = folder / "messages" / locale.path().filename();
                std::filesystem::create_directories(messages);
                for (const auto& file : std::filesystem::directory_iterator(locale.path()))
                {
                    if (".xml" == file.path().extension())
                    {
                        std::filesystem::copy_file(file.path(), messages / file.path().filename(),
                                                   std::filesystem::copy_options::overwrite_existing);
                        ++messageFiles;
                    }
                }
            }
            if (0 == messageFiles)
            {
                throw std::runtime_error("no message files beside the driver library");
            }
            const std::string keys = "LogLevel=6\nLogPath=" + config.LogFolder().string() +
                                     "/\nERRORMESSAGESPATH=" + (folder / "messages").string() + "/\n";
            config.Write("config/kelvo/registry.ini",
                         E2EConfiguration::Read(folder / "config/kelvo/registry.ini") +
                             "\n[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\n" + keys);
            return config;
        }();
        return s_configuration;
    }

    /// Every log file of the log folder, concatenated.
    inline std::string AllLogs()
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(QuarventisConfiguration().LogFolder()))
        {
            text += E2EConfiguration::Read(entry.path());
        }
        return text;
    }

    /// A test server program started on a scenario file: it binds port 0 itself and prints
    /// "listening <port>" once it listens (before that line it may print more, kept in
    /// Printed()). Stopped (SIGTERM, then waited for) with the object.
    class ListeningServerProcess
    {
    public:
        ListeningServerProcess(const std::string& in_program, const std::filesystem::path& in_scenario)
        {
            const std::string file = in_scenario.string();
            char* const arguments[] = {const_cast<char*>(in_program.c_str()), const_cast<char*>(file.c_str()), nullptr};
            const std::filesystem::path output = in_scenario.string() + ".out";
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int spawned = ::posix_spawn(&m_pid, in_program.c_str(), &actions, nullptr, arguments, environ);
            posix_spawn_file_actions_destroy(&actions);
            if (0 != spawned)
            {
                throw std::runtime_error("the test server did not start: " + in_program);
            }
            // Ready once it printed the whole line naming its port (it listens from then on).
            for (;;)
            {
                const std::string printed = E2EConfiguration::Read(output);
                const std::size_t listening = printed.find("listening ");
                const std::size_t lineEnd = (std::string::npos == listening) ? std::string::npos : printed.find('\n', listening);
                if (std::string::npos != lineEnd)
                {
                    m_port = static_cast<std::uint16_t>(std::stoul(printed.substr(listening + 10, lineEnd - listening - 10)));
                    m_printed = printed.substr(0, listening);
                    break;
                }
                int status = 0;
                if (m_pid == ::waitpid(m_pid, &status, WNOHANG))
                {
                    m_pid = 0;
                    throw std::runtime_error("the test server ended before listening: " + in_program);
                }
                ::usleep(20000);
            }
        }

        ~ListeningServerProcess()
        {
            Stop();
        }

        ListeningServerProcess(const ListeningServerProcess&) = delete;
        ListeningServerProcess& operator=(const ListeningServerProcess&) = delete;

        std::uint16_t Port() const
        {
            return m_port;
        }

        /// What the program printed before its "listening" line.
        const std::string& Printed() const
        {
            return m_printed;
        }

        void Signal(int in_signal) const
        {
            // Once stopped there is no process: pid 0 would signal the test's own group.
            if (0 != m_pid)
            {
                ::kill(m_pid, in_signal);
            }
        }

        /// Stops (SIGSTOP) the program and waits until it is stopped: from then on it reads
        /// nothing. False when it did not stop within ten seconds.
        bool Pause() const
        {
            Signal(SIGSTOP);
            for (int round = 0; (0 != m_pid) && (round < 1000); ++round)
            {
                int status = 0;
                if ((m_pid == ::waitpid(m_pid, &status, WNOHANG | WUNTRACED)) && WIFSTOPPED(status))
                {
                    return true;
                }
                ::usleep(10000);
            }
            return false;
        }

        /// Stops the program and waits for it. Idempotent.
        void Stop()
        {
            End(SIGTERM);
        }

        /// Ends the program with no chance to close anything, and waits for it. Idempotent.
        void Kill()
        {
            End(SIGKILL);
        }

    private:
        void End(int in_signal)
        {
            if (0 != m_pid)
            {
                // A server that ended before the test stopped it explains the failures that
                // follow (refused connections): how it ended goes to the test's output.
                int early = 0;
                if (m_pid == ::waitpid(m_pid, &early, WNOHANG))
                {
                    std::fprintf(stderr, "the test server (pid %d) had ended before it was stopped: %s %d\n",
                                 static_cast<int>(m_pid), WIFSIGNALED(early) ? "signal" : "exit code",
                                 WIFSIGNALED(early) ? WTERMSIG(early) : WEXITSTATUS(early));
                    m_pid = 0;
                    return;
                }
                ::kill(m_pid, in_signal);
                // A paused program acts on the signal only once it runs again.
                ::kill(m_pid, SIGCONT);
                int status = 0;
                ::waitpid(m_pid, &status, 0);
                m_pid = 0;
            }
        }

        pid_t m_pid = 0;
        std::uint16_t m_port = 0;
        std::string m_printed;
    };

    /// A scenario file of its own in the folder for each server a process starts.
    inline std::filesystem::path NewScenarioFile(const std::filesystem::path& in_folder,
                                                 const std::string& in_stem,
                                                 const std::string& in_document)
    {
        static std::atomic<unsigned> s_started{0};
        const std::filesystem::path scenario =
            in_folder / (in_stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(s_started++) + ".json");
        std::ofstream(scenario) << in_document;
        return scenario;
    }

    /// Whether bytes sent to a loopback server wait unread on one of its connections of the
    /// port: while it is paused, a request the driver made and now awaits the answer of.
    inline bool HasUnreadBytesOnPort(std::uint16_t in_port)
    {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line))
        {
            // "sl local_address rem_address st tx_queue:rx_queue ...", in hexadecimal.
            char local[64] = {};
            unsigned state = 0;
            unsigned long sending = 0;
            unsigned long unread = 0;
            if ((4 == std::sscanf(line.c_str(), " %*u: %63s %*s %x %lx:%lx", local, &state, &sending, &unread)) &&
                (0x01 == state) && (0 < unread))
            {
                const char* const port = std::strchr(local, ':');
                if ((nullptr != port) && (in_port == std::strtoul(port + 1, nullptr, 16)))
                {
                    return true;
                }
            }
        }
        return false;
    }

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
    /// The standalone service test server on a free loopback port, answering the version and
    /// protocol given; stopped (SIGTERM, then waited for) with the object. in_options: more
    /// members of the scenario document (see ServiceScenarioFile.h), as JSON text without the
    /// braces, e.g. "\"transport\": \"http\", \"forwardPort\": 10000".
    class ServiceServerProcess
    {
    public:
        /// in_scenarios: the JSON list of the server's statements. in_port: 0, or the port of
        /// a server of the test that ended, for one that takes its place.
        ServiceServerProcess(const std::filesystem::path& in_folder,
                             const std::string& in_version,
                             std::int32_t in_protocol,
                             const std::string& in_scenarios = "[]",
                             const std::string& in_options = std::string(),
                             std::uint16_t in_port = 0)
            // The server binds port 0 itself and reports the port it got: a port chosen here
            // and released could be taken by another test before the server binds it.
            : m_process(KELVO_SERVICE_TEST_SERVER_PROGRAM,
                        NewScenarioFile(in_folder, "service-" + in_version,
                                        "{\"port\": " + std::to_string(in_port) + ", \"serverVersion\": \"" + in_version +
                                            "\", \"protocol\": " + std::to_string(in_protocol) +
                                            ", \"scenarios\": " + in_scenarios + (in_options.empty() ? "" : ", ") +
                                            in_options + "}")),
              m_servesScenarios(std::string::npos == in_options.find("\"forwardPort\""))
        {
            // Its output names the test CA it made for TLS ("ca <file>") before "listening <port>".
            const std::string& printed = m_process.Printed();
            if (0 == printed.find("ca "))
            {
                m_caFile = printed.substr(3, printed.find('\n') - 3);
            }
        }

        std::uint16_t Port() const
        {
            return m_process.Port();
        }

        /// Ends the server at once (SIGKILL, then waited for), as a crash would.
        void Kill()
        {
            m_process.Kill();
        }

        /// Pauses the whole server (SIGSTOP), as a machine that stops answering would: the
        /// kernel still accepts its connections and takes the bytes sent to it, nothing reads
        /// or answers them until Resume (the server is resumed when it stops, too). False when
        /// it did not stop.
        bool Pause() const
        {
            return m_process.Pause();
        }

        void Resume() const
        {
            m_process.Signal(SIGCONT);
        }

        /// Whether bytes sent to the server wait unread on one of its connections: while it is
        /// paused, a request the driver made and now awaits the answer of.
        bool HasUnreadRequest() const
        {
            return HasUnreadBytesOnPort(Port());
        }

        /// Opens the gates of the scenario document ("gates"): their held replies go out; a
        /// dropAndPause fault's pause ends too.
        void OpenGates() const
        {
            m_process.Signal(SIGUSR1);
        }

        /// The root certificate of the CA the server made for TLS ("tls" or "httpTls"); empty
        /// without TLS.
        const std::string& CaFile() const
        {
            return m_caFile;
        }

        /// Connection keys for the driver reaching this server over plain TCP without sign-in;
        /// in_more is appended (";Key=Value" pairs). A server answering from its scenarios
        /// matches statements by the text the test wrote and publishes no tables the SQL
        /// engine could build a statement over, so its statements go natively
        /// (UseNativeQuery=1 after in_more: the first value of a key wins, so a test's own
        /// UseNativeQuery=0 takes the engine's road); a forwarding server's go the default road.
        std::string ConnectionKeys(const std::string& in_more = std::string()) const
        {
            return "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(Port()) + ";AuthMech=0;ThriftTransport=0" +
                   in_more + (m_servesScenarios ? ";UseNativeQuery=1" : "");
        }

    private:
        ListeningServerProcess m_process;
        bool m_servesScenarios;
        std::string m_caFile;
    };

#endif
}
