#include "DriverCommon/TolvaSettingKeys.h"

namespace Kelvo::Tolva
{
    namespace
    {
#define KELVO_TOLVA_SETTING_KEY_ADDRESS(in_id, ...) &Keys::in_id,
        constexpr const TolvaSettingKey* SETTING_KEY_ROWS[] = {KELVO_TOLVA_SETTING_KEYS(KELVO_TOLVA_SETTING_KEY_ADDRESS)};
#undef KELVO_TOLVA_SETTING_KEY_ADDRESS
    }

    std::span<const TolvaSettingKey* const> GetTolvaSettingKeys()
    {
        return SETTING_KEY_ROWS;
    }

    const std::vector<Support::kelvo_string>& GetMaskedSettingKeys()
    {
        static const std::vector<Support::kelvo_string>* const s_keys = [] {
            auto* keys = new std::vector<Support::kelvo_string>();
            for (const TolvaSettingKey* const row : SETTING_KEY_ROWS)
            {
                if (row->IsSecret())
                {
                    keys->push_back(row->Utf8Name());
                }
            }
            return keys;
        }();
        return *s_keys;
    }
}
