#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "DSI/IDataAccessApiContext.h"
#include "ODBC/Attributes/IConnectionAttributesOwner.h"
#include "ODBC/Connection/ConnectionStateManager.h"
#include "ODBC/Connection/ConnectionTransactionManager.h"
#include "ODBC/Connection/IConnectionStatement.h"
#include "ODBC/Environment/IEnvironmentConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Task/ITaskHandles.h"
#include "ODBC/Task/ODBCTaskContainer.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ICredentials;
}

namespace Kelvo::ODBC
{
    class ConnectionAttributes;
    class ConnectionSettings;
    class ConnectionState;

    /// The object behind an ODBC connection handle: its DSI connection, diagnostics,
    /// attributes, transaction manager and state selection, the statements and explicit
    /// descriptors made on it, the settings of a browse connect in progress, and the
    /// SQLGetInfo values the ODBC layer answers itself. Each connection-level ODBC call runs
    /// in one frame (the connection lock, a cancel section, the entrance record, cleared
    /// diagnostics, the current state's operation, every exception posted as a record).
    ///
    /// Lock order, outermost first: the connection lock (re-entrant; held for every
    /// connection-level call and for every execution and catalog call of its statements),
    /// the cancel lock, the transaction manager's operation lock, then the leaf locks (the
    /// transaction manager's field lock, the state selection's lock, the statement-list,
    /// descriptor-list, info and child-counter locks). Statement locks are taken inside the
    /// statement-list lock; no call leaves the transaction manager while its field lock is
    /// held, and the statements are told of an end of transaction outside every lock of
    /// the transaction manager. A statement calls in here (SetCursorNameForStatement,
    /// BeginTransaction, the cursor notices) without holding its own lock across calls that
    /// take the statement-list lock, since a disconnect holds that lock while it closes the
    /// statements' cursors.
    class Connection : public ODBCTaskContainer,
                       public IEnvironmentConnection,
                       public IConnectionAttributesOwner,
                       public ITaskConnection,
                       public DSI::IDataAccessApiContext
    {
    public:
        /// Takes the DSI connection (not null) and the credentials (may be null) over.
        Connection(
            Environment& in_environment,
            std::unique_ptr<DSI::IConnection> in_dsiConnection,
            std::unique_ptr<Support::ICredentials> in_credentials);

        ~Connection() override;

        /// The environment's maker of connections.
        static std::unique_ptr<IEnvironmentConnection> Create(
            Environment& in_environment,
            std::unique_ptr<DSI::IConnection> in_dsiConnection,
            std::unique_ptr<Support::ICredentials> in_credentials);

        /// Installs the maker of statements and descriptors (not owned); returns the
        /// previous one. Null: the statement layer's own.
        static IConnectionChildFactory* SetChildFactory(IConnectionChildFactory* in_factory);
        static IConnectionChildFactory* GetChildFactory();

        /// Makes the maker (not owned, never destroyed) the statement layer's own: that layer
        /// registers its maker when the library loads, so the connection does not name it.
        static void SetDefaultChildFactory(IConnectionChildFactory& in_factory);

        // ODBC functions on the connection: never throw.

        SQLRETURN SQLAllocHandle(SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle);
        SQLRETURN SQLBrowseConnectW(
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length) override;
        SQLRETURN SQLCancelHandle();
        SQLRETURN SQLConnectW(
            SQLWCHAR* in_serverName,
            SQLSMALLINT in_serverNameLength,
            SQLWCHAR* in_userName,
            SQLSMALLINT in_userNameLength,
            SQLWCHAR* in_authentication,
            SQLSMALLINT in_authenticationLength) override;
        SQLRETURN SQLDisconnect() override;
        SQLRETURN SQLDriverConnectW(
            SQLHWND in_windowHandle,
            SQLWCHAR* in_connectionString,
            SQLSMALLINT in_length,
            SQLWCHAR* out_connectionString,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length,
            SQLUSMALLINT in_completion) override;
        /// in_environmentDiagnostics: given exactly when the environment started the call.
        SQLRETURN SQLEndTran(
            SQLSMALLINT in_originHandleType,
            SQLSMALLINT in_completionType,
            DiagManager* in_environmentDiagnostics) override;
        SQLRETURN SQLExecDirectW(IConnectionStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length);
        SQLRETURN SQLExecute(IConnectionStatement& in_statement);
        SQLRETURN SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle);
        SQLRETURN SQLGetConnectAttr(
            SQLINTEGER in_attribute,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length);
        SQLRETURN SQLGetFunctions(SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported);
        SQLRETURN SQLGetInfoW(SQLUSMALLINT in_infoType, SQLPOINTER out_value, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);
        SQLRETURN SQLNativeSqlW(
            SQLWCHAR* in_text,
            SQLINTEGER in_length,
            SQLWCHAR* out_text,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length);
        SQLRETURN SQLSetConnectAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
        SQLRETURN ExecuteCatalogFunction(
            IConnectionStatement& in_statement,
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments);

        // ITaskConnection: the task kinds' road in; the statement side is the statement
        // object's IConnectionStatement part.

        DSI::IConnection* GetDSIConnectionOrNull() override
        {
            return m_dsiConnection.get();
        }

        Support::EncodingType GetAppCharEncoding() override;
        bool HasCatalogSupport() override;
        std::int32_t GetEnvironmentODBCVersion() override;
        bool IsCustomAttribute(SQLINTEGER in_attribute) override;
        Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute) override;
        SQLRETURN SQLExecDirectW(ITaskStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length) override;
        SQLRETURN SQLExecute(ITaskStatement& in_statement) override;
        SQLRETURN ExecuteCatalogFunction(
            ITaskStatement& in_statement,
            DSI::DSIMetadataTableId in_catalogFunction,
            std::vector<Support::Variant>& in_arguments) override;

        // IEnvironmentConnection ---------------------------------------------------------

        Environment& GetEnvironment() override
        {
            return m_environment;
        }

        DiagManager& GetDiagManager() override
        {
            return m_diagManager;
        }

        bool IsInTransaction() override;
        SQLRETURN EndTransaction(SQLSMALLINT in_completionType, DiagManager& in_diagnostics) override;
        Support::kelvo_wstring GetInfoString(SQLUSMALLINT in_infoType) override;
        bool IsTransactionCapable() override;

        // IConnectionAttributesOwner -----------------------------------------------------

        DSI::IConnection& GetDSIConnection() override
        {
            return *m_dsiConnection;
        }

        Support::ILogger* GetLog() override
        {
            return m_log;
        }

        std::uint32_t GetInfoValueUInt32(SQLUSMALLINT in_infoType) override;
        bool IsAsynchronous() override;
        void SetExecutionModeAtomic(bool in_asynchronous) override;
        bool GetAsyncEnableForStatements() override;
        void SetAsyncEnableForStatements(bool in_enabled) override;
        bool HasStatements() override;
        bool IsConnectionAlive() override;

        // IDataAccessApiContext ----------------------------------------------------------

        std::int32_t GetDataAccessApiKind() const override
        {
            return 0;
        }

        Support::EncodingType GetNarrowCharEncoding() const override
        {
            return m_appCharEncoding;
        }

        Support::EncodingType GetWideCharEncoding() const override;

        // Children -----------------------------------------------------------------------

        void AddStatement(std::unique_ptr<IConnectionStatement> in_statement);

        /// Deletes a statement of the connection; HY000 "InvalidStmt" when it is none.
        void DeleteStatement(IConnectionStatement* in_statement);

        /// Deletes every statement, reporting closed cursors and freed statements.
        void DeleteAllStatements();

        void AddExplicitAppDescriptor(std::unique_ptr<ObjectWithHandle> in_descriptor);

        /// HY000 "InvalidExplAppDesc" when it is none of the connection's.
        void DeleteExplicitAppDescriptor(ObjectWithHandle* in_descriptor);

        bool HasExplicitAppDescriptor(ObjectWithHandle* in_descriptor);

        // Services for statements and states --------------------------------------------

        Support::CriticalSection& GetConnectionLock()
        {
            return m_connectionLock;
        }

        void OnChildStatementEnteringNeedData();
        void OnChildStatementExitingNeedData();
        void OnChildStatementStartAsync();
        void OnChildStatementFinishAsync();

        /// 34000 when longer than SQL_MAX_CURSOR_NAME_LEN, 3C000 when another statement of
        /// the connection has it.
        void SetCursorNameForStatement(const Support::kelvo_wstring& in_name, IConnectionStatement* in_statement);

        /// The SQLGetInfo value from the driver, environment, DSI connection or own table;
        /// null when none knows it. Not copied: read it at once.
        Support::SharedAttributeData GetInfoValue(SQLUSMALLINT in_infoType);

        std::uint32_t GetDefaultQueryTimeout() const
        {
            return m_defaultQueryTimeout;
        }

        /// Sets the out string on the DSI connection and connects; the locale and default
        /// query timeout follow.
        void CompleteConnection(ConnectionSettings& in_settings);

        void SetConnectionSettings(std::unique_ptr<ConnectionSettings> in_settings);
        ConnectionSettings* GetConnectionSettings()
        {
            return m_browseSettings.get();
        }

        void SetDelayedAutocommitOff(bool in_autocommitOff);
        void ApplyDelayedAutocommitSetting();

        ConnectionAttributes& GetAttributes()
        {
            return *m_attributes;
        }

        ConnectionTransactionManager& GetTransactionManager()
        {
            return m_transactionManager;
        }

        ConnectionStateManager& GetStateManager()
        {
            return m_stateManager;
        }

        bool IsConnected()
        {
            return m_stateManager.IsConnected();
        }

        bool HasOpenCursors()
        {
            return m_stateManager.HasOpenCursors();
        }

        void NotifyCursorOpened()
        {
            m_stateManager.NotifyCursorOpened();
        }

        void NotifyCursorClosed()
        {
            m_stateManager.NotifyCursorClosed(1);
        }

        /// Begins a transaction when needed; false (error posted on the statement's
        /// diagnostics, or the connection's) when that failed.
        bool BeginTransaction(IConnectionStatement* in_statement);
        void CommitAllTransactions(bool in_endFlag);
        void RollbackAllTransactions(bool in_endFlag);
        void NotifyStatementsOfEnd();
        void SetAutoCommit(bool in_autoCommit);

        /// Tells every statement, in list order, how the transaction ended.
        void NotifyStatementsOfEndTransaction(std::uint8_t in_endKind, bool in_endFlag);

        /// Runs a statement's execution in the execution bracket of the transaction manager.
        SQLRETURN DoExecutionOnChildStatement(IConnectionStatement& in_statement, const std::function<SQLRETURN()>& in_execution);

        /// Posts the 01004 warning "StrRightTruncWarn" on the connection.
        void PostTruncationWarning();

        /// A cancelable call is running.
        bool IsCancelable();

        void UpdateDataSourceNameInfo();
        void UpdateLocale();

        /// An integer value of any integer kind, widened.
        static std::int64_t ReadInteger(const Support::AttributeData& in_value);

        /// A property of the DSI connection, or null when it has none.
        Support::SharedAttributeData FindDSIProperty(std::int32_t in_property);

    private:
        friend class CancelableConnectionSection;
        friend class NonCancelableConnectionSection;

        /// What a frame does around its state call.
        struct FrameOptions
        {
            const char* m_function;
            /// Step names ("GetConnectionLock_" and "FreeConnectionLock_" and this), or null.
            const char* m_stepName;
            bool m_cancelable;
            /// The connection lock may be skipped (Driver::s_skipConnectionLock).
            bool m_lockSkippable;
            /// The result is only SQL_SUCCESS or SQL_SUCCESS_WITH_INFO (rule W).
            bool m_warningsOnly;
            /// The free step name also after an exception.
            bool m_freeStepAfterException;
            /// A statement's call that runs through its connection: the connection's
            /// diagnostics are the application's to read until a call on the connection
            /// itself, so they are not cleared.
            bool m_forStatement = false;
        };

        template <typename TCall>
        SQLRETURN RunFrame(const FrameOptions& in_options, TCall&& in_call);

        /// The after-connect work of the three connect functions.
        void AfterConnect(SQLRETURN in_result, bool in_browse, bool in_withLocale);

        void WriteBuiltInInfoValues();

        /// The narrow encoding from DSI property 173.
        void ReadAppCharEncoding();

        ConnectionTransactionManager m_transactionManager;
        ConnectionStateManager m_stateManager;
        std::unique_ptr<DSI::IConnection> m_dsiConnection;
        DiagManager m_diagManager;
        std::unique_ptr<ConnectionAttributes> m_attributes;
        std::unique_ptr<ConnectionSettings> m_browseSettings;
        Environment& m_environment;
        Support::ILogger* m_log;
        std::vector<std::unique_ptr<ObjectWithHandle>> m_explicitAppDescriptors;
        Support::CriticalSection m_connectionLock;
        Support::CriticalSection m_descriptorListLock;
        Support::CriticalSection m_cancelLock;
        Support::CriticalSection m_infoLock;
        Support::CriticalSection m_statementListLock;
        std::vector<std::unique_ptr<IConnectionStatement>> m_statements;
        std::map<SQLUSMALLINT, Support::SharedAttributeData> m_infoValues;
        kelvo_string m_locale;
        std::uint32_t m_defaultQueryTimeout = 0;
        bool m_cancelable = false;
        std::unique_ptr<Support::ICredentials> m_credentials;
        bool m_delayedAutocommitOff = false;
        Support::CriticalSection m_childCounterLock;
        std::uint32_t m_numChildStatementsInAsync = 0;
        std::uint32_t m_numChildStatementsInNeedData = 0;
        bool m_asyncEnable = false;
        Support::EncodingType m_appCharEncoding = Support::ENC_INVALID;
    };

    /// A cancelable call: the cancelable flag set for its scope.
    class CancelableConnectionSection
    {
    public:
        explicit CancelableConnectionSection(Connection& in_connection);
        ~CancelableConnectionSection();

        CancelableConnectionSection(const CancelableConnectionSection&) = delete;
        CancelableConnectionSection& operator=(const CancelableConnectionSection&) = delete;

    private:
        Connection& m_connection;
    };

    /// A call that cannot be cancelled: the cancel lock held and the flag cleared for its
    /// scope.
    class NonCancelableConnectionSection
    {
    public:
        explicit NonCancelableConnectionSection(Connection& in_connection);
        ~NonCancelableConnectionSection();

        NonCancelableConnectionSection(const NonCancelableConnectionSection&) = delete;
        NonCancelableConnectionSection& operator=(const NonCancelableConnectionSection&) = delete;

    private:
        Connection& m_connection;
    };
}
