#pragma once

#include <sql.h>

#include <memory>

#include "ODBC/Environment/IEnvironmentConnection.h"
#include "Support/ErrorException.h"

namespace Kelvo::ODBC
{
    class Environment;

    /// The state of an environment: whether it has connections. Each ODBC call on the
    /// environment runs on its current state, which may hand back the state to install.
    class EnvironmentState
    {
    public:
        /// A call's result and the state that follows it (none: stay).
        struct Result
        {
            SQLRETURN m_result = SQL_SUCCESS;
            std::unique_ptr<EnvironmentState> m_next;
        };

        explicit EnvironmentState(Environment& in_environment);
        virtual ~EnvironmentState();

        EnvironmentState(const EnvironmentState&) = delete;
        EnvironmentState& operator=(const EnvironmentState&) = delete;

        /// Registers and appends a connection MakeConnection made.
        virtual Result SQLAllocHandle(std::unique_ptr<IEnvironmentConnection> in_connection, SQLHANDLE* out_handle) = 0;
        virtual Result SQLEndTran(SQLSMALLINT in_completionType) = 0;
        virtual Result SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) = 0;
        virtual Result SQLSetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;

        /// Makes a connection of the environment (only SQL_HANDLE_DBC; anything else is HY000
        /// "AllocNonConnInEnv"). The same in every state, and without the environment's
        /// lock: making one reads the settings and may take a while.
        static std::unique_ptr<IEnvironmentConnection> MakeConnection(Environment& in_environment, SQLSMALLINT in_handleType);

    protected:
        /// Registers and appends a made connection.
        void AdoptConnection(std::unique_ptr<IEnvironmentConnection> in_connection, SQLHANDLE* out_handle);

        /// HYC00: no connection layer to make the connection object.
        static Support::ErrorException ErrorExceptionForMissingConnections();

        Environment& m_environment;
    };

    /// No connection yet: attributes may be set; nothing to free or end.
    class EnvironmentState1Allocated : public EnvironmentState
    {
    public:
        using EnvironmentState::EnvironmentState;

        Result SQLAllocHandle(std::unique_ptr<IEnvironmentConnection> in_connection, SQLHANDLE* out_handle) override;
        Result SQLEndTran(SQLSMALLINT in_completionType) override;
        Result SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;
        Result SQLSetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
    };

    /// At least one connection: attributes are fixed.
    class EnvironmentState2Connection : public EnvironmentState
    {
    public:
        using EnvironmentState::EnvironmentState;

        Result SQLAllocHandle(std::unique_ptr<IEnvironmentConnection> in_connection, SQLHANDLE* out_handle) override;
        Result SQLEndTran(SQLSMALLINT in_completionType) override;
        Result SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;
        Result SQLSetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
    };
}
