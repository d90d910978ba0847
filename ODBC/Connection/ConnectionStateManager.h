#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    class ConnectionState;
    class ConnectionTransactionManager;

    /// Chooses the connection state (C2 to C6) that handles the next call on a connection,
    /// from its own counts and flags (connected, browse connect waiting, statements, open
    /// cursors) and the transaction manager's two flags.
    ///
    /// The transaction flags are read before m_lock is taken, never inside it, so this
    /// manager's lock and the transaction manager's are never nested in either order.
    class ConnectionStateManager
    {
    public:
        explicit ConnectionStateManager(ConnectionTransactionManager& in_transactionManager);

        ConnectionStateManager(const ConnectionStateManager&) = delete;
        ConnectionStateManager& operator=(const ConnectionStateManager&) = delete;

        /// C6 when connected and in a transaction, or in autocommit with a cursor open; C5
        /// with statements; C4; C3 while a browse connect waits; else C2.
        ConnectionState& GetCurrentState();

        bool IsConnected();
        bool IsBrowseConnectInProgress();
        void SetConnected();
        void SetBrowseConnectInProgress();

        /// Both flags cleared (after a disconnect).
        void ResetConnection();

        bool HasOpenCursors();
        void NotifyStatementAdded();
        void NotifyStatementFreed(std::uint32_t in_numFreed);
        void NotifyCursorOpened();
        void NotifyCursorClosed(std::uint32_t in_numClosed);

    private:
        Support::CriticalSection m_lock;
        ConnectionTransactionManager& m_transactionManager;
        std::uint32_t m_numChildStatements = 0;
        std::uint32_t m_numOpenedCursors = 0;
        bool m_isConnected = false;
        bool m_isBrowseConnectInProgress = false;
    };
}
