/*
 * Reads single connection settings out of the request map into values the caller has already
 * filled with defaults. The methods are static and keep no state, so what carries over between
 * them is in the caller's variables or in TolvaSettings. Most of them name their key through
 * TolvaConnectKeyReader::Asked, which also takes the setting's type, and then hand it to a
 * DSConnectionUtils reader. Numbers outside the accepted range are not stored.
 */
#include "Core/TolvaSettingsReader.h"

#include "Core/TolvaConnectKeyReader.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "DriverCommon/TolvaSettings.h"
#include "Support/KelvoLogging.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSConnectionUtils;

    namespace
    {
        constexpr const char* READER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* READER_CLASS = "QOConnection";
        constexpr std::uint32_t READER_MAX_AUTH_MECH = 13;
    }

    void TolvaSettingsReader::ReadAuthMech(
        const DSI::DSIConnSettingRequestMap& in_settings,
        std::int32_t& io_authMech,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger,
        const kelvo_wstring& in_keyPrefix)
    {
        // The AOSS endpoint's mechanism is the same key under the endpoint's prefix.
        const bool isPrefixed = !in_keyPrefix.IsNull() && (0 != in_keyPrefix.GetLength());
        // The key is noted by its full identity, prefixed or plain, while the lookup below builds
        // its text from the prefix and the plain name. An empty or null prefix means the plain
        // key.
        TolvaConnectKeyRecorder::Note(isPrefixed ? Keys::AOSS_AuthMech : Keys::AuthMech, TolvaSettingType::UNSIGNED_32);
        const kelvo_wstring key = in_keyPrefix + Keys::AuthMech.Name();
        std::uint32_t mechanism = 0;
        // A number that was read settles the matter even when it is out of range. With AuthMech=14
        // and Auth_Type=OAuth_2.0, the mechanism passed in stays and Auth_Type is not looked at.
        if (DSConnectionUtils::ReadUInt32Setting(key, in_settings, mechanism, false, in_logger, in_properties))
        {
            if (mechanism <= READER_MAX_AUTH_MECH)
            {
                io_authMech = static_cast<std::int32_t>(mechanism);
            }
            else
            {
                KELVO_LOG_DEBUG(in_logger, READER_NAMESPACE, READER_CLASS,
                                "Invalid auth mech specified %d. Using default auth mech.", static_cast<int>(mechanism));
            }
            return;
        }
        kelvo_wstring authType;
        // Reached only when no mechanism number was read. This key takes no prefix, so a prefixed
        // call consults the same Auth_Type as a plain one. The comparisons below are exact, so
        // "oauth_2.0" counts as invalid and leaves io_authMech as it was.
        if (DSConnectionUtils::ReadSetting(TolvaConnectKeyReader::Asked(Keys::Auth_Type, TolvaSettingType::TEXT),
                                           in_settings, authType, in_logger, false, in_properties))
        {
            if (kelvo_wstring(u"OAuth_2.0") == authType)
            {
                io_authMech = 11;
            }
            else if (kelvo_wstring(u"SAML_2.0") == authType)
            {
                io_authMech = 12;
            }
            else
            {
                KELVO_LOG_DEBUG(in_logger, READER_NAMESPACE, READER_CLASS,
                                "Invalid auth type specified %s. Using default auth mech.", authType.GetAsUTF8().c_str());
            }
            return;
        }
        KELVO_LOG_DEBUG(in_logger, READER_NAMESPACE, READER_CLASS,
                        "%s connection attribute not specified. Using default auth mech.", key.GetAsUTF8().c_str());
    }

    void TolvaSettingsReader::ReadSparkServerType(
        const DSI::DSIConnSettingRequestMap& in_settings,
        std::int32_t& io_serverType,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        const kelvo_wstring key = TolvaConnectKeyReader::Asked(Keys::SparkServerType, TolvaSettingType::TEXT);
        std::uint32_t number = 0;
        // The range check is part of the condition, so a number such as 7 is not stored but goes
        // on to the text branch, where the same key is read again as a server type name.
        if (DSConnectionUtils::ReadUInt32Setting(key, in_settings, number, false, in_logger, in_properties) &&
            (1 <= number) && (number <= 5))
        {
            io_serverType = static_cast<std::int32_t>(number);
        }
        else
        {
            kelvo_string text;
            if (DSConnectionUtils::ReadUTF8StringSetting(key, in_settings, text, false, in_logger, in_properties))
            {
                TolvaUtils::ConvertStrToServerType(text, io_serverType);
            }
        }
        // This runs whatever happened above, so a 3 that the caller passed in also becomes 2, even
        // when the key is absent. Callers therefore never get 3 back.
        if (3 == io_serverType)
        {
            io_serverType = 2;
        }
    }

    void TolvaSettingsReader::ReadThriftTransport(
        const DSI::DSIConnSettingRequestMap& in_settings,
        std::int32_t& io_transportMode,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        std::uint32_t transport = 0;
        const kelvo_wstring key = TolvaConnectKeyReader::Asked(Keys::ThriftTransport, TolvaSettingType::UNSIGNED_32);
        // The value is unsigned, so the upper bound is the only check needed: 0, 1 and 2 are
        // stored, while 3 leaves io_transportMode unchanged.
        if (DSConnectionUtils::ReadUInt32Setting(key, in_settings, transport, false, in_logger, in_properties) &&
            (transport <= 2))
        {
            io_transportMode = static_cast<std::int32_t>(transport);
        }
    }

    void TolvaSettingsReader::ReadServiceDiscoveryMode(
        const DSI::DSIConnSettingRequestMap& in_settings,
        std::int32_t& io_mode,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, READER_NAMESPACE, READER_CLASS);
        kelvo_string text;
        const kelvo_wstring key = TolvaConnectKeyReader::Asked(Keys::ServiceDiscoveryMode, TolvaSettingType::TEXT);
        // Without the key, io_mode keeps the caller's value. Once text has been read, io_mode
        // takes whatever the conversion returns; the previous value is not handed to the
        // conversion as a fallback.
        if (!DSConnectionUtils::ReadUTF8StringSetting(key, in_settings, text, false, in_logger, in_properties))
        {
            return;
        }
        KELVO_LOG_DEBUG(in_logger, READER_NAMESPACE, READER_CLASS, "Service discovery mode value read: %s", text.c_str());
        io_mode = TolvaUtils::ConvertStrToServiceDiscoveryMode(kelvo_wstring::CreateFromUTF8(text), in_logger,
                                                               DriverSupport::GetSettingKeyCompareMode());
    }

    void TolvaSettingsReader::AppendHTTPPath(
        const DSI::DSIConnSettingRequestMap& in_settings,
        TolvaSettings& io_settings,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::ILogger* in_logger,
        bool in_hasHttpPathPrefix)
    {
        kelvo_string path;
        DSConnectionUtils::ReadUTF8StringSetting(TolvaConnectKeyReader::Asked(Keys::HTTPPath, TolvaSettingType::TEXT),
                                                 in_settings, path, false, in_logger,
                                                 in_properties);
        if (in_hasHttpPathPrefix)
        {
            // When the path holds nothing but blanks and slashes, find_first_not_of returns npos
            // and the erase empties the whole string. The same call is harmless on a path that was
            // empty to begin with.
            path.erase(0, path.find_first_not_of(" \v\n\t\r\f/"));
            // The separator is added only if some path remains, so a lone prefix does not gain a
            // trailing slash. For example, "/gw" with " /sql/1" is trimmed to "sql/1" and gives
            // "/gw/sql/1"; "/gw/" gives the same result without a second slash.
            if (!path.empty() && (io_settings.m_httpPath.empty() || ('/' != io_settings.m_httpPath.back())))
            {
                io_settings.m_httpPath += "/";
            }
        }
        // This appends rather than assigns, so m_httpPath must hold just the prefix, or nothing,
        // on entry; a second call would add the path again.
        io_settings.m_httpPath += path;
        std::int64_t workspaceId = 0;
        // The number is looked for in the HTTPPath value alone, not in the joined path, so one
        // that appears in the prefix is not found here. m_workspaceId changes only when parsing
        // succeeds.
        if (TolvaUtils::ParseWorkspaceId(path, workspaceId))
        {
            io_settings.m_workspaceId = workspaceId;
        }
    }
}
