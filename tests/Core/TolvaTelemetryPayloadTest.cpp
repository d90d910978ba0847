// Telemetry records and the document of one post: members, their order and conditions, the
// escaping of record texts inside the document, and texts that are not UTF-8.

#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryPayload.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"

namespace
{
    using namespace Kelvo::Tolva;
    using Kelvo::Support::CriticalSection;

    struct TelemetryPayloadTest : public ::testing::Test
    {
        TelemetryPayloadTest()
        {
            m_settings.m_httpPath = "/sql/1";
            m_settings.m_host = "svc.example";
            m_settings.m_port = 443;
        }

        /// A record with fixed id and time, the configuration given and the settings' params.
        TelemetryFrontendLog Record(const std::string& in_sessionId, const std::string& in_statementId,
                                    const std::string& in_errorName = std::string(),
                                    const std::string& in_stackTrace = std::string())
        {
            TelemetryFrontendLog record;
            record.m_frontendLogEventId = "0f8fad5b-d9cb-469f-a165-70867728950e";
            record.m_timestamp = 1700000000123;
            record.m_userAgent = "App/1 Driver/2";
            record.m_entry.m_sessionId = in_sessionId;
            record.m_entry.m_sqlStatementId = in_statementId;
            record.m_entry.m_systemConfiguration = m_system;
            record.m_entry.m_driverConnectionParams = InitDriverConnectionParams(m_settings);
            record.m_entry.m_errorInfo.m_errorName = in_errorName;
            record.m_entry.m_errorInfo.m_stackTrace = in_stackTrace;
            return record;
        }

        CriticalSection m_capabilityLock;
        CriticalSection m_testSettingsLock;
        CriticalSection m_stragglerTestLock;
        TolvaSettings m_settings{&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock};
        TelemetrySystemConfiguration m_system{"2.1.0", "Linux", "Linux 6.1.0", "x64", "isql", "en_US", "Driver",
                                              "UTF-8", "isql"};
    };

    const char* const SYSTEM_JSON =
        R"("system_configuration":{"driver_version":"2.1.0","os_name":"Linux","os_version":"Linux 6.1.0","os_arch":"x64",)"
        R"("client_app_name":"isql","process_name":"isql","locale_name":"en_US","driver_name":"Driver","char_set_encoding":"UTF-8"})";
    const char* const FIXED_PARAMS_JSON =
        R"("use_system_proxy":false,"use_qx_proxy":false,"support_many_parameters":false,"http_connection_pool_size":0,)"
        R"("enable_vry_hybrid_results":false,"allow_self_signed_support":false,"rows_fetched_per_block":0,)"
        R"("async_poll_interval_millis":0,"use_system_trust_store":false})";
    const char* const CONTEXT_JSON = R"("context":{"client_context":{"timestamp_millis":1700000000123,"user_agent":"App/1 Driver/2"}}})";

    TEST_F(TelemetryPayloadTest, PersonalTokenConnectionRecordIsWrittenMemberByMember)
    {
        m_settings.m_authMech = 3;
        const std::string expected =
            std::string(R"({"frontend_log_event_id":"0f8fad5b-d9cb-469f-a165-70867728950e","entry":{"sql_driver_log":{)") +
            R"("session_id":"0123456789abcdef0123456789abcdef",)" + SYSTEM_JSON +
            R"(,"driver_connection_params":{"http_path":"/sql/1","mode":"THRIFT","host_info":{"host_url":"svc.example","port":443},)"
            R"("auth_mech":"PAT","use_proxy":false,)" +
            FIXED_PARAMS_JSON + "}}," + CONTEXT_JSON;
        EXPECT_EQ(expected, WriteTelemetryRecord(Record("0123456789abcdef0123456789abcdef", "")));
    }

    TEST_F(TelemetryPayloadTest, OAuthErrorRecordWithAProxyCarriesEveryConditionalMember)
    {
        m_settings.m_authMech = 11;
        m_settings.m_authFlow = 2;
        m_settings.m_isEnableOIDCDiscovery = true;
        m_settings.m_oidcDiscoveryEndpoint = "https://idp.example/.well-known/openid-configuration";
        auto proxy = std::make_shared<Kelvo::DriverSupport::Proxy>("proxy.example", 3128);
        proxy->SetAuthType(2);
        proxy->SetNonProxyHosts("a.example,,b.example,");
        m_settings.m_proxySettings = proxy;
        m_system.m_charSetEncoding.clear();
        const std::string record = WriteTelemetryRecord(Record("s1", "op1", "HY000", "SomeMessageKey"));
        const std::string expected =
            std::string(R"({"frontend_log_event_id":"0f8fad5b-d9cb-469f-a165-70867728950e","entry":{"sql_driver_log":{)") +
            R"("session_id":"s1","sql_statement_id":"op1",)"
            R"("system_configuration":{"driver_version":"2.1.0","os_name":"Linux","os_version":"Linux 6.1.0","os_arch":"x64",)"
            R"("client_app_name":"isql","process_name":"isql","locale_name":"en_US","driver_name":"Driver"},)"
            R"("driver_connection_params":{"http_path":"/sql/1","mode":"THRIFT","host_info":{"host_url":"svc.example","port":443},)"
            R"("auth_mech":"OAUTH","auth_flow":"BROWSER_BASED_AUTHENTICATION","auth_scope":"","discovery_mode_enabled":true,)"
            R"("discovery_url":"https://idp.example/.well-known/openid-configuration","use_proxy":true,)"
            R"("non_proxy_hosts":["a.example","","b.example"],)"
            R"("proxy_host_info":{"host_url":"proxy.example","port":3128,"proxy_auth_type":"KERBEROS"},)" +
            FIXED_PARAMS_JSON + R"(,"error_info":{"error_name":"HY000","stack_trace":"SomeMessageKey"}}},)" + CONTEXT_JSON;
        EXPECT_EQ(expected, record);
    }

    // An error record without a SQLSTATE of its own keeps its message key.
    TEST_F(TelemetryPayloadTest, AnErrorWithoutACustomStateKeepsItsMessageKey)
    {
        const std::string record = WriteTelemetryRecord(Record("s1", "op1", "", "StrToNumConvFailed"));
        EXPECT_NE(std::string::npos, record.find(R"("error_info":{"error_name":"","stack_trace":"StrToNumConvFailed"})")) << record;
        EXPECT_EQ(std::string::npos, WriteTelemetryRecord(Record("s1", "op1", "", "")).find("error_info"));
    }

    TEST_F(TelemetryPayloadTest, ConnectionParametersByMechanismFlowAndProxy)
    {
        struct Case
        {
            std::int32_t m_mech;
            std::int32_t m_flow;
            const char* m_scope;
            std::int32_t m_proxyAuth;
            const char* m_authMech;
            const char* m_authFlow;
            const char* m_authScope;
            const char* m_proxyAuthType;
        };
        const Case cases[] = {
            {11, 0, "sql", -1, "OAUTH", "TOKEN_PASSTHROUGH", "sql", ""},
            {11, 1, nullptr, 1, "OAUTH", "CLIENT_CREDENTIALS", "", "BASIC"},
            {11, 3, nullptr, 0, "OAUTH", "AZURE_MANAGED_IDENTITIES", "", "NONE"},
            {11, 7, nullptr, 5, "OAUTH", "UNKNOWN", "", "NONE"},
            {2, 1, "sql", -1, "OTHER", "", "", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_authFlow);
            m_settings.m_authMech = c.m_mech;
            m_settings.m_authFlow = c.m_flow;
            m_settings.m_oauthSettings.m_values.clear();
            if (nullptr != c.m_scope)
            {
                m_settings.m_oauthSettings.m_values[Kelvo::Support::kelvo_wstring(u"Auth_Scope")] =
                    Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_scope);
            }
            m_settings.m_proxySettings.reset();
            if (c.m_proxyAuth >= 0)
            {
                m_settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("p.example", 8080);
                m_settings.m_proxySettings->SetAuthType(c.m_proxyAuth);
            }
            const DriverConnectionParams params = InitDriverConnectionParams(m_settings);
            EXPECT_EQ(c.m_authMech, params.m_authMech);
            EXPECT_EQ(c.m_authFlow, params.m_authFlow);
            EXPECT_EQ(c.m_authScope, params.m_authScope);
            EXPECT_EQ(c.m_proxyAuth >= 0, params.m_useProxy);
            EXPECT_EQ(c.m_proxyAuthType, params.m_proxyHostInfo.m_proxyAuthType);
            EXPECT_TRUE(params.m_nonProxyHosts.empty());
            EXPECT_TRUE(params.m_hostInfo.m_proxyAuthType.empty());
        }
    }

    TEST_F(TelemetryPayloadTest, RecordsWithoutSessionStatementOrErrorNameLeaveTheirMembersOut)
    {
        m_settings.m_authMech = 3;
        const std::string early = WriteTelemetryRecord(Record("", "", "", "KeyWithoutState"));
        EXPECT_EQ(std::string::npos, early.find("session_id"));
        EXPECT_EQ(std::string::npos, early.find("sql_statement_id"));
        // The error has no SQLSTATE of its own: its name is empty, its key stays.
        EXPECT_NE(std::string::npos, early.find(R"("error_info":{"error_name":"","stack_trace":"KeyWithoutState"})"));
        EXPECT_NE(std::string::npos, early.find("\"system_configuration\""));

        // No driver name, no host: neither object is written.
        TelemetryFrontendLog bare;
        bare.m_frontendLogEventId = "id";
        EXPECT_EQ(R"({"frontend_log_event_id":"id","entry":{"sql_driver_log":{}},"context":{"client_context":{"timestamp_millis":0,"user_agent":""}}})",
                  WriteTelemetryRecord(bare));
    }

    TEST_F(TelemetryPayloadTest, PayloadCarriesEachRecordAsAnEscapedString)
    {
        m_settings.m_authMech = 3;
        EXPECT_EQ("", GeneratePayload({}, 1));
        const std::vector<TelemetryFrontendLog> records = {Record("s", "", "HY000", "a\"b\\c\nd\x01"), Record("s", "")};
        const std::string payload = GeneratePayload(records, 1700000000999);
        EXPECT_EQ(0u, payload.find(R"({"uploadTime":1700000000999,"protoLogs":["{\"frontend_log_event_id\":)"));
        // Escaped in the record, and escaped again as an element of the document.
        EXPECT_NE(std::string::npos, payload.find(R"(\"stack_trace\":\"a\\\"b\\\\c\\nd\\u0001\")"));

        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(payload.c_str(), payload.size()).HasParseError());
        ASSERT_TRUE(document["protoLogs"].IsArray());
        ASSERT_EQ(2u, document["protoLogs"].Size());
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const rapidjson::Value& element = document["protoLogs"][static_cast<rapidjson::SizeType>(i)];
            ASSERT_TRUE(element.IsString());
            EXPECT_EQ(WriteTelemetryRecord(records[i]), std::string(element.GetString(), element.GetStringLength()));
        }
        rapidjson::Document first;
        const rapidjson::Value& text = document["protoLogs"][0];
        ASSERT_FALSE(first.Parse(text.GetString(), text.GetStringLength()).HasParseError());
        EXPECT_STREQ("a\"b\\c\nd\x01", first["entry"]["sql_driver_log"]["error_info"]["stack_trace"].GetString());
    }

    TEST_F(TelemetryPayloadTest, TextsThatAreNotUtf8OrTooLongStayValidJson)
    {
        EXPECT_EQ("a\xEF\xBF\xBD" "b", MakeTelemetryText("a\xFF" "b"));
        EXPECT_EQ("\xC3\xA9", MakeTelemetryText("\xC3\xA9"));
        // Cut on a character boundary: a two-byte character straddling the limit goes whole.
        const std::string longText = std::string(TELEMETRY_MAX_TEXT_BYTES - 1, 'x') + "\xC3\xA9" + "tail";
        EXPECT_EQ(std::string(TELEMETRY_MAX_TEXT_BYTES - 1, 'x'), MakeTelemetryText(longText));
        EXPECT_EQ(std::string(TELEMETRY_MAX_TEXT_BYTES, 'y'), MakeTelemetryText(std::string(TELEMETRY_MAX_TEXT_BYTES + 10, 'y')));

        m_settings.m_authMech = 3;
        m_settings.m_httpPath = "/p\xC0\x80";
        const std::string payload = GeneratePayload({Record("s", "", "HY000", "bad \xE2\x82")}, 0);
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse<rapidjson::kParseValidateEncodingFlag>(payload.c_str(), payload.size()).HasParseError());
        const rapidjson::Value& text = document["protoLogs"][0];
        rapidjson::Document record;
        ASSERT_FALSE(record.Parse<rapidjson::kParseValidateEncodingFlag>(text.GetString(), text.GetStringLength()).HasParseError());
    }

    TEST(TelemetryRecordTest, EventIdsAreFreshVersion4Uuids)
    {
        std::set<std::string> ids;
        const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
        for (int i = 0; i < 100; ++i)
        {
            const TelemetryFrontendLog record;
            EXPECT_TRUE(std::regex_match(record.m_frontendLogEventId, form)) << record.m_frontendLogEventId;
            ids.insert(record.m_frontendLogEventId);
            EXPECT_EQ(0, record.m_timestamp);
        }
        EXPECT_EQ(100u, ids.size());
    }

    TEST(TelemetryRecordTest, SystemConfigurationNamesThisSystem)
    {
        const TelemetrySystemConfiguration system = InitSystemConfiguration();
        EXPECT_EQ("Linux", system.m_osName);
        EXPECT_EQ(0u, system.m_osVersion.find("Linux ("));
        EXPECT_FALSE(system.m_osArch.empty());
        EXPECT_EQ(system.m_clientAppName, system.m_processName);
        EXPECT_EQ(std::string::npos, system.m_clientAppName.find('/'));
        EXPECT_FALSE(system.m_localeName.empty());
    }
}
