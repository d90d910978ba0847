#pragma once
// The driver's HTTP client transport: keeps a valid OAuth access token in the settings before
// each bearer request, turns an expired-token answer into a (possibly retriable) error, and
// turns the Retry-After rules into the signals the HTTP retry decorator acts on.
#include <memory>
#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/Thrift.h>

#include "shared-thriftextension/Source/thrift/transport/TETHttpTestClient.h"

namespace Kelvo::DriverOAuthSupport
{
    class OAuthProvider;
    class OAuthSettings;
}

namespace Kelvo::Tolva
{
    /// A Retry-After response that the decorator should sleep on and retry.
    class TolvaRetryException : public apache::thrift::TException
    {
    public:
        explicit TolvaRetryException(const std::string& in_message) : apache::thrift::TException(in_message)
        {
        }
    };

    /// The Retry-After budget of a status is spent.
    class TolvaRetryTimeoutException : public apache::thrift::TApplicationException
    {
    public:
        explicit TolvaRetryTimeoutException(const std::string& in_message) :
            apache::thrift::TApplicationException(apache::thrift::TApplicationException::UNKNOWN, in_message)
        {
        }
    };

    /// Built on the status-emulation client: its emulated answers exist only while the
    /// retry-emulation service client (made only when test hooks are allowed) applies one,
    /// and it behaves as the plain HTTP client otherwise.
    class TolvaTETHttpClient : public ThriftExtension::TETHttpTestClient
    {
    public:
        /// The provider of a backend connection, kept across its transports so that a new
        /// transport does not fetch a token again.
        using ProviderSlot = std::unique_ptr<DriverOAuthSupport::OAuthProvider>;

        /// The TETHttpClient arguments; the OAuth settings are the connection's (borrowed).
        /// The token provider lives in the given slot (borrowed, outliving the transport), or
        /// without one in the transport itself.
        TolvaTETHttpClient(std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
                           const kelvo_string& in_host,
                           const kelvo_string& in_port,
                           ThriftExtension::TESettings* in_settings,
                           Support::ILogger* in_log,
                           ThriftExtension::TEHTTPSettings* in_httpSettings,
                           DriverOAuthSupport::OAuthSettings& in_oauthSettings,
                           ProviderSlot* in_providerSlot = nullptr);

        ~TolvaTETHttpClient() override;

    protected:
        void CheckOAuthAccessToken() override;
        void HandleAccessTokenExpired(const kelvo_string& in_text) override;
        void HandleDisabledRetryAfter(ThriftExtension::TERetryAfterSetting& io_setting) override;
        void HandleMissingRetryAfterValues(ThriftExtension::TERetryAfterSetting& io_setting) override;
        void HandleRetryException(ThriftExtension::TERetryAfterSetting& io_setting) override;
        void HandleTimeout(ThriftExtension::TERetryAfterSetting& io_setting) override;

    private:
        /// Client credentials or managed identity: the provider of the flow, made once.
        void EnsureFlowProvider(std::int32_t in_providerType);
        /// The provider's token operation, then its token into the settings.
        void ObtainToken();
        /// The settings' server error message when there is one, else "Unknown".
        std::string ServerErrorOrUnknown() const;

        ProviderSlot m_ownProvider;
        ProviderSlot& m_oauthProvider;
        DriverOAuthSupport::OAuthSettings& m_oauthSettings;
    };
}
