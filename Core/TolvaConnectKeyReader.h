#pragma once

// The typed key reader of the connect flow and the few helpers its source files share.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"
#include "DriverCommon/TolvaSettingKeys.h"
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

    /// The keys the connect readers are asked for while one lives, and the types they are
    /// read as: how a test holds every row of the key table against the readers. One at a
    /// time in a process.
    class TolvaConnectKeyRecorder
    {
    public:
        TolvaConnectKeyRecorder()
        {
            Current().store(this);
        }

        ~TolvaConnectKeyRecorder()
        {
            Current().store(nullptr);
        }

        TolvaConnectKeyRecorder(const TolvaConnectKeyRecorder&) = delete;
        TolvaConnectKeyRecorder& operator=(const TolvaConnectKeyRecorder&) = delete;

        /// A key asked for by name (looked up, or read by the support library).
        static void Note(const TolvaSettingKey& in_key)
        {
            if (TolvaConnectKeyRecorder* const recorder = Current().load())
            {
                const std::lock_guard<std::mutex> lock(recorder->m_lock);
                recorder->m_asked[&in_key];
            }
        }

        /// A key read as a value of the type.
        static void Note(const TolvaSettingKey& in_key, TolvaSettingType in_type)
        {
            if (TolvaConnectKeyRecorder* const recorder = Current().load())
            {
                const std::lock_guard<std::mutex> lock(recorder->m_lock);
                recorder->m_asked[&in_key].insert(in_type);
            }
        }

        bool WasAsked(const TolvaSettingKey& in_key) const
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            return 0 != m_asked.count(&in_key);
        }

        /// The types the key was read as.
        std::set<TolvaSettingType> TypesRead(const TolvaSettingKey& in_key) const
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            const auto found = m_asked.find(&in_key);
            return (m_asked.end() == found) ? std::set<TolvaSettingType>() : found->second;
        }

    private:
        static std::atomic<TolvaConnectKeyRecorder*>& Current()
        {
            static std::atomic<TolvaConnectKeyRecorder*> s_current{nullptr};
            return s_current;
        }

        mutable std::mutex m_lock;
        std::map<const TolvaSettingKey*, std::set<TolvaSettingType>> m_asked;
    };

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

        bool Bool(const TolvaSettingKey& in_key, bool& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadBooleanSetting(
                Asked(in_key, TolvaSettingType::FLAG), m_settings, io_value, false, m_logger, m_properties);
        }

        bool Int32(const TolvaSettingKey& in_key, std::int32_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadInt32Setting(
                Asked(in_key, TolvaSettingType::SIGNED_32), m_settings, io_value, false, m_logger, m_properties);
        }

        bool UInt16(const TolvaSettingKey& in_key, std::uint16_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt16Setting(
                Asked(in_key, TolvaSettingType::UNSIGNED_16), m_settings, io_value, false, m_logger, m_properties);
        }

        bool UInt32(const TolvaSettingKey& in_key, std::uint32_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt32Setting(
                Asked(in_key, TolvaSettingType::UNSIGNED_32), m_settings, io_value, false, m_logger, m_properties);
        }

        bool UInt64(const TolvaSettingKey& in_key, std::uint64_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUInt64Setting(
                Asked(in_key, TolvaSettingType::UNSIGNED_64), m_settings, io_value, false, m_logger, m_properties);
        }

        bool Size(const TolvaSettingKey& in_key, std::size_t& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadUnsignedNativeSetting(
                Asked(in_key, TolvaSettingType::NATIVE_SIZE), m_settings, io_value, false, m_logger, m_properties);
        }

        bool Double(const TolvaSettingKey& in_key, double& io_value) const
        {
            return DriverSupport::DSConnectionUtils::ReadDouble64Setting(
                Asked(in_key, TolvaSettingType::REAL), m_settings, io_value, false, m_logger, m_properties);
        }

        bool Text(const TolvaSettingKey& in_key, kelvo_string& io_value, bool in_isRequired = false) const
        {
            return DriverSupport::DSConnectionUtils::ReadUTF8StringSetting(
                Asked(in_key, TolvaSettingType::TEXT), m_settings, io_value, in_isRequired, m_logger, m_properties);
        }

        bool Port(std::uint16_t& io_port, bool in_isRequired) const
        {
            return DriverSupport::DSConnectionUtils::ReadPort(m_settings, io_port, in_isRequired, m_logger, m_properties,
                                                              Asked(Keys::Port, TolvaSettingType::UNSIGNED_16));
        }

        /// Whether the key is among the connection settings themselves.
        bool IsGiven(const TolvaSettingKey& in_key) const
        {
            return m_settings.end() != m_settings.find(Asked(in_key));
        }

        /// The key's spelling, noted for a recorder.
        static kelvo_wstring Asked(const TolvaSettingKey& in_key)
        {
            TolvaConnectKeyRecorder::Note(in_key);
            return in_key.Name();
        }

        /// The key's spelling, noted for a recorder as read as the type.
        static kelvo_wstring Asked(const TolvaSettingKey& in_key, TolvaSettingType in_type)
        {
            TolvaConnectKeyRecorder::Note(in_key, in_type);
            return in_key.Name();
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
