// The telemetry queue of a connection: what each record carries, the bound of the queue, and
// the document of a batch.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using namespace Kelvo::Tolva;

    TEST(TolvaTelemetryHandlerTest, RecordsCarryTheIdsOfTheirMoment)
    {
        TolvaTelemetryHandler handler;
        std::int64_t now = 1700000000000;
        handler.SetClock([&] { return now; });

        handler.AddDriverErrorInfo("08001", "EarlyKey");
        handler.SetSessionId("0123456789abcdef0123456789abcdef");
        handler.AddDriverConnectionLog();
        handler.SetSqlStatementId("fedcba9876543210fedcba9876543210");
        now += 5;
        handler.AddDriverErrorInfo("42000", "SyntaxKey");
        handler.AddDriverErrorInfo("", "KeyWithoutState");

        EXPECT_EQ(1u, handler.GetDriverConnectionLogCount());
        EXPECT_EQ(3u, handler.GetDriverErrorCount());
        const std::vector<TelemetryFrontendLog> records = handler.TakePendingLogs();
        ASSERT_EQ(4u, records.size());
        EXPECT_EQ(0u, handler.GetPendingLogCount());

        struct Expected
        {
            const char* m_session;
            const char* m_statement;
            const char* m_errorName;
            const char* m_stackTrace;
            std::int64_t m_timestamp;
        };
        const Expected expected[] = {
            {"", "", "08001", "EarlyKey", 1700000000000},
            {"0123456789abcdef0123456789abcdef", "", "", "", 1700000000000},
            {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210", "42000", "SyntaxKey", 1700000000005},
            {"0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210", "", "KeyWithoutState", 1700000000005},
        };
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(expected[i].m_session, records[i].m_entry.m_sessionId);
            EXPECT_EQ(expected[i].m_statement, records[i].m_entry.m_sqlStatementId);
            EXPECT_EQ(expected[i].m_errorName, records[i].m_entry.m_errorInfo.m_errorName);
            EXPECT_EQ(expected[i].m_stackTrace, records[i].m_entry.m_errorInfo.m_stackTrace);
            EXPECT_EQ(expected[i].m_timestamp, records[i].m_timestamp);
        }
        EXPECT_NE(records[2].m_frontendLogEventId, records[3].m_frontendLogEventId);

        now = 1700000009999;
        const std::string payload = handler.GeneratePayload(records);
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(payload.c_str(), payload.size()).HasParseError());
        EXPECT_EQ(1700000009999, document["uploadTime"].GetInt64());
        EXPECT_EQ(4u, document["protoLogs"].Size());
        EXPECT_EQ("", handler.GeneratePayload({}));
    }

    TEST(TolvaTelemetryHandlerTest, AFullQueueDropsItsOldestRecordsAndCountsThem)
    {
        TolvaTelemetryHandler handler;
        const std::size_t extra = 5;
        for (std::size_t i = 0; i < TolvaTelemetryHandler::MAX_PENDING_LOGS + extra; ++i)
        {
            handler.AddDriverErrorInfo("HY000", "Key" + std::to_string(i));
        }
        EXPECT_EQ(TolvaTelemetryHandler::MAX_PENDING_LOGS, handler.GetPendingLogCount());
        EXPECT_EQ(extra, handler.GetDroppedLogCount());
        const std::vector<TelemetryFrontendLog> records = handler.TakePendingLogs();
        EXPECT_EQ("Key" + std::to_string(extra), records.front().m_entry.m_errorInfo.m_stackTrace);
        EXPECT_EQ("Key" + std::to_string(TolvaTelemetryHandler::MAX_PENDING_LOGS + extra - 1),
                  records.back().m_entry.m_errorInfo.m_stackTrace);
    }

    TEST(TolvaTelemetryHandlerTest, AStoppedHandlerTakesNothing)
    {
        TolvaTelemetryHandler handler;
        handler.AddDriverConnectionLog();
        handler.OnThreadExit();
        handler.AddDriverConnectionLog();
        handler.AddDriverErrorInfo("HY000", "Key");
        EXPECT_EQ(1u, handler.GetPendingLogCount());
        EXPECT_EQ(1u, handler.GetDriverConnectionLogCount());
        EXPECT_EQ(0u, handler.GetDriverErrorCount());
    }

    TEST(TolvaTelemetryHandlerTest, AConnectionsHandlerStampsItsParametersAndUserAgent)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        settings.m_host = "svc.example";
        settings.m_port = 443;
        settings.m_authMech = 11;
        settings.m_httpUserAgent = "App/1";
        settings.m_pwd = "secret-password";
        TolvaTelemetryHandler handler(settings);
        handler.AddDriverConnectionLog();
        const std::vector<TelemetryFrontendLog> records = handler.TakePendingLogs();
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ("App/1", records[0].m_userAgent);
        EXPECT_EQ("svc.example", records[0].m_entry.m_driverConnectionParams.m_hostInfo.m_hostUrl);
        EXPECT_EQ("OAUTH", records[0].m_entry.m_driverConnectionParams.m_authMech);
        EXPECT_EQ("Linux", records[0].m_entry.m_systemConfiguration.m_osName);
        EXPECT_EQ(std::string::npos, handler.GeneratePayload(records).find("secret-password"));
    }
}
