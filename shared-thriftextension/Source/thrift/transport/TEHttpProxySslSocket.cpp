#include "shared-thriftextension/Source/thrift/transport/TEHttpProxySslSocket.h"

#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/AutoSetBooleanFalse.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TESSLContext;
    using apache::thrift::transport::TETSSLSocket;
    using apache::thrift::transport::TSocket;

    namespace
    {
        const DriverSupport::Proxy& ProxySocketProxy(const TESettings& in_settings)
        {
            if (!in_settings.m_proxySettings)
            {
                throw apache::thrift::transport::TTransportException(
                    apache::thrift::transport::TTransportException::BAD_ARGS, "No proxy is configured");
            }
            return *in_settings.m_proxySettings;
        }
    }

    template <typename TBase>
    template <typename... TLogger>
    TEHttpProxySslSocketOf<TBase>::TEHttpProxySslSocketOf(
        const char* in_className,
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_targetHost,
        int in_targetPort,
        TESettings& in_settings,
        Support::ILogger* in_log,
        TLogger&... in_baseLog) :
        TBase(std::move(in_context), ProxySocketProxy(in_settings).GetHost(),
              static_cast<int>(ProxySocketProxy(in_settings).GetPort()), in_settings, in_baseLog...),
        m_className(in_className),
        m_targetHost(in_targetHost),
        m_proxyLog(in_log),
        m_targetPort(in_targetPort)
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "constructor");
    }

    template <typename TBase>
    TEHttpProxySslSocketOf<TBase>::~TEHttpProxySslSocketOf()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "destructor");
    }

    template <typename TBase>
    void TEHttpProxySslSocketOf<TBase>::open()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "open");
        TBase::open();
        TETHttpClient::ProxyConnectOverSocket(static_cast<TSocket&>(*this), m_targetHost, std::to_string(m_targetPort),
                                              this->m_settings);
        m_isTunnelOpen = true;
    }

    template <typename TBase>
    void TEHttpProxySslSocketOf<TBase>::close()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "close");
        DriverSupport::AutoSetBooleanFalse tunnelClosed(m_isTunnelOpen);
        if (m_isTunnelOpen)
        {
            TBase::close();
        }
        else
        {
            TSocket::close();
        }
    }

    template <typename TBase>
    bool TEHttpProxySslSocketOf<TBase>::peek()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "peek");
        return m_isTunnelOpen ? TBase::peek() : TSocket::peek();
    }

    template <typename TBase>
    void TEHttpProxySslSocketOf<TBase>::flush()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "flush");
        if (m_isTunnelOpen)
        {
            TBase::flush();
        }
    }

    template <typename TBase>
    std::uint32_t TEHttpProxySslSocketOf<TBase>::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "read");
        return m_isTunnelOpen ? TBase::read(out_buffer, in_length) : TSocket::read(out_buffer, in_length);
    }

    template <typename TBase>
    void TEHttpProxySslSocketOf<TBase>::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "write");
        if (m_isTunnelOpen)
        {
            TBase::write(in_buffer, in_length);
        }
        else
        {
            TSocket::write(in_buffer, in_length);
        }
    }

    template <typename TBase>
    std::uint32_t TEHttpProxySslSocketOf<TBase>::write_partial(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        return m_isTunnelOpen ? TBase::write_partial(in_buffer, in_length) : TSocket::write_partial(in_buffer, in_length);
    }

    template <typename TBase>
    std::string TEHttpProxySslSocketOf<TBase>::GetHostForSNI()
    {
        KELVO_LOG_TRACE(m_proxyLog, TE_NAMESPACE, m_className, "GetHostForSNI");
        return m_targetHost;
    }

    template class TEHttpProxySslSocketOf<TETSSLSocket>;
    template class TEHttpProxySslSocketOf<apache::thrift::transport::TETSSLDebugSocket>;

    TEHttpProxySslSocket::TEHttpProxySslSocket(
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_targetHost,
        int in_targetPort,
        TESettings& in_settings,
        Support::ILogger* in_log) :
        TEHttpProxySslSocketOf<TETSSLSocket>("TEHttpProxySslSocket", std::move(in_context), in_targetHost, in_targetPort,
                                             in_settings, in_log)
    {
    }

    TEHttpProxySslDebugSocket::TEHttpProxySslDebugSocket(
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_targetHost,
        int in_targetPort,
        TESettings& in_settings,
        Support::ILogger& in_log) :
        TEHttpProxySslSocketOf<apache::thrift::transport::TETSSLDebugSocket>(
            "TEHttpProxySslDebugSocket", std::move(in_context), in_targetHost, in_targetPort, in_settings, &in_log, in_log)
    {
    }

    TEHttpProxySslSocketAccessManager::TEHttpProxySslSocketAccessManager(
        const std::string& in_targetHost, const TESettings& in_settings, Support::ILogger* in_log) :
        TEDefaultClientAccessManager(in_settings), m_targetHost(in_targetHost), m_log(in_log)
    {
    }

    apache::thrift::transport::AccessManager::AccessDecision TEHttpProxySslSocketAccessManager::verify(
        const std::string&, const char* in_name, int in_size) noexcept
    {
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, "TEHttpProxySslSocketAccessManager", "verify");
        return VerifyName(m_targetHost, in_name, in_size);
    }

    TEHttpProxySslSocketFactory::TEHttpProxySslSocketFactory(TESettings& in_settings, Support::ILogger* in_log) :
        TETSSLSocketFactory(in_settings)
    {
        KELVO_LOG_TRACE(in_log, TE_NAMESPACE, "TEHttpProxySslSocketFactory", "TEHttpProxySslSocketFactory");
    }

    TEHttpProxySslSocketFactory::~TEHttpProxySslSocketFactory() = default;

    std::shared_ptr<TETSSLSocket> TEHttpProxySslSocketFactory::CreateSocket(
        const std::string& in_host,
        int in_port,
        Support::ILogger* in_log)
    {
        if (!m_settings.m_proxySettings || m_settings.m_isHostInProxyIgnoreList)
        {
            return TETSSLSocketFactory::CreateSocket(in_host, in_port, in_log);
        }
        std::shared_ptr<TETSSLSocket> socket;
        if (m_settings.m_isEnableDebugLogging && (nullptr != in_log))
        {
            socket = std::make_shared<TEHttpProxySslDebugSocket>(m_context, in_host, in_port, m_settings, *in_log);
        }
        else
        {
            socket = std::make_shared<TEHttpProxySslSocket>(m_context, in_host, in_port, m_settings, in_log);
        }
        socket->SetAccessManager(std::make_shared<TEHttpProxySslSocketAccessManager>(in_host, m_settings, in_log));
        return socket;
    }
}
