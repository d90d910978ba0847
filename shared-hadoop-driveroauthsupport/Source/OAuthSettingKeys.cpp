/*
 * One macro list expanded into a static array of key addresses, handed out as a span that stays
 * valid for the whole process.
 */
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const Support::SettingKey* OAUTH_SETTING_KEY_ROWS[] = {KELVO_OAUTH_SETTING_KEYS(KELVO_SETTING_KEY_ADDRESS)
            KELVO_PREFIXED_TLS_SETTING_KEYS(KELVO_SETTING_KEY_ADDRESS, OAuth_, KELVO_OAUTH_TLS_KEY_PREFIX)};
    }

    std::span<const Support::SettingKey* const> GetOAuthSettingKeys()
    {
        return OAUTH_SETTING_KEY_ROWS;
    }
}
