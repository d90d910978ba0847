#pragma once

#include <sql.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "DSI/ITransactionStateListener.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    class Connection;

    /// The transaction state of one connection: autocommit, a transaction in progress, a
    /// connection suspended after a failed end of transaction, and the statement executions
    /// running. In manual-commit mode it begins a transaction just before a statement
    /// executes, commits and rolls back through the DSI connection, keeps the environment's
    /// count of open transactions, and tells the statements how a transaction ended. It also
    /// receives the DSI connection's own transaction notices.
    ///
    /// Locks: m_operationLock serialises the begin, commit and rollback work (the calls to
    /// the environment and the DSI connection); m_lock guards the fields and is a leaf: no
    /// call leaves the manager while it is held. The statements are told of an end of
    /// transaction after both are released, so a statement reporting a closed cursor to the
    /// state selection can never wait on this manager.
    class ConnectionTransactionManager : public DSI::ITransactionStateListener
    {
    public:
        /// How the last transaction ended, as the statements are told.
        static constexpr std::uint8_t END_COMMIT = 0;
        static constexpr std::uint8_t END_ROLLBACK = 1;

        explicit ConnectionTransactionManager(Connection& in_connection);
        ~ConnectionTransactionManager() override;

        ConnectionTransactionManager(const ConnectionTransactionManager&) = delete;
        ConnectionTransactionManager& operator=(const ConnectionTransactionManager&) = delete;

        /// Begins a transaction when autocommit is off and none is in progress. False when
        /// that failed; the error is then posted on in_diagnostics.
        bool BeginTransaction(class DiagManager& in_diagnostics);

        /// Ends the transaction in progress through the DSI connection, then tells the
        /// statements. HYC00 "TransNotSupported" when the data source has no transactions;
        /// a DSI failure passes on with the transaction still in progress.
        void CommitAllTransactions(bool in_endFlag);
        void RollbackAllTransactions(bool in_endFlag);

        /// Tells every statement of the last end of transaction, once.
        void NotifyStatementsOfEnd();

        // DSI notices, during an execution.
        void NotifyBegin() override;
        void NotifyCommit(bool in_flag) override;
        void NotifyRollback(bool in_flag) override;

        /// Runs an end of transaction; when it throws, judges what the failure says of the
        /// transaction (OnEndTranError) and passes it on. SQL_SUCCESS becomes
        /// SQL_SUCCESS_WITH_INFO when the connection holds a warning.
        SQLRETURN DoEndTransaction(const std::function<SQLRETURN()>& in_call);

        /// Inside a handler: a failure that tells the transaction state (25S02, 25S03, 40001,
        /// 40002) ends it (as a rollback but for 25S02); any other suspends the connection.
        void OnEndTranError();

        bool IsAutoCommit();
        void SetAutoCommit(bool in_autoCommit);
        bool IsInTransaction();
        void SetInTransaction(bool in_inTransaction);

        /// In a transaction whose end failed without telling its state.
        bool IsInSuspendedTransaction();

        /// Both flags read together.
        void GetTransactionState(bool& out_inTransaction, bool& out_autoCommit);

        std::uint32_t GetExecutionsInProgress() const
        {
            return m_executionsInProgress.load(std::memory_order_relaxed);
        }

        /// Counts one execution for its scope.
        class NotifyExecuting
        {
        public:
            explicit NotifyExecuting(ConnectionTransactionManager& in_parent);
            ~NotifyExecuting();

            NotifyExecuting(const NotifyExecuting&) = delete;
            NotifyExecuting& operator=(const NotifyExecuting&) = delete;

        private:
            ConnectionTransactionManager& m_parent;
        };

    private:
        /// The end steps, with m_lock held; the environment is told by the caller after the
        /// lock is left.
        void EndLocked(std::uint8_t in_kind, bool in_flag);

        void EndAllTransactions(std::uint8_t in_kind, bool in_endFlag);

        /// A DSI notice of the data source's own end of transaction.
        void NotifyEnd(std::uint8_t in_kind, bool in_flag);

        bool IsTransactionCapable();

        Support::CriticalSection m_operationLock;
        Support::CriticalSection m_lock;
        Connection& m_connection;
        std::uint8_t m_endKind = END_ROLLBACK;
        bool m_isAutoCommit = true;
        bool m_isInTransaction = false;
        bool m_mustNotifyStatements = false;
        bool m_endFlag = false;
        bool m_isSuspended = false;
        std::atomic<std::uint32_t> m_executionsInProgress{0};
    };
}
