#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Support/Variant.h"
#include "Support/WStringCaseInsensitiveLess.h"

namespace Kelvo::Support
{
    /// How far a setting of a connect request has come.
    enum SettingStatus : std::int32_t
    {
        SETTING_OPTIONAL = 0,
        SETTING_REQUIRED = 1,
        SETTING_PROCESSED = 2 ///< already resolved to one value
    };

    /// One setting the driver still asks for while a connection is completed: the label
    /// shown to the user, the allowed values and whether it is required. Browse-connect
    /// responses are written from these.
    class ConnectionSetting
    {
    public:
        /// An optional setting: what looking up a missing key in a response map adds.
        ConnectionSetting() noexcept :
            ConnectionSetting(SETTING_OPTIONAL)
        {
        }

        explicit ConnectionSetting(SettingStatus in_status) noexcept :
            m_status(in_status)
        {
        }

        void SetLabel(kelvo_wstring in_label) noexcept
        {
            m_label = std::move(in_label);
        }

        kelvo_wstring GetLabel() const
        {
            return m_label;
        }

        /// Appends an allowed value. A null value is ignored, and so is every value after
        /// the first of a processed setting.
        void InsertValue(const Variant& in_value);

        const std::vector<Variant>& GetValues() const noexcept
        {
            return m_values;
        }

        SettingStatus GetStatus() const noexcept
        {
            return m_status;
        }

        bool IsOptional() const noexcept
        {
            return SETTING_OPTIONAL == m_status;
        }

        bool IsRequired() const noexcept
        {
            return SETTING_REQUIRED == m_status;
        }

        bool IsProcessed() const noexcept
        {
            return SETTING_PROCESSED == m_status;
        }

        /// True when a supplied but empty value counts as supplying the setting.
        void SetFlag(bool in_flag) noexcept
        {
            m_flag = in_flag;
        }

        bool GetFlag() const noexcept
        {
            return m_flag;
        }

    private:
        kelvo_wstring m_label;
        std::vector<Variant> m_values;
        SettingStatus m_status;
        bool m_flag = true;
    };

    /// Settings of a connect request by key; keys compare without letter case.
    using ConnectionSettingMap = std::map<kelvo_wstring, Variant, WStringCaseInsensitiveLess>;

    /// Settings still asked for by key; keys compare without letter case.
    using ConnectionSettingResponseMap = std::map<kelvo_wstring, ConnectionSetting, WStringCaseInsensitiveLess>;
}
