#pragma once

#include "HiveClient/TolvaSSPropertyManager.h"

namespace Kelvo::Tolva
{
    /// Follows "hive.resultset.use.unique.column.names": whether the server names result
    /// columns uniquely. Never asks the server; only successful "set" statements change it.
    class TolvaUniqueColumnNameManager : public TolvaSSPropertyManager
    {
    public:
        using TolvaSSPropertyManager::TolvaSSPropertyManager;

        ~TolvaUniqueColumnNameManager() override;

        std::string GetSSPKeyName() const override;

        /// An empty value changes nothing; any value but "false" (any case, untrimmed)
        /// switches unique names on.
        void ApplySettingsFromSSPValue(const std::string& in_value) override;

        bool IsSSPRefreshSupported() const override
        {
            return false;
        }

        /// The value, waiting while a statement that sets it runs.
        bool IsUniqueColumnNameEnabled(ITolvaHiveClient* in_client);

    private:
        bool m_isEnabled = false;
    };
}
