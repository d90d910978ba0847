#pragma once

#include <map>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverOAuthSupport
{
    /// The OAuth settings of one connection as the transports see them: the text value of
    /// every OAuth key, looked up exactly by key. The HTTP client reads
    /// "AzureSPManagementToken", "azure_workspace_resource_id" and
    /// "OAuthWebServerTimeoutTakesPrecedence" and writes "OAuthWebserverTimeout".
    struct OAuthSettings
    {
        std::map<Support::kelvo_wstring, Support::kelvo_wstring> m_values;
    };
}
