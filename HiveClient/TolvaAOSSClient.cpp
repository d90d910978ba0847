/*
 * Turns a comma-separated host setting into a queue of back-end servers by asking status endpoints
 * over HTTP. The constructor only splits the setting; requests are made lazily, when GetNextServer
 * finds its queue empty. DiscoverServers then queries one endpoint, reads the JSON answer and
 * queues the usable entries. Its failures become text appended to the caller's string, so one bad
 * endpoint or entry does not stop the search. Both lists are consumed as they are read, so a
 * client walks through its endpoints once.
 */
#include "HiveClient/TolvaAOSSClient.h"

#include <algorithm>
#include <limits>

#include <rapidjson/document.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/RESTAction.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* AOSS_CLIENT_LOG_NAMESPACE = "Kelvo::Tolva";
        constexpr const char* AOSS_CLIENT_LOG_CLASS = "TolvaAOSSClient";

    }

    // The result refers into in_object and stays valid only as long as the document that owns it.
    // A member that is present with a JSON null counts as found, so callers still have to check
    // the type.
    const rapidjson::Value& GetRequiredJSONMember(const rapidjson::Value& in_object, const char* in_name)
    {
        // The object test must come first, since HasMember may only be asked of an object, and
        // operator[] in turn needs a member that exists.
        if (!in_object.IsObject() || !in_object.HasMember(in_name))
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 110, Support::kelvo_wstring(u"JSONMemberNotFoundError"),
                                          {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_name))});
        }
        return in_object[in_name];
    }

    TolvaAOSSClient::TolvaAOSSClient(const TolvaSettings& in_settings, Support::ILogger* in_logger)
        : m_settings(in_settings), m_logger(in_logger)
    {
        const std::string& list = m_settings.m_host;
        std::size_t start = 0;
        // The end position is allowed so that the last name, which no comma follows, is handled
        // like the others. For "a,,b" the passes start at 0, 2 and 3: they store "a", skip the
        // empty piece and store "b"; the next start, 5, is past the size of 4 and ends the loop.
        while (start <= list.size())
        {
            std::size_t comma = list.find(',', start);
            comma = (std::string::npos == comma) ? list.size() : comma;
            if (comma > start)
            {
                m_endpoints.push_back(list.substr(start, comma - start));
            }
            start = comma + 1;
        }
        // Reversed so that the first endpoint named is at the back, where pop_back takes it
        // cheaply: "a,b" is stored as b, a and queried as a, b.
        std::reverse(m_endpoints.begin(), m_endpoints.end());
    }

    // Returns null once the queue and the endpoints are both used up. The error text may have
    // grown even when a server is returned, because earlier endpoints can have failed on the way.
    std::unique_ptr<TolvaServerCxnInfo> TolvaAOSSClient::GetNextServer(std::string& io_errorText)
    {
        // A loop and not a single query, because an endpoint may fail or list no usable server.
        // Each pass removes one endpoint, so it ends.
        while (m_servers.empty())
        {
            if (m_endpoints.empty())
            {
                return nullptr;
            }
            // Copied before pop_back destroys the stored string. Removing it ahead of the query
            // means a failing endpoint is not asked again.
            const std::string endpoint = m_endpoints.back();
            m_endpoints.pop_back();
            DiscoverServers(endpoint, io_errorText);
        }
        std::unique_ptr<TolvaServerCxnInfo> server = std::move(m_servers.front());
        m_servers.pop_front();
        KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS,
                        "Next server connection info: Host: %s, Port: %d", server->m_host.c_str(),
                        static_cast<int>(server->m_port));
        return server;
    }

    // Appends, so the messages of several endpoints and entries build up in one text, each naming
    // its endpoint.
    void TolvaAOSSClient::AppendStatusError(std::string& io_errorText, const std::string& in_message,
                                            const std::string& in_endpoint)
    {
        io_errorText += "\t\nError occurred while attempting to retrieve AOSS status information from end point " +
                        in_endpoint + ". Error message: " + in_message;
    }

    // Handles one endpoint from request to queue. Servers queued before a failure stay queued, as
    // the handlers only add text.
    void TolvaAOSSClient::DiscoverServers(const std::string& in_endpoint, std::string& io_errorText)
    {
        try
        {
            const std::string url = std::string(m_settings.m_aossSslSettings.m_enableSSL ? "https://" : "http://") +
                                    in_endpoint + "/status/json/";
            KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS, "AOSS status endpoint URL: %s",
                            url.c_str());
            // The setting is unsigned but the request takes a signed number, so it is capped
            // first: 3000000000 becomes 2147483647 instead of a negative value.
            const std::int32_t timeoutMs = static_cast<std::int32_t>(std::min<std::uint32_t>(
                m_settings.m_aossStatusRequestTimeout, std::numeric_limits<std::int32_t>::max()));
            RESTAction action(url, "AOSS", m_logger, timeoutMs, m_settings.m_isAOSSFollowRedirect,
                              m_settings.m_isEnableCurlDebugLogging, nullptr, nullptr);
            action.ConfigureProxy(m_settings.m_proxySettings.get(), m_settings.m_proxyKerberosTokenFactory);
            action.ConfigureSSL(m_settings.m_aossSslSettings);
            // Credentials are attached for this mechanism value only; with others the user name
            // and password settings are not used here.
            if (3 == m_settings.m_aossAuthMech)
            {
                action.SetBasicAuth(m_settings.m_aossUserName, m_settings.m_aossPassword);
            }
            std::string body;
            action.Get(body);

            rapidjson::Document document;
            document.Parse(body.c_str(), body.size());
            if (document.HasParseError())
            {
                // The JSON message belongs to the shared extension messages (component 200).
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, 200, Support::kelvo_wstring(u"JSONParseError"),
                    {Support::LocalizableString(
                        DriverSupport::DSJSONUtils::GetParseErrorMessageKey(static_cast<int>(document.GetParseError())))});
            }
            // An answer that is no object or lacks "services" raises here and ends up in the error
            // text through the outer handler.
            const rapidjson::Value& services = GetRequiredJSONMember(document, "services");
            // A "services" value of another type ends this endpoint like an empty list, with no
            // message added.
            if (!services.IsArray())
            {
                return;
            }
            const char* hostMember = m_settings.m_isAOSSUseConnectionHost ? "connection_host" : "connection_address";
            KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS,
                            "Using %s to retrieve back-end service", hostMember);
            for (const rapidjson::Value& service : services.GetArray())
            {
                // Each entry has its own handler, so an entry with a missing member is reported
                // and the loop goes on with the next.
                try
                {
                    // Falls back when an entry has no "connection_host". The variable outlives the
                    // iteration, so the later entries of this answer are read by
                    // "connection_address" too.
                    if ((std::string("connection_host") == hostMember) &&
                        (!service.IsObject() || !service.HasMember(hostMember)))
                    {
                        hostMember = "connection_address";
                    }
                    // All three members are fetched before any is judged, so an entry without a
                    // port is reported even if its status would have ruled it out. Members that
                    // are present but unsuitable only cause the entry to be skipped.
                    const rapidjson::Value& host = GetRequiredJSONMember(service, hostMember);
                    const rapidjson::Value& port = GetRequiredJSONMember(service, "port");
                    const rapidjson::Value& status = GetRequiredJSONMember(service, "status");
                    // Only a usable entry is taken: integer status 1, a string host and a
                    // port that fits 16 bits.
                    if (status.IsInt() && (1 == status.GetInt()) && host.IsString() && port.IsInt() &&
                        (0 < port.GetInt()) && (port.GetInt() <= 65535))
                    {
                        // The host is copied because the document is gone when this function
                        // returns. The cast loses nothing, as the port is known to be from 1 to
                        // 65535: 10000 is kept, while 0 and 70000 never get here.
                        m_servers.push_back(std::make_unique<TolvaServerCxnInfo>(
                            std::string(host.GetString(), host.GetStringLength()),
                            static_cast<std::uint16_t>(port.GetInt())));
                    }
                }
                catch (const Support::ErrorException& e)
                {
                    KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS,
                                    "Error occurred while parsing server connection information. Error detail: %s",
                                    e.what());
                    AppendStatusError(io_errorText, e.what(), in_endpoint);
                }
            }
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS,
                            "Error occurred while retrieving AOSS status. Error detail: %s",
                            e.what());
            // Reached for errors of the whole endpoint, such as unparsable JSON; errors of single
            // entries were handled inside the loop.
            AppendStatusError(io_errorText, e.what(), in_endpoint);
        }
        catch (...)
        {
            // The status error is kept in the text the caller reports; the next endpoint is tried.
            KELVO_LOG_DEBUG(m_logger, AOSS_CLIENT_LOG_NAMESPACE, AOSS_CLIENT_LOG_CLASS,
                            "Unknown error occurred while retrieving AOSS status.");
            AppendStatusError(io_errorText, "Unknown error.", in_endpoint);
        }
    }
}
