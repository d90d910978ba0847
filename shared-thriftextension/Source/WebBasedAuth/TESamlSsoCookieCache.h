#pragma once

#include "shared-thriftextension/Source/WebBasedAuth/TECredentialCache.h"

namespace Kelvo::ThriftExtension
{
    /// A handle on the driver-wide SAML cookie store (a file, or process memory when the
    /// driver-wide "UseSamlCookieMemoryCache" is "1"). Its key is the upper-case hexadecimal
    /// HMAC-SHA256 of the user id, password, DSN, host, port, HTTP path, program and user name
    /// under a random key of the user kept protected (data protection) beside the cache
    /// files: the password never enters the store or a log in any form that can be reversed
    /// or guessed from the file alone.
    class TESamlSsoCookieCache : public TECredentialCache
    {
    public:
        TESamlSsoCookieCache(Support::ILogger* in_log, const TESettings& in_settings);

        /// The same handle over another store (not owned), for tools and tests.
        TESamlSsoCookieCache(Support::ILogger* in_log, const TESettings& in_settings, DriverSupport::DSStringCache* in_store);

        ~TESamlSsoCookieCache() override;

        /// The process's cookie store, created on first use and never destroyed.
        static DriverSupport::DSStringCache* GetDriverWideSamlSsoCookieCache(Support::ILogger* in_log);

        /// The entry key of a connection's settings.
        static kelvo_string BuildKey(const TESettings& in_settings);
    };
}
