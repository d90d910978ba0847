#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ODBC/Task/ICallFrameHandles.h"
#include "ODBC/Connection/IConnectionStatement.h"
#include "ODBC/Descriptor/Descriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Statement/StatementState.h"
#include "ODBC/Task/ODBCTaskContainer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IDataEngine;
    class IStatement;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class AppDescriptorRecord;
    class Connection;
    class ImplParamDescriptor;
    class QueryManager;
    class StatementAttributes;

    /// What a statement call does around its state operation.
    struct StatementCallOptions
    {
        /// The name of the entrance record and of the error log lines.
        const char* m_function;
        /// "GetConnectionLock_" and "FreeConnectionLock_" are announced with it; or null.
        const char* m_stepName;
        /// Announced once a cancelable section is open; or null.
        const char* m_cancelableStep;
        bool m_cancelable;
        /// Takes the connection lock unless Driver::s_skipConnectionLock.
        bool m_connectionLock;
        /// Takes the connection lock whatever the switch says.
        bool m_alwaysConnectionLock;
        /// Rule W: SQL_SUCCESS or SQL_SUCCESS_WITH_INFO only.
        bool m_warningsOnly;
        /// The free step name also after an exception.
        bool m_freeStepAfterException;
        /// False for EndTransaction, which keeps the application's last diagnostics.
        bool m_clearDiagnostics;
        /// False only where the call reaches the connection's statement list itself.
        bool m_takeStatementLock = true;
    };

    /// The object behind an ODBC statement handle: its diagnostics, attributes, four
    /// implicit descriptors, DSI statement, current state, query manager and task slot.
    /// Each call runs in one frame: [the connection lock] -> the statement lock -> a
    /// cancelable or non-cancelable section -> the entrance record -> cleared diagnostics
    /// -> the current state's operation -> the state it names installed -> the result;
    /// every exception becomes a diagnostic record and SQL_ERROR.
    ///
    /// Lock order, outermost first: the connection lock, the connection's statement-list
    /// lock, the statement lock, the cancel lock, then the diagnostics' and the task
    /// container's locks. SQLSetCursorNameW takes the connection lock and not its own: its
    /// duplicate-name check takes the statement-list lock, and only then this statement's
    /// lock (a disconnect or an end of transaction holds the list lock while it reaches the
    /// statements). SQLCancel takes only the cancel lock; it never replaces the state while
    /// another thread holds the statement lock.
    class Statement : public IDescriptorListener,
                      public ODBCTaskContainer,
                      public IConnectionStatement,
                      public ICallFrameStatement,
                      public IRowDescriptorStatement
    {
    public:
        /// Made by the connection's statement allocation; throws (leaving nothing
        /// registered) when a part cannot be made.
        explicit Statement(Connection& in_connection);
        ~Statement() override;

        // The statement calls: never throw ------------------------------------------------

        SQLRETURN SQLBindCol(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER in_targetValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) override;
        SQLRETURN SQLBindParameter(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT in_inputOutputType,
            SQLSMALLINT in_valueType,
            SQLSMALLINT in_parameterType,
            SQLULEN in_columnSize,
            SQLSMALLINT in_decimalDigits,
            SQLPOINTER in_parameterValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) override;
        SQLRETURN SQLCancel() override;
        SQLRETURN SQLCloseCursor() override;
        SQLRETURN SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) override;
        SQLRETURN SQLDescribeColW(
            SQLUSMALLINT in_columnNumber,
            SQLWCHAR* out_columnName,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_columnSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) override;
        SQLRETURN SQLDescribeParam(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_parameterSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) override;
        void EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        SQLRETURN SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        SQLRETURN SQLExecute() override;
        SQLRETURN SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus) override;
        SQLRETURN SQLFetch() override;
        SQLRETURN SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) override;
        SQLRETURN SQLFreeStmt(SQLUSMALLINT in_option) override;
        SQLRETURN SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length) override;
        SQLRETURN SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;
        SQLRETURN SQLGetDataUnderCallMark(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;
        SQLRETURN SQLGetStmtAttrW(
            SQLINTEGER in_attribute,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;
        SQLRETURN SQLMoreResults() override;
        SQLRETURN SQLNumParams(SQLSMALLINT* out_count) override;
        SQLRETURN SQLNumResultCols(SQLSMALLINT* out_count) override;
        SQLRETURN SQLParamData(SQLPOINTER* out_value) override;
        SQLRETURN SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        SQLRETURN SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) override;
        SQLRETURN SQLRowCount(SQLLEN* out_rowCount) override;
        SQLRETURN SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) override;
        SQLRETURN SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;
        SQLRETURN SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
        SQLRETURN ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;

        // Operations of the states and the descriptors --------------------------------

        /// HY008 "OperationCanceled" when a cancel was requested during the running
        /// cancelable call.
        void CheckAndThrowCanceledOperation();

        /// The descriptor is being freed: the slots that use it return to the implicit
        /// descriptors. HY000 for an implicit descriptor or one the statement does not use.
        void DropDescriptor(Descriptor* in_descriptor);

        /// Installs a replacement state (null: nothing) and tells the connection of cursor
        /// and need-data changes.
        void SetState(std::unique_ptr<StatementState> in_state);

        bool HasOpenCursor() override;

        /// The current state (for the statement's own layer and its tests).
        StatementState& GetState()
        {
            return *m_state;
        }

        /// The running flag (read without the lock: only SQLCancel's states ask).
        bool IsInCancelableOperation() const
        {
            return m_running;
        }

        /// Replaces the owned query manager; null also drops the data engine. A retired query
        /// manager goes too (with the data engine when null is given).
        void SetQueryManager(std::unique_ptr<QueryManager> in_queryManager);

        /// The current query manager is that of a direct execution of the text that ran: when
        /// its cursor closes it may be retired rather than dropped (RetireQueryManager). Only a
        /// preparation its data engine could run again is marked (its text kept).
        void MarkDirectPreparation(const Support::kelvo_wstring& in_text);

        /// The closed cursor's query manager leaves: kept aside with its data engine, its
        /// results released, when it is a direct execution's that its engine answered it could
        /// run again for the same text (asked once per execution, by MarkDirectPreparation or
        /// by the resume); else dropped as SetQueryManager(nullptr) drops it.
        void RetireQueryManager();

        /// Whether a query manager is retired.
        bool HasRetiredQueryManager() const
        {
            return nullptr != m_retiredQueryManager;
        }

        /// Makes the retired query manager current again when in_text is the text it ran and
        /// its data engine answers that its preparation is the one a fresh engine would make of
        /// the text now; false (nothing changed) otherwise.
        bool ResumeRetiredQueryManager(const Support::kelvo_wstring& in_text);

        QueryManager* GetQueryManager()
        {
            return m_queryManager.get();
        }

        bool IsPrepared() const
        {
            return m_prepared;
        }

        void SetPrepared(bool in_prepared)
        {
            m_prepared = in_prepared;
        }

        /// Made on first use through the DSI statement.
        DSI::IDataEngine* GetDataEngine();

        Support::CriticalSection& GetStatementLock()
        {
            return m_statementLock;
        }

        bool IsImplicitAPD(Descriptor* in_descriptor) const;
        bool IsImplicitARD(Descriptor* in_descriptor) const;

        void SetAPD(AppDescriptor* in_descriptor);
        void SetARD(AppDescriptor* in_descriptor);

        /// Takes a cursor name over after the connection checked it: 34000
        /// "CursorNameBeginWithReservedPrefix" for the reserved prefixes.
        void SetCursorName(const Support::kelvo_wstring& in_name) override;

        Support::kelvo_wstring GetCursorName() override;

        /// False when parameter and C type are both character, wide character or binary
        /// (SQL_C_DEFAULT counting as the SQL type): such data may be pushed in pieces.
        static bool IsNonStreamableParameter(
            const Support::SqlTypeMetadata& in_parameterMetadata,
            const AppDescriptorRecord& in_appRecord);

        // Accessors ------------------------------------------------------------------

        Connection& GetConnection()
        {
            return m_connection;
        }

        DSI::IStatement& GetDSIStatement()
        {
            return *m_dsiStatement;
        }

        StatementAttributes& GetAttributes()
        {
            return *m_attributes;
        }

        ImplParamDescriptor& GetImplicitIPD()
        {
            return *m_ipd;
        }

        ImplRowDescriptor& GetImplicitIRD()
        {
            return *m_ird;
        }

        AppDescriptor& GetImplicitAPD()
        {
            return *m_apd;
        }

        AppDescriptor& GetImplicitARD()
        {
            return *m_ard;
        }

        AppDescriptor& GetCurrentAPD()
        {
            return *m_currentAPD;
        }

        AppDescriptor& GetCurrentARD()
        {
            return *m_currentARD;
        }

        /// Whether the data-at-execution pieces of an input parameter are converted as they
        /// arrive and kept until the execution (true), or pushed to the data source as they
        /// come (false: both the SQL type and the C type are character or binary, an
        /// SQL_C_DEFAULT C type counting as the SQL type). Output parameters take no pieces.
        bool NeedsPreConversion(std::uint16_t in_param);

        // IDescriptorListener -----------------------------------------------------------

        void OnDescriptorDeleted(Descriptor& in_descriptor) override;

        // ODBCTaskContainer and ICallFrameStatement ------------------------------------

        Support::ILogger* GetLog() override
        {
            return m_log;
        }

        void OnTaskStarted() override;
        void OnTaskFinished() override;

        ODBCTaskContainer& GetTaskContainer() override
        {
            return *this;
        }

        ICallFrameStatement* AsCallFrameStatement() noexcept override
        {
            return this;
        }

        bool IsInPreparedState() override;
        bool IsCustomAttribute(SQLINTEGER in_attribute) override;
        Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute) override;

        // ITaskStatement ---------------------------------------------------------------

        DSI::IStatement* GetDSIStatementOrNull() override
        {
            return m_dsiStatement.get();
        }

        DiagManager& GetDiagManager() override
        {
            return m_diagManager;
        }

        ITaskConnection& GetTaskConnection() override;
        bool IsMetadataId() override;
        Support::kelvo_wstring GetFilterForNullCatalog(
            DSI::DSIMetadataTableId in_catalogFunction,
            bool in_catalogsOnlyWithCurrent) override;

        // IRowDescriptorStatement --------------------------------------------------------

        bool UsesBookmarks() override;

    protected:
        /// The default cursor name "SQL_CUR" and the handle value.
        void OnHandleSet() override;

    private:
        friend class CancelableStatementSection;
        friend class NonCancelableStatementSection;

        template <typename TBody>
        SQLRETURN RunCall(const StatementCallOptions& in_options, TBody&& in_body);

        /// Makes and registers the IPD, IRD, APD and ARD.
        void CreateImplicitDescriptors(Support::SharedPtr<DSI::DSIMessageSource> in_messageSource);

        /// Unregisters the implicit descriptors made so far; never throws.
        void UnregisterImplicitDescriptors() noexcept;

        /// The parts' destruction in the documented order; never throws.
        void DestroyParts() noexcept;

        /// Runs the cancel that SQLCancel left for the end of an SQLGetData; never throws.
        void ApplyDeferredCancel() noexcept;

        /// The statement lock as every holder of it on the statement's own roads takes it:
        /// once held, it also waits until no other thread reads a cell without the lock
        /// (see SQLGetDataUnderCallMark). The descriptors take the lock plainly: such a
        /// reader reads no descriptor.
        class ExclusiveLock
        {
        public:
            explicit ExclusiveLock(Statement& in_statement);
            ~ExclusiveLock();

            /// Takes the lock only when that needs no waiting, neither for the lock nor
            /// for a reader; null otherwise.
            static std::optional<ExclusiveLock> TryTake(Statement& in_statement);

            /// The lock already held and counted (TryTake's own).
            struct Held
            {
            };
            ExclusiveLock(Statement& in_statement, Held);

            ExclusiveLock(ExclusiveLock&& io_other) noexcept;
            ExclusiveLock(const ExclusiveLock&) = delete;
            ExclusiveLock& operator=(const ExclusiveLock&) = delete;
            ExclusiveLock& operator=(ExclusiveLock&&) = delete;

        private:
            Statement* m_statement;
        };

        /// Whether a thread other than the caller reads a cell without the statement lock.
        bool IsReadByOtherThread() const noexcept;

        /// SQLGetData's work, with the statement guarded by the caller; never throws.
        SQLRETURN ReadCell(
            bool in_lockFree,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator);

        /// Posts the exception being handled and logs it; never throws.
        void HandleCurrentException(const char* in_function) noexcept;

        std::unique_ptr<StatementState> m_state;
        std::unique_ptr<DSI::IStatement> m_dsiStatement;
        Connection& m_connection;
        std::unique_ptr<StatementAttributes> m_attributes;
        DiagManager m_diagManager;
        Support::ILogger* m_log;
        std::unique_ptr<ImplParamDescriptor> m_ipd;
        std::unique_ptr<ImplRowDescriptor> m_ird;
        std::unique_ptr<AppDescriptor> m_apd;
        std::unique_ptr<AppDescriptor> m_ard;
        AppDescriptor* m_currentARD = nullptr;
        AppDescriptor* m_currentAPD = nullptr;
        Support::CriticalSection m_statementLock;
        Support::CriticalSection m_cancelLock;
        bool m_cancelRequested = false;
        bool m_running = false;
        /// SQLCancel met another thread inside SQLGetData without a section: the state's
        /// cancel runs when that call ends (under the cancel lock). Written under the cancel
        /// lock; read without it first, so that a call that meets no cancel takes no lock.
        std::atomic<bool> m_deferredCancel{false};
        /// The thread reading a cell without the statement lock, or none. Such a reader
        /// holds the statement's call mark, which keeps every other call on the handle out;
        /// what is left are the holders of the statement lock that take no mark (SQLCancel,
        /// the connection's calls on its statements, a freed descriptor). The reader
        /// publishes itself and then looks for a holder; a holder counts itself and then
        /// looks for a reader (both sequentially consistent), so one of them always sees
        /// the other: the reader then takes the lock instead, the holder waits for the
        /// reader to leave (SQLCancel defers its work to the reader's end, as it does when
        /// the lock is taken).
        std::atomic<std::thread::id> m_lockFreeReader{};
        std::atomic<std::uint32_t> m_exclusiveHolders{0};
        /// Guards the cursor name alone: other statements' duplicate checks read it under
        /// the connection's statement-list lock.
        Support::CriticalSection m_cursorNameLock;
        Support::kelvo_wstring m_cursorName;
        bool m_prepared = false;
        std::unique_ptr<DSI::IDataEngine> m_dataEngine;
        std::unique_ptr<QueryManager> m_queryManager;
        /// A direct execution's query manager after its cursor closed (RetireQueryManager);
        /// only while the current one is null.
        std::unique_ptr<QueryManager> m_retiredQueryManager;
        /// The text of the direct execution MarkDirectPreparation names.
        Support::kelvo_wstring m_directText;
        bool m_isDirectPreparation = false;
    };

    /// A call SQLCancel may reach: the running flag set while it runs.
    class CancelableStatementSection
    {
    public:
        explicit CancelableStatementSection(Statement& in_statement);
        ~CancelableStatementSection();

        CancelableStatementSection(const CancelableStatementSection&) = delete;
        CancelableStatementSection& operator=(const CancelableStatementSection&) = delete;

    private:
        Statement& m_statement;
    };

    /// A call SQLCancel waits for: the cancel lock held while it runs.
    class NonCancelableStatementSection
    {
    public:
        explicit NonCancelableStatementSection(Statement& in_statement);
        ~NonCancelableStatementSection();

        NonCancelableStatementSection(const NonCancelableStatementSection&) = delete;
        NonCancelableStatementSection& operator=(const NonCancelableStatementSection&) = delete;

    private:
        Statement& m_statement;
    };
}
