#pragma once

#include <sql.h>

#include <memory>
#include <vector>

#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/Environment/EnvironmentState.h"
#include "ODBC/Environment/IEnvironmentConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::DSI
{
    class IDriver;
    class IEnvironment;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ODBC
{
    class EnvironmentAttributes;

    /// The object behind an ODBC environment handle: its DSI environment, attributes,
    /// diagnostics and connections, the count of open transactions connections consult, and
    /// the two-state machine (without and with connections) that carries out its ODBC calls.
    ///
    /// Every ODBC call but SQLGetEnvAttr takes the environment lock (re-entrant), an
    /// allocation only once its connection is made; the attribute set has its own lock; the
    /// transaction lock guards only the transaction count.
    class Environment : public ObjectWithHandle
    {
    public:
        /// Takes the DSI environment over; its diagnostics use the DSI environment's message
        /// source.
        explicit Environment(std::unique_ptr<DSI::IEnvironment> in_dsiEnvironment);

        /// Deletes the connections in allocation order, then the rest.
        ~Environment() override;

        // ODBC calls: never throw; failures are posted on the environment.

        SQLRETURN SQLAllocHandle(SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle);
        SQLRETURN SQLEndTran(SQLSMALLINT in_completionType);
        SQLRETURN SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle);
        SQLRETURN SQLGetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length);
        SQLRETURN SQLSetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length);

        // For connections and their transactions.

        /// Reserves a place for a new transaction of the connection: HY000
        /// "MultipleTransNotSupported" when another is open and the connection does not
        /// allow several, HYC00 "TransNotSupported" when it has no transactions.
        void BeginTransaction(IEnvironmentConnection& in_connection);

        /// Gives a transaction's place back.
        void NotifyTransactionEnded();

        std::int32_t GetOpenTransactionCount();

        void AddConnection(std::unique_ptr<IEnvironmentConnection> in_connection);

        /// Takes a connection off the list and deletes it.
        void RemoveConnection(IEnvironmentConnection* in_connection);

        std::size_t GetConnectionCount();

        /// Commits (SQL_COMMIT) or rolls back every connection with an open transaction;
        /// each connection's failures are posted on the environment. SQL_ERROR when any
        /// failed.
        SQLRETURN EndTransactions(SQLSMALLINT in_completionType);

        /// Replaces the maker of connection objects (tests put a stand-in in); returns the
        /// previous one. Null restores the real connection object.
        static ConnectionFactory SetConnectionFactory(ConnectionFactory in_factory);
        static ConnectionFactory GetConnectionFactory();

        /// Makes the maker the real connection object's: the connection layer registers it
        /// when the library loads, so the environment does not name the layer above it.
        static void SetDefaultConnectionFactory(ConnectionFactory in_factory);

        DSI::IEnvironment& GetDSIEnvironment()
        {
            return *m_dsiEnvironment;
        }

        EnvironmentAttributes& GetAttributes()
        {
            return *m_attributes;
        }

        DiagManager& GetDiagManager()
        {
            return m_diagManager;
        }

        Support::ILogger* GetLog()
        {
            return m_log;
        }

        /// Serialises the calls on this environment.
        Support::CriticalSection& GetLock()
        {
            return m_lock;
        }

    private:
        /// The common frame of the five calls: entrance line, diagnostics cleared, lock,
        /// state operation, state change, exceptions posted.
        template <typename TCall>
        SQLRETURN Run(const char* in_function, bool in_allocation, TCall&& in_call);

        /// The same frame without the lock: the call takes it where it needs it.
        template <typename TCall>
        SQLRETURN RunUnlocked(const char* in_function, bool in_allocation, TCall&& in_call);

        /// Installs the state a call handed back; returns the call's result.
        SQLRETURN Install(EnvironmentState::Result in_result);

        std::unique_ptr<DSI::IEnvironment> m_dsiEnvironment;
        std::int32_t m_openTransactions = 0;
        Support::CriticalSection m_transactionLock;
        std::unique_ptr<EnvironmentState> m_state;
        Support::ILogger* m_log;
        DiagManager m_diagManager;
        std::unique_ptr<EnvironmentAttributes> m_attributes;
        Support::CriticalSection m_lock;
        std::vector<std::unique_ptr<IEnvironmentConnection>> m_connections;
    };

    /// A new environment around a new DSI environment of the DSI driver, listening to its
    /// warnings; what the driver makes, owns and registers (Driver::CreateEnvironment).
    std::unique_ptr<ObjectWithHandle> MakeEnvironment(DSI::IDriver& in_dsiDriver);
}
