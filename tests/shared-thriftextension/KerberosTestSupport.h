#pragma once

// Test support of the Kerberos tests: an MIT KDC for the realm TEST.LOCAL in a temporary
// folder, on 127.0.0.1 (a TCP port it binds itself), with a user, the service principals
// HTTP/localhost and hive/localhost in a key table, and the user's tickets in a FILE:
// cache. The process's Kerberos environment (KRB5_CONFIG, KRB5_KDC_PROFILE, KRB5CCNAME,
// KRB5_KTNAME) points at it. The KDC runs as a child that dies with the test program and is
// stopped by its pid; the clients' configuration names the port it took.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    class TestKdc
    {
    public:
        static constexpr const char* REALM = "TEST.LOCAL";
        static constexpr const char* USER = "user";
        static constexpr const char* USER_PRINCIPAL = "user@TEST.LOCAL";
        static constexpr const char* USER_PASSWORD = "Us3r-pw";

        /// The KDC of the test program, started on first use and stopped at exit.
        static TestKdc& Shared()
        {
            static TestKdc s_kdc;
            return s_kdc;
        }

        ~TestKdc()
        {
            if (m_kdcPid > 0)
            {
                ::kill(m_kdcPid, SIGTERM);
                int status = 0;
                ::waitpid(m_kdcPid, &status, 0);
            }
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        TestKdc(const TestKdc&) = delete;
        TestKdc& operator=(const TestKdc&) = delete;

        const std::string& Folder() const
        {
            return m_folder;
        }

        std::string CacheName() const
        {
            return "FILE:" + m_folder + "/ccache";
        }

        /// Points KRB5CCNAME at a cache that does not exist, until the guard goes.
        class EmptyCacheScope
        {
        public:
            explicit EmptyCacheScope(const TestKdc& in_kdc) : m_previous(in_kdc.CacheName())
            {
                ::setenv("KRB5CCNAME", ("FILE:" + in_kdc.Folder() + "/no-such-cache").c_str(), 1);
            }
            ~EmptyCacheScope()
            {
                ::setenv("KRB5CCNAME", m_previous.c_str(), 1);
            }
            EmptyCacheScope(const EmptyCacheScope&) = delete;
            EmptyCacheScope& operator=(const EmptyCacheScope&) = delete;

        private:
            std::string m_previous;
        };

    private:
        TestKdc()
        {
            char pattern[] = "/tmp/kelvo-kdc-XXXXXX";
            if (nullptr == ::mkdtemp(pattern))
            {
                throw std::runtime_error("KDC fixture: no temporary folder");
            }
            m_folder = pattern;
            WriteConfiguration();

            ::setenv("KRB5_CONFIG", (m_folder + "/krb5.conf").c_str(), 1);
            ::setenv("KRB5_KDC_PROFILE", (m_folder + "/kdc.conf").c_str(), 1);
            ::setenv("KRB5CCNAME", CacheName().c_str(), 1);
            ::setenv("KRB5_KTNAME", ("FILE:" + m_folder + "/keytab").c_str(), 1);

            Run({"/usr/sbin/kdb5_util", "create", "-s", "-r", REALM, "-P", "Mast3r-pw"});
            Run({"/usr/sbin/kadmin.local", "-q", std::string("addprinc -pw ") + USER_PASSWORD + " " + USER});
            Run({"/usr/sbin/kadmin.local", "-q", "addprinc -randkey HTTP/localhost"});
            Run({"/usr/sbin/kadmin.local", "-q", "addprinc -randkey hive/localhost"});
            Run({"/usr/sbin/kadmin.local", "-q", "ktadd -k " + m_folder + "/keytab HTTP/localhost hive/localhost"});

            m_kdcPid = Spawn({"/usr/sbin/krb5kdc", "-n", "-P", m_folder + "/kdc.pid"}, -1);
            WaitForKdc();
            WriteConfiguration();
            Run({"/usr/bin/kinit", USER}, std::string(USER_PASSWORD) + "\n");
        }

        /// The KDC binds port 0, so it takes a port of its own for each of TCP and UDP. A realm
        /// entry names one port for both transports: it names the TCP one, which the clients
        /// try first, once the KDC runs (before that the realm has no KDC entry).
        void WriteConfiguration() const
        {
            std::ofstream configuration(m_folder + "/krb5.conf");
            configuration << "[libdefaults]\n default_realm = TEST.LOCAL\n dns_lookup_kdc = false\n dns_lookup_realm = false\n"
                             " rdns = false\n dns_canonicalize_hostname = false\n udp_preference_limit = 1\n"
                             " forwardable = true\n"
                             "[realms]\n TEST.LOCAL = {\n";
            if (0 != m_tcpPort)
            {
                configuration << "  kdc = 127.0.0.1:" << m_tcpPort << "\n";
            }
            configuration << " }\n";
            std::ofstream(m_folder + "/kdc.conf")
                << "[kdcdefaults]\n kdc_listen = 127.0.0.1:0\n kdc_tcp_listen = 127.0.0.1:0\n"
                   "[realms]\n TEST.LOCAL = {\n  database_name = "
                << m_folder << "/principal\n  key_stash_file = " << m_folder << "/stash\n  acl_file = " << m_folder
                << "/kadm5.acl\n  supported_enctypes = aes256-cts-hmac-sha1-96:normal\n }\n[logging]\n kdc = FILE:"
                << m_folder << "/kdc.log\n";
        }

        /// Starts a program with its output in the fixture's log; in_stdin (or -1) is its
        /// standard input. The child dies with the test program.
        pid_t Spawn(const std::vector<std::string>& in_arguments, int in_stdin) const
        {
            std::vector<char*> argv;
            for (const std::string& argument : in_arguments)
            {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            const int log = ::open((m_folder + "/programs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (0 == pid)
            {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                {
                    ::_exit(127);
                }
                ::dup2((in_stdin >= 0) ? in_stdin : ::open("/dev/null", O_RDONLY), 0);
                ::dup2(log, 1);
                ::dup2(log, 2);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            ::close(log);
            if (pid < 0)
            {
                throw std::runtime_error("KDC fixture: fork failed");
            }
            return pid;
        }

        /// Runs a program to its end; a failure throws.
        void Run(const std::vector<std::string>& in_arguments, const std::string& in_input = std::string()) const
        {
            int input[2] = {-1, -1};
            if (0 != ::pipe2(input, O_CLOEXEC))
            {
                throw std::runtime_error("KDC fixture: no pipe");
            }
            const pid_t pid = Spawn(in_arguments, input[0]);
            ::close(input[0]);
            (void)!::write(input[1], in_input.data(), in_input.size());
            ::close(input[1]);
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || (0 != WEXITSTATUS(status)))
            {
                throw std::runtime_error("KDC fixture: " + in_arguments[0] + " failed; see " + m_folder + "/programs.log");
            }
        }

        /// Waits until the KDC listens on its TCP port and notes it (or has died).
        void WaitForKdc()
        {
            const std::optional<std::uint16_t> tcp = KelvoTest::WaitForChildLoopbackPort(m_kdcPid);
            if (!tcp)
            {
                throw std::runtime_error("KDC fixture: krb5kdc did not start listening; see " + m_folder + "/kdc.log");
            }
            m_tcpPort = *tcp;
        }

        std::string m_folder;
        std::uint16_t m_tcpPort = 0;
        pid_t m_kdcPid = -1;
    };
}
