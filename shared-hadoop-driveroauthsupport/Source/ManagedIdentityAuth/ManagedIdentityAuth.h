#pragma once

#include "shared-hadoop-driveroauthsupport/Source/OAuthProvider.h"

namespace Kelvo::DriverOAuthSupport
{
    /// Tokens for the identity of the cloud machine the driver runs on, from the
    /// instance-metadata token endpoint ("OAuth2TokenEndPoint", plain HTTP on a local
    /// address; no secret). With "azure_workspace_resource_id" it also fetches a token for
    /// the management resource ("OAuthAzureManagementEndpoint"), kept in the settings as
    /// "AzureSPManagementToken" for the transport and sent with the exchange request. The
    /// expiry is the earlier of the two tokens'. Writes nothing into the token map.
    class ManagedIdentityAuth : public OAuthProvider
    {
    public:
        ManagedIdentityAuth(OAuthSettings& in_settings, Support::ILogger* in_log);
        ~ManagedIdentityAuth() override;

        void DoAuth(OAuthTokenMap& io_tokens) override;

        /// The held token, without refresh.
        const std::string& GetAccessToken() override;

        /// The management-token and workspace header lines, when a workspace is named.
        void AddRequestHeaders() override;

        /// One GET for the resource's token; raises "OAuthErrorGetTokenRESTError" when the
        /// request fails and "OAuthErrorGetTokenErrorInResponse" for an answer without a
        /// token.
        std::string GetAADToken(const std::string& in_resource);

    private:
        std::string m_managementResource;
    };
}
