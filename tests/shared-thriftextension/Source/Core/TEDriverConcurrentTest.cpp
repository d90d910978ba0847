#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include <thrift/transport/TSocket.h>

#include "Support/RecordingLogger.h"
#include "Support/Security/ICredentials.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/TEDriverTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"
#include "shared-thriftextension/TETestSupport.h"

TEST(TEDriverConcurrentTest, EightConnectionsShareOneWrapperAndStartSaslOnce)
{
    KelvoTest::ScopedDriverSettings settings;
    KelvoTest::TestTEDriver driver;
    constexpr int THREADS = 8;
    std::vector<std::unique_ptr<Kelvo::Support::ICredentialFactory>> factories(THREADS);
    std::vector<std::unique_ptr<KelvoTest::RecordingLogger>> loggers;
    for (int i = 0; i < THREADS; ++i)
    {
        loggers.push_back(std::make_unique<KelvoTest::RecordingLogger>());
    }
    Kelvo::ThriftExtension::TESettings saslSettings;
    saslSettings.m_saslAuthMech = 1;
    saslSettings.m_uid = "alice";
    saslSettings.m_pwd = "pw";

    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
    {
        threads.emplace_back([&, i] {
            factories[i] = driver.CreateCredentialFactory();
            Kelvo::ThriftExtension::TETSaslClientTransport transport(
                std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", 1), saslSettings, "localhost",
                loggers[i].get());
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }

    const auto wrapper = static_cast<Kelvo::ThriftExtension::TECredentialFactory&>(*factories[0]).GetWrapper();
    ASSERT_NE(nullptr, wrapper);
    int starts = 0;
    for (int i = 0; i < THREADS; ++i)
    {
        EXPECT_EQ(wrapper, static_cast<Kelvo::ThriftExtension::TECredentialFactory&>(*factories[i]).GetWrapper());
        starts += KelvoTest::AnyLogContains(*loggers[i], "Initializing the SASL layer.") ? 1 : 0;
    }
    EXPECT_EQ(1, starts);
}
