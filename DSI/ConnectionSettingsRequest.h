#pragma once

#include "Support/ConnectionSetting.h"
#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The settings of one connect or completion request, by key; keys compare without
    /// letter case.
    using DSIConnSettingRequestMap = Support::ConnectionSettingMap;

    /// The settings a connection still asks for, by key, each with its status, label and
    /// allowed values; keys compare without letter case.
    using DSIConnSettingResponseMap = Support::ConnectionSettingResponseMap;

    /// The request over one connection attempt's settings that the ODBC layer hands to the
    /// DSI connection for UpdateConnectionSettings, PromptDialog and Connect. The ODBC layer
    /// implements it over its own settings maps; a request lives for one call.
    class ConnectionSettingsRequest
    {
    public:
        virtual ~ConnectionSettingsRequest() = default;

        /// Stores one setting; true when it changed the request.
        virtual bool SetSetting(const Support::kelvo_wstring& in_key, const Support::Variant& in_value) = 0;

        /// The request's settings.
        virtual const DSIConnSettingRequestMap& GetSettings() const = 0;

        /// The settings of the data source's [ODBC] section. Not supported in the base:
        /// DSIException "FuncNotSupported".
        virtual const DSIConnSettingRequestMap& GetOdbcSectionSettings() const;

        /// Whether the key came from the application or was touched in a dialog; false in
        /// the base.
        virtual bool IsUserSetting(const Support::kelvo_wstring& /* in_key */) const
        {
            return false;
        }

        /// Forgets a setting; nothing in the base.
        virtual void RemoveSetting(const Support::kelvo_wstring& /* in_key */)
        {
        }
    };
}
