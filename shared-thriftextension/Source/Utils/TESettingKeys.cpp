#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const Support::SettingKey* THRIFT_EXTENSION_SETTING_KEY_ROWS[] = {
            KELVO_THRIFT_EXTENSION_SETTING_KEYS(KELVO_SETTING_KEY_ADDRESS)};
    }

    std::span<const Support::SettingKey* const> GetThriftExtensionSettingKeys()
    {
        return THRIFT_EXTENSION_SETTING_KEY_ROWS;
    }
}
