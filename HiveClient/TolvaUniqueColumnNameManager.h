#pragma once

#include <atomic>

#include "HiveClient/TolvaSSPropertyManager.h"

namespace Kelvo::Tolva
{
    /// Follows "hive.resultset.use.unique.column.names": whether the server names result
    /// columns uniquely. Never asks the server; only successful "set" statements change it.
    class TolvaUniqueColumnNameManager final : public TolvaSSPropertyManager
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

        /// The value, waiting while a statement that sets it runs. Asked for every query the
        /// engine prepares: with no such statement running it is read without a lock (the
        /// server is never asked for it, so there is nothing to refresh).
        /// The settled read is made in the caller: it runs for every such query.
        bool IsUniqueColumnNameEnabled(ITolvaHiveClient* in_client)
        {
            if (!IsSSPRefreshSupported() && IsValueSettled()) [[likely]]
            {
                return m_isEnabled.load(std::memory_order_relaxed);
            }
            return ReadUnderValueLock(in_client);
        }

    private:
        /// The value once the statements that set it have ended.
        [[gnu::noinline]] bool ReadUnderValueLock(ITolvaHiveClient* in_client);

        /// Written under the value lock; read without it once the value is settled.
        std::atomic<bool> m_isEnabled{false};
    };
}
