#include "Core/TolvaTelemetryPayload.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unicode/locid.h>

#include "DriverCommon/TolvaSettingKeys.h"
#include "DriverCommon/TolvaSettings.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/kelvo_wstring.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        using TelemetryWriter = rapidjson::Writer<rapidjson::StringBuffer>;

        constexpr std::int32_t AUTH_MECH_PAT = 3;
        constexpr std::int32_t AUTH_MECH_OAUTH = 11;

        /// By the connection's OAuth flow, 0 to 3.
        constexpr const char* const AUTH_FLOW_NAMES[] = {"TOKEN_PASSTHROUGH", "CLIENT_CREDENTIALS",
                                                         "BROWSER_BASED_AUTHENTICATION", "AZURE_MANAGED_IDENTITIES"};

        void WriteText(TelemetryWriter& io_writer, const kelvo_string& in_text)
        {
            const kelvo_string text = MakeTelemetryText(in_text);
            io_writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
        }

        void WriteMember(TelemetryWriter& io_writer, const char* in_name, const kelvo_string& in_text)
        {
            io_writer.Key(in_name);
            WriteText(io_writer, in_text);
        }

        void WriteMember(TelemetryWriter& io_writer, const char* in_name, bool in_value)
        {
            io_writer.Key(in_name);
            io_writer.Bool(in_value);
        }

        void WriteMember(TelemetryWriter& io_writer, const char* in_name, std::int32_t in_value)
        {
            io_writer.Key(in_name);
            io_writer.Int(in_value);
        }

        void WriteHostInfo(TelemetryWriter& io_writer, const char* in_name, const TelemetryHostInfo& in_host)
        {
            io_writer.Key(in_name);
            io_writer.StartObject();
            WriteMember(io_writer, "host_url", in_host.m_hostUrl);
            WriteMember(io_writer, "port", in_host.m_port);
            if (!in_host.m_proxyAuthType.empty())
            {
                WriteMember(io_writer, "proxy_auth_type", in_host.m_proxyAuthType);
            }
            io_writer.EndObject();
        }

        void WriteSystemConfiguration(TelemetryWriter& io_writer, const TelemetrySystemConfiguration& in_system)
        {
            io_writer.Key("system_configuration");
            io_writer.StartObject();
            WriteMember(io_writer, "driver_version", in_system.m_driverVersion);
            WriteMember(io_writer, "os_name", in_system.m_osName);
            WriteMember(io_writer, "os_version", in_system.m_osVersion);
            WriteMember(io_writer, "os_arch", in_system.m_osArch);
            WriteMember(io_writer, "client_app_name", in_system.m_clientAppName);
            WriteMember(io_writer, "process_name", in_system.m_processName);
            WriteMember(io_writer, "locale_name", in_system.m_localeName);
            WriteMember(io_writer, "driver_name", in_system.m_driverName);
            if (!in_system.m_charSetEncoding.empty())
            {
                WriteMember(io_writer, "char_set_encoding", in_system.m_charSetEncoding);
            }
            io_writer.EndObject();
        }

        void WriteConnectionParams(TelemetryWriter& io_writer, const DriverConnectionParams& in_params)
        {
            io_writer.Key("driver_connection_params");
            io_writer.StartObject();
            WriteMember(io_writer, "http_path", in_params.m_httpPath);
            WriteMember(io_writer, "mode", in_params.m_mode);
            WriteHostInfo(io_writer, "host_info", in_params.m_hostInfo);
            WriteMember(io_writer, "auth_mech", in_params.m_authMech);
            if ("OAUTH" == in_params.m_authMech)
            {
                WriteMember(io_writer, "auth_flow", in_params.m_authFlow);
                WriteMember(io_writer, "auth_scope", in_params.m_authScope);
                WriteMember(io_writer, "discovery_mode_enabled", in_params.m_discoveryModeEnabled);
                WriteMember(io_writer, "discovery_url", in_params.m_discoveryUrl);
            }
            WriteMember(io_writer, "use_proxy", in_params.m_useProxy);
            if (in_params.m_useProxy)
            {
                io_writer.Key("non_proxy_hosts");
                io_writer.StartArray();
                for (const kelvo_string& host : in_params.m_nonProxyHosts)
                {
                    WriteText(io_writer, host);
                }
                io_writer.EndArray();
                WriteHostInfo(io_writer, "proxy_host_info", in_params.m_proxyHostInfo);
            }
            WriteMember(io_writer, "use_system_proxy", in_params.m_useSystemProxy);
            WriteMember(io_writer, "use_qx_proxy", in_params.m_useQxProxy);
            WriteMember(io_writer, "support_many_parameters", in_params.m_supportManyParameters);
            WriteMember(io_writer, "http_connection_pool_size", in_params.m_httpConnectionPoolSize);
            WriteMember(io_writer, "enable_vry_hybrid_results", in_params.m_enableVryHybridResults);
            WriteMember(io_writer, "allow_self_signed_support", in_params.m_allowSelfSignedSupport);
            WriteMember(io_writer, "rows_fetched_per_block", in_params.m_rowsFetchedPerBlock);
            WriteMember(io_writer, "async_poll_interval_millis", in_params.m_asyncPollIntervalMillis);
            WriteMember(io_writer, "use_system_trust_store", in_params.m_useSystemTrustStore);
            io_writer.EndObject();
        }

        void WriteSqlDriverLog(TelemetryWriter& io_writer, const SqlDriverLog& in_log)
        {
            io_writer.StartObject();
            if (!in_log.m_sessionId.empty())
            {
                WriteMember(io_writer, "session_id", in_log.m_sessionId);
            }
            if (!in_log.m_sqlStatementId.empty())
            {
                WriteMember(io_writer, "sql_statement_id", in_log.m_sqlStatementId);
            }
            if (!in_log.m_systemConfiguration.m_driverName.empty())
            {
                WriteSystemConfiguration(io_writer, in_log.m_systemConfiguration);
            }
            if (!in_log.m_driverConnectionParams.m_hostInfo.m_hostUrl.empty())
            {
                WriteConnectionParams(io_writer, in_log.m_driverConnectionParams);
            }
            // An error posted without a SQLSTATE of its own still names its message key.
            if (!in_log.m_errorInfo.m_errorName.empty() || !in_log.m_errorInfo.m_stackTrace.empty())
            {
                io_writer.Key("error_info");
                io_writer.StartObject();
                WriteMember(io_writer, "error_name", in_log.m_errorInfo.m_errorName);
                WriteMember(io_writer, "stack_trace", in_log.m_errorInfo.m_stackTrace);
                io_writer.EndObject();
            }
            io_writer.EndObject();
        }

        kelvo_string ProgramNameWithoutExtension()
        {
            try
            {
                return ThriftExtension::TEUtils::GetFileNameWithoutExtension(Support::Platform::GetProgramName().GetAsUTF8());
            }
            catch (const std::exception&)
            {
                // The system cannot tell the executable: the record goes without its name.
                return kelvo_string();
            }
        }
    }

    TelemetryFrontendLog::TelemetryFrontendLog() :
        m_frontendLogEventId(boost::uuids::to_string(boost::uuids::random_generator()()))
    {
    }

    kelvo_string MakeTelemetryText(const kelvo_string& in_text)
    {
        // Decoding replaces every malformed byte sequence with U+FFFD.
        kelvo_string text = Support::kelvo_wstring::CreateFromUTF8(in_text).GetAsUTF8();
        if (text.size() > TELEMETRY_MAX_TEXT_BYTES)
        {
            std::size_t end = TELEMETRY_MAX_TEXT_BYTES;
            // Back over continuation bytes to the start of the character that would be split.
            while ((end > 0) && (0x80 == (static_cast<unsigned char>(text[end]) & 0xC0)))
            {
                --end;
            }
            text.erase(end);
        }
        return text;
    }

    TelemetrySystemConfiguration InitSystemConfiguration()
    {
        TelemetrySystemConfiguration system;
        system.m_driverVersion = DriverSupport::DSProductSettings::GetVersionNumber().GetAsUTF8();
        system.m_osName = "Linux";
        TolvaUtils::GetOSVersion(system.m_osVersion);
        TolvaUtils::GetProcessorArchitecture(system.m_osArch);
        system.m_clientAppName = ProgramNameWithoutExtension();
        system.m_localeName = icu::Locale::getDefault().getName();
        system.m_driverName = DriverSupport::DSProductSettings::GetDriverName().GetAsUTF8();
        system.m_charSetEncoding = Support::ICUUtils::GetEncodingName(Support::kelvo_wstring::GetAppCharEncoding());
        system.m_processName = system.m_clientAppName;
        return system;
    }

    DriverConnectionParams InitDriverConnectionParams(const TolvaSettings& in_settings)
    {
        DriverConnectionParams params;
        params.m_httpPath = in_settings.m_httpPath;
        params.m_mode = "THRIFT";
        params.m_hostInfo.m_hostUrl = in_settings.m_host;
        params.m_hostInfo.m_port = in_settings.m_port;
        params.m_authMech = (AUTH_MECH_PAT == in_settings.m_authMech)     ? "PAT"
                            : (AUTH_MECH_OAUTH == in_settings.m_authMech) ? "OAUTH"
                                                                           : "OTHER";
        if (AUTH_MECH_OAUTH == in_settings.m_authMech)
        {
            const std::int32_t flow = in_settings.m_authFlow;
            params.m_authFlow = ((flow >= 0) && (flow < static_cast<std::int32_t>(std::size(AUTH_FLOW_NAMES))))
                                    ? AUTH_FLOW_NAMES[flow]
                                    : "UNKNOWN";
            const Support::kelvo_wstring scopeKey = Keys::Auth_Scope.Name();
            if (in_settings.m_oauthSettings.HasValue(scopeKey))
            {
                params.m_authScope = in_settings.m_oauthSettings.GetValue(scopeKey).GetAsUTF8();
            }
            params.m_discoveryModeEnabled = in_settings.m_isEnableOIDCDiscovery;
            params.m_discoveryUrl = in_settings.m_oidcDiscoveryEndpoint;
        }
        if (const std::shared_ptr<DriverSupport::Proxy>& proxy = in_settings.m_proxySettings)
        {
            params.m_useProxy = true;
            // Empty pieces between commas stay; the text's end adds none.
            Support::SplitString(proxy->GetNonProxyHosts(), ',', params.m_nonProxyHosts);
            if (!params.m_nonProxyHosts.empty() && params.m_nonProxyHosts.back().empty())
            {
                params.m_nonProxyHosts.pop_back();
            }
            params.m_proxyHostInfo.m_hostUrl = proxy->GetHost();
            params.m_proxyHostInfo.m_port = static_cast<std::int32_t>(proxy->GetPort());
            params.m_proxyHostInfo.m_proxyAuthType = (1 == proxy->GetAuthType())   ? "BASIC"
                                                     : (2 == proxy->GetAuthType()) ? "KERBEROS"
                                                                                   : "NONE";
        }
        return params;
    }

    kelvo_string WriteTelemetryRecord(const TelemetryFrontendLog& in_record)
    {
        rapidjson::StringBuffer buffer;
        TelemetryWriter writer(buffer);
        writer.StartObject();
        WriteMember(writer, "frontend_log_event_id", in_record.m_frontendLogEventId);
        writer.Key("entry");
        writer.StartObject();
        writer.Key("sql_driver_log");
        WriteSqlDriverLog(writer, in_record.m_entry);
        writer.EndObject();
        writer.Key("context");
        writer.StartObject();
        writer.Key("client_context");
        writer.StartObject();
        writer.Key("timestamp_millis");
        writer.Int64(in_record.m_timestamp);
        WriteMember(writer, "user_agent", in_record.m_userAgent);
        writer.EndObject();
        writer.EndObject();
        writer.EndObject();
        return kelvo_string(buffer.GetString(), buffer.GetSize());
    }

    kelvo_string GeneratePayload(const std::vector<TelemetryFrontendLog>& in_records, std::int64_t in_uploadTimeMs)
    {
        if (in_records.empty())
        {
            return kelvo_string();
        }
        rapidjson::StringBuffer buffer;
        TelemetryWriter writer(buffer);
        writer.StartObject();
        writer.Key("uploadTime");
        writer.Int64(in_uploadTimeMs);
        writer.Key("protoLogs");
        writer.StartArray();
        for (const TelemetryFrontendLog& record : in_records)
        {
            // The record's text is valid UTF-8 already: its parts were made so.
            const kelvo_string text = WriteTelemetryRecord(record);
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
        }
        writer.EndArray();
        writer.EndObject();
        return kelvo_string(buffer.GetString(), buffer.GetSize());
    }
}
