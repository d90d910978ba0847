/*
 * Runs downloads against an external nghttpd process and through a loopback CONNECT proxy, and
 * checks both the bytes received and what the debug log leaves out. Each test sets up its peers
 * first, because the link is built from the port the server got, then switches on curl debug
 * logging and passes the link to PeersTestDownload. The log is searched after the handler has run.
 * The server class owns a child process and a temporary folder, and gives both up in its
 * destructor.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "DataEngine/DownloadTestSupport.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

extern char** environ;

namespace
{
    using Kelvo::Tolva::TolvaResultFileDownloadHandler;
    using Kelvo::Tolva::TolvaResultLink;

    /// Debian's HTTP/2 server serving a temporary folder over TLS on a loopback port it chose.
    class PeersTestHttp2Server
    {
    public:
        // Leaves m_pid at -1 instead of throwing when the server cannot be started or shows no
        // port, so a test has to ask IsRunning before it uses Url.
        PeersTestHttp2Server(const KelvoTest::TestCertificate& in_certificate, const std::map<std::string, std::string>& in_files)
        {
            // mkdtemp overwrites the X characters in place, so the pattern has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/kelvo-h2-XXXXXX";
            if (nullptr == ::mkdtemp(pattern))
            {
                throw std::runtime_error("no temporary folder");
            }
            m_folder = pattern;
            for (const auto& [name, bytes] : in_files)
            {
                std::ofstream(m_folder + "/" + name, std::ios::binary) << bytes;
            }
            const std::string htdocs = "--htdocs=" + m_folder;
            std::vector<std::string> arguments{"nghttpd", "--address=127.0.0.1", htdocs, "0", in_certificate.m_keyFile,
                                               in_certificate.m_chainFile};
            // posix_spawnp wants a null-terminated list of writable argument pointers. They point
            // into the strings of arguments, which must therefore stay unchanged until the call
            // returns.
            std::vector<char*> argv;
            for (std::string& argument : arguments)
            {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            if (0 != ::posix_spawnp(&m_pid, "nghttpd", nullptr, nullptr, argv.data(), environ))
            {
                m_pid = -1;
                return;
            }
            // It binds port 0 itself: ready once its listening socket is there (or gone when it ended).
            const std::optional<std::uint16_t> port = KelvoTest::WaitForChildLoopbackPort(m_pid);
            if (!port)
            {
                if (IsRunning())
                {
                    ::kill(m_pid, SIGTERM);
                    ::waitpid(m_pid, nullptr, 0);
                }
                m_pid = -1;
                return;
            }
            m_port = *port;
        }

        ~PeersTestHttp2Server()
        {
            if (m_pid > 0)
            {
                ::kill(m_pid, SIGTERM);
                ::waitpid(m_pid, nullptr, 0);
            }
            // The overload with an error code reports a failed removal without throwing, which
            // matters because an exception leaving a destructor ends the program.
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        bool IsRunning()
        {
            // With WNOHANG, waitpid answers 0 while the child is still running and its pid once it
            // has ended.
            return (m_pid > 0) && (0 == ::waitpid(m_pid, nullptr, WNOHANG));
        }

        std::string Url(const std::string& in_pathAndQuery) const
        {
            return "https://127.0.0.1:" + std::to_string(m_port) + in_pathAndQuery;
        }

    private:
        std::string m_folder;
        pid_t m_pid = -1;
        std::uint16_t m_port = 0;
    };

    bool PeersTestDownload(KelvoTest::DownloadTestQuery& io_query, const TolvaResultLink& in_link, std::string& out_bytes)
    {
        TolvaResultFileDownloadHandler handler(&io_query.Context(), in_link, nullptr, false);
        handler.Run();
        std::unique_ptr<std::string> file = handler.TakeFile();
        // A missing file becomes an empty string, so a failed download shows up as a byte mismatch
        // and not as a null dereference.
        out_bytes = file ? *file : std::string();
        return handler.IsFileDownloadedSuccessfully();
    }

    TEST(DownloadPeersTest, DebugLogsOfAnHttp2TransferHoldNoSignatureHeaderValueOrFileByte)
    {
        KelvoTest::DownloadTestTls tls;
        // The readable prefix gives the log search a piece of the body to look for; the size
        // passed to the link counts it too.
        const std::string file = "FILEBYTES-" + KelvoTest::DownloadTestBytes(5000, 11);
        PeersTestHttp2Server server(tls.Server(), {{"result.arrow", file}});
        ASSERT_TRUE(server.IsRunning()) << "nghttpd could not be started";
        KelvoTest::DownloadTestQuery query(tls);
        query.m_settings.m_isEnableCurlDebugLogging = true;
        TolvaResultLink link = query.Link(server.Url("/result.arrow?X-Signature=SIGNATURE123&X-Expires=9"), 0, 1,
                                          static_cast<std::int64_t>(file.size()));
        link.__set_httpHeaders({{"x-ms-blob-key", "HEADERSECRET"}});
        std::string bytes;
        EXPECT_TRUE(PeersTestDownload(query, link, bytes)) << query.AllLogText();
        EXPECT_EQ(file, bytes);
        const std::string log = query.AllLogText();
        // Shows that debug output was captured and that HTTP/2 was in use; without it, the
        // searches below would also pass on an empty log.
        EXPECT_NE(std::string::npos, log.find("HTTP/2")) << log;
        for (const char* secret : {"SIGNATURE123", "HEADERSECRET", "FILEBYTES"})
        {
            EXPECT_EQ(std::string::npos, log.find(secret)) << secret << "\n" << log;
        }
    }

    TEST(DownloadPeersTest, ThroughAConnectProxyWithCredentialsThatNeverReachTheLog)
    {
        KelvoTest::DownloadTestTls tls;
        KelvoTest::LoopbackHttpsFileServer server(tls.Server());
        const std::string file = KelvoTest::DownloadTestBytes(700, 12);
        server.SetRoute("/f", KelvoTest::DownloadTestRoute{200, file});
        // "user:p:ss": a colon in the password stays in the password.
        KelvoTest::LoopbackConnectProxy proxy(server.Port(), KelvoTest::LoopbackConnectProxy::RequireBasic("dXNlcjpwOnNz"));
        KelvoTest::DownloadTestQuery query(tls);
        query.m_settings.m_isEnableCurlDebugLogging = true;
        auto settings = std::make_shared<Kelvo::DriverSupport::Proxy>("127.0.0.1", proxy.Port());
        settings->SetCredentials({"user", "p:ss"});
        query.m_settings.m_proxySettings = settings;
        std::string bytes;
        EXPECT_TRUE(PeersTestDownload(query, query.Link(server.Url("/f?sig=PROXIEDSIG"), 0, 1, 700), bytes))
            << query.AllLogText();
        EXPECT_EQ(file, bytes);
        // ASSERT ends the test here if the list is empty, since the next line reads element 0.
        ASSERT_EQ(1u, proxy.Requests().size());
        EXPECT_EQ(0u, proxy.Requests()[0].m_requestLine.find("CONNECT 127.0.0.1:"));
        const std::string log = query.AllLogText();
        for (const char* secret : {"dXNlcjpwOnNz", "p:ss", "PROXIEDSIG"})
        {
            EXPECT_EQ(std::string::npos, log.find(secret)) << secret << "\n" << log;
        }
    }
}
