// The retry decision of the HTTP connection object.
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "shared-thriftextension/Source/thrift/TESettings.h"

using Kelvo::ThriftExtension::TETCLIServiceWebBasedAuthClient;

TEST(TETCLIServiceWebBasedAuthClient, RetriesOnlyListedCallsAndStatusesWhileBudgetLasts)
{
    struct Case
    {
        const char* m_name;
        std::int32_t m_transportMode;
        bool m_enabled;
        const char* m_api;
        const char* m_status;
        std::uint64_t m_budget;
        bool m_retry;
    } cases[] = {
        {"listed call and status", 2, true, "GetTables", "502", 2, true},
        {"binary transport", 0, true, "GetTables", "502", 2, false},
        {"retry off", 2, false, "GetTables", "502", 2, false},
        {"call not listed", 2, true, "ExecuteStatement", "502", 2, false},
        {"status not listed", 2, true, "GetTables", "500", 2, false},
        {"no status", 2, true, "GetTables", "", 2, false},
        {"budget spent", 2, true, "GetTables", "502", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_transportMode = c.m_transportMode;
        Kelvo::ThriftExtension::TEHTTPSettings& http = settings.m_httpSettings;
        http.m_enableHttpApiRetry = c.m_enabled;
        http.m_retriableHttpApiNames = {"GetTables"};
        http.m_retriableHttpStatusCodes = {502};
        http.m_lastHttpStatusCode = Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_status);
        auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
            std::make_shared<apache::thrift::transport::TMemoryBuffer>());
        TETCLIServiceWebBasedAuthClient client(protocol, &settings, nullptr, &http);
        std::uint64_t budget = c.m_budget;
        EXPECT_EQ(c.m_retry, client.ShouldRetry(c.m_api, budget));
        EXPECT_EQ(c.m_retry ? c.m_budget - 1 : c.m_budget, budget);
        EXPECT_FALSE(client.IsBrowserSignInPending());
    }
}
