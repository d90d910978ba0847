#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    class TolvaSettings;

    /// Where the telemetry code writes its log lines.
    constexpr const char* TELEMETRY_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
    constexpr const char* TELEMETRY_LOG_CLASS = "TolvaTelemetryHandler";

    /// Host and port of the service or of the proxy; the proxy's authentication type only
    /// for the proxy.
    struct TelemetryHostInfo
    {
        kelvo_string m_hostUrl;
        std::int32_t m_port = 0;
        kelvo_string m_proxyAuthType;
    };

    /// The machine and the process the driver runs in; made once per handler.
    struct TelemetrySystemConfiguration
    {
        kelvo_string m_driverVersion;
        kelvo_string m_osName;
        kelvo_string m_osVersion;
        kelvo_string m_osArch;
        kelvo_string m_clientAppName;
        kelvo_string m_localeName;
        kelvo_string m_driverName;
        kelvo_string m_charSetEncoding;
        kelvo_string m_processName;
    };

    /// What a connection was made with, never its credentials; made once per handler.
    struct DriverConnectionParams
    {
        kelvo_string m_httpPath;
        kelvo_string m_mode;
        TelemetryHostInfo m_hostInfo;
        kelvo_string m_authMech;
        kelvo_string m_authFlow;
        kelvo_string m_authScope;
        bool m_useProxy = false;
        std::vector<kelvo_string> m_nonProxyHosts;
        bool m_useSystemProxy = false;
        bool m_useQxProxy = false;
        TelemetryHostInfo m_proxyHostInfo;
        bool m_discoveryModeEnabled = false;
        kelvo_string m_discoveryUrl;
        bool m_supportManyParameters = false;
        std::int32_t m_httpConnectionPoolSize = 0;
        bool m_enableVryHybridResults = false;
        bool m_allowSelfSignedSupport = false;
        bool m_useSystemTrustStore = false;
        std::int32_t m_rowsFetchedPerBlock = 0;
        std::int32_t m_asyncPollIntervalMillis = 0;
    };

    /// A driver error: its SQLSTATE and its message key, never a message text.
    struct DriverErrorInfo
    {
        kelvo_string m_errorName;
        kelvo_string m_stackTrace;
    };

    /// The content of one record.
    struct SqlDriverLog
    {
        kelvo_string m_sessionId;
        kelvo_string m_sqlStatementId;
        TelemetrySystemConfiguration m_systemConfiguration;
        DriverConnectionParams m_driverConnectionParams;
        DriverErrorInfo m_errorInfo;
    };

    /// One queued record: a random id, its content, when it was queued and by which client.
    struct TelemetryFrontendLog
    {
        /// A record with a fresh random version-4 UUID as its id, everything else empty.
        /// Throws when the system's random source fails.
        TelemetryFrontendLog();

        kelvo_string m_frontendLogEventId;
        SqlDriverLog m_entry;
        std::int64_t m_timestamp = 0;
        kelvo_string m_userAgent;
    };

    /// The longest text a record carries: longer texts are cut (on a character boundary).
    constexpr std::size_t TELEMETRY_MAX_TEXT_BYTES = 4096;

    /// The text as a record carries it: bytes that are not UTF-8 become U+FFFD, so that every
    /// payload is valid JSON, and the text is cut to TELEMETRY_MAX_TEXT_BYTES.
    kelvo_string MakeTelemetryText(const kelvo_string& in_text);

    /// The driver, the operating system (by uname) and the process.
    TelemetrySystemConfiguration InitSystemConfiguration();

    /// The connection's path, host, port, authentication kind and proxy, from its settings.
    DriverConnectionParams InitDriverConnectionParams(const TolvaSettings& in_settings);

    /// The compact JSON text of one record.
    kelvo_string WriteTelemetryRecord(const TelemetryFrontendLog& in_record);

    /// The document of one post: "uploadTime" (milliseconds since 1970) and "protoLogs", the
    /// records' JSON texts as JSON strings, in order. Empty for no records.
    kelvo_string GeneratePayload(const std::vector<TelemetryFrontendLog>& in_records, std::int64_t in_uploadTimeMs);
}
