#include "shared-driversupport/Source/GeneralUtils/DSEncryptedStringCache.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* ENCRYPTED_CACHE_CLASS = "DSEncryptedStringCache";
    }

    DSEncryptedStringCache::DSEncryptedStringCache(
        const DSEncryptionSettings* in_settings,
        DSStringCache* in_underlying,
        Support::ILogger* in_logger,
        bool in_hideKeys,
        bool in_hideValues,
        bool in_logDestruction) :
        DSStringCache(in_logger, in_hideKeys, in_hideValues, in_logDestruction),
        m_underlying(in_underlying),
        m_settings(in_settings)
    {
    }

    bool DSEncryptedStringCache::GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry)
    {
        Support::ILogger* const log = GetLogger();
        const kelvo_string key = GetKeyStrForLoggingOrErrMsg(in_key);
        try
        {
            kelvo_string stored;
            std::uint64_t expiry = 0;
            if (!m_underlying->GetValue(in_key, stored, expiry))
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, ENCRYPTED_CACHE_CLASS, "Unable to get the value with key %s from the underlying cache.",
                                key.c_str());
                return false;
            }
            try
            {
                DSCryptoUtils::DecryptValue(stored, out_value, *m_settings);
            }
            catch (const Support::ErrorException& error)
            {
                KELVO_LOG_ERROR(log, DS_NAMESPACE, ENCRYPTED_CACHE_CLASS,
                                "Failed to decrypt the value with key %s from the underlying cache: %s", key.c_str(),
                                GetErrorExceptionLogText(error).c_str());
                return false;
            }
            out_expiry = expiry;
            return true;
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be read counts as a miss.
            KELVO_LOG_TRACE(log, DS_NAMESPACE, ENCRYPTED_CACHE_CLASS,
                            "An unknown error had occurred while attempting to get the value with key %s from the cache.",
                            key.c_str());
            return false;
        }
    }

    bool DSEncryptedStringCache::SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry)
    {
        try
        {
            kelvo_string encrypted;
            DSCryptoUtils::EncryptValue(in_value, encrypted, *m_settings, false);
            return m_underlying->SetValue(in_key, encrypted, in_expiry);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, ENCRYPTED_CACHE_CLASS,
                            "An error had occurred while attempting to set the value %s with key %s and expiry %llu to the "
                            "cache. Error detail: %s",
                            GetValStrForLoggingOrErrMsg(in_value).c_str(), GetKeyStrForLoggingOrErrMsg(in_key).c_str(),
                            static_cast<unsigned long long>(in_expiry), GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be stored is only logged.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, ENCRYPTED_CACHE_CLASS,
                            "An unknown error had occurred while attempting to set the value %s with key %s and expiry %llu to "
                            "the cache.",
                            GetValStrForLoggingOrErrMsg(in_value).c_str(), GetKeyStrForLoggingOrErrMsg(in_key).c_str(),
                            static_cast<unsigned long long>(in_expiry));
        }
        return false;
    }
}
