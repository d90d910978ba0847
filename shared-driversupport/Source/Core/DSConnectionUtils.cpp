#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

#include <cstring>

#include <openssl/crypto.h>

#include "DSI/DSIConnection.h"
#include "DSI/DSIExceptionUtilities.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* UTILS_CLASS = "DSConnectionUtils";

        using SettingMap = DSI::DSIConnSettingRequestMap;

        Support::CaseCompareMode ModeOf(bool in_turkishLocale)
        {
            return in_turkishLocale ? Support::CASE_COMPARE_FOLDED : Support::CASE_COMPARE_LOCALE;
        }

        bool IsDriverWideConsulted(const DSConnectionSettingProperties& in_properties)
        {
            return in_properties.m_useDriverWideConfig ||
                   (kelvo_wstring(u"1") == DSProductSettings::GetSetting(kelvo_wstring(u"UseDriverWideConfigurations")));
        }

        const std::vector<kelvo_wstring>* FindAliases(const DSConnectionSettingProperties& in_properties, const kelvo_wstring& in_key)
        {
            const auto found = in_properties.m_aliases.find(in_key);
            return (in_properties.m_aliases.end() != found) ? &found->second : nullptr;
        }

        /// The text logged for a value: the value, or the mask for a secret key.
        kelvo_string Printable(const kelvo_wstring& in_key, const kelvo_wstring& in_value)
        {
            return DSConnectionUtils::IsSensitiveKey(in_key, nullptr, IsTurkishDefaultLocale())
                       ? kelvo_string(Support::SettingSecrets::MASK)
                       : in_value.GetAsUTF8();
        }

        /// Reads the key and converts its text; a conversion error propagates or is logged
        /// as the read options say.
        template <typename T, typename Convert>
        bool ReadTyped(
            const kelvo_wstring& in_key,
            const SettingMap& in_settings,
            T& out_value,
            bool in_isRequired,
            Support::ILogger* in_logger,
            const DSConnectionSettingProperties& in_properties,
            const kelvo_wstring& in_alias,
            Convert in_convert)
        {
            kelvo_wstring text;
            if (!DSConnectionUtils::ReadSetting(in_key, in_settings, text, in_logger, in_isRequired, in_properties, in_alias))
            {
                return false;
            }
            try
            {
                out_value = in_convert(text);
                return true;
            }
            catch (const Support::ErrorException& error)
            {
                if (in_properties.m_throwOnConversionError)
                {
                    throw;
                }
                const bool secret = DSConnectionUtils::IsSensitiveKey(in_key, nullptr, IsTurkishDefaultLocale());
                KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, UTILS_CLASS, "Error occurred while reading setting %s. Error: %s",
                                  in_key.GetAsUTF8().c_str(),
                                  secret ? Support::SettingSecrets::MASK : GetErrorExceptionLogText(error).c_str());
                return false;
            }
        }

        bool IsTokenCharacter(char in_char)
        {
            const unsigned char character = static_cast<unsigned char>(in_char);
            if ((character < 0x20) || (character >= 0x80))
            {
                return false;
            }
            static constexpr const char SEPARATORS[] = "()<>[]{}@,;:\\\"/?= \t";
            return nullptr == std::strchr(SEPARATORS, in_char);
        }

        [[noreturn]] void ThrowUserAgentError(const char16_t* in_key, const char* in_character = nullptr)
        {
            if (nullptr == in_character)
            {
                ThrowDSError(kelvo_wstring(in_key));
            }
            ThrowDSError(kelvo_wstring(in_key), {kelvo_wstring::CreateFromUTF8(kelvo_string(1, *in_character))});
        }

        void CheckToken(const kelvo_string& in_token, const char16_t* in_invalidKey)
        {
            for (const char& character : in_token)
            {
                if (!IsTokenCharacter(character))
                {
                    ThrowUserAgentError(in_invalidKey, &character);
                }
            }
        }

        kelvo_string Trimmed(kelvo_string in_text)
        {
            Support::TrimLeft(in_text);
            Support::TrimRight(in_text);
            return in_text;
        }
    }

    const std::vector<kelvo_string>& DSConnectionUtils::GetDefaultSensitiveKeys()
    {
        static const std::vector<kelvo_string>* const s_keys =
            new std::vector<kelvo_string>{"PWD", "PASSWORD", "ProxyPWD", "ClientPrivateKeyPWD", "KerberosPassword"};
        return *s_keys;
    }

    bool DSConnectionUtils::IsSensitiveKey(
        const kelvo_wstring& in_key,
        const std::vector<kelvo_string>* in_extraSensitiveKeys,
        bool in_turkishLocale)
    {
        if (in_key.IsNull())
        {
            return false;
        }
        const Support::CaseCompareMode mode = ModeOf(in_turkishLocale);
        const auto matches = [&in_key, mode](const std::vector<kelvo_string>& in_names) {
            for (const kelvo_string& name : in_names)
            {
                if (in_key.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(name), mode))
                {
                    return true;
                }
            }
            return false;
        };
        const kelvo_string key = in_key.GetAsUTF8();
        return matches(GetDefaultSensitiveKeys()) || Support::SettingSecrets::IsSecretName(in_key) ||
               Support::StartsWithNoCase(key, "http.header.") || Support::StartsWithNoCase(key, "SSP_") ||
               Support::StartsWithNoCase(key, "Encrypted_http.header.") || Support::StartsWithNoCase(key, "Encrypted_SSP_") ||
               ((nullptr != in_extraSensitiveKeys) && matches(*in_extraSensitiveKeys));
    }

    bool DSConnectionUtils::ReadSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        kelvo_wstring& out_value,
        Support::ILogger* in_logger,
        bool in_isRequired,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        const bool hasAlias = !in_alias.IsNull();
        if (ReadSettingInternal(in_key, in_settings, out_value, in_logger, in_isRequired && !hasAlias, in_properties))
        {
            return true;
        }
        if (hasAlias && ReadSettingInternal(in_alias, in_settings, out_value, in_logger, false, in_properties))
        {
            return true;
        }
        if (hasAlias && in_isRequired)
        {
            // Raises the error naming the key, not the alias.
            return ReadSettingInternal(in_key, in_settings, out_value, in_logger, true, in_properties);
        }
        return false;
    }

    bool DSConnectionUtils::ReadSettingInternal(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        kelvo_wstring& out_value,
        Support::ILogger* in_logger,
        bool in_isRequired,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        const kelvo_string key = in_key.GetAsUTF8();
        bool foundProductValue = false;
        if (in_properties.m_useProductSettings)
        {
            const kelvo_wstring& productValue = DSProductSettings::GetSetting(in_key);
            if (!productValue.IsNull())
            {
                out_value = productValue;
                foundProductValue = true;
            }
        }
        const bool driverWide = IsDriverWideConsulted(in_properties);
        const bool driverWideFirst = driverWide && in_properties.m_driverWideTakesPrecedence;
        if (driverWideFirst)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Reading %s from driver-wide configurations.", key.c_str());
            if (ReadDriverWideSetting(in_key, out_value, in_properties, in_logger))
            {
                return true;
            }
        }
        else
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Reading %s from connection string/DSN.", key.c_str());
            if (ReadConnectionSetting(in_key, in_settings, out_value, in_properties, in_logger))
            {
                return true;
            }
        }
        if (driverWide)
        {
            if (driverWideFirst)
            {
                KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                                "%s not available from driver-wide configurations. Reading it from connection string/DSN.",
                                key.c_str());
                if (ReadConnectionSetting(in_key, in_settings, out_value, in_properties, in_logger))
                {
                    return true;
                }
            }
            else
            {
                KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                                "%s not available from connection string/DSN. Reading it from driver wide configurations.",
                                key.c_str());
                if (ReadDriverWideSetting(in_key, out_value, in_properties, in_logger))
                {
                    return true;
                }
            }
        }
        if (foundProductValue)
        {
            return true;
        }
        if (in_isRequired)
        {
            DSI::DSIExceptionUtilities::DSIThrowRequiredSettingNotFound(in_key);
        }
        return false;
    }

    bool DSConnectionUtils::ReadConnectionSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        kelvo_wstring& out_value,
        const DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        const kelvo_string key = in_key.GetAsUTF8();
        const auto found = in_settings.find(in_key);
        if (in_settings.end() != found)
        {
            out_value = found->second.GetWString();
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Successfully read %s from connection string/DSN.", key.c_str());
            return true;
        }
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                        "%s not available from connection string/DSN. Trying the aliases if any.", key.c_str());
        const std::vector<kelvo_wstring>* const aliases = FindAliases(in_properties, in_key);
        if (nullptr == aliases)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "No alias available for %s.", key.c_str());
            return false;
        }
        for (const kelvo_wstring& alias : *aliases)
        {
            const kelvo_string aliasText = alias.GetAsUTF8();
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Attempting to read alias %s of %s from connection string/DSN.",
                            aliasText.c_str(), key.c_str());
            const auto aliasFound = in_settings.find(alias);
            if (in_settings.end() != aliasFound)
            {
                out_value = aliasFound->second.GetWString();
                KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                                "Successfully read alias %s of %s from connection string/DSN.", aliasText.c_str(), key.c_str());
                return true;
            }
        }
        return false;
    }

    bool DSConnectionUtils::ReadDriverWideSetting(
        const kelvo_wstring& in_key,
        kelvo_wstring& out_value,
        const DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        const bool folded = IsTurkishDefaultLocale();
        const kelvo_string key = in_key.GetAsUTF8();
        kelvo_wstring value = DSProductSettings::GetDriverWideRegistryValue(in_key, folded);
        if (!value.IsNull())
        {
            out_value = value;
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Successfully read %s from driver-wide configurations.", key.c_str());
            return true;
        }
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                        "%s not available from driver-wide configurations. Trying the aliases if any.", key.c_str());
        const std::vector<kelvo_wstring>* const aliases = FindAliases(in_properties, in_key);
        if (nullptr == aliases)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "No alias available for %s.", key.c_str());
            return false;
        }
        for (const kelvo_wstring& alias : *aliases)
        {
            const kelvo_string aliasText = alias.GetAsUTF8();
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                            "Attempting to read alias %s of %s from driver-wide configurations.", aliasText.c_str(), key.c_str());
            value = DSProductSettings::GetDriverWideRegistryValue(alias, folded);
            if (!value.IsNull())
            {
                out_value = value;
                KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                                "Successfully read alias %s of %s from driver-wide configurations.", aliasText.c_str(),
                                key.c_str());
                return true;
            }
        }
        return false;
    }

    bool DSConnectionUtils::ReadBooleanSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        bool& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return IsTrueSettingText(in_text); });
    }

    bool DSConnectionUtils::IsTrueSettingText(const kelvo_wstring& in_text)
    {
        return (kelvo_wstring(u"1") == in_text) || in_text.CaseInsensitiveEquals(kelvo_wstring(u"true"));
    }

    bool DSConnectionUtils::ReadInt32Setting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        std::int32_t& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return Support::NumberConverter::ConvertWStringToInt32(in_text, true); });
    }

    bool DSConnectionUtils::ReadUInt16Setting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        std::uint16_t& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return Support::NumberConverter::ConvertWStringToUInt16(in_text, true); });
    }

    bool DSConnectionUtils::ReadUInt32Setting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        std::uint32_t& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return Support::NumberConverter::ConvertWStringToUInt32(in_text, true); });
    }

    bool DSConnectionUtils::ReadUInt64Setting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        std::uint64_t& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return Support::NumberConverter::ConvertWStringToUInt64(in_text, true); });
    }

    bool DSConnectionUtils::ReadUnsignedNativeSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        std::size_t& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "native-size settings are read at 64 bits");
        kelvo_wstring text;
        if (!ReadSetting(in_key, in_settings, text, in_logger, in_isRequired, in_properties, in_alias))
        {
            return false;
        }
        const kelvo_string printable = Printable(in_key, text);
        try
        {
            out_value = static_cast<std::size_t>(Support::NumberConverter::ConvertWStringToUInt64(text, true));
            return true;
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                            "Error occurred while trying to convert %s to unsigned native. Error detail: %s", printable.c_str(),
                            (kelvo_string(Support::SettingSecrets::MASK) == printable) ? Support::SettingSecrets::MASK
                                                                                        : GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // Not a number: the caller's default, logged.
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                            "Unknown error occurred while trying to convert %s to unsigned native.", printable.c_str());
        }
        return false;
    }

    bool DSConnectionUtils::ReadDouble64Setting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        double& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return Support::NumberConverter::ConvertWStringToDouble(in_text, true); });
    }

    bool DSConnectionUtils::ReadUTF8StringSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        kelvo_string& out_value,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        return ReadTyped(in_key, in_settings, out_value, in_isRequired, in_logger, in_properties, in_alias,
                         [](const kelvo_wstring& in_text) { return in_text.GetAsUTF8(); });
    }

    bool DSConnectionUtils::ReadPort(
        const SettingMap& in_settings,
        std::uint16_t& out_port,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_portKey)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        kelvo_wstring text;
        if (!ReadSetting(in_portKey, in_settings, text, in_logger, in_isRequired, in_properties))
        {
            return false;
        }
        const kelvo_string key = in_portKey.GetAsUTF8();
        const kelvo_string printable = Printable(in_portKey, text);
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Port key name: %s. String value read: %s.", key.c_str(),
                        printable.c_str());
        bool throwIfInvalid = true;
        ReadBooleanSetting(Keys::ThrowIfInvalidPort.Name(), in_settings, throwIfInvalid, false, in_logger, in_properties);
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "ThrowIfInvalidPort: %s", throwIfInvalid ? "true" : "false");

        bool valid = false;
        std::int64_t port = -1;
        try
        {
            port = Support::NumberConverter::ConvertWStringToInt64(text, true);
            valid = (port >= 0) && (port <= 65535);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS,
                            "Error occurred while trying to convert %s to int64. Error detail: %s", printable.c_str(),
                            (kelvo_string(Support::SettingSecrets::MASK) == printable) ? Support::SettingSecrets::MASK
                                                                                        : GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // Not a number: the caller's default, logged.
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Unknown error occurred while trying to convert %s to int64.",
                            printable.c_str());
        }
        if (valid)
        {
            out_port = static_cast<std::uint16_t>(port);
            return true;
        }
        if (throwIfInvalid)
        {
            ThrowDSError(kelvo_wstring(u"DSInvalidPortError"), {in_portKey});
        }
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "Invalid value specified for %s. Using default value instead.",
                        key.c_str());
        return false;
    }

    void DSConnectionUtils::ValidateUserAgentEntry(const kelvo_string& in_entry)
    {
        const std::size_t open = in_entry.find('(');
        const kelvo_string head = (kelvo_string::npos == open) ? in_entry : in_entry.substr(0, open);
        const kelvo_string comment = (kelvo_string::npos == open) ? kelvo_string() : Trimmed(in_entry.substr(open));
        const std::size_t slash = head.find('/');
        const kelvo_string product = Trimmed((kelvo_string::npos == slash) ? head : head.substr(0, slash));
        const kelvo_string version = (kelvo_string::npos == slash) ? kelvo_string() : Trimmed(head.substr(slash + 1));

        if (product.empty() && (kelvo_string::npos != slash))
        {
            ThrowUserAgentError(u"UserAgentEmptyProductName");
        }
        CheckToken(product, u"InvalidCharacterInUserAgentProductName");
        if (version.empty() && (kelvo_string::npos != slash))
        {
            ThrowUserAgentError(u"UserAgentEmptyProductVer");
        }
        CheckToken(version, u"InvalidCharacterInUserAgentProductVer");
        if (comment.empty())
        {
            return;
        }
        if ((1 == comment.size()) || (')' != comment.back()))
        {
            ThrowUserAgentError(u"UserAgentCommentNotEnclosedInParen");
        }
        bool inside = true;
        for (std::size_t i = 1; i + 1 < comment.size(); ++i)
        {
            const char& character = comment[i];
            if (inside)
            {
                if (')' == character)
                {
                    inside = false;
                }
                else if ((static_cast<unsigned char>(character) < 0x20) || ('(' == character))
                {
                    ThrowUserAgentError(u"InvalidCharacterInUserAgentComment", &character);
                }
            }
            else if ('(' == character)
            {
                inside = true;
            }
            else if (' ' != character)
            {
                ThrowUserAgentError(u"InvalidCharacterInUserAgentComment", &character);
            }
        }
        if (!inside)
        {
            // The last ")" closes nothing: a comment was already closed before it.
            ThrowUserAgentError(u"UserAgentCommentNotEnclosedInParen");
        }
    }

    bool DSConnectionUtils::ReadUserAgentSettings(
        const SettingMap& in_settings,
        kelvo_string& out_userAgent,
        bool in_isRequired,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        kelvo_wstring value;
        if (!ReadSetting(Keys::UserAgentEntry.Name(), in_settings, value, in_logger, in_isRequired, in_properties))
        {
            return false;
        }
        value.Trim();
        const kelvo_string entry = value.GetAsUTF8();
        ValidateUserAgentEntry(entry);
        out_userAgent = entry;
        return true;
    }

    bool DSConnectionUtils::IsDriverConfigTakePrecedence(
        const SettingMap& in_settings,
        Support::ILogger* in_logger,
        const DSSettingAliasMap& in_aliases)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        DSConnectionSettingProperties properties;
        properties.m_aliases = in_aliases;
        properties.m_useDriverWideConfig = true;
        kelvo_wstring value;
        return ReadSetting(Keys::DriverConfigTakePrecedence.Name(), in_settings, value, in_logger, false, properties) &&
               (kelvo_wstring(u"1") == value);
    }

    void DSConnectionUtils::VerifyRequiredSetting(
        const kelvo_wstring& in_key,
        const SettingMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties,
        kelvo_wstring in_alias)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        const bool driverWide = IsDriverWideConsulted(in_properties);
        const bool folded = IsTurkishDefaultLocale();
        bool presentElsewhere = driverWide && !DSProductSettings::GetDriverWideRegistryValue(in_key, folded).IsNull();
        if (!presentElsewhere)
        {
            if (const std::vector<kelvo_wstring>* const aliases = FindAliases(in_properties, in_key))
            {
                for (const kelvo_wstring& alias : *aliases)
                {
                    if ((in_settings.end() != in_settings.find(alias)) ||
                        (driverWide && !DSProductSettings::GetDriverWideRegistryValue(alias, folded).IsNull()))
                    {
                        presentElsewhere = true;
                        break;
                    }
                }
            }
        }
        if (!presentElsewhere && !in_alias.IsNull())
        {
            kelvo_wstring ignored;
            presentElsewhere = ReadSettingInternal(in_alias, in_settings, ignored, in_logger, false, in_properties);
        }
        if (presentElsewhere)
        {
            DSI::DSIConnection::VerifyOptionalSetting(in_key, in_settings, io_response, true);
        }
        else
        {
            DSI::DSIConnection::VerifyRequiredSetting(in_key, in_settings, io_response, true);
        }
    }

    void DSConnectionUtils::LogConnectionSettings(
        Support::ILogger* in_logger,
        const SettingMap& in_settings,
        const std::vector<kelvo_string>* in_extraSensitiveKeys,
        bool in_turkishLocale,
        bool in_includeDefaultKeys)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        for (const auto& [key, value] : in_settings)
        {
            // The default keys are always secret: leaving them out of the list must never
            // print a password.
            const bool secret = IsSensitiveKey(key, in_extraSensitiveKeys, in_turkishLocale);
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "%s: %s", key.GetAsUTF8().c_str(),
                            secret ? Support::SettingSecrets::MASK : value.GetWString().GetAsUTF8().c_str());
        }
        (void)in_includeDefaultKeys;
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, UTILS_CLASS, "OpenSSL Version: %s", OpenSSL_version(OPENSSL_VERSION));
    }

    kelvo_wstring DSConnectionUtils::GetDelegationUID(
        Support::ILogger* in_logger,
        const SettingMap& in_settings,
        const DSConnectionSettingProperties& in_properties,
        bool in_turkishLocale)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, UTILS_CLASS);
        kelvo_wstring id;
        if (!ReadSetting(Keys::DelegationUID.Name(), in_settings, id, in_logger, false, in_properties))
        {
            return kelvo_wstring();
        }
        kelvo_wstring caseText;
        if (!ReadSetting(Keys::DelegationUserIDCase.Name(), in_settings, caseText, in_logger, false, in_properties))
        {
            return id;
        }
        kelvo_wstring locale(u"0");
        ReadSetting(Keys::DelegationUserIDLocale.Name(), in_settings, locale, in_logger, false, in_properties);
        caseText.Trim();
        const Support::CaseLocaleMode localeMode =
            (kelvo_wstring(u"0") == locale) ? Support::CASE_LOCALE_US : Support::CASE_LOCALE_DEFAULT;
        if (caseText.CaseInsensitiveEquals(kelvo_wstring(u"Upper"), ModeOf(in_turkishLocale)))
        {
            id.ToUpper(localeMode);
        }
        else if (caseText.CaseInsensitiveEquals(kelvo_wstring(u"Lower"), ModeOf(in_turkishLocale)))
        {
            id.ToLower(localeMode);
        }
        return id;
    }

    void DSConnectionUtils::ApplyDelegationSettingAliases(DSSettingAliasMap& io_aliases)
    {
        for (const Support::SettingKey* const key : {&Keys::DelegationUserIDCase, &Keys::DelegationUserIDLocale})
        {
            std::vector<kelvo_wstring>& aliases = io_aliases[key->Name()];
            aliases.assign(key->m_aliases.begin(), key->m_aliases.end());
        }
    }

    void DSConnectionUtils::CollectPrefixedSettings(
        const SettingMap& in_settings,
        const kelvo_wstring& in_prefix,
        std::map<kelvo_string, kelvo_string>& out_settings,
        bool in_driverWideWins,
        bool in_toLower,
        bool in_toUpper,
        bool in_stripPrefix)
    {
        kelvo_wstring upperPrefix = in_prefix;
        upperPrefix.ToUpper();
        const auto visit = [&](const Support::ConfigurationMap& in_source) {
            for (const auto& [key, value] : in_source)
            {
                kelvo_wstring trimmed = key;
                trimmed.TrimLeft();
                if (in_prefix.GetLength() >= trimmed.GetLength())
                {
                    continue;
                }
                kelvo_wstring upperKey = key;
                upperKey.ToUpper();
                if (!upperKey.StartsWith(upperPrefix))
                {
                    continue;
                }
                kelvo_wstring name = key;
                if (in_toUpper)
                {
                    name.ToUpper();
                }
                if (in_toLower)
                {
                    name.ToLower();
                }
                if (in_stripPrefix)
                {
                    name = name.Substr(in_prefix.GetLength());
                }
                out_settings[name.GetAsUTF8()] = value.GetWString().GetAsUTF8();
            }
        };
        const Support::ConfigurationMap& driverWide = DSProductSettings::GetDriverWideRegistryMap(IsTurkishDefaultLocale());
        if (in_driverWideWins)
        {
            visit(in_settings);
            visit(driverWide);
        }
        else
        {
            visit(driverWide);
            visit(in_settings);
        }
    }

    kelvo_wstring DSConnectionUtils::GetEncryptedPropertyKey(const kelvo_wstring& in_key)
    {
        return kelvo_wstring(ENCRYPTED_PROPERTY_PREFIX) + in_key;
    }

    void DSConnectionUtils::CollectEncryptedPrefixedSettings(
        const DSI::DSIConnSettingRequestMap& in_settings,
        const kelvo_wstring& in_prefix,
        std::map<kelvo_string, kelvo_string>& io_settings,
        bool in_toLower,
        bool in_toUpper)
    {
        const kelvo_string prefix = GetEncryptedPropertyKey(in_prefix).GetAsUTF8();
        const std::size_t encryptedPrefixLength = std::char_traits<char16_t>::length(ENCRYPTED_PROPERTY_PREFIX);
        for (const auto& [key, value] : in_settings)
        {
            const kelvo_string utf8Key = key.GetAsUTF8();
            if ((utf8Key.size() <= prefix.size()) || !Support::StartsWithNoCase(utf8Key, prefix))
            {
                continue;
            }
            kelvo_wstring name = kelvo_wstring::CreateFromUTF8(utf8Key.substr(prefix.size()));
            if (in_toUpper)
            {
                name.ToUpper();
            }
            if (in_toLower)
            {
                name.ToLower();
            }
            // The connection's own clear value wins; over a driver-wide one the data source's
            // secret wins, as its clear value would.
            if (0 != in_settings.count(kelvo_wstring::CreateFromUTF8(utf8Key.substr(encryptedPrefixLength))))
            {
                continue;
            }
            const kelvo_string utf8Name = name.GetAsUTF8();
            kelvo_string plain;
            DSCryptoUtils::DecryptValue(value.GetWString().GetAsUTF8(), plain, DSEncryptionSettings::ForStoredPasswords());
            io_settings[utf8Name] = plain;
        }
    }
}
