#pragma once

#include "shared-thriftextension/Source/WebBasedAuth/TECredentialCache.h"

namespace Kelvo::ThriftExtension
{
    /// A handle on the driver-wide OAuth 2.0 token file. Its key is the upper-case
    /// hexadecimal SHA-256 of the host, the authorization and token endpoints, the client id,
    /// the scope, the user id and the given key (the client tells its two entries apart by
    /// it), so connections of other clients, endpoints or users never share a token.
    class TEOAuth2TokenCache : public TECredentialCache
    {
    public:
        TEOAuth2TokenCache(Support::ILogger* in_log, const TESettings& in_settings, const kelvo_string& in_key);

        /// The same handle over another store (not owned), for tools and tests.
        TEOAuth2TokenCache(
            Support::ILogger* in_log,
            const TESettings& in_settings,
            const kelvo_string& in_key,
            DriverSupport::DSStringCache* in_store);

        ~TEOAuth2TokenCache() override;

        /// The process's token store, created on first use and never destroyed.
        static DriverSupport::DSStringCache* GetDriverWideOAuth2TokenCache(Support::ILogger* in_log);

        /// The entry key of a connection's settings and the given key.
        static kelvo_string BuildKey(const TESettings& in_settings, const kelvo_string& in_key);
    };
}
