/*
 * Tracks whether one connection has a transaction open and keeps three parties in step with it:
 * the data source behind the DSI connection, the environment, where each transaction takes a
 * place, and the statements, which are told when it ends. A transaction is begun or ended either
 * by a call to the data source from here or by a notice during an execution. Ending first updates
 * the flags through EndLocked, then gives the environment's place back, and NotifyStatementsOfEnd
 * delivers the pending notice. m_operationLock covers a whole begin or end, while m_lock guards
 * just the flags and is released before the environment or data source is called.
 */
#include "ODBC/Connection/ConnectionTransactionManager.h"

#include <exception>
#include <limits>

#include "DSI/IConnection.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* TRANSACTION_MANAGER_CLASS = "ConnectionTransactionManager";

        // Returns the exception instead of throwing it, because BeginTransaction posts it as a
        // diagnostic while EndAllTransactions throws it.
        Support::ErrorException TransactionNotSupported()
        {
            return Support::ErrorException(
                Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::TransNotSupported));
        }
    }

    ConnectionTransactionManager::ConnectionTransactionManager(Connection& in_connection) : m_connection(in_connection)
    {
    }

    ConnectionTransactionManager::~ConnectionTransactionManager() = default;

    bool ConnectionTransactionManager::IsTransactionCapable()
    {
        return m_connection.IsTransactionCapable();
    }

    // Begins a transaction unless one is open or autocommit is on, both of which count as success.
    // Failures do not leave as exceptions from the begin itself: they are posted to in_diagnostics
    // and the result is false.
    bool ConnectionTransactionManager::BeginTransaction(DiagManager& in_diagnostics)
    {
        CriticalSectionLock operation(m_operationLock);
        {
            CriticalSectionLock lock(m_lock);
            if (m_isInTransaction || m_isAutoCommit)
            {
                return true;
            }
            // Reached only with no transaction open, so a suspension left by an earlier one must
            // not carry over to the new one.
            m_isSuspended = false;
        }
        if (!IsTransactionCapable())
        {
            in_diagnostics.PostError(TransactionNotSupported());
            return false;
        }
        // Tells the catch block how far the begin got. If the environment refused, there is no
        // place to give back; if the data source failed later, both the flag and the place must be
        // undone.
        bool placeTaken = false;
        try
        {
            m_connection.GetEnvironment().BeginTransaction(m_connection);
            placeTaken = true;
            {
                CriticalSectionLock lock(m_lock);
                m_isInTransaction = true;
            }
            m_connection.GetDSIConnection().BeginTransaction();
            return true;
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                Support::LogCurrentException(
                    m_connection.GetLog(), __FILE__, "Kelvo::ODBC", TRANSACTION_MANAGER_CLASS, "BeginTransaction", __LINE__);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
            }
            in_diagnostics.PostCurrentException();
            if (placeTaken)
            {
                {
                    // The data source did not begin, so the transaction is recorded as rolled
                    // back, which also leaves a notice pending for the statements.
                    CriticalSectionLock lock(m_lock);
                    EndLocked(END_ROLLBACK, false);
                }
                m_connection.GetEnvironment().NotifyTransactionEnded();
            }
            return false;
        }
    }

    // The caller must hold m_lock. It must also call the environment's NotifyTransactionEnded
    // after releasing the lock, or the place stays taken, and see that NotifyStatementsOfEnd runs
    // later, since this only stores the kind and flag for it.
    void ConnectionTransactionManager::EndLocked(std::uint8_t in_kind, bool in_flag)
    {
        m_isInTransaction = false;
        m_mustNotifyStatements = true;
        m_endKind = in_kind;
        m_endFlag = in_flag;
    }

    // Commits or rolls back at the data source and changes the flags only after that call
    // succeeds. If it throws, the transaction still counts as open and the caller, such as
    // DoEndTransaction, decides what the failure means.
    void ConnectionTransactionManager::EndAllTransactions(std::uint8_t in_kind, bool in_endFlag)
    {
        {
            CriticalSectionLock operation(m_operationLock);
            {
                CriticalSectionLock lock(m_lock);
                if (!m_isInTransaction)
                {
                    // With nothing open there is nothing to end, so this succeeds even on a
                    // connection without transaction support.
                    return;
                }
            }
            if (!IsTransactionCapable())
            {
                throw TransactionNotSupported();
            }
            try
            {
                if (END_COMMIT == in_kind)
                {
                    m_connection.GetDSIConnection().Commit();
                }
                else
                {
                    m_connection.GetDSIConnection().Rollback();
                }
            }
            catch (...)
            {
                CriticalSectionLock lock(m_lock);
                // Kept for OnEndTranError, which needs the caller's flag if the failure turns out
                // to have rolled the transaction back.
                m_endFlag = in_endFlag;
                throw;
            }
            {
                CriticalSectionLock lock(m_lock);
                EndLocked(in_kind, in_endFlag);
            }
            m_connection.GetEnvironment().NotifyTransactionEnded();
        }
        // Runs after m_operationLock is released, so statements reacting to the end do not run
        // inside this operation.
        NotifyStatementsOfEnd();
    }

    void ConnectionTransactionManager::CommitAllTransactions(bool in_endFlag)
    {
        EndAllTransactions(END_COMMIT, in_endFlag);
    }

    void ConnectionTransactionManager::RollbackAllTransactions(bool in_endFlag)
    {
        EndAllTransactions(END_ROLLBACK, in_endFlag);
    }

    // Delivers a pending end at most once. The kind and flag are copied and the mark cleared under
    // m_lock, so of two callers only one finds it set, and the statements are then called without
    // the lock.
    void ConnectionTransactionManager::NotifyStatementsOfEnd()
    {
        std::uint8_t kind = END_ROLLBACK;
        bool flag = false;
        {
            CriticalSectionLock lock(m_lock);
            if (!m_mustNotifyStatements)
            {
                return;
            }
            m_mustNotifyStatements = false;
            kind = m_endKind;
            flag = m_endFlag;
        }
        m_connection.NotifyStatementsOfEndTransaction(kind, flag);
    }

    // Records a transaction begun during an execution, without calling the data source's
    // BeginTransaction. An earlier end must already have been delivered to the statements;
    // otherwise the stored kind and flag could be overwritten before they were read.
    void ConnectionTransactionManager::NotifyBegin()
    {
        {
            CriticalSectionLock lock(m_lock);
            if (m_isInTransaction || m_mustNotifyStatements)
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidTransState));
            }
            KELVO_ASSERT_MSG(0 != GetExecutionsInProgress(), "Should only be called in the context of an execution.");
        }
        // The flag is set only after the environment has accepted the transaction; if it throws,
        // the connection still counts as having none.
        m_connection.GetEnvironment().BeginTransaction(m_connection);
        CriticalSectionLock lock(m_lock);
        m_isInTransaction = true;
    }

    // Counterpart of NotifyBegin: records an end without calling Commit or Rollback on the data
    // source. The statements are not told here, as an execution is still in progress; their notice
    // waits for NotifyStatementsOfEnd.
    void ConnectionTransactionManager::NotifyEnd(std::uint8_t in_kind, bool in_flag)
    {
        {
            CriticalSectionLock lock(m_lock);
            if (!m_isInTransaction)
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidTransState));
            }
            KELVO_ASSERT_MSG(0 != GetExecutionsInProgress(), "Should only be called in the context of an execution.");
            EndLocked(in_kind, in_flag);
        }
        m_connection.GetEnvironment().NotifyTransactionEnded();
    }

    void ConnectionTransactionManager::NotifyCommit(bool in_flag)
    {
        NotifyEnd(END_COMMIT, in_flag);
    }

    void ConnectionTransactionManager::NotifyRollback(bool in_flag)
    {
        NotifyEnd(END_ROLLBACK, in_flag);
    }

    // Wraps a call that ends a transaction. An exception is first sorted by OnEndTranError and
    // then rethrown unchanged. A plain SQL_SUCCESS becomes SQL_SUCCESS_WITH_INFO when warnings
    // were posted; other results pass as they are.
    SQLRETURN ConnectionTransactionManager::DoEndTransaction(const std::function<SQLRETURN()>& in_call)
    {
        SQLRETURN result = SQL_ERROR;
        try
        {
            result = in_call();
        }
        catch (...)
        {
            OnEndTranError();
            throw;
        }
        if ((SQL_SUCCESS == result) && m_connection.GetDiagManager().HasWarning())
        {
            result = SQL_SUCCESS_WITH_INFO;
        }
        return result;
    }

    // Must be called from a catch block, since it works on the exception being handled. Rethrowing
    // it locally is a way to sort it by type: a diagnostic state that tells what became of the
    // transaction is followed, and anything else suspends the connection.
    void ConnectionTransactionManager::OnEndTranError()
    {
        const std::exception_ptr current = std::current_exception();
        KELVO_ASSERT_MSG(current, "currException");
        try
        {
            std::rethrow_exception(current);
        }
        catch (const Support::ErrorException& in_error)
        {
            const Support::DiagState state = in_error.GetDiagState();
            if ((Support::DIAG_TRANSACTION_STILL_ACTIVE == state) || (Support::DIAG_TRANSACTION_ROLLED_BACK == state) ||
                (Support::DIAG_TRANSACTION_SERIALIZATION_FAILURE == state) ||
                (Support::DIAG_TRANSACTION_INTEG_CONSTRAINT_VIOLATION == state))
            {
                KELVO_LOG_INFO(
                    m_connection.GetLog(), "Kelvo::ODBC", TRANSACTION_MANAGER_CLASS,
                    "Exception thrown from DSII during SQLEndTran(), but the DiagState(=%s) indicated the transaction "
                    "state, so not putting the connection into a suspended state",
                    Support::GetDiagStateName(state));
                if (Support::DIAG_TRANSACTION_STILL_ACTIVE == state)
                {
                    // The transaction goes on, so the flags already fit and the application can
                    // try again.
                    return;
                }
                // The remaining states mean that the transaction is gone, so it is closed as a
                // rollback even if a commit was asked for. The flag stored by EndAllTransactions
                // goes with it. If it was no longer open, the environment's place is not given
                // back a second time.
                bool ended = false;
                {
                    CriticalSectionLock lock(m_lock);
                    if (m_isInTransaction)
                    {
                        EndLocked(END_ROLLBACK, m_endFlag);
                        ended = true;
                    }
                }
                if (ended)
                {
                    m_connection.GetEnvironment().NotifyTransactionEnded();
                }
                NotifyStatementsOfEnd();
                return;
            }
        }
        catch (...)
        {
            // Any other failure suspends the connection below; the caller rethrows it.
        }
        // An ErrorException with a state not listed above also arrives here. What became of the
        // transaction is unknown, so m_isInTransaction stays as it is.
        CriticalSectionLock lock(m_lock);
        if (m_isInTransaction)
        {
            KELVO_LOG_WARNING(
                m_connection.GetLog(), "Kelvo::ODBC", TRANSACTION_MANAGER_CLASS,
                "Exception thrown from DSII during SQLEndTran(), putting the connection into a suspended state");
        }
        m_isSuspended = true;
    }

    bool ConnectionTransactionManager::IsAutoCommit()
    {
        CriticalSectionLock lock(m_lock);
        return m_isAutoCommit;
    }

    void ConnectionTransactionManager::SetAutoCommit(bool in_autoCommit)
    {
        CriticalSectionLock lock(m_lock);
        m_isAutoCommit = in_autoCommit;
    }

    bool ConnectionTransactionManager::IsInTransaction()
    {
        CriticalSectionLock lock(m_lock);
        return m_isInTransaction;
    }

    void ConnectionTransactionManager::SetInTransaction(bool in_inTransaction)
    {
        bool released = false;
        {
            CriticalSectionLock lock(m_lock);
            // Only a change from open to closed frees a place; setting false twice must not
            // release it twice.
            released = m_isInTransaction && !in_inTransaction;
            m_isInTransaction = in_inTransaction;
        }
        // A transaction given up (a suspended connection disconnecting) gives its place in
        // the environment back, so that other connections can still begin theirs.
        if (released)
        {
            m_connection.GetEnvironment().NotifyTransactionEnded();
        }
    }

    bool ConnectionTransactionManager::IsInSuspendedTransaction()
    {
        CriticalSectionLock lock(m_lock);
        // m_isSuspended can be set with no transaction open, so it means something only together
        // with m_isInTransaction.
        return m_isInTransaction && m_isSuspended;
    }

    // Reads both flags under one lock, so the pair belongs to the same moment; separate calls
    // could mix values from before and after a change.
    void ConnectionTransactionManager::GetTransactionState(bool& out_inTransaction, bool& out_autoCommit)
    {
        CriticalSectionLock lock(m_lock);
        out_inTransaction = m_isInTransaction;
        out_autoCommit = m_isAutoCommit;
    }

    // Counts an execution for as long as the object lives. NotifyBegin and NotifyEnd assert that
    // the count is not zero, so one of these must exist around them.
    ConnectionTransactionManager::NotifyExecuting::NotifyExecuting(ConnectionTransactionManager& in_parent)
        : m_parent(in_parent)
    {
        // fetch_add returns the old value. If that was 4294967295 the count has just wrapped to 0,
        // so it is taken back before the assertion. Relaxed order is enough for a bare count that
        // guards no other data.
        const std::uint32_t before = m_parent.m_executionsInProgress.fetch_add(1, std::memory_order_relaxed);
        if (std::numeric_limits<std::uint32_t>::max() == before)
        {
            m_parent.m_executionsInProgress.fetch_sub(1, std::memory_order_relaxed);
            KELVO_ASSERT_MSG(false, "m_parent.m_executionsInProgress.fetch_add(1, std::memory_order_relaxed) != UINT_MAX");
        }
    }

    ConnectionTransactionManager::NotifyExecuting::~NotifyExecuting()
    {
        m_parent.m_executionsInProgress.fetch_sub(1, std::memory_order_relaxed);
    }
}
