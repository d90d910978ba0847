// The response side of the HTTP client: status lines, headers, server errors and the
// Retry-After policy.

#include <cstdio>
#include <cstring>

#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TTransportException;

    namespace
    {
        constexpr const char* HTTP_RESPONSE_CLASS = "TETHttpClient";

        /// The text after the first colon of a header line.
        kelvo_string HttpResponseHeaderValue(const char* in_line)
        {
            const char* const colon = std::strchr(in_line, ':');
            return (nullptr == colon) ? kelvo_string() : kelvo_string(colon + 1);
        }

        /// True when the header line is the named header: the whole name, in any case,
        /// directly followed by its colon ("Content-Length-X:" is not "Content-Length").
        bool HttpResponseHeaderIs(const char* in_line, const char* in_name)
        {
            const std::size_t length = std::strlen(in_name);
            return Support::StartsWithNoCase(in_line, std::strlen(in_line), in_name, length) && (':' == in_line[length]);
        }

        /// True when the last coding of a Transfer-Encoding value is the whole token
        /// "chunked", in any case; codings are separated by commas and optional blanks.
        bool HttpResponseIsChunkedCoding(const kelvo_string& in_value)
        {
            const std::size_t comma = in_value.rfind(',');
            kelvo_string last = (kelvo_string::npos == comma) ? in_value : in_value.substr(comma + 1);
            Support::TrimLeft(last);
            Support::TrimRight(last);
            return Support::EqualsNoCase(last, "chunked");
        }
    }

    std::int32_t TETHttpClient::ParseRetryAfterValue(const kelvo_string& in_value)
    {
        // Whole seconds only: a value in HTTP-date form is refused like any other text that is
        // not a number (none of the servers this driver talks to sends the date form).
        kelvo_string text = in_value;
        Support::TrimLeft(text);
        Support::TrimRight(text);
        return Support::NumberConverter::ConvertStringToInt32(text, true);
    }

    void TETHttpClient::ThrowTransportExceptionMidBuffer(const kelvo_string& in_message)
    {
        m_httpSettings->m_resetCxnWhenRetryOrException = true;
        throw TTransportException(TTransportException::UNKNOWN, in_message);
    }

    void TETHttpClient::OnResponseReadError()
    {
        // The rest of the failed response may still be on its way: the connection cannot be
        // reused for the next call.
        m_httpSettings->m_resetCxnWhenRetryOrException = true;
    }

    bool TETHttpClient::parseStatusLine(char* in_status)
    {
        const kelvo_string line(in_status);
        const std::size_t firstSpace = line.find(' ');
        if (kelvo_string::npos == firstSpace)
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "%s", line.c_str());
            ThrowTransportExceptionMidBuffer("Bad Status: No status code, status string is: " + line);
        }
        const std::size_t secondSpace = line.find(' ', firstSpace + 1);
        if (kelvo_string::npos == secondSpace)
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "%s", line.c_str());
            ThrowTransportExceptionMidBuffer("Bad Status: No status message, status string is: " + line);
        }
        kelvo_string code = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        TEHTTPSettings& http = *m_httpSettings;
        if (!m_settings->m_isProxyConnectSent && http.m_isHttpRespCodeEmulationEnabled &&
            (3 == http.m_emulatedHttpRespCode.size()))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "Emulating HTTP status code: %s",
                           http.m_emulatedHttpRespCode.c_str());
            code = http.m_emulatedHttpRespCode;
        }
        http.m_lastHttpStatusCode = kelvo_wstring::CreateFromUTF8(code);
        // What an earlier response of the same call asked for (a retried call reads several)
        // does not apply to this one.
        http.m_processThriftErrorMsg = false;
        http.m_processRetryAfter = false;
        if (!code.empty() && (('4' == code[0]) || ('5' == code[0])))
        {
            http.m_processThriftErrorMsg = true;
        }
        if ("200" == code)
        {
            if (IsOAuthFlow1Or3())
            {
                http.m_processAuthTokenErr = false;
            }
            return true;
        }
        if ("100" == code)
        {
            return false;
        }
        if (("302" == code) && IsSAML() && (0 == m_settings->m_oauthFlow))
        {
            return true;
        }
        if (("401" == code) || ("403" == code))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "%s", line.c_str());
            if (IsOAuthFlow1Or3())
            {
                http.m_processAuthTokenErr = true;
            }
            return true;
        }
        if (("400" == code) && (kelvo_string::npos != line.find("token")) && (kelvo_string::npos != line.find("expired")))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "Error code: %s", code.c_str());
            HandleAccessTokenExpired(line);
            return true;
        }
        if (("503" == code) || ("429" == code))
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "%s response received, status: %s", code.c_str(),
                            line.c_str());
            http.m_processRetryAfter = IsHandleResponseAsRetry(code);
            return true;
        }
        if (http.m_processThriftErrorMsg)
        {
            return true;
        }
        KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "%s", line.c_str());
        ThrowTransportExceptionMidBuffer("Bad Status: Unrecognized response:" + line);
        return false; // not reached: the call above raises
    }

    void TETHttpClient::parseHeader(char* in_header)
    {
        if (nullptr == std::strchr(in_header, ':'))
        {
            return;
        }
        TEHTTPSettings& http = *m_httpSettings;
        const kelvo_string value = HttpResponseHeaderValue(in_header);
        if (HttpResponseHeaderIs(in_header, "Transfer-Encoding"))
        {
            if (HttpResponseIsChunkedCoding(value))
            {
                m_chunked = true;
            }
            return;
        }
        if (HttpResponseHeaderIs(in_header, "Content-Length"))
        {
            // m_chunked is left as it is: a response with both is refused once the header
            // block is complete.
            kelvo_string length = value;
            Support::TrimLeft(length);
            Support::TrimRight(length);
            m_contentLength = static_cast<std::size_t>(Support::NumberConverter::ConvertStringToUInt64(length, true));
            m_contentLengthSeen = true;
            return;
        }
        if (HttpResponseHeaderIs(in_header, "Connection"))
        {
            if (m_settings->m_isCheckHttpConnectionHeader)
            {
                const kelvo_string line(in_header);
                if (kelvo_string::npos != line.find("close"))
                {
                    http.m_isConnectionCloseReceived = true;
                }
                else if (kelvo_string::npos != line.find("keep-alive"))
                {
                    http.m_isConnectionCloseReceived = false;
                }
            }
            return;
        }
        if (HttpResponseHeaderIs(in_header, "Set-Cookie"))
        {
            kelvo_string cookie = value;
            Support::TrimLeft(cookie);
            for (auto& entry : http.m_cookies)
            {
                const kelvo_string prefix = entry.first + "=";
                if (Support::StartsWithNoCase(cookie.c_str(), cookie.size(), prefix.c_str(), prefix.size()))
                {
                    const std::size_t equals = value.find('=');
                    if (ParseCookieValue(value.substr(equals + 1), entry.second, m_log, *m_settings))
                    {
                        // Remembered with its host: never sent to another one.
                        entry.second.m_domain = m_host;
                    }
                    break;
                }
            }
            return;
        }
        if (HttpResponseHeaderIs(in_header, "Retry-After") && !http.m_emulateNoRetryAfter)
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "Retry-After header: %s", value.c_str());
            ExtractRetryAfterHeaderValue(value);
            return;
        }
        const kelvo_string line(in_header);
        if ((kelvo_string::npos != line.find("token")) && (kelvo_string::npos != line.find("expired")))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "Token expired, header: %s", line.c_str());
            HandleAccessTokenExpired(value);
            return;
        }
        if (HttpResponseHeaderIs(in_header, "X-ThriftServer-Error-Message"))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "X-ThriftServer-Error-Message header: %s",
                           value.c_str());
            HandleThriftServerError(value);
            return;
        }
        if (HttpResponseHeaderIs(in_header, "Location"))
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "Location header: %s", value.c_str());
            m_settings->m_samlSettings.m_ssoRedirectLocation = value;
            return;
        }
        const kelvo_string& ssoHeader = m_settings->m_samlSettings.m_ssoClientIdentifierHeader;
        if (!ssoHeader.empty() && HttpResponseHeaderIs(in_header, ssoHeader.c_str()))
        {
            // The identifier identifies the user's sign-in: masked like a secret.
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "SSOClientIdentifierHeader header: %s", "*****");
            m_settings->m_samlSettings.m_ssoClientIdentifier = value;
        }
    }

    void TETHttpClient::CheckResponseHeaderIntegrity()
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "CheckResponseHeaderIntegrity");
        CheckAndHandleRetryAfterValues();
        TEHTTPSettings& http = *m_httpSettings;
        const kelvo_string code = http.m_lastHttpStatusCode.GetAsUTF8();
        const bool saml = IsSAML();
        const bool tokenExpired =
            (3 == m_settings->m_httpAuthType) &&
            ((saml && ("401" == code)) ||
             ((0 == m_settings->m_oauthMech) && (3 == m_settings->m_oauthFlow) && ("403" == code)));
        if (tokenExpired)
        {
            http.m_resetCxnWhenRetryOrException = true;
            http.m_processThriftErrorMsg = false;
            m_settings->SetAccessToken(kelvo_string());
            if (saml)
            {
                m_settings->m_samlSettings.m_isBrowserAuthNeeded = true;
                for (auto& entry : http.m_cookies)
                {
                    entry.second = TEHttpCookie();
                }
            }
            ThrowTEError(u"TEAuthErrorWithDetails", {"Token expired: " + code}, Support::DIAG_INVALID_AUTH_SPEC);
        }
        if (http.m_processAuthTokenErr)
        {
            ThrowTransportExceptionMidBuffer(
                "Unauthorized/Forbidden error response returned, but no token expired message received");
        }
        if (!http.m_processThriftErrorMsg)
        {
            return;
        }
        http.m_processThriftErrorMsg = false;
        if (("401" == code) || ("403" == code))
        {
            ThrowTEError(u"TEAuthErrorWithDetails",
                         {"Bad status with no error message: Unauthorized/Forbidden: Status code : " + code},
                         Support::DIAG_INVALID_AUTH_SPEC);
        }
        ThrowTransportExceptionMidBuffer("Bad Status: Unrecognized response with no error message header. Status code: " +
                                         code);
    }

    void TETHttpClient::HandleAccessTokenExpired(const kelvo_string& /* in_text */)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleAccessTokenExpired");
    }

    void TETHttpClient::HandleThriftServerError(const kelvo_string& in_text)
    {
        TEHTTPSettings& http = *m_httpSettings;
        const kelvo_string code = http.m_lastHttpStatusCode.GetAsUTF8();
        const kelvo_string message = "HTTP Response code: " + code + " , " + in_text;
        if (http.m_processRetryAfter)
        {
            http.m_serverErrorMessage = kelvo_wstring::CreateFromUTF8(message);
            return;
        }
        if (("401" == code) || ("403" == code))
        {
            ThrowTEError(u"TEAuthErrorWithDetails", {message}, Support::DIAG_INVALID_AUTH_SPEC);
        }
        http.m_processThriftErrorMsg = false;
        ThrowTransportExceptionMidBuffer(message);
    }

    // Retry-After ------------------------------------------------------------------------------

    bool TETHttpClient::IsHandleResponseAsRetry(const kelvo_string& in_statusCode)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "IsHandleResponseAsRetry");
        const std::uint16_t code = Support::NumberConverter::ConvertStringToUInt16(in_statusCode, true);
        const auto found = m_httpSettings->m_retryAfterSettings.find(code);
        if (m_httpSettings->m_retryAfterSettings.end() == found)
        {
            return false;
        }
        KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS,
                        "Retry-after enabled for %s %d response, driver will search for header value",
                        GetRetryAfterStatusName(code).c_str(), static_cast<int>(code));
        found->second.m_isCurrentResponse = true;
        return true;
    }

    void TETHttpClient::ExtractRetryAfterHeaderValue(const kelvo_string& in_value)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "ExtractRetryAfterHeaderValue");
        for (auto& entry : m_httpSettings->m_retryAfterSettings)
        {
            if (entry.second.m_isCurrentResponse)
            {
                entry.second.m_retryAfterValue =
                    ParseRetryAfterValue(in_value);
                return;
            }
        }
    }

    void TETHttpClient::CheckAndHandleRetryAfterValues()
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "CheckAndHandleRetryAfterValues");
        TEHTTPSettings& http = *m_httpSettings;
        for (auto& entry : http.m_retryAfterSettings)
        {
            TERetryAfterSetting& setting = entry.second;
            if (!setting.m_isCurrentResponse)
            {
                continue;
            }
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, "HandleRetryAfterResponse", "Handling %s response",
                           GetRetryAfterStatusName(setting.m_statusCode).c_str());
            if (!setting.m_isRetryEnabled)
            {
                HandleDisabledRetryAfter(setting);
                return;
            }
            if ((-1 == setting.m_retryAfterValue) && http.m_isUseDefaultRetryAfterVal &&
                (-1 != http.m_defaultRetryAfterVal) &&
                (0 != http.m_httpRespCodesAllowingDefaultRetryAfterVal.count(
                          static_cast<std::uint32_t>(setting.m_statusCode))))
            {
                KELVO_LOG_INFO(m_log, TE_NAMESPACE, "HandleRetryAfterResponse",
                               "Server did not return a Retry-After header. Using the default Retry-After value: %d",
                               static_cast<int>(http.m_defaultRetryAfterVal));
                setting.m_retryAfterValue = http.m_defaultRetryAfterVal;
            }
            if (-1 == setting.m_retryAfterValue)
            {
                HandleMissingRetryAfterValues(setting);
            }
            else
            {
                HandleRetryAfterValues(setting);
            }
            return;
        }
    }

    void TETHttpClient::HandleRetryAfterValues(TERetryAfterSetting& io_setting)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleRetryAfterValues");
        m_httpSettings->m_resetCxnWhenRetryOrException = true;
        KELVO_LOG_INFO(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "retryTimeout: %d, retryTimeoutAcc: %d",
                       static_cast<int>(io_setting.m_retryTimeout), static_cast<int>(io_setting.m_elapsedTime));
        if ((0 != io_setting.m_retryTimeout) && (io_setting.m_elapsedTime >= io_setting.m_retryTimeout))
        {
            io_setting.m_isRetryTimedOut = true;
            HandleTimeout(io_setting);
        }
        else if (io_setting.m_retryAfterValue < 0)
        {
            ThrowTEError(u"TEInvalidRetryAfterValueError", {std::to_string(io_setting.m_statusCode)});
        }
        else
        {
            HandleRetryException(io_setting);
        }
    }

    void TETHttpClient::HandleDisabledRetryAfter(TERetryAfterSetting& /* io_setting */)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleDisabledRetryAfter");
    }

    void TETHttpClient::HandleMissingRetryAfterValues(TERetryAfterSetting& /* io_setting */)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleMissingRetryAfterValues");
    }

    void TETHttpClient::HandleRetryException(TERetryAfterSetting& /* io_setting */)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleRetryException");
    }

    void TETHttpClient::HandleTimeout(TERetryAfterSetting& /* io_setting */)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_RESPONSE_CLASS, "HandleTimeout");
    }
}
