#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::DriverSupport
{
    class DSBulkFetchWorkerPool;
}

namespace Kelvo::Tolva
{
    class TolvaUniqueColumnNameManager;

    /// What the data engine, its executors and results use of their connection: its
    /// transaction state, the unique column names and the bulk fetch workers it shares
    /// between its statements.
    class ITolvaDataEngineConnection
    {
    public:
        virtual ~ITolvaDataEngineConnection() = default;

        /// Whether the connection emulates transactions (BEGIN, COMMIT and ROLLBACK are
        /// noted, not sent).
        virtual bool IsTransactionEnabled() = 0;

        virtual void NotifyBegin() = 0;
        virtual void NotifyCommit() = 0;
        virtual void NotifyRollback() = 0;

        /// The handler of unique column names, null when the connection has none.
        virtual TolvaUniqueColumnNameManager* GetUniqueColumnNameManager() = 0;

        /// The connection's pool of bulk fetch workers, with at least the given threads.
        virtual std::shared_ptr<DriverSupport::DSBulkFetchWorkerPool> GetBulkFetchWorkerPool(
            std::uint32_t in_threadCount) = 0;
    };
}
