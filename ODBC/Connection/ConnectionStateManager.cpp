/*
 * Turns reported flags and counts into the state object for the next ODBC call. Other code reports
 * each connect, statement and cursor change here, and GetCurrentState works out the answer afresh
 * from these and the transaction flags, so no current state is stored that would have to be kept
 * in step. The order of reports matters: a statement before its cursor, and a closed cursor before
 * its freed statement.
 */
#include "ODBC/Connection/ConnectionStateManager.h"

#include "ODBC/Connection/ConnectionState.h"
#include "ODBC/Connection/ConnectionTransactionManager.h"
#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;

    ConnectionStateManager::ConnectionStateManager(ConnectionTransactionManager& in_transactionManager)
        : m_transactionManager(in_transactionManager)
    {
    }

    ConnectionState& ConnectionStateManager::GetCurrentState()
    {
        bool inTransaction = false;
        bool autoCommit = true;
        m_transactionManager.GetTransactionState(inTransaction, autoCommit);
        CriticalSectionLock lock(m_lock);
        if (m_isConnected)
        {
            // An open cursor counts only in autocommit. With two statements, one cursor and no
            // transaction, autocommit on gives C6 and autocommit off gives C5.
            if (inTransaction || (autoCommit && (0 != m_numOpenedCursors)))
            {
                return ConnectionState6::GetInstance();
            }
            if (0 != m_numChildStatements)
            {
                return ConnectionState5::GetInstance();
            }
            return ConnectionState4::GetInstance();
        }
        if (m_isBrowseConnectInProgress)
        {
            return ConnectionState3::GetInstance();
        }
        return ConnectionState2::GetInstance();
    }

    bool ConnectionStateManager::IsConnected()
    {
        CriticalSectionLock lock(m_lock);
        return m_isConnected;
    }

    bool ConnectionStateManager::IsBrowseConnectInProgress()
    {
        CriticalSectionLock lock(m_lock);
        return m_isBrowseConnectInProgress;
    }

    // Leaves the browse flag as it is; GetCurrentState tests m_isConnected first, so a finished
    // browse connect no longer yields C3.
    void ConnectionStateManager::SetConnected()
    {
        CriticalSectionLock lock(m_lock);
        m_isConnected = true;
    }

    void ConnectionStateManager::SetBrowseConnectInProgress()
    {
        CriticalSectionLock lock(m_lock);
        m_isBrowseConnectInProgress = true;
    }

    // Both flags must go: a browse flag left set would lead back to C3 instead of C2. The counts
    // are not touched and fall only through their own notices.
    void ConnectionStateManager::ResetConnection()
    {
        CriticalSectionLock lock(m_lock);
        m_isConnected = false;
        m_isBrowseConnectInProgress = false;
    }

    bool ConnectionStateManager::HasOpenCursors()
    {
        CriticalSectionLock lock(m_lock);
        return 0 != m_numOpenedCursors;
    }

    void ConnectionStateManager::NotifyStatementAdded()
    {
        CriticalSectionLock lock(m_lock);
        ++m_numChildStatements;
    }

    void ConnectionStateManager::NotifyStatementFreed(std::uint32_t in_numFreed)
    {
        CriticalSectionLock lock(m_lock);
        // The count is unsigned: freeing 3 of 2 would wrap to 4294967295 and the connection would
        // look as if it still had statements.
        KELVO_ABORT_ASSERT(m_numChildStatements >= in_numFreed);
        m_numChildStatements -= in_numFreed;
    }

    void ConnectionStateManager::NotifyCursorOpened()
    {
        CriticalSectionLock lock(m_lock);
        KELVO_ASSERT(m_numChildStatements);
        ++m_numOpenedCursors;
    }

    void ConnectionStateManager::NotifyCursorClosed(std::uint32_t in_numClosed)
    {
        CriticalSectionLock lock(m_lock);
        // Checked against the statements still counted, so a cursor has to be reported closed
        // before its statement is reported freed.
        KELVO_ASSERT(m_numChildStatements >= in_numClosed);
        KELVO_ASSERT(m_numOpenedCursors >= in_numClosed);
        m_numOpenedCursors -= in_numClosed;
    }
}
