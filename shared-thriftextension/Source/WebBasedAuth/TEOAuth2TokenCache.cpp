/*
 * Gives a connection its handle on the token store that the process shares. The first constructor
 * fetches that store and delegates to the second, which derives the entry key from the settings
 * and attaches the store to the base class, whose operations then do the reading and writing. The
 * store is made on first request under a lock, and a handle does not own it. The key depends on
 * the settings and the given key alone, so equal inputs lead to the same key in a later process.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TEOAuth2TokenCache.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringCache.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        struct OAuth2TokenStore
        {
            // Guards the creation of the two members below; callers use the store pointer after
            // the lock has been released.
            Support::CriticalSection m_lock;
            std::unique_ptr<DriverSupport::DSStringCache> m_store;
            std::unique_ptr<DriverSupport::DSLogger> m_logger;
        };

        OAuth2TokenStore& GetOAuth2TokenStore()
        {
            // Never destroyed: connections of other threads may use it while the process ends.
            static OAuth2TokenStore* const s_store = new OAuth2TokenStore();
            return *s_store;
        }
    }

    TEOAuth2TokenCache::TEOAuth2TokenCache(Support::ILogger* in_log, const TESettings& in_settings, const kelvo_string& in_key) :
        TEOAuth2TokenCache(in_log, in_settings, in_key, GetDriverWideOAuth2TokenCache(in_log))
    {
    }

    TEOAuth2TokenCache::TEOAuth2TokenCache(
        Support::ILogger* in_log,
        const TESettings& in_settings,
        const kelvo_string& in_key,
        DriverSupport::DSStringCache* in_store) :
        TECredentialCache(in_log, in_settings)
    {
        m_key = BuildKey(in_settings, in_key);
        AttachStore(in_store);
    }

    TEOAuth2TokenCache::~TEOAuth2TokenCache() = default;

    DriverSupport::DSStringCache* TEOAuth2TokenCache::GetDriverWideOAuth2TokenCache(Support::ILogger* in_log)
    {
        OAuth2TokenStore& store = GetOAuth2TokenStore();
        Support::CriticalSectionLock guard(store.m_lock);
        // Tested on every call, so a creation that left no store behind is tried again by the next
        // caller.
        if (!store.m_store)
        {
            const kelvo_string user = Support::Platform::GetCurrentUserName().GetAsUTF8();
            CreateDriverWideCredentialFileCache(in_log, "OAuth2TokenCache_" + user + "_", "_OAuth2TokenCache_" + user,
                                                "OAuth2TokenCacheFilePath", store.m_store, store.m_logger);
        }
        return store.m_store.get();
    }

    kelvo_string TEOAuth2TokenCache::BuildKey(const TESettings& in_settings, const kelvo_string& in_key)
    {
        const DriverOAuthSupport::OAuthSettings& oauth = in_settings.m_oauthSettings;
        // Fields joined with NUL, so no two different settings give one text. The browser
        // flow's client id is its credential's: the connect flow puts "Auth_Client_ID" there,
        // not among the values, and a token issued to one client must not serve another.
        kelvo_string text;
        for (const kelvo_string& field :
             {in_settings.m_host, oauth.GetValue(Keys::OAuth2AuthorizationEndPoint.m_name).GetAsUTF8(),
              oauth.GetValue(Keys::OAuth2TokenEndPoint.m_name).GetAsUTF8(), oauth.GetValue(Keys::Auth_Client_ID.m_name).GetAsUTF8(),
              oauth.m_browserCredential.m_uid, oauth.GetValue(Keys::Auth_Scope.m_name).GetAsUTF8(), in_settings.m_uid, in_key})
        {
            // Host "ab" followed by "c" gives ab, NUL, c, NUL, while "a" followed by "bc" gives a,
            // NUL, bc, NUL. An empty field still adds its NUL, so later fields keep their places.
            text += field;
            text.push_back('\0');
        }
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
        // The digest has 32 bytes, hence 64 digits and a terminator; the '\0' separator passed
        // below means that nothing is put between the bytes.
        char hex[2 * SHA256_DIGEST_LENGTH + 1] = {};
        std::size_t length = 0;
        OPENSSL_buf2hexstr_ex(hex, sizeof(hex), &length, digest, sizeof(digest), '\0');
        return kelvo_string(hex);
    }
}
