#include "ODBC/Connection/ConnectionState.h"

#include "DSI/IConnection.h"
#include "ODBC/Attributes/Attributes.h"
#include "ODBC/Attributes/ConnectionAttributes.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/Common/ODBCFunctionsHelper.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/EnvironmentAttributes.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* CONNECTION_STATE_NAMESPACE = "Kelvo::ODBC";

        /// DSI connection property: the connection string handed to the data source.
        constexpr std::int32_t DSI_CONN_CONNECTION_STRING_ID = 167;

        kelvo_wstring NumberText(SQLUSMALLINT in_number)
        {
            return Support::NumberConverter::ConvertUInt32ToWString(in_number);
        }

        /// A stored value in the kind its information type has in ODBC (a 16-bit type
        /// stored at 32 bits, say), so that exactly the ODBC width is written.
        std::unique_ptr<Support::AttributeData> ConvertInfoValue(const Support::AttributeData& in_value, Support::AttributeType in_kind)
        {
            using Support::AttributeData;
            if (Support::ATTR_WSTRING == in_value.GetAttributeType() || Support::ATTR_POINTER == in_value.GetAttributeType())
            {
                return (Support::ATTR_WSTRING == in_value.GetAttributeType())
                           ? AttributeData::MakeNewWStringAttributeData(in_value.GetWStringValue())
                           : AttributeData::MakeNewPointerAttributeData(in_value.GetPointerValue());
            }
            const std::int64_t number = Connection::ReadInteger(in_value);
            switch (in_kind)
            {
                case Support::ATTR_INT16:
                    return AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(number));
                case Support::ATTR_UINT16:
                    return AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(number));
                case Support::ATTR_INT32:
                    return AttributeData::MakeNewInt32AttributeData(static_cast<std::int32_t>(number));
                case Support::ATTR_UINT32:
                    return AttributeData::MakeNewUInt32AttributeData(static_cast<std::uint32_t>(number));
                case Support::ATTR_INT_NATIVE:
                    return AttributeData::MakeNewIntNativeAttributeData(static_cast<std::intptr_t>(number));
                case Support::ATTR_UINT_NATIVE:
                    return AttributeData::MakeNewUIntNativeAttributeData(static_cast<std::uintptr_t>(number));
                default:
                    return AttributeData::MakeNewUInt32AttributeData(static_cast<std::uint32_t>(number));
            }
        }

        /// DSI driver property 35: 1 leaves a delayed autocommit-off request unrecorded.
        bool IsDelayedAutocommitOffIgnored(Connection& in_connection)
        {
            try
            {
                const Support::AttributeData* const value =
                    in_connection.GetDSIConnection().GetParentEnvironment()->GetParentDriver()->GetProperty(35);
                return (nullptr != value) && (1 == Connection::ReadInteger(*value));
            }
            catch (const Support::ErrorException&)
            {
                return false;
            }
        }
    }

    // Refusals ----------------------------------------------------------------------------------

    void ConnectionState::ThrowNoConnection()
    {
        throw ErrorException(Support::DIAG_CONN_DOES_NOT_EXIST, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::NoEstConn));
    }

    void ConnectionState::ThrowConnectionInUse()
    {
        throw ErrorException(Support::DIAG_CONN_NAME_IN_USE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::ConnAlreadyEst));
    }

    void ConnectionState::ThrowSequenceError()
    {
        throw ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FuncSeqErr));
    }

    // Shared operations --------------------------------------------------------------------------

    SQLRETURN ConnectionState::SQLAllocHandle(
        Connection& in_connection,
        SQLSMALLINT in_handleType,
        SQLHANDLE /* in_inputHandle */,
        SQLHANDLE* out_handle)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        KELVO_ASSERT_MSG(nullptr != out_handle, "OutputHandlePtr");
        if ((SQL_HANDLE_STMT != in_handleType) && (SQL_HANDLE_DESC != in_handleType))
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::AllocNonStmtDescInConn));
        }
        IConnectionChildFactory* const factory = Connection::GetChildFactory();
        if (nullptr == factory)
        {
            throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FeatureNotImplemented));
        }
        Driver& driver = *DriverSingleton::GetInstanceUnlocked();
        if (SQL_HANDLE_STMT == in_handleType)
        {
            std::unique_ptr<IConnectionStatement> statement = factory->CreateStatement(in_connection);
            IConnectionStatement* const created = statement.get();
            const SQLHANDLE handle = driver.RegisterStatement(created);
            try
            {
                in_connection.AddStatement(std::move(statement));
            }
            catch (...)
            {
                driver.UnregisterStatement(handle);
                throw;
            }
            *out_handle = handle;
            return SQL_SUCCESS;
        }
        std::unique_ptr<ObjectWithHandle> descriptor = factory->CreateExplicitAppDescriptor(in_connection);
        ObjectWithHandle* const created = descriptor.get();
        const SQLHANDLE handle = driver.RegisterAppDescriptor(created);
        try
        {
            DiagManager& diagnostics = factory->GetDescriptorDiagManager(*created);
            diagnostics.SetLocale(in_connection.GetDiagManager().GetLocale());
            diagnostics.SetODBCVersion(in_connection.GetDiagManager().GetODBCVersion());
            in_connection.AddExplicitAppDescriptor(std::move(descriptor));
        }
        catch (...)
        {
            driver.UnregisterAppDescriptor(handle);
            throw;
        }
        *out_handle = handle;
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLBrowseConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionState::SQLCancelHandle(Connection& in_connection)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        if (in_connection.IsCancelable())
        {
            in_connection.GetDSIConnection().Cancel();
        }
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLConnectW(Connection&, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionState::SQLDisconnect(Connection&)
    {
        ThrowNoConnection();
    }

    SQLRETURN ConnectionState::SQLDriverConnectW(Connection&, SQLHWND, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLUSMALLINT)
    {
        ThrowConnectionInUse();
    }

    SQLRETURN ConnectionState::SQLEndTran(Connection&, SQLSMALLINT, SQLSMALLINT)
    {
        return SQL_SUCCESS;
    }

    void ConnectionState::DisconnectDataSource(Connection& in_connection)
    {
        in_connection.GetDSIConnection().Disconnect();
        in_connection.GetDSIConnection().SetProperty(
            DSI_CONN_CONNECTION_STRING_ID, Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring()));
    }

    void ConnectionState::EndTransaction(Connection& in_connection, SQLSMALLINT in_completionType)
    {
        switch (in_completionType)
        {
            case SQL_COMMIT:
                in_connection.CommitAllTransactions(false);
                break;
            case SQL_ROLLBACK:
                in_connection.RollbackAllTransactions(false);
                break;
            default:
                KELVO_LOG_ERROR(
                    in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState", "%s",
                    "ErrorException(DIAG_INVALID_TRANSACTION_OPCODE, ODBC_ERROR, L\"InvalidTransType\")");
                throw ErrorException(
                    Support::DIAG_INVALID_TRANSACTION_OPCODE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidTransType));
        }
    }

    SQLRETURN ConnectionState::DoExecution(
        Connection& in_connection,
        IConnectionStatement& in_statement,
        bool in_direct,
        SQLWCHAR* in_text,
        SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        return in_connection.DoExecutionOnChildStatement(in_statement, [&]() {
            return in_direct ? in_statement.SQLExecDirectW(in_text, in_length) : in_statement.SQLExecute();
        });
    }

    SQLRETURN ConnectionState::SQLExecute(Connection& in_connection, IConnectionStatement& in_statement)
    {
        return DoExecution(in_connection, in_statement, false, nullptr, 0);
    }

    SQLRETURN ConnectionState::SQLExecDirectW(
        Connection& in_connection,
        IConnectionStatement& in_statement,
        SQLWCHAR* in_text,
        SQLINTEGER in_length)
    {
        return DoExecution(in_connection, in_statement, true, in_text, in_length);
    }

    SQLRETURN ConnectionState::SQLFreeHandle(Connection& in_connection, SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        Driver& driver = *DriverSingleton::GetInstanceUnlocked();
        if (SQL_HANDLE_STMT == in_handleType)
        {
            IConnectionStatement* const statement = driver.GetStatement<IConnectionStatement>(in_handle);
            if (nullptr == statement)
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidStmt));
            }
            in_connection.DeleteStatement(statement);
            driver.UnregisterStatement(in_handle);
            return SQL_SUCCESS;
        }
        if (SQL_HANDLE_DESC == in_handleType)
        {
            ObjectWithHandle* const descriptor = driver.GetAppDescriptor<ObjectWithHandle>(in_handle);
            if (nullptr == descriptor)
            {
                if (nullptr != driver.GetDescriptor<ObjectWithHandle>(in_handle))
                {
                    throw ErrorException(
                        Support::DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FreeImplicitAppDesc));
                }
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidAppDesc));
            }
            if (!in_connection.HasExplicitAppDescriptor(descriptor))
            {
                throw ErrorException(
                    Support::DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FreeImplicitAppDesc));
            }
            driver.UnregisterAppDescriptor(in_handle);
            in_connection.DeleteExplicitAppDescriptor(descriptor);
            return SQL_SUCCESS;
        }
        throw ODBCInternalException(kelvo_wstring(MessageKeys::FreeNonStmtDescInConn));
    }

    SQLRETURN ConnectionState::SQLGetFunctions(Connection& in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        if (nullptr == out_supported)
        {
            return SQL_SUCCESS;
        }
        if (SQL_API_ODBC3_ALL_FUNCTIONS == in_functionId)
        {
            ODBCFunctionsHelper::GetFunctionsODBC3(out_supported);
        }
        else if (SQL_API_ALL_FUNCTIONS == in_functionId)
        {
            ODBCFunctionsHelper::GetFunctionsODBC2(out_supported);
        }
        else
        {
            ODBCFunctionsHelper::GetFunction(
                in_functionId, out_supported, in_connection.GetDiagManager().GetODBCVersion());
        }
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLGetInfoW(
        Connection& in_connection,
        SQLUSMALLINT in_infoType,
        SQLPOINTER out_value,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        if (SQL_DTC_TRANSITION_COST == in_infoType)
        {
            KELVO_LOG_WARNING(
                in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState",
                "Optional field not supported: SQL_DTC_TRANSITION_COST (%hu)", in_infoType);
            in_connection.GetDiagManager().PostError(
                Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::DTCNotSupported), -1, -1);
            return SQL_ERROR;
        }
        // Driver-aware pooling and asynchronous notification: neither is supported (0).
        if ((SQL_DRIVER_AWARE_POOLING_SUPPORTED == in_infoType) || (SQL_ASYNC_NOTIFICATION == in_infoType))
        {
            if (nullptr != out_value)
            {
                *static_cast<SQLUINTEGER*>(out_value) = 0;
            }
            if (nullptr != out_length)
            {
                *out_length = static_cast<SQLSMALLINT>(sizeof(SQLUINTEGER));
            }
            return SQL_SUCCESS;
        }
        const Support::SharedAttributeData value = in_connection.GetInfoValue(in_infoType);
        if (nullptr == value)
        {
            KELVO_LOG_WARNING(
                in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState", "Unknown property %u",
                static_cast<unsigned>(in_infoType));
            in_connection.GetDiagManager().PostError(
                Support::DIAG_INVALID_INFO_TYPE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::GetInfoPropNotFound),
                {Support::LocalizableString(NumberText(in_infoType))}, -1, -1);
            return SQL_ERROR;
        }
        // The value is written by the type's ODBC kind, never by the width its source
        // happens to store.
        const Support::AttributeType kind = ODBCUtilities::GetInfoSqlType(in_infoType);
        std::unique_ptr<Support::AttributeData> converted;
        const Support::AttributeData* written = value.get();
        if (kind != value->GetAttributeType())
        {
            converted = ConvertInfoValue(*value, kind);
            written = converted.get();
        }
        SQLINTEGER length = 0;
        Attributes::ExtractAttrData(&in_connection.GetDiagManager(), written, in_bufferLength, out_value, &length);
        if (nullptr != out_length)
        {
            *out_length = (Support::ATTR_WSTRING == kind)
                              ? ODBCUtilities::GetTextOutputLength(length, out_value, in_bufferLength, true)
                              : CapOutputLength(length);
        }
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLNativeSqlW(
        Connection& in_connection,
        SQLWCHAR* in_text,
        SQLINTEGER in_length,
        SQLWCHAR* out_text,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        kelvo_wstring text;
        ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_text, in_length, false, text, false);
        KELVO_LOG_DEBUG(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState", "Query Before: %s", text.GetAsUTF8().c_str());
        kelvo_wstring native;
        in_connection.GetDSIConnection().ToNativeSQL(text, native);
        KELVO_LOG_DEBUG(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState", "Query After: %s", native.GetAsUTF8().c_str());
        KelvoWStringHelper::DoExtract<SQLINTEGER>(native, true, out_text, in_bufferLength, out_length, &in_connection.GetDiagManager(), nullptr);
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLGetConnectAttr(
        Connection& in_connection,
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        in_connection.GetAttributes().CopyAttributeToBuffer(in_attribute, out_value, in_bufferLength, out_length);
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::SQLSetConnectAttr(
        Connection& in_connection,
        SQLINTEGER in_attribute,
        SQLPOINTER in_value,
        SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        const bool autocommitOff = (SQL_ATTR_AUTOCOMMIT == in_attribute) &&
                                   (SQL_AUTOCOMMIT_OFF == static_cast<SQLUINTEGER>(reinterpret_cast<std::uintptr_t>(in_value)));
        if (autocommitOff && !in_connection.IsTransactionCapable())
        {
            if (in_connection.IsConnected())
            {
                const Support::SharedAttributeData readOnly = in_connection.GetInfoValue(SQL_DATA_SOURCE_READ_ONLY);
                KELVO_ASSERT_MSG(nullptr != readOnly, "readOnlyAttrData");
                const bool isReadOnly = (Support::ATTR_WSTRING == readOnly->GetAttributeType()) &&
                                        (kelvo_wstring(u"Y") == readOnly->GetWStringValue());
                if (isReadOnly || DriverSingleton::GetInstanceUnlocked()->GetSemantics().IsTransactionsIgnored(&in_connection.GetDSIConnection()))
                {
                    return SQL_SUCCESS;
                }
            }
            else if (!IsDelayedAutocommitOffIgnored(in_connection))
            {
                in_connection.SetDelayedAutocommitOff(true);
            }
            throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::TransNotSupported));
        }
        if ((SQL_ATTR_CURRENT_CATALOG == in_attribute) && in_connection.HasOpenCursors())
        {
            throw ErrorException(
                Support::DIAG_INVALID_CURSOR_STATE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidCursorStateSetCatalog));
        }
        if ((SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE == in_attribute) && !in_connection.GetDiagManager().IsODBCVersion(SQL_OV_ODBC3_80))
        {
            throw ErrorException(
                Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidAttrIdent),
                {Support::LocalizableString(kelvo_wstring(u"SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE"))}, -1, -1);
        }
        in_connection.GetAttributes().SetAttribute(in_attribute, in_value, in_length);
        if (SQL_ATTR_AUTOCOMMIT == in_attribute)
        {
            const Support::SharedAttributeData value = in_connection.GetAttributes().GetAttribute(SQL_ATTR_AUTOCOMMIT);
            KELVO_ASSERT_MSG(nullptr != value, "attrData");
            in_connection.SetAutoCommit(SQL_AUTOCOMMIT_ON == Connection::ReadInteger(*value));
        }
        return SQL_SUCCESS;
    }

    SQLRETURN ConnectionState::ExecuteCatalogFunction(
        Connection& in_connection,
        IConnectionStatement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_connection.GetLog(), CONNECTION_STATE_NAMESPACE, "ConnectionState");
        if (!in_connection.BeginTransaction(&in_statement))
        {
            return SQL_ERROR;
        }
        return in_statement.ExecuteCatalogFunction(in_functionId, in_arguments);
    }
}
