#include "shared-thriftextension/Source/WebBasedAuth/WebServerOCI.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-thriftextension/Source/Utils/TESignInResponses.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* WEB_CONNECTION_OCI_CLASS = "WebConnectionOCI";
    }

    const kelvo_string& OciForwardingPage()
    {
        static const kelvo_string* const s_page = new kelvo_string(
            "<script type='text/javascript'>\r\n"
            "    hash = window.location.hash\r\n"
            "    // remove leading '#' so that python can detect it\r\n"
            "    if (hash[0] === '#') {\r\n"
            "        hash = hash.substr(1)\r\n"
            "    }\r\n"
            "    console.log(hash)\r\n"
            "    function reqListener() {\r\n"
            "        console.log(this.responseText);\r\n"
            "        document.write('Authorization completed! Please close this window.')\r\n"
            "    }\r\n"
            "    var oReq = new XMLHttpRequest();\r\n"
            "    oReq.addEventListener(\"load\", reqListener);\r\n"
            "    oReq.open(\"GET\", \"/token?\" + hash);\r\n"
            "    oReq.send();\r\n"
            "</script>");
        return *s_page;
    }

    WebConnectionOCI::WebConnectionOCI(
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        kelvo_socket in_socket,
        WebConnectionContext* in_context,
        bool* in_isInterrupted,
        const WebServerShared* in_shared,
        const kelvo_string& in_expectedNonce) :
        WebConnectionSAMLSSO(in_log, in_timeout, in_socket, in_context, in_isInterrupted, in_shared),
        m_expectedNonce(in_expectedNonce),
        m_isPageRequested(false),
        m_isTokenRequested(false)
    {
    }

    WebConnectionOCI::~WebConnectionOCI() = default;

    void WebConnectionOCI::CheckIdToken(const kelvo_string& in_idToken) const
    {
        std::vector<kelvo_string> parts;
        DriverSupport::DSStringUtils::Split(in_idToken.c_str(), '.', parts, true);
        if (parts.size() < 2)
        {
            throw MakeWebServerError(u"TEInvalidJWTFormatError", {std::to_string(parts.size())});
        }
        // The payload is base64url.
        kelvo_string payload = parts[1];
        std::replace(payload.begin(), payload.end(), '-', '+');
        std::replace(payload.begin(), payload.end(), '_', '/');
        std::vector<std::uint8_t> bytes;
        DriverSupport::DSCryptoUtils::Base64Decode(payload, bytes);
        rapidjson::Document document;
        const int parseError = DriverSupport::DSJSONUtils::Parse(reinterpret_cast<const char*>(bytes.data()),
                                                                 bytes.empty() ? 0 : bytes.size() - 1, document);
        if (0 != parseError)
        {
            throw MakeWebServerError(u"JSONParseError",
                                     {DriverSupport::DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8()});
        }
        const bool hasNonce = document.IsObject() && document.HasMember("nonce") && document["nonce"].IsString();
        const kelvo_string nonce = hasNonce ? kelvo_string(document["nonce"].GetString(), document["nonce"].GetStringLength())
                                            : kelvo_string();
        if (m_expectedNonce.empty() || !ConstantTimeEquals(nonce, m_expectedNonce))
        {
            throw MakeWebServerError(u"TEOCINonceNotMatch");
        }
    }

    void WebConnectionOCI::ParseHttpHeader(const kelvo_string&)
    {
        const kelvo_string& target = GetRequestTarget();
        if ("GET" != GetRequestMethod())
        {
            return;
        }
        if (!GetOrigin().empty() && !IsOwnOrigin())
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"foreign Origin"});
        }
        if ("/" == target)
        {
            m_isPageRequested = true;
            return;
        }
        if (0 != target.compare(0, 7, "/token?"))
        {
            return;
        }
        m_isTokenRequested = true;
        std::vector<std::pair<kelvo_string, kelvo_string>> entries;
        SplitFormEntries(target.substr(7), entries, m_log);
        CheckIdToken(GetFormEntry(entries, "id_token"));
        bool hasToken = false;
        const kelvo_string token = GetFormEntry(entries, "security_token", &hasToken);
        if (!hasToken || token.empty())
        {
            KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_OCI_CLASS, "Cannot retrieve token in the header: %s", "*****");
            return;
        }
        {
            // The token stays stored even when its expiry cannot be read; the error then
            // ends the connection.
            Support::CriticalSectionLock guard(*m_context->m_lock);
            m_context->m_token = token;
        }
        const std::int64_t expiry = TEUtils::GetJWTExpirationTime(token);
        Support::CriticalSectionLock guard(*m_context->m_lock);
        static_cast<WebConnectionContextOCI*>(m_context)->m_tokenExpiry = expiry;
    }

    void WebConnectionOCI::DoExecute()
    {
        if (m_isPageRequested)
        {
            SendHttpResponse(BuildHttpResponse(EMPTY_OK_RESPONSE_HEADER_PIECE, OciForwardingPage()));
            // The browser may send the script's request on the same connection.
            RestartClock();
            if (!ReadHeaders())
            {
                return;
            }
        }
        if (m_isTokenRequested)
        {
            SendHttpResponse(EmptyOkHttpResponse());
        }
    }

    WebServerOCI::~WebServerOCI()
    {
        // The accept loop calls this class's operations: it ends before they do.
        Interrupt();
    }

    void WebServerOCI::SetExpectedNonce(const kelvo_string& in_nonce)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        m_expectedNonce = in_nonce;
    }

    std::int64_t WebServerOCI::GetTokenExpiry()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        const WebConnectionContext* const context = GetContext();
        return context ? static_cast<const WebConnectionContextOCI*>(context)->m_tokenExpiry : 0;
    }

    std::unique_ptr<WebConnection> WebServerOCI::CreateConnection(kelvo_socket in_socket)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        WebConnectionContextOCI* const context = GetOrCreateContext<WebConnectionContextOCI>();
        return std::make_unique<WebConnectionOCI>(m_log, m_timeout, in_socket, context, &m_isInterrupted, &m_shared,
                                                  m_expectedNonce);
    }
}
