#pragma once

// The typed key reader of the connect flow and the few helpers its source files share.

#include <cstdint>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/ErrorException.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// Reads a key through the driver-support reader of its type; absent or invalid
    /// leaves the target as it is.
    class TolvaConnectKeyReader
    {
    public:
        TolvaConnectKeyReader(const DSI::DSIConnSettingRequestMap& in_settings,
                         const DriverSupport::DSConnectionSettingProperties& in_properties, Support::ILogger* in_logger) :
            m_settings(in_settings), m_properties(in_properties), m_logger(in_logger)
        {
        }

        bool Bool(const char16_t* in_key, bool& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadBooleanSetting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                         m_logger, m_properties);
        }

        bool Int32(const char16_t* in_key, std::int32_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadInt32Setting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                       m_logger, m_properties);
        }

        bool UInt16(const char16_t* in_key, std::uint16_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt16Setting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                        m_logger, m_properties);
        }

        bool UInt32(const char16_t* in_key, std::uint32_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt32Setting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                        m_logger, m_properties);
        }

        bool UInt64(const char16_t* in_key, std::uint64_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt64Setting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                        m_logger, m_properties);
        }

        bool Size(const char16_t* in_key, std::size_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUnsignedNativeSetting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                                m_logger, m_properties);
        }

        bool Double(const char16_t* in_key, double& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadDouble64Setting(kelvo_wstring(in_key), m_settings, io_value, false,
                                                          m_logger, m_properties);
        }

        bool Text(const char16_t* in_key, kelvo_string& io_value, bool in_isRequired = false) const
        {
            return DriverSupport::DSConnectionUtils::ReadUTF8StringSetting(kelvo_wstring(in_key), m_settings, io_value,
                                                            in_isRequired, m_logger, m_properties);
        }

        bool Port(std::uint16_t& io_port, bool in_isRequired) const
        {
            return DriverSupport::DSConnectionUtils::ReadPort(m_settings, io_port, in_isRequired, m_logger, m_properties,
                                               kelvo_wstring(u"Port"));
        }

        /// Whether the key is among the connection settings themselves.
        bool IsGiven(const char16_t* in_key) const
        {
            return m_settings.end() != m_settings.find(kelvo_wstring(in_key));
        }

        const DSI::DSIConnSettingRequestMap& m_settings;
        const DriverSupport::DSConnectionSettingProperties& m_properties;
        Support::ILogger* m_logger;
    };

    /// Fails the connect with a driver message (HY000, the driver's message file).
    [[noreturn]] inline void ThrowConnectError(const char16_t* in_key, const std::vector<kelvo_string>& in_parameters = {})
    {
        std::vector<Support::LocalizableString> parameters;
        for (const kelvo_string& parameter : in_parameters)
        {
            parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(in_key), parameters);
    }

    /// The items of a comma list, each trimmed of white space.
    inline std::vector<kelvo_string> SplitConnectList(const kelvo_string& in_text)
    {
        std::vector<kelvo_string> items;
        Support::SplitString(in_text, ',', items);
        for (kelvo_string& item : items)
        {
            Support::TrimLeft(item);
            Support::TrimRight(item);
        }
        return items;
    }
}
