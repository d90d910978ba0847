/*
 * Expands the key list a second time, now into pointers, and hands the resulting table out as a
 * span.
 */
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        // The macro must give each address its own comma, as the list puts nothing between rows.
        constexpr const Support::SettingKey* DRIVER_SUPPORT_SETTING_KEY_ROWS[] = {
            KELVO_DRIVER_SUPPORT_SETTING_KEYS(KELVO_SETTING_KEY_ADDRESS)};
    }

    std::span<const Support::SettingKey* const> GetDriverSupportSettingKeys()
    {
        // The array has static storage, so the span stays valid for the whole run.
        return DRIVER_SUPPORT_SETTING_KEY_ROWS;
    }
}
