#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <vector>

#include "Support/Variant.h"

namespace Kelvo::ODBC
{
    class Connection;
    class ConnectionSettings;
    class IConnectionStatement;

    /// One state of the ODBC connection state table (C2 to C6). A state holds no data: it
    /// checks whether a call is allowed, refuses it with the state's diagnostic (an
    /// exception) or carries it out through the connection. The state of a call is chosen
    /// by the connection's state selection; one instance per class serves every
    /// connection.
    class ConnectionState
    {
    public:
        virtual ~ConnectionState() = default;

        ConnectionState(const ConnectionState&) = delete;
        ConnectionState& operator=(const ConnectionState&) = delete;

        virtual SQLRETURN SQLAllocHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle);
        virtual SQLRETURN SQLBrowseConnectW(
            Connection& in_connection,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length);
        virtual SQLRETURN SQLCancelHandle(Connection& in_connection);
        virtual SQLRETURN SQLConnectW(
            Connection& in_connection,
            SQLWCHAR* in_serverName,
            SQLSMALLINT in_serverNameLength,
            SQLWCHAR* in_userName,
            SQLSMALLINT in_userNameLength,
            SQLWCHAR* in_authentication,
            SQLSMALLINT in_authenticationLength);
        virtual SQLRETURN SQLDisconnect(Connection& in_connection);
        virtual SQLRETURN SQLDriverConnectW(
            Connection& in_connection,
            SQLHWND in_windowHandle,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length,
            SQLUSMALLINT in_completion);
        virtual SQLRETURN SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType);
        virtual SQLRETURN SQLExecute(Connection& in_connection, IConnectionStatement& in_statement);
        virtual SQLRETURN SQLExecDirectW(Connection& in_connection, IConnectionStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length);
        virtual SQLRETURN SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle);
        virtual SQLRETURN SQLGetFunctions(Connection& in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported);
        virtual SQLRETURN SQLGetInfoW(
            Connection& in_connection,
            SQLUSMALLINT in_infoType,
            SQLPOINTER out_value,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length);
        virtual SQLRETURN SQLNativeSqlW(
            Connection& in_connection,
            SQLWCHAR* in_text,
            SQLINTEGER in_length,
            SQLWCHAR* out_text,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length);
        virtual SQLRETURN SQLGetConnectAttr(
            Connection& in_connection,
            SQLINTEGER in_attribute,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length);
        virtual SQLRETURN SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length);
        virtual SQLRETURN ExecuteCatalogFunction(
            Connection& in_connection,
            IConnectionStatement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments);

        /// The state's name as its log lines carry it ("ConnectionState2", ...).
        virtual const char* GetName() const = 0;

    protected:
        ConnectionState() = default;

        /// The shared execution: the transaction bracket around the statement's own call.
        SQLRETURN DoExecution(Connection& in_connection, IConnectionStatement& in_statement, bool in_direct, SQLWCHAR* in_text, SQLINTEGER in_length);

        /// The DSI connection disconnects and forgets its connection string.
        static void DisconnectDataSource(Connection& in_connection);

        /// Commit, rollback, or HY012 "InvalidTransType".
        static void EndTransaction(Connection& in_connection, SQLSMALLINT in_completionType);

        /// Refusals.
        [[noreturn]] static void ThrowNoConnection();
        [[noreturn]] static void ThrowConnectionInUse();
        [[noreturn]] static void ThrowSequenceError();
    };

    /// The unconnected states' common part.
    class ConnectionStateAllocated : public ConnectionState
    {
    public:
        SQLRETURN SQLAllocHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle) override;
        SQLRETURN SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) override;
        SQLRETURN SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) override;
        SQLRETURN SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType) override;
        SQLRETURN SQLExecute(Connection& in_connection, IConnectionStatement& in_statement) override;
        SQLRETURN SQLExecDirectW(Connection& in_connection, IConnectionStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length) override;
        SQLRETURN SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;
        SQLRETURN SQLGetFunctions(Connection& in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported) override;
        SQLRETURN SQLNativeSqlW(Connection&, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER, SQLINTEGER*) override;
        SQLRETURN ExecuteCatalogFunction(Connection&, IConnectionStatement&, std::int32_t, const std::vector<Support::Variant>&) override;

    protected:
        ConnectionStateAllocated() = default;
    };

    /// C2: allocated, not connected.
    class ConnectionState2 : public ConnectionStateAllocated
    {
    public:
        static ConnectionState2& GetInstance();

        SQLRETURN SQLBrowseConnectW(
            Connection& in_connection,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length) override;
        SQLRETURN SQLConnectW(
            Connection& in_connection,
            SQLWCHAR* in_serverName,
            SQLSMALLINT in_serverNameLength,
            SQLWCHAR* in_userName,
            SQLSMALLINT in_userNameLength,
            SQLWCHAR* in_authentication,
            SQLSMALLINT in_authenticationLength) override;
        SQLRETURN SQLDisconnect(Connection& in_connection) override;
        SQLRETURN SQLDriverConnectW(
            Connection& in_connection,
            SQLHWND in_windowHandle,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length,
            SQLUSMALLINT in_completion) override;
        SQLRETURN SQLGetConnectAttr(
            Connection& in_connection,
            SQLINTEGER in_attribute,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;
        SQLRETURN SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        const char* GetName() const override
        {
            return "ConnectionState2";
        }

    private:
        ConnectionState2() = default;

        /// Writes the out string and connects; SQL_SUCCESS_WITH_INFO when it was cut.
        SQLRETURN FinishDriverConnect(
            Connection& in_connection,
            ConnectionSettings& in_settings,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length);
    };

    /// The connected (or browsing) states without statements: C3 and C4.
    class ConnectionStateConnected : public ConnectionState
    {
    public:
        SQLRETURN SQLBrowseConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) override;
        SQLRETURN SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) override;
        SQLRETURN SQLDisconnect(Connection& in_connection) override;
        SQLRETURN SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) override;
        SQLRETURN SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType) override;
        SQLRETURN SQLExecute(Connection& in_connection, IConnectionStatement& in_statement) override;
        SQLRETURN SQLExecDirectW(Connection& in_connection, IConnectionStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length) override;
        SQLRETURN SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;
        SQLRETURN ExecuteCatalogFunction(Connection&, IConnectionStatement&, std::int32_t, const std::vector<Support::Variant>&) override;

    protected:
        ConnectionStateConnected() = default;
    };

    /// C3: SQLBrowseConnect asked for more.
    class ConnectionState3 : public ConnectionStateConnected
    {
    public:
        static ConnectionState3& GetInstance();

        SQLRETURN SQLAllocHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle) override;
        SQLRETURN SQLBrowseConnectW(
            Connection& in_connection,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length) override;
        SQLRETURN SQLGetFunctions(Connection& in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported) override;
        SQLRETURN SQLNativeSqlW(Connection&, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER, SQLINTEGER*) override;
        SQLRETURN SQLGetConnectAttr(Connection&, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*) override;
        SQLRETURN SQLSetConnectAttr(Connection&, SQLINTEGER, SQLPOINTER, SQLINTEGER) override;

        const char* GetName() const override
        {
            return "ConnectionState3";
        }

    private:
        ConnectionState3() = default;
    };

    /// C4: connected, no statement.
    class ConnectionState4 : public ConnectionStateConnected
    {
    public:
        static ConnectionState4& GetInstance();

        SQLRETURN SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        const char* GetName() const override
        {
            return "ConnectionState4";
        }

    private:
        ConnectionState4() = default;
    };

    /// C5 and C6: connected with statements.
    class ConnectionStateStatement : public ConnectionState
    {
    public:
        SQLRETURN SQLBrowseConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) override;
        SQLRETURN SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) override;
        SQLRETURN SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT) override;
        SQLRETURN ExecuteCatalogFunction(
            Connection& in_connection,
            IConnectionStatement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;

    protected:
        ConnectionStateStatement() = default;
    };

    /// C5: connected, statements allocated, no transaction.
    class ConnectionState5 : public ConnectionStateStatement
    {
    public:
        static ConnectionState5& GetInstance();

        SQLRETURN SQLDisconnect(Connection& in_connection) override;
        SQLRETURN SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType) override;
        SQLRETURN SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        const char* GetName() const override
        {
            return "ConnectionState5";
        }

    private:
        ConnectionState5() = default;
    };

    /// C6: a transaction in progress (or, in autocommit, a cursor open).
    class ConnectionState6 : public ConnectionStateStatement
    {
    public:
        static ConnectionState6& GetInstance();

        SQLRETURN SQLDisconnect(Connection& in_connection) override;
        SQLRETURN SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType) override;
        SQLRETURN SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        const char* GetName() const override
        {
            return "ConnectionState6";
        }

    private:
        ConnectionState6() = default;
    };
}
