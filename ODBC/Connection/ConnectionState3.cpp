/*
 * Answers ODBC connection calls while there are no statements: in C3, where a browse connect waits
 * for more settings, and in the connected state C4. Calls that do not fit the state end in a throw
 * or an error code; the rest do their work here or go on to ConnectionState. A browse connect runs
 * in rounds: each SQLBrowseConnectW call in C3 adds to the settings kept on the connection and
 * returns SQL_NEED_DATA until they are complete and the connection can be made. One state object
 * serves all connections, so the connection comes in as an argument.
 */
#include "ODBC/Connection/ConnectionState.h"

#include "DSI/IConnection.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/ConnectionSettings/ConnectionSettings.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    // The connected states without statements -------------------------------------------------

    SQLRETURN ConnectionStateConnected::SQLBrowseConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
    {
        // No return follows, so ThrowConnectionInUse has to leave by an exception; the same holds
        // for the other bodies that consist of one Throw call.
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateConnected::SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateConnected::SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateConnected::SQLDisconnect(Connection& in_connection)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", "ConnectionStateConnected");
        DisconnectDataSource(in_connection);
        return SQL_SUCCESS;
    }

    // C4 is chosen only when the transaction flag is off, so there is nothing to commit or roll
    // back and both arguments can be ignored.
    SQLRETURN ConnectionStateConnected::SQLEndTran(Connection&, SQLSMALLINT, SQLSMALLINT)
    {
        return SQL_SUCCESS;
    }

    // With no statements on the connection, no statement handle can be valid. The code is
    // returned, not thrown, so this method raises no diagnostic.
    SQLRETURN ConnectionStateConnected::SQLExecute(Connection&, IConnectionStatement&)
    {
        return SQL_INVALID_HANDLE;
    }

    SQLRETURN ConnectionStateConnected::SQLExecDirectW(Connection&, IConnectionStatement&, SQLWCHAR*, SQLINTEGER)
    {
        return SQL_INVALID_HANDLE;
    }

    SQLRETURN ConnectionStateConnected::SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        if (SQL_HANDLE_STMT == in_handleType)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::FreeStmtWithoutAllocStmt));
        }
        return ConnectionState::SQLFreeHandle(in_connection, in_handleType, in_handle);
    }

    SQLRETURN ConnectionStateConnected::ExecuteCatalogFunction(Connection&, IConnectionStatement&, std::int32_t, const std::vector<Support::Variant>&)
    {
        ThrowSequenceError();
    }

    // C3 -------------------------------------------------------------------------------------------

    ConnectionState3& ConnectionState3::GetInstance()
    {
        // Created on first use, once even with several threads, and never deleted, so it stays
        // usable while other statics are destroyed at exit.
        static ConnectionState3* const s_instance = new ConnectionState3();
        return *s_instance;
    }

    // Statements and descriptors need a finished connection, so asking for one reports that there
    // is none. Another handle type does not belong under a connection at all and is an internal
    // error.
    SQLRETURN ConnectionState3::SQLAllocHandle(Connection&, SQLSMALLINT in_handleType, SQLHANDLE, SQLHANDLE*)
    {
        if ((SQL_HANDLE_STMT == in_handleType) || (SQL_HANDLE_DESC == in_handleType))
        {
            ThrowNoConnection();
        }
        throw ODBCInternalException(kelvo_wstring(MessageKeys::AllocNonStmtDescInConn));
    }

    SQLRETURN ConnectionState3::SQLGetFunctions(Connection&, SQLUSMALLINT, SQLUSMALLINT*)
    {
        ThrowSequenceError();
    }

    SQLRETURN ConnectionState3::SQLNativeSqlW(Connection&, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER, SQLINTEGER*)
    {
        ThrowNoConnection();
    }

    SQLRETURN ConnectionState3::SQLGetConnectAttr(Connection&, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)
    {
        ThrowSequenceError();
    }

    SQLRETURN ConnectionState3::SQLSetConnectAttr(Connection&, SQLINTEGER, SQLPOINTER, SQLINTEGER)
    {
        ThrowSequenceError();
    }

    // Runs one round: merge the new text, ask again if something is missing, otherwise connect.
    // After a rejected login the settings go back to what they were before the round, so a round
    // that added a user and a wrong password can be repeated with other values. Other exceptions
    // pass through to the caller.
    SQLRETURN ConnectionState3::SQLBrowseConnectW(
        Connection& in_connection,
        SQLWCHAR* in_connectionString,
        SQLSMALLINT in_length,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", "ConnectionState3");
        in_connection.GetDSIConnection().SetPromptContext(false, nullptr);
        kelvo_wstring text;
        ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_connectionString, in_length, false, text, false);
        ConnectionSettings* const settings = in_connection.GetConnectionSettings();
        KELVO_ASSERT_MSG(nullptr != settings, "settings");
        KELVO_ASSERT_MSG(!settings->IsSettingClear(), "!settings->IsSettingClear()");
        // Taken before AddAdditionalSettings changes the settings, since the catch block needs
        // them as they were before this round.
        const std::unique_ptr<ConnectionSettings> backup = settings->Clone();
        DiagManager& diagnostics = in_connection.GetDiagManager();
        bool truncated = false;
        // Captures truncated by reference, so it sees what the latest GetBrowseResult call stored,
        // not the false of this moment.
        const auto postTruncation = [&]() {
            if (truncated)
            {
                in_connection.PostTruncationWarning();
            }
        };
        try
        {
            if (!settings->AddAdditionalSettings(text))
            {
                settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
                return SQL_NEED_DATA;
            }
            settings->UpdateSettings();
            // The output is written before connecting, so the caller's buffer is already filled if
            // CompleteConnection throws.
            const bool complete = settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
            if (!complete)
            {
                postTruncation();
                return SQL_NEED_DATA;
            }
            in_connection.CompleteConnection(*settings);
            if (truncated)
            {
                postTruncation();
                return SQL_SUCCESS_WITH_INFO;
            }
            return diagnostics.HasError() ? SQL_ERROR : SQL_SUCCESS;
        }
        catch (const ErrorException& in_error)
        {
            if (Support::DIAG_INVALID_AUTH_SPEC != in_error.GetDiagState())
            {
                throw;
            }
            *settings = *backup;
            // Replaces the output written before the failed attempt with one that fits the
            // restored settings.
            settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
            diagnostics.PostError(in_error);
            postTruncation();
            return SQL_NEED_DATA;
        }
    }

    // C4 -------------------------------------------------------------------------------------------

    ConnectionState4& ConnectionState4::GetInstance()
    {
        static ConnectionState4* const s_instance = new ConnectionState4();
        return *s_instance;
    }

    SQLRETURN ConnectionState4::SQLSetConnectAttr(Connection& in_connection, SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // The packet size can no longer change once the connection is made.
        if (SQL_ATTR_PACKET_SIZE == in_attribute)
        {
            throw ErrorException(Support::DIAG_ATTR_CANT_BE_SET, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::AttrCantBeSetNow));
        }
        return ConnectionState::SQLSetConnectAttr(in_connection, in_attribute, in_value, in_length);
    }
}
