#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const Support::SettingKey* OAUTH_SETTING_KEY_ROWS[] = {KELVO_OAUTH_SETTING_KEYS(KELVO_SETTING_KEY_ADDRESS)};
    }

    std::span<const Support::SettingKey* const> GetOAuthSettingKeys()
    {
        return OAUTH_SETTING_KEY_ROWS;
    }
}
