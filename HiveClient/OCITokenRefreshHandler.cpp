/*
 * Runs the refresh cycle of the session token held in the connection's OCI settings.
 * GetHeartbeatInterval says how long to wait, HandleSendHeartbeat makes one attempt through
 * Refresh, and ParseToken stores the new token and its expiry, from which the next interval
 * follows. The failure count in those settings steers both entry points: 0 means wait for the
 * expiry, 1 up to the maximum means retry, and one above the maximum means given up. Only a
 * successful ParseToken sets it back to 0.
 */
#include "HiveClient/OCITokenRefreshHandler.h"

#include <atomic>
#include <chrono>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/RESTAction.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* OCI_REFRESH_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* OCI_REFRESH_LOG_CLASS = "OCITokenRefreshHandler";
        /// The key id of a request signed for a session token: this prefix and the token.
        constexpr const char* OCI_REFRESH_SESSION_KEY_PREFIX = "ST$";
        // Bounds the whole request at 60 seconds. Refresh passes no retry policy to RESTAction, so
        // one heartbeat makes a single attempt and repeats are left to the failure count.
        constexpr std::int32_t OCI_REFRESH_TIMEOUT_MS = 60000;

        // An empty parameter is dropped, so the message is raised without arguments; a given one
        // must be UTF-8.
        [[noreturn]] void OCIRefreshThrow(std::int32_t in_component, const char16_t* in_key, const std::string& in_parameter)
        {
            std::vector<Support::LocalizableString> parameters;
            if (!in_parameter.empty())
            {
                parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(in_parameter));
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, in_component, Support::kelvo_wstring(in_key),
                                          parameters);
        }

        // Wall-clock time, because the result is compared with a token expiry given in seconds
        // since the epoch; a steady clock has no fixed relation to that.
        std::int64_t OCIRefreshNowSeconds()
        {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        }
    }

    // The random id is drawn once per handler, so two handlers on the same settings still answer
    // different ids from GetUniqueId.
    OCITokenRefreshHandler::OCITokenRefreshHandler(TolvaSettings& in_settings, Support::ILogger* in_logger)
        : DSHeartbeatHandler(in_logger),
          m_settings(in_settings),
          m_logger(in_logger),
          m_uniqueId(boost::uuids::to_string(boost::uuids::random_generator()()))
    {
        KELVO_LOG_DEBUG(m_logger, OCI_REFRESH_LOG_NAMESPACE, OCI_REFRESH_LOG_CLASS, "Creating OCI token refresh handler %s.",
                        m_uniqueId.c_str());
    }

    OCITokenRefreshHandler::~OCITokenRefreshHandler()
    {
        KELVO_LOG_DEBUG(m_logger, OCI_REFRESH_LOG_NAMESPACE, OCI_REFRESH_LOG_CLASS, "Destroying OCI token refresh handler %s.",
                        m_uniqueId.c_str());
    }

    kelvo_string OCITokenRefreshHandler::GetUniqueId()
    {
        return m_uniqueId;
    }

    std::uint64_t OCITokenRefreshHandler::GetHeartbeatInterval()
    {
        const ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
        // Strictly greater: a count equal to the maximum still has its last retry to come.
        // HandleSendHeartbeat makes the same test.
        if (oci.m_tokenRefreshFailureCount > oci.m_tokenRefreshMaxFailures)
        {
            return NO_FURTHER_REFRESH_SECONDS;
        }
        if (0 != oci.m_tokenRefreshFailureCount)
        {
            // A negative retry interval is raised to 0 first, since the cast to unsigned would
            // turn it into an enormous wait.
            return static_cast<std::uint64_t>(std::max<std::int32_t>(oci.m_tokenRefreshRetryInterval, 0));
        }
        // The expiry is written with the token, from this thread or a sign-in on another.
        const std::int64_t expiry =
            std::atomic_ref<std::int64_t>(const_cast<std::int64_t&>(oci.m_tokenExpiry)).load();
        const std::int64_t remaining = expiry - OCIRefreshNowSeconds();
        const std::int64_t buffer = static_cast<std::int64_t>(oci.m_tokenRefreshBuffer);
        // With 3600 seconds left and a buffer of 300 the answer is 3300. With 200 left, or with
        // the expiry already past, it is 0; testing before subtracting keeps a negative difference
        // out of the unsigned result.
        return (remaining >= buffer) ? static_cast<std::uint64_t>(remaining - buffer) : 0;
    }

    void OCITokenRefreshHandler::HandleSendHeartbeat()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, OCI_REFRESH_LOG_NAMESPACE, OCI_REFRESH_LOG_CLASS);
        ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
        if (oci.m_tokenRefreshFailureCount > oci.m_tokenRefreshMaxFailures)
        {
            // Given up: the token expires and requests report that.
            return;
        }
        try
        {
            Refresh();
        }
        catch (const Support::ErrorException& e)
        {
            const std::string message = DriverSupport::GetErrorExceptionLogText(e);
            // With a maximum of 3, the first failure raises the count from 0 to 1 and the next two
            // raise it to 2 and 3. The fourth finds 3, logs the error and stores 4, the given-up
            // mark. That makes one attempt and three retries.
            if (oci.m_tokenRefreshFailureCount >= oci.m_tokenRefreshMaxFailures)
            {
                // Logged once: from now on no attempt is made.
                KELVO_LOG_ERROR(m_logger, OCI_REFRESH_LOG_NAMESPACE, OCI_REFRESH_LOG_CLASS,
                                "Token cannot be refreshed after retried for %d times.", oci.m_tokenRefreshFailureCount);
                oci.m_tokenRefreshFailureCount = oci.m_tokenRefreshMaxFailures + 1;
                return;
            }
            ++oci.m_tokenRefreshFailureCount;
            KELVO_LOG_WARNING(m_logger, OCI_REFRESH_LOG_NAMESPACE, OCI_REFRESH_LOG_CLASS,
                              "An error happened when refreshing token: %s. The driver will retry for the %d time",
                              message.c_str(), oci.m_tokenRefreshFailureCount);
        }
    }

    void OCITokenRefreshHandler::SplitRefreshUrl(const std::string& in_url, std::string& out_hostPart, std::string& out_path)
    {
        // Past the scheme of any URL, so that the path of a plain http address is found too.
        const std::size_t scheme = in_url.find("://");
        // Starting past "://" keeps its two slashes from being taken for the start of the path.
        // For an https URL the scheme mark is found at index 5, so the search begins at 8.
        const std::size_t start = (std::string::npos != scheme) ? scheme + 3 : 0;
        const std::size_t slash = in_url.find('/', start);
        out_hostPart = (std::string::npos == slash) ? in_url : in_url.substr(0, slash);
        // The path keeps its leading slash and any query after it. Without a slash the whole URL
        // is the host part and the path is empty.
        out_path = (std::string::npos == slash) ? std::string() : in_url.substr(slash);
    }

    std::string OCITokenRefreshHandler::BuildRequestBody(const std::string& in_token)
    {
        // Written by the JSON writer, so that no character of the token can end its string.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("currentToken");
        // The length is passed along, so the writer does not stop at a zero byte. For the token
        // abc the finished body is {"currentToken":"abc"}, 22 bytes.
        writer.String(in_token.c_str(), static_cast<rapidjson::SizeType>(in_token.size()));
        writer.EndObject();
        return std::string(buffer.GetString(), buffer.GetSize());
    }

    std::vector<std::string> OCITokenRefreshHandler::CreateHttpHeaders(const std::string& in_body)
    {
        const ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
        SplitRefreshUrl(oci.m_tokenRefreshUrl, m_hostPart, m_urlPath);
        const std::string date = ThriftExtension::TEUtils::GetCurrentHttpDate();
        // The digest and the length below cover exactly these bytes, so the caller must send
        // in_body unchanged or the signature will not match the request.
        const std::string digest = ThriftExtension::TEUtils::GetSHA256Base64Digest(in_body);
        std::string host;
        const std::size_t schemeEnd = m_hostPart.find("://");
        if (std::string::npos != schemeEnd)
        {
            // A port in the URL stays part of the signed host.
            host = m_hostPart.substr(schemeEnd + 3);
        }
        else if (std::string::npos != m_hostPart.find(':'))
        {
            host = m_hostPart.substr(0, m_hostPart.find(':'));
        }
        const std::string dateLine = "date: " + date;
        const std::string digestLine = "x-content-sha256: " + digest;
        const std::string typeLine = "content-type: application/json";
        const std::string lengthLine = "content-length: " + std::to_string(in_body.size());
        // The lines must stand in the order in which the authorization header below lists their
        // names, because the receiver rebuilds this text from that list. Changing one place means
        // changing the other.
        const std::string signingText = "(request-target): post " + m_urlPath + "\n" + dateLine + "\nhost: " + host + "\n" +
                                        digestLine + "\n" + typeLine + "\n" + lengthLine;
        // Key and token are read together: a browser sign-in may replace both meanwhile.
        Support::SharedPtr<ThriftExtension::TEAutoEVPPKey> key;
        std::string token;
        oci.GetSigningCredentials(key, token);
        // Checked before the key is dereferenced for signing.
        if (!key)
        {
            OCIRefreshThrow(100, u"TolvaFailedToGetPrivateKey", std::string());
        }
        std::string signature;
        ThriftExtension::TEUtils::SignRSASHA256(*key, signingText, signature);
        const std::string authorization =
            std::string("Authorization: Signature headers=\"") +
            "(request-target) date host x-content-sha256 content-type content-length" + "\",keyId=\"" +
            OCI_REFRESH_SESSION_KEY_PREFIX + token + "\",algorithm=\"rsa-sha256\"," + "signature=\"" +
            signature + "\"," + "version=\"1\"";
        // The host and content-type lines are signed but not returned: libcurl writes Host itself
        // and RESTAction adds Content-Type from the argument of Post. That argument must therefore
        // stay "application/json", as in typeLine.
        return {dateLine, digestLine, lengthLine, authorization};
    }

    void OCITokenRefreshHandler::Refresh()
    {
        // Built once and used for both signing and sending, so the digest in the headers matches
        // what goes out.
        const std::string body = BuildRequestBody(m_settings.m_ociSettings.GetSecurityToken());
        const std::vector<std::string> headers = CreateHttpHeaders(body);
        std::string response;
        try
        {
            // The action appends every delivered chunk, checks certificates as configured,
            // and masks the Authorization header in its trace.
            RESTAction action(m_settings.m_ociSettings.m_tokenRefreshUrl, "OCI token refresh", m_logger,
                              OCI_REFRESH_TIMEOUT_MS, false, m_settings.m_isEnableDebugLogging, nullptr, &headers);
            action.ConfigureSSL(m_settings.m_sslSettings);
            // Without a token factory, ConfigureProxy raises for a proxy of authentication type 2;
            // a null proxy leaves its options alone.
            action.ConfigureProxy(m_settings.m_proxySettings.get(), nullptr);
            action.SetRequestBody(body);
            action.Post("application/json", "application/json");
            response = action.GetResponse();
        }
        catch (const Support::ErrorException& e)
        {
            OCIRefreshThrow(100, u"TolvaRefreshOCIError", DriverSupport::GetErrorExceptionLogText(e));
        }
        // Outside the try block, so an unusable answer is raised under its own message key and not
        // as TolvaRefreshOCIError.
        ParseToken(response);
    }

    void OCITokenRefreshHandler::ParseToken(const std::string& in_response)
    {
        rapidjson::Document document;
        const int parseError = DriverSupport::DSJSONUtils::Parse(in_response.data(), in_response.size(), document);
        if (0 != parseError)
        {
            // The parser has no text for the depth refusal, which is ours.
            OCIRefreshThrow(200, u"JSONParseError",
                            (DriverSupport::DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP == parseError)
                                ? DriverSupport::DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8()
                                : std::string(rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(parseError))));
        }
        // The order matters: HasMember may be asked only of an object, and the value may be read
        // only once the member is known to exist.
        if (!document.IsObject() || !document.HasMember("token") || !document["token"].IsString())
        {
            OCIRefreshThrow(110, u"JSONMemberNotFoundError", "token");
        }
        const std::string token(document["token"].GetString(), document["token"].GetStringLength());
        // Worked out before anything is stored, so if reading the expiry raises, the settings keep
        // the old token and expiry.
        const std::int64_t expiry = ThriftExtension::TEUtils::GetJWTExpirationTime(token);
        ThriftExtension::TEOCISettings& oci = m_settings.m_ociSettings;
        oci.SetSecurityToken(token);
        // An atomic store to match the atomic load in GetHeartbeatInterval, as the two may run on
        // different threads.
        std::atomic_ref<std::int64_t>(oci.m_tokenExpiry).store(expiry);
        // Returns the interval to the expiry-based wait and gives the next failure the full number
        // of retries.
        oci.m_tokenRefreshFailureCount = 0;
    }
}
