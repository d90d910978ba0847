// The standalone first-generation test server: serves a scenario file on 127.0.0.1 until
// SIGINT or SIGTERM, then stops every thread and exits 0.
//
// Usage: kelvo_hs1_test_server_program <scenario file>
// Prints "listening <port>" once ready.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "HiveServer1TestServer/HiveServer1ScenarioFile.h"
#include "HiveServer1TestServer/HiveServer1TestServer.h"

int main(int argc, char** argv)
{
    if (2 != argc)
    {
        std::cerr << "usage: " << argv[0] << " <scenario file>\n";
        return 2;
    }
    // Blocked before any server thread exists, so that every thread inherits the mask and
    // sigwait below takes the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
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
        KelvoTest::HS1ScenarioFile file = KelvoTest::HS1ScenarioFile::Parse(text.str());
        KelvoTest::HiveServer1TestServer server(file.m_options);
        for (KelvoTest::HS1Scenario& scenario : file.m_scenarios)
        {
            server.AddScenario(std::move(scenario));
        }
        for (KelvoTest::HS1Fault& fault : file.m_faults)
        {
            server.AddFault(std::move(fault));
        }
        server.SetCatalog(std::move(file.m_catalog));
        std::cout << "listening " << server.Port() << std::endl;
        int received = 0;
        sigwait(&signals, &received);
        server.Stop();
    }
    catch (const std::exception& exception)
    {
        std::cerr << "first-generation test server: " << exception.what() << "\n";
        return 1;
    }
    return 0;
}
