/*
 * Answers ODBC connection calls once the connection has statements (C5) or has a transaction or
 * autocommit cursor open (C6). Connecting again is refused in both. The two differ mainly in how
 * they leave: C5 deletes its statements and disconnects, while C6 refuses until the transaction is
 * ended. Ending a transaction goes through EndTransaction, and switching autocommit on in C6
 * commits through the transaction manager before the attribute is stored.
 */
#include "ODBC/Connection/ConnectionState.h"

#include "DSI/IConnection.h"
#include "ODBC/Connection/Connection.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        void ThrowAttributeCannotBeSetNow()
        {
            throw ErrorException(Support::DIAG_ATTR_CANT_BE_SET, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::AttrCantBeSetNow));
        }
    }

    // C5 and C6 ------------------------------------------------------------------------------------

    SQLRETURN ConnectionStateStatement::SQLBrowseConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateStatement::SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateStatement::SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)
    {
        ThrowConnectionInUse();
    }

    // Catalog functions need a statement, which these states have, so the common code runs them;
    // the connected state without statements throws a sequence error instead.
    SQLRETURN ConnectionStateStatement::ExecuteCatalogFunction(
        Connection& in_connection,
        IConnectionStatement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        return ConnectionState::ExecuteCatalogFunction(in_connection, in_statement, in_functionId, in_arguments);
    }

    // C5 -------------------------------------------------------------------------------------------

    ConnectionState5& ConnectionState5::GetInstance()
    {
        static ConnectionState5* const s_instance = new ConnectionState5();
        return *s_instance;
    }

    SQLRETURN ConnectionState5::SQLDisconnect(Connection& in_connection)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", "ConnectionState5");
        // Statements go first, while the data source they belong to is still connected.
        in_connection.DeleteAllStatements();
        DisconnectDataSource(in_connection);
        return SQL_SUCCESS;
    }

    // Unlike the state without statements, this one still passes the request on. The origin handle
    // type plays no part, because no new transaction is begun afterwards.
    SQLRETURN ConnectionState5::SQLEndTran(Connection& in_connection, SQLSMALLINT, SQLSMALLINT in_completionType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", "ConnectionState5");
        EndTransaction(in_connection, in_completionType);
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState5::SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        if (SQL_ATTR_PACKET_SIZE == in_attribute)
        {
            ThrowAttributeCannotBeSetNow();
        }
        return ConnectionState::SQLSetConnectAttr(in_connection, in_attribute, in_value, in_length);
    }

    // C6 -------------------------------------------------------------------------------------------

    ConnectionState6& ConnectionState6::GetInstance()
    {
        static ConnectionState6* const s_instance = new ConnectionState6();
        return *s_instance;
    }

    // The application has to commit or roll back first; nothing is dropped silently and the
    // connection stays as it is.
    SQLRETURN ConnectionState6::SQLDisconnect(Connection&)
    {
        throw ErrorException(Support::DIAG_INVALID_TRANSACTION_STATE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidTransState));
    }

    // Ends the transaction and, for a request made on the environment, may begin the next one at
    // once. That happens when the connection has statements and its cursors survive this kind of
    // ending: for SQL_COMMIT with a commit behaviour of SQL_CB_PRESERVE, BeginTransaction is
    // called; with SQL_CB_CLOSE it is not.
    SQLRETURN ConnectionState6::SQLEndTran(Connection& in_connection, SQLSMALLINT in_originHandleType, SQLSMALLINT in_completionType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", "ConnectionState6");
        KELVO_ASSERT((SQL_HANDLE_ENV == in_originHandleType) || (SQL_HANDLE_DBC == in_originHandleType));
        EndTransaction(in_connection, in_completionType);
        if ((SQL_HANDLE_ENV == in_originHandleType) && in_connection.HasStatements())
        {
            const Support::SharedAttributeData behaviour =
                in_connection.GetInfoValue((SQL_COMMIT == in_completionType) ? SQL_CURSOR_COMMIT_BEHAVIOR : SQL_CURSOR_ROLLBACK_BEHAVIOR);
            // The order of the tests matters: the null check guards the read, and BeginTransaction
            // runs only for preserved cursors. If it fails, SQL_ERROR is returned although the old
            // transaction has already ended.
            if ((nullptr != behaviour) && (SQL_CB_PRESERVE == Connection::ReadInteger(*behaviour)) &&
                !in_connection.BeginTransaction(nullptr))
            {
                return SQL_ERROR;
            }
        }
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState6::SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // The isolation level is fixed for the length of a transaction, so C6 refuses it in
        // addition to the packet size that C5 refuses.
        if ((SQL_ATTR_TXN_ISOLATION == in_attribute) || (SQL_ATTR_PACKET_SIZE == in_attribute))
        {
            ThrowAttributeCannotBeSetNow();
        }
        // Integer attributes travel in the pointer itself: SQL_AUTOCOMMIT_ON is the pointer value
        // 1, so it is converted and not dereferenced.
        if ((SQL_ATTR_AUTOCOMMIT == in_attribute) &&
            (SQL_AUTOCOMMIT_ON == static_cast<SQLUINTEGER>(reinterpret_cast<std::uintptr_t>(in_value))))
        {
            // The open work is committed before autocommit takes effect. If the commit throws,
            // DoEndTransaction records the failure and rethrows, so the attribute below is not
            // set. The returned code is not needed, as failures arrive as exceptions.
            in_connection.GetTransactionManager().DoEndTransaction([&]() {
                in_connection.CommitAllTransactions(false);
                return SQL_SUCCESS;
            });
        }
        return ConnectionState::SQLSetConnectAttr(in_connection, in_attribute, in_value, in_length);
    }
}
