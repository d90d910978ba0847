#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"

#include <chrono>
#include <thread>

#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* WEB_AUTH_CLIENT_CLASS = "TETCLIServiceWebBasedAuthClient";
    }

    TETCLIServiceWebBasedAuthClient::TETCLIServiceWebBasedAuthClient(
        std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
        TESettings& in_settings,
        TEHTTPSettings& in_httpSettings,
        Support::ILogger* in_logger) :
        apache::hive::service::cli::thrift::TCLIServiceClient(std::move(in_protocol)),
        m_settings(in_settings),
        m_httpSettings(in_httpSettings),
        m_logger(in_logger)
    {
    }

    TETCLIServiceWebBasedAuthClient::~TETCLIServiceWebBasedAuthClient() = default;

    bool TETCLIServiceWebBasedAuthClient::ShouldRetry(const std::string& in_apiName, std::uint64_t& io_budget)
    {
        if ((2 != m_settings.m_transportMode) || !m_httpSettings.m_enableHttpApiRetry || (0 == io_budget) ||
            (0 == m_httpSettings.m_retriableHttpApiNames.count(in_apiName)))
        {
            return false;
        }
        const std::string statusText = m_httpSettings.m_lastHttpStatusCode.GetAsUTF8();
        std::uint16_t status = 0;
        try
        {
            status = Support::NumberConverter::ConvertStringToUInt16(statusText, true);
        }
        catch (...)
        {
            return false;
        }
        if (0 == m_httpSettings.m_retriableHttpStatusCodes.count(status))
        {
            return false;
        }
        --io_budget;
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, WEB_AUTH_CLIENT_CLASS,
                        "Retrying API call %s after HTTP status %s; %llu retries left.", in_apiName.c_str(),
                        statusText.c_str(), static_cast<unsigned long long>(io_budget));
        if (m_httpSettings.m_httpApiRetryInterval > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_httpSettings.m_httpApiRetryInterval));
        }
        return true;
    }

    bool TETCLIServiceWebBasedAuthClient::IsBrowserSignInPending() const
    {
        return false;
    }
}
