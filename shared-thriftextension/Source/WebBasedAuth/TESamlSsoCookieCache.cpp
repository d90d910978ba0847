/*
 * Derives a connection's cookie entry key with a keyed hash and attaches the handle to the
 * process's shared cookie store. The keyed hash needs a secret that outlives the process, so it is
 * read from a protected file, created there if absent, or made for this process alone when neither
 * works. Secret and store live in one never-destroyed object and are both made on first use under
 * its lock. The constructor fetches the store first, then the secret, then builds the key. The
 * functions that take the lock do not call each other, so it is not taken twice by one thread.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TESamlSsoCookieCache.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/DataProtection/DataProtection.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "tools/CurrentUserFile.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SAML_COOKIE_CACHE_CLASS = "TESamlSsoCookieCache";
        // Used both to make a key and to accept one from the file. With another size, existing key
        // files would be rejected, and as CreateMacKey does not replace an existing file, the
        // process would fall back to a key of its own.
        constexpr std::size_t SAML_KEY_MAC_KEY_SIZE = 32;
        constexpr std::size_t SAML_KEY_FILE_MAX_SIZE = 4096;

        struct SamlCookieStore
        {
            Support::CriticalSection m_lock;
            std::unique_ptr<DriverSupport::DSStringCache> m_store;
            std::unique_ptr<DriverSupport::DSLogger> m_logger;
            // Empty until GetMacKey has a key, and not changed after that, so the reference
            // GetMacKey returns stays valid once the lock is released.
            std::vector<std::uint8_t> m_macKey;
        };

        SamlCookieStore& GetSamlCookieStore()
        {
            // Never destroyed: connections of other threads may use it while the process ends.
            static SamlCookieStore* const s_store = new SamlCookieStore();
            return *s_store;
        }

        /// The MAC key protected in the file, or nothing.
        std::vector<std::uint8_t> ReadMacKey(const kelvo_string& in_path)
        {
            const int fd = OpenForCurrentUser(in_path.c_str(), O_RDONLY);
            if (fd < 0)
            {
                return {};
            }
            kelvo_string text(SAML_KEY_FILE_MAX_SIZE, '\0');
            std::size_t length = 0;
            ssize_t got = 0;
            // A read may return fewer bytes than asked for, so the loop goes on until end of file,
            // a full buffer or an error.
            while ((length < text.size()) && ((got = ::read(fd, text.data() + length, text.size() - length)) != 0))
            {
                if (got < 0)
                {
                    if (EINTR == errno)
                    {
                        continue;
                    }
                    // After any error but an interruption, the bytes read so far still go through
                    // the decoding and the length check below.
                    break;
                }
                length += static_cast<std::size_t>(got);
            }
            ::close(fd);
            text.resize(length);
            try
            {
                std::vector<std::uint8_t> blob;
                DriverSupport::DSCryptoUtils::Base64Decode(text, blob);
                if (!blob.empty())
                {
                    // Unprotect gets one byte less than the decoder returned. The test for empty
                    // comes first because pop_back on an empty vector is undefined.
                    blob.pop_back();
                }
                std::vector<std::uint8_t> key = Support::DataProtection::Unprotect(blob.data(), blob.size(), nullptr);
                // A result of any other length counts as no key, just like a failure to decode or
                // unprotect.
                if (SAML_KEY_MAC_KEY_SIZE == key.size())
                {
                    return key;
                }
            }
            catch (...)
            {
                // A key that cannot be read counts as none: GetMacKey then makes another and logs it.
            }
            return {};
        }

        /// Writes a new protected key under a private name and links it into place, so two
        /// processes never both install one; the key in the file wins.
        std::vector<std::uint8_t> CreateMacKey(const kelvo_string& in_path)
        {
            std::vector<std::uint8_t> key(SAML_KEY_MAC_KEY_SIZE);
            if (1 != RAND_bytes(key.data(), static_cast<int>(key.size())))
            {
                return {};
            }
            try
            {
                const std::vector<std::uint8_t> blob =
                    Support::DataProtection::Protect(key.data(), key.size(), Support::DataProtectionScope::CURRENT_USER);
                kelvo_string text;
                DriverSupport::DSCryptoUtils::Base64Encode(blob.data(), blob.size(), text);
                // The process id keeps processes apart, for example
                // "..._SamlCookieCacheKey.tmp4711" for process 4711. Threads of one process cannot
                // meet here, because GetMacKey calls this while holding the lock.
                const kelvo_string temporary = in_path + ".tmp" + std::to_string(::getpid());
                const int fd = OpenForCurrentUser(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL);
                if (fd < 0)
                {
                    return {};
                }
                // A short write counts as a failure, so an incomplete key is not linked to the
                // final name.
                const bool written = (static_cast<ssize_t>(text.size()) == ::write(fd, text.data(), text.size()));
                ::close(fd);
                // Unlike rename, link fails when the final name exists, so a key that other
                // processes already use is not replaced. The name also appears only once the
                // content is complete. Removing the temporary name afterwards leaves the linked
                // file intact.
                const bool linked = written && (0 == ::link(temporary.c_str(), in_path.c_str()));
                ::unlink(temporary.c_str());
                if (linked)
                {
                    return key;
                }
            }
            catch (...)
            {
                // No key written: GetMacKey makes one for this process and logs it.
                return {};
            }
            // Reached when the write or the link failed. If another process installed its key
            // first, that key is returned and the one made here is dropped; otherwise the result
            // is empty.
            return ReadMacKey(in_path);
        }

        /// The user's key of the cookie-cache keys; a key of this process alone when the
        /// file cannot be used (entries then last as long as the process).
        const std::vector<std::uint8_t>& GetMacKey(Support::ILogger* in_log)
        {
            SamlCookieStore& store = GetSamlCookieStore();
            Support::CriticalSectionLock guard(store.m_lock);
            if (!store.m_macKey.empty())
            {
                return store.m_macKey;
            }
            const kelvo_string folder = TECredentialCache::GetDefaultCacheFolder();
            const kelvo_string path = folder + "/" + TECredentialCache::GetDriverNameWithoutSpaces() + "_SamlCookieCacheKey";
            std::vector<std::uint8_t> key;
            // Without the folder neither reading nor creating is tried, and the key stays empty
            // for the fallback below.
            if (0 == Support::FileSystemUtils::CreateDirectories(folder, 0700))
            {
                key = ReadMacKey(path);
                if (key.empty())
                {
                    key = CreateMacKey(path);
                }
            }
            if (key.empty())
            {
                KELVO_LOG_INFO(in_log, TE_NAMESPACE, SAML_COOKIE_CACHE_CLASS,
                               "The key file of the cookie cache cannot be used; cookies are kept for this process only.");
                key.resize(SAML_KEY_MAC_KEY_SIZE);
                if (1 != RAND_bytes(key.data(), static_cast<int>(key.size())))
                {
                    // Throwing here keeps an all-zero key from being used. The stored key stays
                    // empty, so the next call starts again from the file.
                    ThrowTEError(u"TEWebServerUnknowError");
                }
            }
            store.m_macKey = std::move(key);
            return store.m_macKey;
        }
    }

    TESamlSsoCookieCache::TESamlSsoCookieCache(Support::ILogger* in_log, const TESettings& in_settings) :
        TESamlSsoCookieCache(in_log, in_settings, GetDriverWideSamlSsoCookieCache(in_log))
    {
    }

    TESamlSsoCookieCache::TESamlSsoCookieCache(
        Support::ILogger* in_log,
        const TESettings& in_settings,
        DriverSupport::DSStringCache* in_store) :
        TECredentialCache(in_log, in_settings)
    {
        // Called before BuildKey only for its logger: BuildKey is static and passes none, so the
        // notice about an unusable key file has to be written here. BuildKey then finds the key
        // already made.
        GetMacKey(in_log);
        m_key = BuildKey(in_settings);
        AttachStore(in_store);
    }

    TESamlSsoCookieCache::~TESamlSsoCookieCache() = default;

    DriverSupport::DSStringCache* TESamlSsoCookieCache::GetDriverWideSamlSsoCookieCache(Support::ILogger* in_log)
    {
        SamlCookieStore& store = GetSamlCookieStore();
        Support::CriticalSectionLock guard(store.m_lock);
        if (store.m_store)
        {
            return store.m_store.get();
        }
        kelvo_string useMemory;
        try
        {
            const Support::kelvo_wstring value =
                DriverSupport::DSProductSettings::GetDriverWideRegistryValue(u"UseSamlCookieMemoryCache", false);
            useMemory = value.IsNull() ? kelvo_string() : value.GetAsUTF8();
        }
        catch (...)
        {
            // An unreadable setting counts as absent: the file cache, the default.
        }
        // Only the exact text "1" selects memory; "true" or "01" leads to the file store.
        if ("1" == useMemory)
        {
            // The logger is made first because the store receives its raw pointer, and it must
            // live as long as the store does.
            store.m_logger.reset(DriverSupport::CreateDSLogger(Support::kelvo_wstring::CreateFromUTF8(
                "SamlCookieCache_" + DriverSupport::DSProductSettings::GetDriverLogFileName().GetAsUTF8())));
            store.m_store = std::make_unique<DriverSupport::DSStringMemoryCache>(store.m_logger.get(), true, true, false);
            return store.m_store.get();
        }
        const kelvo_string user = Support::Platform::GetCurrentUserName().GetAsUTF8();
        CreateDriverWideCredentialFileCache(in_log, "SamlCookieCache_" + user + "_", "_SamlCookieCache_" + user,
                                            "SamlCookieCacheFilePath", store.m_store, store.m_logger);
        return store.m_store.get();
    }

    kelvo_string TESamlSsoCookieCache::BuildKey(const TESettings& in_settings)
    {
        kelvo_string program;
        try
        {
            program = Support::Platform::GetProgramName().GetAsUTF8();
        }
        catch (...)
        {
            // The key is then made without the program's name; it only keeps programs' cookies apart.
        }
        kelvo_string text;
        // The password is one of the fields, so after a password change the connection looks under
        // another key and does not find the cookie stored for the old one. The port enters as
        // decimal text, 443 as "443".
        for (const kelvo_string& field :
             {in_settings.m_uid, in_settings.m_pwd, in_settings.m_dsn, in_settings.m_host, std::to_string(in_settings.m_port),
              in_settings.m_httpPath, program, Support::Platform::GetCurrentUserName().GetAsUTF8()})
        {
            text += field;
            text.push_back('\0');
        }
        const std::vector<std::uint8_t>& key = GetMacKey(nullptr);
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int macLength = 0;
        // SHA-256 yields 32 bytes, so macLength becomes 32 and the hexadecimal text has 64 digits;
        // the buffers are sized for the largest digest OpenSSL supports.
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), mac, &macLength);
        // The joined text contains the password in the clear, so it is wiped once the HMAC has
        // read it. A plain memset could be dropped by the optimizer, as the text is not read
        // again.
        OPENSSL_cleanse(text.data(), text.size());
        char hex[2 * EVP_MAX_MD_SIZE + 1] = {};
        std::size_t length = 0;
        OPENSSL_buf2hexstr_ex(hex, sizeof(hex), &length, mac, macLength, '\0');
        return kelvo_string(hex);
    }
}
