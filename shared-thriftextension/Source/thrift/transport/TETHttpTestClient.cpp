#include "shared-thriftextension/Source/thrift/transport/TETHttpTestClient.h"

#include <vector>

#include "Support/KelvoLogging.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* HTTP_TEST_CLIENT_CLASS = "TETHttpTestClient";
    }

    TETHttpTestClient::TETHttpTestClient(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const kelvo_string& in_host,
        const kelvo_string& in_port,
        TESettings* in_settings,
        Support::ILogger* in_log,
        TEHTTPSettings* in_httpSettings) :
        TETHttpClient(std::move(in_transport), in_host, in_port, in_settings, in_log, in_httpSettings)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "TETHttpTestClient");
    }

    TETHttpTestClient::~TETHttpTestClient()
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "~TETHttpTestClient");
    }

    bool TETHttpTestClient::IsAnsweredLocally() const
    {
        const TEHttpStatusEmulation& status = m_httpSettings->m_emulatedHttpStatus;
        return m_httpSettings->m_enableHttpApiRetryEmulationTest && status.m_isApplied && !status.m_isSendToServer;
    }

    void TETHttpTestClient::flush()
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "flush");
        if (!IsAnsweredLocally())
        {
            TETHttpClient::flush();
            return;
        }
        m_writeBuffer.clear();
        m_readHeaders = true;
    }

    void TETHttpTestClient::refill(bool in_force)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "refill");
        if (!IsAnsweredLocally())
        {
            TETHttpClient::refill(in_force);
            return;
        }
        if (!in_force && (m_httpPos < m_httpBufLen))
        {
            return;
        }
        const kelvo_string response = m_httpSettings->m_emulatedHttpStatus.m_statusLine + "\r\n\r\n";
        AppendToHttpBuffer(response.data(), response.size());
    }

    bool TETHttpTestClient::parseStatusLine(char* in_status)
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "parseStatusLine");
        const TEHttpStatusEmulation& status = m_httpSettings->m_emulatedHttpStatus;
        if (!status.m_isApplied)
        {
            return TETHttpClient::parseStatusLine(in_status);
        }
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, HTTP_TEST_CLIENT_CLASS, "Replacing the actual HTTP status %s with %s.",
                        in_status, status.m_statusLine.c_str());
        std::vector<char> line(status.m_statusLine.begin(), status.m_statusLine.end());
        line.push_back('\0');
        return TETHttpClient::parseStatusLine(line.data());
    }
}
