// The standalone service test server: serves the statements of a scenario file on
// 127.0.0.1 until SIGINT or SIGTERM, then stops every thread and exits 0.
//
// Usage: kelvo_service_test_server_program <scenario file>
// Prints "listening <port>" (and, for TLS and HTTPS without the file's own certificate,
// "ca <file>": the root of the certificate it made, which clients trust) once ready.
// SIGUSR1 opens the gates of the scenario file (a test in another process holds a reply at
// one until it has done what it must while the call waits) and ends the pause of a
// dropAndPause fault.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "ServiceTestServer/ServiceScenarioFile.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "shared-thriftextension/TlsTestSupport.h"

int main(int argc, char** argv)
{
    if (2 != argc)
    {
        std::cerr << "usage: " << argv[0] << " <scenario file>\n";
        return 2;
    }
    // The signals are taken by sigwait below: blocked before any server thread exists, so
    // every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The server ends with the process that started it: a test killed on its timeout would
    // otherwise leave it running, holding the test's output pipe open for ever.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::signal(SIGPIPE, SIG_IGN);
    // The kernel hangs up the stopped members of a process group that loses its last link to
    // the session (a test runner started in the background of a shell that has ended): a
    // server paused by a test would end in the middle of the pause.
    ::signal(SIGHUP, SIG_IGN);
    // ... and continues them after the hang-up, which ends a test's pause as surely. A group of
    // its own, linked to the session by the test that started it, is never left that way
    // while the test lives.
    ::setpgid(0, 0);
    try
    {
        std::ifstream input(argv[1]);
        if (!input)
        {
            std::cerr << "cannot read " << argv[1] << "\n";
            return 2;
        }
        std::stringstream text;
        text << input.rdbuf();
        KelvoTest::ServiceScenarioFile file = KelvoTest::ServiceScenarioFile::Parse(text.str());
        std::unique_ptr<KelvoTest::TestCertificateAuthority> authority;
        if (((KelvoTest::ServiceTransportKind::Tls == file.m_options.m_transport) ||
             (KelvoTest::ServiceTransportKind::Https == file.m_options.m_transport) || file.m_options.m_httpTls) &&
            file.m_options.m_tlsChainFile.empty())
        {
            authority = std::make_unique<KelvoTest::TestCertificateAuthority>();
            KelvoTest::ServiceTestServer::MakeTlsFiles(*authority, file.m_options);
        }
        KelvoTest::ServiceTestServer server(file.m_options);
        for (KelvoTest::ServiceScenario& scenario : file.m_scenarios)
        {
            server.AddScenario(std::move(scenario));
        }
        for (KelvoTest::ServiceFault& fault : file.m_faults)
        {
            server.AddFault(std::move(fault));
        }
        std::vector<std::shared_ptr<KelvoTest::ServiceGate>> gates;
        for (const auto& [method, call] : file.m_gates)
        {
            gates.push_back(server.AddGate(method, call));
        }
        server.SetCatalog(file.m_catalog);
        if (authority)
        {
            std::cout << "ca " << authority->Root().m_certFile << "\n";
        }
        std::cout << "listening " << server.Port() << std::endl;
        int received = 0;
        while ((0 == sigwait(&signals, &received)) && (SIGUSR1 == received))
        {
            for (const auto& gate : gates)
            {
                gate->Open();
            }
            server.EndPause();
        }
        server.Stop();
    }
    catch (const std::exception& exception)
    {
        std::cerr << "service test server: " << exception.what() << "\n";
        return 1;
    }
    return 0;
}
