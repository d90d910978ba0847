#include "ODBC/Connection/ConnectionState.h"

#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/ConnectionSettings/ConnectionSettings.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* CONNECTION_STATE2_CLASS = "ConnectionState2";

        /// DSI driver property: required settings are checked when connecting (default 1).
        constexpr std::int32_t DSI_DRIVER_CHECK_REQUIRED_SETTINGS = 34;

        kelvo_wstring ConnectText(const SQLWCHAR* in_text, SQLSMALLINT in_length)
        {
            kelvo_wstring text;
            ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_text, in_length, false, text, false);
            return text;
        }

        bool ChecksRequiredSettings(Connection& in_connection)
        {
            try
            {
                const Support::AttributeData* const value = in_connection.GetDSIConnection().GetParentEnvironment()->GetParentDriver()->GetProperty(
                    DSI_DRIVER_CHECK_REQUIRED_SETTINGS);
                return (nullptr == value) || (0 != Connection::ReadInteger(*value));
            }
            catch (const ErrorException&)
            {
                return true;
            }
        }

        /// Posts the missing-settings failure (28000 first when credentials are missing,
        /// then 08001) as records instead of throwing it.
        void PostMissingSettings(Connection& in_connection, ConnectionSettings& in_settings)
        {
            try
            {
                in_settings.ThrowMissingSettings();
            }
            catch (const ErrorException& in_error)
            {
                in_connection.GetDiagManager().PostError(in_error);
            }
        }

        /// The attributes a C2 connection answers SQL_NO_DATA for when they have no value.
        bool IsNoDataBeforeConnect(SQLINTEGER in_attribute)
        {
            switch (in_attribute)
            {
                case SQL_ATTR_ACCESS_MODE:
                case SQL_ATTR_AUTOCOMMIT:
                case SQL_ATTR_LOGIN_TIMEOUT:
                case SQL_ATTR_ODBC_CURSORS:
                case SQL_ATTR_TRACE:
                case SQL_ATTR_TRACEFILE:
                    return true;
                default:
                    return false;
            }
        }

        SQLRETURN ErrorIfPosted(Connection& in_connection, SQLRETURN in_result)
        {
            return in_connection.GetDiagManager().HasError() ? SQL_ERROR : in_result;
        }
    }

    // The unconnected states' common part ------------------------------------------------------

    SQLRETURN ConnectionStateAllocated::SQLAllocHandle(Connection&, SQLSMALLINT in_handleType, SQLHANDLE, SQLHANDLE*)
    {
        if ((SQL_HANDLE_STMT == in_handleType) || (SQL_HANDLE_DESC == in_handleType))
        {
            ThrowNoConnection();
        }
        throw ODBCInternalException(kelvo_wstring(MessageKeys::AllocNonStmtDescInConn));
    }

    SQLRETURN ConnectionStateAllocated::SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateAllocated::SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionStateAllocated::SQLEndTran(Connection&, SQLSMALLINT, SQLSMALLINT)
    {
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionStateAllocated::SQLExecute(Connection&, IConnectionStatement&)
    {
        return SQL_INVALID_HANDLE;
    }

    SQLRETURN ConnectionStateAllocated::SQLExecDirectW(Connection&, IConnectionStatement&, SQLWCHAR*, SQLINTEGER)
    {
        return SQL_INVALID_HANDLE;
    }

    SQLRETURN ConnectionStateAllocated::SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        if (SQL_HANDLE_STMT == in_handleType)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::FreeStmtWithoutAllocStmt));
        }
        return ConnectionState::SQLFreeHandle(in_connection, in_handleType, in_handle);
    }

    SQLRETURN ConnectionStateAllocated::SQLGetFunctions(Connection&, SQLUSMALLINT, SQLUSMALLINT*)
    {
        ThrowSequenceError();
    }

    SQLRETURN ConnectionStateAllocated::SQLNativeSqlW(Connection&, SQLWCHAR*, SQLINTEGER, SQLWCHAR*, SQLINTEGER, SQLINTEGER*)
    {
        ThrowNoConnection();
    }

    SQLRETURN ConnectionStateAllocated::ExecuteCatalogFunction(Connection&, IConnectionStatement&, std::int32_t, const std::vector<Support::Variant>&)
    {
        ThrowSequenceError();
    }

    // C2 ------------------------------------------------------------------------------------------

    ConnectionState2& ConnectionState2::GetInstance()
    {
        static ConnectionState2* const s_instance = new ConnectionState2();
        return *s_instance;
    }

    SQLRETURN ConnectionState2::SQLDisconnect(Connection&)
    {
        ThrowNoConnection();
    }

    SQLRETURN ConnectionState2::SQLConnectW(
        Connection& in_connection,
        SQLWCHAR* in_serverName,
        SQLSMALLINT in_serverNameLength,
        SQLWCHAR* in_userName,
        SQLSMALLINT in_userNameLength,
        SQLWCHAR* in_authentication,
        SQLSMALLINT in_authenticationLength)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", CONNECTION_STATE2_CLASS);
        DriverSingleton::GetInstanceUnlocked()->GetSemantics().OnConnectFunction(DSI::ODBCSemantics::CONNECT_FUNCTION_CONNECT);
        const kelvo_wstring dsn = ConnectText(in_serverName, in_serverNameLength);
        if (dsn.IsNull() || (0 == dsn.GetLength()))
        {
            throw ErrorException(Support::SQLState("IM002"), Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDSN));
        }
        const kelvo_wstring user = ConnectText(in_userName, in_userNameLength);
        const kelvo_wstring password = ConnectText(in_authentication, in_authenticationLength);
        in_connection.GetDSIConnection().SetPromptContext(false, nullptr);
        ConnectionSettings settings(dsn, user, password, in_connection);
        if (ChecksRequiredSettings(in_connection))
        {
            settings.UpdateSettings();
            if (!settings.IsRequiredUnknownSettingsEmpty())
            {
                throw ErrorException(
                    Support::DIAG_CLIENT_CANT_CONNECT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::UnableToEstConn),
                    {Support::LocalizableString(settings.GetMissingRequiredSettingsAsString())}, -1, -1);
            }
        }
        in_connection.CompleteConnection(settings);
        return ErrorIfPosted(in_connection, SQL_SUCCESS);
    }

    SQLRETURN ConnectionState2::FinishDriverConnect(
        Connection& in_connection,
        ConnectionSettings& in_settings,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        bool truncated = false;
        in_settings.GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
        in_connection.CompleteConnection(in_settings);
        SQLRETURN result = SQL_SUCCESS;
        if (truncated)
        {
            in_connection.PostTruncationWarning();
            result = SQL_SUCCESS_WITH_INFO;
        }
        return ErrorIfPosted(in_connection, result);
    }

    SQLRETURN ConnectionState2::SQLDriverConnectW(
        Connection& in_connection,
        SQLHWND in_windowHandle,
        SQLWCHAR* in_connectionString,
        SQLSMALLINT in_length,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length,
        SQLUSMALLINT in_completion)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", CONNECTION_STATE2_CLASS);
        if (nullptr == in_connectionString)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidConnStr));
        }
        DriverSingleton::GetInstanceUnlocked()->GetSemantics().OnConnectFunction(DSI::ODBCSemantics::CONNECT_FUNCTION_DRIVER_CONNECT);
        in_connection.GetDSIConnection().SetPromptContext(SQL_DRIVER_NOPROMPT != in_completion, in_windowHandle);
        ConnectionSettings settings(ConnectText(in_connectionString, in_length), in_connection);

        enum class Dialog
        {
            UNDECIDED,
            SHOW,
            NONE
        };
        Dialog dialog = Dialog::UNDECIDED;
        if (SQL_DRIVER_PROMPT == in_completion)
        {
            dialog = in_connection.GetDSIConnection().CanPromptDialog(*settings.MakeRequest()) ? Dialog::SHOW : Dialog::NONE;
        }
        bool needDialog = (Dialog::SHOW == dialog);
        if (Dialog::UNDECIDED == dialog)
        {
            if (!((SQL_DRIVER_NOPROMPT == in_completion) && !ChecksRequiredSettings(in_connection)))
            {
                settings.UpdateSettings();
                if (!settings.IsRequiredUnknownSettingsEmpty())
                {
                    if (SQL_DRIVER_NOPROMPT == in_completion)
                    {
                        settings.ThrowMissingSettings();
                    }
                    needDialog = true;
                }
            }
        }
        else if (Dialog::NONE == dialog)
        {
            // PROMPT without a dialog provider never blocks: it connects when the settings
            // are complete and is refused like a COMPLETE that needs the dialog otherwise.
            settings.UpdateSettings();
            needDialog = !settings.IsRequiredUnknownSettingsEmpty();
        }
        if (needDialog)
        {
            const bool canPrompt = (Dialog::SHOW == dialog) ||
                                   ((Dialog::UNDECIDED == dialog) && in_connection.GetDSIConnection().CanPromptDialog(*settings.MakeRequest()));
            if (!canPrompt)
            {
                if (!settings.IsRequiredUnknownSettingsEmpty())
                {
                    PostMissingSettings(in_connection, settings);
                }
                throw ErrorException(Support::DIAG_DIALOG_FAILED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::UnableToOpenPromptDialog));
            }
            if (ConnectionSettings::DIALOG_CANCELLED == settings.UpdateSettingsWithDialog(in_windowHandle, in_completion))
            {
                return SQL_NO_DATA;
            }
        }
        return FinishDriverConnect(in_connection, settings, out_connectionString, in_bufferLength, out_length);
    }

    SQLRETURN ConnectionState2::SQLBrowseConnectW(
        Connection& in_connection,
        SQLWCHAR* in_connectionString,
        SQLSMALLINT in_length,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), "Kelvo::ODBC", CONNECTION_STATE2_CLASS);
        if (nullptr == in_connectionString)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidConnStr));
        }
        DriverSingleton::GetInstanceUnlocked()->GetSemantics().OnConnectFunction(DSI::ODBCSemantics::CONNECT_FUNCTION_BROWSE);
        in_connection.GetDSIConnection().SetPromptContext(false, nullptr);
        auto settings = std::make_unique<ConnectionSettings>(ConnectText(in_connectionString, in_length), in_connection);
        DiagManager& diagnostics = in_connection.GetDiagManager();
        bool truncated = false;
        const auto postTruncation = [&]() {
            if (truncated)
            {
                in_connection.PostTruncationWarning();
            }
        };
        try
        {
            settings->UpdateSettings();
            if (diagnostics.HasSQLState(Support::SQLState("01S00")))
            {
                settings->RemoveExceptDSNOrDriver();
                settings->UpdateSettings();
                settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
                postTruncation();
                in_connection.SetConnectionSettings(std::move(settings));
                return SQL_NEED_DATA;
            }
            const bool complete = settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
            postTruncation();
            if (!complete || truncated)
            {
                in_connection.SetConnectionSettings(std::move(settings));
                return SQL_NEED_DATA;
            }
            in_connection.CompleteConnection(*settings);
            in_connection.SetConnectionSettings(nullptr);
            return ErrorIfPosted(in_connection, SQL_SUCCESS);
        }
        catch (const ErrorException& in_error)
        {
            if (Support::DIAG_INVALID_AUTH_SPEC != in_error.GetDiagState())
            {
                throw;
            }
            diagnostics.PostError(in_error);
            settings->RemoveCredentials();
            settings->UpdateSettings();
            settings->GetBrowseResult(&truncated, out_connectionString, in_bufferLength, out_length);
            postTruncation();
            in_connection.SetConnectionSettings(std::move(settings));
            return SQL_NEED_DATA;
        }
    }

    SQLRETURN ConnectionState2::SQLGetConnectAttr(
        Connection& in_connection,
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        try
        {
            return ConnectionState::SQLGetConnectAttr(in_connection, in_attribute, out_value, in_bufferLength, out_length);
        }
        catch (const NoDataException&)
        {
            if (IsNoDataBeforeConnect(in_attribute))
            {
                throw;
            }
            ThrowNoConnection();
        }
    }

    SQLRETURN ConnectionState2::SQLSetConnectAttr(
        Connection& in_connection,
        SQLINTEGER in_attribute,
        SQLPOINTER in_value,
        SQLINTEGER in_length)
    {
        if ((SQL_ATTR_TRANSLATE_LIB == in_attribute) || (SQL_ATTR_TRANSLATE_OPTION == in_attribute))
        {
            ThrowNoConnection();
        }
        return ConnectionState::SQLSetConnectAttr(in_connection, in_attribute, in_value, in_length);
    }
}
