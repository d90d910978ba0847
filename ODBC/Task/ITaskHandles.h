#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <vector>

#include "DSI/Client/DSIMetadataTableId.h"
#include "Support/AttributeData.h"
#include "Support/EncodingType.h"
#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
    class IStatement;
}

namespace Kelvo::ODBC
{
    class DiagManager;
    class ITaskStatement;

    /// What the task kinds run on a connection: the connection object implements it. Every
    /// SQL operation takes the connection's own locks, clears its diagnostics at its start
    /// and posts its own records; it may throw ErrorException or std::bad_alloc, which the
    /// caller turns into a record.
    class ITaskConnection
    {
    public:
        virtual ~ITaskConnection() = default;

        /// The DSI connection, or null while none was made.
        virtual DSI::IConnection* GetDSIConnectionOrNull() = 0;

        virtual DiagManager& GetDiagManager() = 0;

        /// The application character encoding the DSI connection asked for; catalog names
        /// of the ANSI functions are read in it.
        virtual Support::EncodingType GetAppCharEncoding() = 0;

        /// True when the DSI connection supports catalogs.
        virtual bool HasCatalogSupport() = 0;

        /// SQL_ATTR_ODBC_VERSION of the connection's environment.
        virtual std::int32_t GetEnvironmentODBCVersion() = 0;

        /// Driver-specific connection attributes and their value kinds (HY092 for others).
        virtual bool IsCustomAttribute(SQLINTEGER in_attribute) = 0;
        virtual Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute) = 0;

        virtual SQLRETURN SQLBrowseConnectW(
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length) = 0;

        virtual SQLRETURN SQLConnectW(
            SQLWCHAR* in_serverName,
            SQLSMALLINT in_serverNameLength,
            SQLWCHAR* in_userName,
            SQLSMALLINT in_userNameLength,
            SQLWCHAR* in_authentication,
            SQLSMALLINT in_authenticationLength) = 0;

        virtual SQLRETURN SQLDriverConnectW(
            SQLHWND in_windowHandle,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length,
            SQLUSMALLINT in_driverCompletion) = 0;

        virtual SQLRETURN SQLDisconnect() = 0;

        /// With SQL_HANDLE_DBC the environment's diagnostics are null.
        virtual SQLRETURN SQLEndTran(
            SQLSMALLINT in_handleType,
            SQLSMALLINT in_completionType,
            DiagManager* in_environmentDiagnostics) = 0;

        /// Runs the statement's execution under the connection lock.
        virtual SQLRETURN SQLExecDirectW(ITaskStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length) = 0;
        virtual SQLRETURN SQLExecute(ITaskStatement& in_statement) = 0;

        /// Runs a catalog function of the statement under the connection lock.
        virtual SQLRETURN ExecuteCatalogFunction(
            ITaskStatement& in_statement,
            DSI::DSIMetadataTableId in_catalogFunction,
            std::vector<Support::Variant>& in_arguments) = 0;

        virtual SQLRETURN SQLSetConnectAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;
    };

    /// What the task kinds run on a statement: the statement object implements it, under
    /// the same rules as ITaskConnection.
    class ITaskStatement
    {
    public:
        virtual ~ITaskStatement() = default;

        /// The DSI statement, or null while none was made.
        virtual DSI::IStatement* GetDSIStatementOrNull() = 0;

        virtual DiagManager& GetDiagManager() = 0;

        /// The connection the statement was allocated on.
        virtual ITaskConnection& GetTaskConnection() = 0;

        /// SQL_ATTR_METADATA_ID is SQL_TRUE.
        virtual bool IsMetadataId() = 0;

        /// What a catalog function passes for a NULL catalog name.
        virtual Support::kelvo_wstring GetFilterForNullCatalog(
            DSI::DSIMetadataTableId in_catalogFunction,
            bool in_catalogsOnlyWithCurrent) = 0;

        virtual SQLRETURN SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) = 0;

        virtual SQLRETURN SQLDescribeColW(
            SQLUSMALLINT in_columnNumber,
            SQLWCHAR* out_columnName,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_columnSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) = 0;

        virtual SQLRETURN SQLDescribeParam(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_parameterSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) = 0;

        virtual SQLRETURN SQLFetch() = 0;
        virtual SQLRETURN SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) = 0;

        virtual SQLRETURN SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) = 0;

        virtual SQLRETURN SQLMoreResults() = 0;
        virtual SQLRETURN SQLNumParams(SQLSMALLINT* out_count) = 0;
        virtual SQLRETURN SQLNumResultCols(SQLSMALLINT* out_count) = 0;
        virtual SQLRETURN SQLParamData(SQLPOINTER* out_value) = 0;
        virtual SQLRETURN SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) = 0;
        virtual SQLRETURN SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) = 0;

        virtual SQLRETURN SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) = 0;
    };
}
