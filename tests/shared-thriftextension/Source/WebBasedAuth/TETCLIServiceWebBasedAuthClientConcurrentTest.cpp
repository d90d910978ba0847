// The web sign-in clients of one connection on several threads: one browser for all, and a
// key and token replaced while requests are signed.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <thrift/transport/TBufferTransports.h>

#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebSignInTestSupport.h"

namespace
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    /// Runs before main in every process of this program; only the browser stand-in stops.
    __attribute__((constructor)) void WebSignInConcurrentBrowserMain(int in_argc, char** in_argv, char**)
    {
        KelvoTest::RunSignInBrowserIfAsked(in_argc, in_argv);
    }
}

TEST(TETCLIServiceWebBasedAuthClientConcurrent, TwoStatementsWithoutATokenOpenOneBrowser)
{
    KelvoTest::WebSignInFixture fixture;
    fixture.m_idp.EnableSignedTokens();
    fixture.UseOAuth();
    // Two backend connections of the connection, each with its own copy of the HTTP
    // settings, as the retry decorator makes them.
    Kelvo::ThriftExtension::TEHTTPSettings firstHttp = fixture.m_settings.m_httpSettings;
    Kelvo::ThriftExtension::TEHTTPSettings secondHttp = fixture.m_settings.m_httpSettings;
    Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient first(fixture.Connect(fixture.m_settings, &firstHttp),
                                                                  &fixture.m_settings, &fixture.m_log, &firstHttp);
    Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient second(fixture.Connect(fixture.m_settings, &secondHttp),
                                                                   &fixture.m_settings, &fixture.m_log, &secondHttp);
    std::atomic<int> failures{0};
    const auto open = [&failures](Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient& io_client) {
        try
        {
            thrift_cli::TOpenSessionResp response;
            io_client.OpenSession(response, thrift_cli::TOpenSessionReq());
        }
        catch (...)
        {
            ++failures;
        }
    };
    std::thread one([&] { open(first); });
    std::thread two([&] { open(second); });
    one.join();
    two.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(1, fixture.Launches());
    EXPECT_EQ(2, fixture.m_auth->Accepted());
}

TEST(TETCLIServiceWebBasedAuthClientConcurrent, KeyAndTokenReplacedWhileRequestsAreSigned)
{
    Kelvo::ThriftExtension::TESettings settings;
    settings.m_httpAuthType = 4;
    settings.m_httpPath = "/cliservice";
    Kelvo::ThriftExtension::TEOCISettings& oci = settings.m_ociSettings;
    oci.SetSigningCredentials(Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>(
                                  new Kelvo::ThriftExtension::TEAutoEVPPKey(EVP_RSA_gen(2048))),
                              "token-0");
    std::vector<Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>> keys;
    for (int i = 0; i < 4; ++i)
    {
        keys.emplace_back(new Kelvo::ThriftExtension::TEAutoEVPPKey(EVP_RSA_gen(2048)));
    }
    std::atomic<bool> done{false};
    std::thread signIn([&] {
        // What a browser sign-in publishes, over and over.
        for (int round = 0; round < 40; ++round)
        {
            oci.SetSigningCredentials(keys[static_cast<std::size_t>(round) % keys.size()], "token-" + std::to_string(round + 1));
        }
        done = true;
    });
    auto memory = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    Kelvo::ThriftExtension::TETHttpClient transport(memory, "127.0.0.1", "443", &settings, nullptr);
    int signatures = 0;
    while (!done.load() || (signatures < 5))
    {
        std::string date;
        std::string authorization;
        transport.CreateSignature("digest", 0, date, authorization);
        EXPECT_NE(std::string::npos, authorization.find("keyId=\"ST$token-"));
        ++signatures;
    }
    signIn.join();
}
