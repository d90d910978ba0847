/*
 * Builds the URL and the bearer header of a telemetry post from the connection's settings, and
 * turns the service's reply into log lines. GetTelemetryUrl checks the transport and TLS, then has
 * GetTelemetryOrigin vet the host and write the origin to which it adds the path. No state is kept
 * between calls: the three builders clear their output on entry, so a false return leaves it
 * empty. The reply reader only logs and gives its caller no result.
 */
#include "Core/TolvaTelemetryPost.h"

#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryPayload.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSJSONUtils;

    namespace
    {
        constexpr const char* TELEMETRY_PATH = "/telemetry-ext";
        constexpr std::int32_t TELEMETRY_HTTP_TRANSPORT = 2;
        constexpr std::uint16_t TELEMETRY_DEFAULT_HTTPS_PORT = 443;

        /// A host that cannot carry a path, user information, a fragment or a query into the
        /// URL, nor a blank or a control character into the request.
        bool IsPlainHost(const kelvo_string& in_host)
        {
            if (in_host.empty())
            {
                return false;
            }
            for (const char character : in_host)
            {
                // Where char is signed, a byte of 0x80 or more would be negative without this
                // cast, pass the "<= 0x20" test and get a UTF-8 host name refused as if it held a
                // control character.
                const unsigned char byte = static_cast<unsigned char>(character);
                // With '@' let through, a host "a@b" would make "a" the user information and "b"
                // the real target. Colons and square brackets pass here because an IPv6 address
                // needs them; GetTelemetryOrigin judges those.
                if ((byte <= 0x20) || (0x7F == byte) || (kelvo_string::npos != kelvo_string("/@#?\\").find(character)))
                {
                    return false;
                }
            }
            return true;
        }

    }

    bool GetTelemetryOrigin(const kelvo_string& in_host, std::uint16_t in_port, kelvo_string& out_origin)
    {
        // Cleared before in_host is read, so the two arguments must not be the same string.
        out_origin.clear();
        if (!IsPlainHost(in_host))
        {
            return false;
        }
        // An IPv6 address, given with or without its brackets, goes into the URL in brackets.
        const bool isBracketed = (in_host.size() > 2) && ('[' == in_host.front()) && (']' == in_host.back());
        // Both spellings are brought to one form: "[::1]" and "::1" both become "::1". The text
        // "[]" is too short to count as bracketed, keeps its brackets and is refused below.
        const kelvo_string address = isBracketed ? in_host.substr(1, in_host.size() - 2) : in_host;
        const bool isIpv6 = (kelvo_string::npos != address.find(':'));
        // Refuses stray brackets, as in "[::1" or "a]b", and brackets around something without a
        // colon, as in "[localhost]".
        if ((kelvo_string::npos != address.find_first_of("[]")) || (isBracketed && !isIpv6))
        {
            return false;
        }
        out_origin = "https://" + (isIpv6 ? "[" + address + "]" : address);
        if (TELEMETRY_DEFAULT_HTTPS_PORT != in_port)
        {
            out_origin += ":" + std::to_string(in_port);
        }
        return true;
    }

    bool GetTelemetryUrl(const TolvaSettings& in_settings, kelvo_string& out_url)
    {
        out_url.clear();
        // The order counts: GetTelemetryOrigin writes to out_url, so it must run only after the
        // transport and TLS tests have passed.
        if ((TELEMETRY_HTTP_TRANSPORT != in_settings.m_transportMode) || !in_settings.m_sslSettings.m_enableSSL ||
            !GetTelemetryOrigin(in_settings.m_host, in_settings.m_port, out_url))
        {
            return false;
        }
        out_url += TELEMETRY_PATH;
        return true;
    }

    bool GetTelemetryAuthorizationHeader(const TolvaSettings& in_settings, kelvo_string& out_header)
    {
        out_header.clear();
        if (11 == in_settings.m_authMech)
        {
            // The header holds the credential as plain text, so callers must keep it out of logs.
            out_header = "Authorization: Bearer " + in_settings.GetAccessToken();
            return true;
        }
        if (3 == in_settings.m_authMech)
        {
            out_header = "Authorization: Bearer " + in_settings.m_pwd;
            return true;
        }
        return false;
    }

    void ReadTelemetryPostReply(const kelvo_string& in_body, std::size_t in_count, Support::ILogger* in_log)
    {
        // An empty body is caught before the parse so that it is logged as a warning and not as a
        // parse error.
        if (in_body.empty())
        {
            KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Empty response received.");
            return;
        }
        rapidjson::Document document;
        if (0 != DSJSONUtils::Parse(in_body.data(), in_body.size(), document))
        {
            KELVO_LOG_ERROR(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Failed to parse response JSON.");
            return;
        }
        const rapidjson::Value* const errors = DSJSONUtils::FindMember(document, "errors");
        if ((nullptr != errors) && errors->IsArray())
        {
            for (const rapidjson::Value& error : errors->GetArray())
            {
                // A malformed entry is skipped alone; the entries after it are still logged.
                if (!error.IsObject())
                {
                    continue;
                }
                const rapidjson::Value* const message = DSJSONUtils::FindMember(error, "message");
                if ((nullptr != message) && message->IsString())
                {
                    KELVO_LOG_ERROR(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Error Message: %s", message->GetString());
                }
                const rapidjson::Value* const type = DSJSONUtils::FindMember(error, "errorType");
                // The text sits one level down, as in {"errorType": {"value": "..."}}, so type
                // must be tested for null before it is dereferenced.
                const rapidjson::Value* const value = (nullptr != type) ? DSJSONUtils::FindMember(*type, "value") : nullptr;
                if ((nullptr != value) && value->IsString())
                {
                    KELVO_LOG_ERROR(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS, "Error Type: %s", value->GetString());
                }
            }
        }
        const rapidjson::Value* const success = DSJSONUtils::FindMember(document, "numProtoSuccess");
        // With in_count 10, a reply of 10 logs nothing, while 7 or -1 logs the warning. The sign
        // is tested before the cast would turn -1 into a huge unsigned number. A count that is
        // absent or not an int is passed over.
        if ((nullptr != success) && success->IsInt() &&
            ((success->GetInt() < 0) || (static_cast<std::size_t>(success->GetInt()) != in_count)))
        {
            KELVO_LOG_WARNING(in_log, TELEMETRY_LOG_NAMESPACE, TELEMETRY_LOG_CLASS,
                              "Mismatch in numProtoSuccess (%d) and processed logs (%zu).", success->GetInt(), in_count);
        }
    }
}
