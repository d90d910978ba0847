/*
 * Keeps one credential value with its expiry in an encrypted cache laid over a string store, and
 * builds the file-backed store that can serve as that layer. AttachStore has to run before
 * GetValue or SetValue can succeed; until then both return false. Reads and writes are
 * best-effort: exceptions are logged at DEBUG and become false, so a caller just carries on
 * without the cache. The file store takes its path and retry count from driver-wide settings and
 * falls back to defaults when these are unusable.
 */
#include "shared-thriftextension/Source/WebBasedAuth/TECredentialCache.h"

#include <algorithm>
#include <cstdlib>

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptedStringCache.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringFileCache.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* CREDENTIAL_CACHE_CLASS = "TECredentialCache";
        constexpr const char* CREDENTIAL_CACHE_RETRIES_KEY = "CredentialFileCacheMaxRetries";
        constexpr std::uint32_t CREDENTIAL_CACHE_DEFAULT_RETRIES = 20;

        // Absent, null, empty and unreadable settings all come back as an empty string, so callers
        // need a single test and no exception handling.
        kelvo_string DriverWideValue(const kelvo_string& in_key)
        {
            try
            {
                const Support::kelvo_wstring value = DriverSupport::DSProductSettings::GetDriverWideRegistryValue(
                    Support::kelvo_wstring::CreateFromUTF8(in_key), false);
                return value.IsNull() ? kelvo_string() : value.GetAsUTF8();
            }
            catch (...)
            {
                // An unreadable setting counts as absent: the caller's default.
                return kelvo_string();
            }
        }

        // Does not throw for a bad setting: whatever cannot be used as a 32-bit count is logged to
        // in_log and yields the default of 20.
        std::uint32_t ReadRetryCount(Support::ILogger* in_log)
        {
            const kelvo_string text = DriverWideValue(CREDENTIAL_CACHE_RETRIES_KEY);
            try
            {
                const std::uint64_t count = Support::NumberConverter::ConvertStringToUInt64(text, true);
                // Parsing at 64 bits lets the range be checked before narrowing. 4294967295 is
                // still accepted, while 4294967297, which a bare cast would turn into 1, gives the
                // default.
                if (count <= UINT32_MAX)
                {
                    return static_cast<std::uint32_t>(count);
                }
                KELVO_LOG_INFO(in_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                               "An error occurred while attempting to convert the value of the configuration %s into "
                               "kelvo_uint32. Error detail: %s",
                               CREDENTIAL_CACHE_RETRIES_KEY, "out of range");
            }
            catch (const Support::ErrorException& error)
            {
                KELVO_LOG_INFO(in_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                               "An error occurred while attempting to convert the value of the configuration %s into "
                               "kelvo_uint32. Error detail: %s",
                               CREDENTIAL_CACHE_RETRIES_KEY, DriverSupport::GetErrorExceptionLogText(error).c_str());
            }
            catch (...)
            {
                // Not a number: the default, logged.
                KELVO_LOG_INFO(in_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                               "An unknown error occurred while attempting to convert the value of the configuration %s "
                               "into kelvo_uint32.",
                               CREDENTIAL_CACHE_RETRIES_KEY);
            }
            return CREDENTIAL_CACHE_DEFAULT_RETRIES;
        }
    }

    // Only the address of in_settings is kept, so the settings object must outlive this one. No
    // store is attached yet.
    TECredentialCache::TECredentialCache(Support::ILogger* in_log, const TESettings& in_settings) :
        m_valueEncryption(nullptr, nullptr, DriverSupport::DSEncryptionSettings::MODE_DATA_PROTECTION, "", "", false, "", 0, false),
        m_log(in_log),
        m_settings(&in_settings)
    {
    }

    // Defined here, where the included header makes the cache type complete, as deleting it
    // through the smart pointer requires.
    TECredentialCache::~TECredentialCache() = default;

    // The wrapper receives the address of m_valueEncryption, a member of this object. Calling this
    // again replaces the earlier wrapper.
    void TECredentialCache::AttachStore(DriverSupport::DSStringCache* in_store)
    {
        // Keys are digests, never the texts they were made from; values never reach a log.
        m_cache = std::make_unique<DriverSupport::DSEncryptedStringCache>(&m_valueEncryption, in_store, m_log, true, true, false);
    }

    bool TECredentialCache::GetValue(kelvo_string& out_value, std::uint64_t& out_expiry)
    {
        try
        {
            // The null test comes first, so a lookup without an attached store is a plain miss.
            // The outputs are not reset here; use them only when the result is true.
            return m_cache && m_cache->GetValue(m_key, out_value, out_expiry);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                            "An error had occurred while attempting to get the value from the cache%s. Error detail: %s", "",
                            DriverSupport::GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be read counts as a miss.
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                            "An unknown error had occurred while attempting to get the value from the cache.");
        }
        return false;
    }

    bool TECredentialCache::SetValue(const kelvo_string& in_value, std::uint64_t in_expiry)
    {
        try
        {
            return m_cache && m_cache->SetValue(m_key, in_value, in_expiry);
        }
        catch (const Support::ErrorException& error)
        {
            // The mask stands in for the key and the value is left out of the arguments. The cast
            // makes the expiry match %llu on platforms where std::uint64_t is unsigned long.
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                            "An error had occurred while attempting to set a value with key %s and expiry %llu to the "
                            "cache. Error detail: %s",
                            "*****", static_cast<unsigned long long>(in_expiry),
                            DriverSupport::GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be stored is only logged.
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                            "An unknown error had occurred while attempting to set a value with key %s and expiry %llu to "
                            "the cache.",
                            "*****", static_cast<unsigned long long>(in_expiry));
        }
        return false;
    }

    kelvo_string TECredentialCache::GetDriverNameWithoutSpaces()
    {
        kelvo_string name = DriverSupport::DSProductSettings::GetDriverName().GetAsUTF8();
        // Only the space character is removed, so "My Driver" becomes "MyDriver"; other characters
        // stay.
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    }

    // Builds the folder path as text only; nothing is created on disk here.
    kelvo_string TECredentialCache::GetDefaultCacheFolder()
    {
        // The base directory specification ignores relative values.
        kelvo_string base;
        // An unset, empty or relative value falls through to HOME, and from there to /tmp. With
        // HOME=/home/user the base is /home/user/.cache.
        const char* const cacheHome = std::getenv("XDG_CACHE_HOME");
        if ((nullptr != cacheHome) && ('/' == cacheHome[0]))
        {
            base = cacheHome;
        }
        else
        {
            const char* const home = std::getenv("HOME");
            base = kelvo_string(((nullptr != home) && ('/' == home[0])) ? home : "/tmp") + "/.cache";
        }
        // Avoids doubled separators in the result: "/var/cache//" is cut to "/var/cache". The size
        // test keeps a lone "/" from being emptied.
        while ((base.size() > 1) && ('/' == base.back()))
        {
            base.pop_back();
        }
        return base + "/" + GetDriverNameWithoutSpaces();
    }

    // Both outputs are assigned only at the end, so an exception on the way leaves the caller's
    // pointers as they were.
    void TECredentialCache::CreateDriverWideCredentialFileCache(
        Support::ILogger* in_log,
        const kelvo_string& in_logNamePrefix,
        const kelvo_string& in_fileNameSuffix,
        const kelvo_string& in_pathSetting,
        std::unique_ptr<DriverSupport::DSStringCache>& out_cache,
        std::unique_ptr<DriverSupport::DSLogger>& out_cacheLogger)
    {
        std::unique_ptr<DriverSupport::DSLogger> logger(DriverSupport::CreateDSLogger(Support::kelvo_wstring::CreateFromUTF8(
            in_logNamePrefix + DriverSupport::DSProductSettings::GetDriverLogFileName().GetAsUTF8())));

        kelvo_string path = DriverWideValue(in_pathSetting);
        // The setting must name the file itself, hence the refusal of a trailing "/". The empty
        // test has to stay first, because back() on an empty string is undefined. An absent
        // setting reads as empty and takes this branch too.
        if (path.empty() || !DriverSupport::IsValidAbsolutePath(path) || ('/' == path.back()))
        {
            KELVO_LOG_INFO(in_log, TE_NAMESPACE, CREDENTIAL_CACHE_CLASS,
                           "The directory path passed in via the %s configuration is not valid. It will not be used.",
                           in_pathSetting.c_str());
            // The driver name serves as both folder and file stem: for "My Driver" the path ends
            // in /MyDriver/MyDriver followed by the suffix.
            path = GetDefaultCacheFolder() + "/" + GetDriverNameWithoutSpaces() + in_fileNameSuffix;
        }
        const std::uint32_t retries = ReadRetryCount(in_log);
        // The store gets a raw pointer to the logger, which is why the logger is handed out as
        // well: the caller must keep it alive as long as the store.
        std::unique_ptr<DriverSupport::DSStringCache> store = std::make_unique<DriverSupport::DSStringFileCache>(
            Support::kelvo_wstring::CreateFromUTF8(path), logger.get(), true, true, false, retries, ',');
        // The store is assigned before the logger, so if the caller's pointers already held a
        // pair, the old store is destroyed while its logger still exists.
        out_cache = std::move(store);
        out_cacheLogger = std::move(logger);
    }
}
