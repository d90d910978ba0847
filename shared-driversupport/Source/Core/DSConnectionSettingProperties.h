#pragma once

#include <map>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    /// Alias keys of setting keys: the key as the caller passes it (exact text) to the
    /// aliases tried after it, in order.
    using DSSettingAliasMap = std::map<kelvo_wstring, std::vector<kelvo_wstring>>;

    /// The read options a connection hands to every setting reader (DSConnectionUtils).
    struct DSConnectionSettingProperties
    {
        DSSettingAliasMap m_aliases;

        /// Consult the driver-wide values (also when the product setting
        /// "UseDriverWideConfigurations" is exactly "1").
        bool m_useDriverWideConfig = false;

        /// Driver-wide values are tried before the connection settings.
        bool m_driverWideTakesPrecedence = false;

        /// A typed reader lets a conversion error propagate instead of warning and
        /// reporting the setting absent.
        bool m_throwOnConversionError = false;

        /// A product setting of the same key is the fallback below both other sources.
        bool m_useProductSettings = false;
    };
}
