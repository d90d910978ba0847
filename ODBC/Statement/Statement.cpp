/*
 * Runs the ODBC calls of one statement handle. Most go through RunCall, which takes the locks,
 * opens a cancelable or non-cancelable section, lets the current state object do the work,
 * installs the state it returns and turns exceptions into diagnostics and SQL_ERROR. RunCall's
 * lock order is connection, statement, cancel; SQLCancel starts from the cancel lock and so only
 * tries the statement lock. SQLGetData goes through ReadCell, which can also run under a reader
 * mark instead of the statement lock. A closed direct execution may be retired and resumed for the
 * same text.
 */
#include "ODBC/Statement/Statement.h"

#include <new>
#include <string>

#include "DSI/DSIExecutingCall.h"
#include "DSI/IConnection.h"
#include "DSI/IDataEngine.h"
#include "DSI/IStatement.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/DescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/CatalogFunctionUtilities.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementLogNames.h"
#include "ODBC/Statement/StatementState1.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/Step/StepUtilities.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_CLASS = "Statement";

        /// The statement's writes to its log never fail a call.
        template <typename TLog>
        void LogStatementQuietly(const char* in_what, TLog&& in_log) noexcept
        {
            try
            {
                in_log();
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", in_what);
            }
        }

        // The character and binary types, whose values ODBC lets an application send in pieces.
        // IsNonStreamableParameter joins this test with the C type test below.
        bool IsStreamableSqlType(SQLSMALLINT in_type)
        {
            switch (in_type)
            {
                case SQL_CHAR:
                case SQL_VARCHAR:
                case SQL_LONGVARCHAR:
                case SQL_WCHAR:
                case SQL_WVARCHAR:
                case SQL_WLONGVARCHAR:
                case SQL_BINARY:
                case SQL_VARBINARY:
                case SQL_LONGVARBINARY:
                    return true;
                default:
                    return false;
            }
        }

        // SQL_C_DEFAULT gives false here. IsNonStreamableParameter handles it apart, because the
        // default C type follows the SQL type.
        bool IsStreamableCType(SQLSMALLINT in_type)
        {
            return (SQL_C_CHAR == in_type) || (SQL_C_WCHAR == in_type) || (SQL_C_BINARY == in_type);
        }

        /// The shapes of the state operations as the frame's bodies.
        StatementStateResult NoStateChange()
        {
            // The null next state makes SetState keep the current one. The calls that end with
            // this all use the warnings-only rule, so RunCall does not read the result value in
            // it.
            return {};
        }

        StatementStateResult NextState(std::unique_ptr<StatementState> in_state)
        {
            return {std::move(in_state), SQL_SUCCESS};
        }

        // The options of the calls: function, step name, cancelable step, cancelable,
        // connection lock, always the connection lock, rule W, free step after an
        // exception, clear the diagnostics.
        constexpr StatementCallOptions NonCancelable(const char* in_function)
        {
            // With rule W on, a body that does not throw ends as SQL_SUCCESS or
            // SQL_SUCCESS_WITH_INFO, decided only by whether a warning was posted.
            return {in_function, nullptr, nullptr, false, false, false, true, false, true};
        }

        constexpr StatementCallOptions Cancelable(const char* in_function, bool in_warningsOnly)
        {
            // False for in_warningsOnly lets the state's own return code through, as a fetch needs
            // for SQL_NO_DATA. True is for bodies that end with NoStateChange.
            return {in_function, nullptr, nullptr, true, false, false, in_warningsOnly, false, true};
        }
    }

    // Sections -------------------------------------------------------------------------------

    CancelableStatementSection::CancelableStatementSection(Statement& in_statement) : m_statement(in_statement)
    {
        // Everything below happens under the cancel lock, so SQLCancel sees the statement either
        // before the call or fully running, with no step between.
        CriticalSectionLock lock(m_statement.m_cancelLock);
        // A cancel left over from before this call must not stop it: the request is cleared in the
        // DSI statement as well as here. A cancel that arrives after this constructor counts for
        // the new call.
        if (m_statement.m_cancelRequested)
        {
            m_statement.m_dsiStatement->ClearCancel();
            m_statement.m_cancelRequested = false;
        }
        m_statement.m_deferredCancel = false;
        // From here SQLCancel takes its running path: it asks the state to cancel but does not
        // replace it.
        m_statement.m_running = true;
        m_statement.m_dsiStatement->BeginCall();
    }

    CancelableStatementSection::~CancelableStatementSection()
    {
        // Waits for a SQLCancel that is still talking to the running call, so EndCall cannot
        // overtake it.
        CriticalSectionLock lock(m_statement.m_cancelLock);
        m_statement.m_running = false;
        m_statement.m_dsiStatement->EndCall();
    }

    NonCancelableStatementSection::NonCancelableStatementSection(Statement& in_statement) : m_statement(in_statement)
    {
        // Entered by hand because the lock is held for the life of the object, not of this scope.
        // SQLCancel on another thread waits until the section ends. SetState and SetQueryManager
        // take the same lock again on this thread, so it must be re-entrant.
        m_statement.m_cancelLock.Enter();
        try
        {
            if (m_statement.m_cancelRequested)
            {
                m_statement.m_dsiStatement->ClearCancel();
                m_statement.m_cancelRequested = false;
            }
            m_statement.m_deferredCancel = false;
            // With the lock held no cancel can look at this flag now; one that waited finds false
            // and takes the path for an idle statement.
            m_statement.m_running = false;
        }
        catch (...)
        {
            KELVO_TRACE(1, "Exception thrown during %s", "NonCancelableStatementSection");
            // A constructor that throws gets no destructor call, so the lock has to be given back
            // here.
            m_statement.m_cancelLock.Leave();
            throw;
        }
    }

    NonCancelableStatementSection::~NonCancelableStatementSection()
    {
        m_statement.m_cancelLock.Leave();
    }

    // Construction ---------------------------------------------------------------------------

    Statement::Statement(Connection& in_connection)
        : m_connection(in_connection),
          m_diagManager(in_connection.GetDSIConnection().GetMessageSource()),
          m_log(in_connection.GetDSIConnection().GetLog())
    {
        try
        {
            m_dsiStatement = m_connection.GetDSIConnection().CreateStatement();
            KELVO_ASSERT_MSG(nullptr != m_dsiStatement, "%s", "m_dsiStatement");
            // Replaces the connection's log taken in the initializer list. The descriptors made
            // below are given this one, so the order matters.
            m_log = m_dsiStatement->GetLog();
            m_attributes = std::make_unique<StatementAttributes>(*this);
            m_dsiStatement->RegisterWarningListener(&m_diagManager);
            // Locale and ODBC version are copied before the descriptors are made, because
            // CreateImplicitDescriptors passes on the values it finds in m_diagManager.
            m_diagManager.SetLocale(m_connection.GetDiagManager().GetLocale());
            m_diagManager.SetODBCVersion(m_connection.GetDiagManager().GetODBCVersion());
            CreateImplicitDescriptors(m_connection.GetDSIConnection().GetMessageSource());
            m_state = std::make_unique<StatementState1>(*this);
            // A new statement starts with the asynchronous setting its connection has at this
            // moment.
            if (m_connection.GetAsyncEnableForStatements())
            {
                m_attributes->SetAttribute(SQL_ATTR_ASYNC_ENABLE, reinterpret_cast<SQLPOINTER>(SQL_ASYNC_ENABLE_ON), SQL_IS_UINTEGER);
            }
        }
        catch (...)
        {
            KELVO_TRACE(1, "%s", "Rethrowing current exception");
            // The destructor does not run for a constructor that throws, so its clean-up is
            // repeated here. The DSI statement is null when its own creation was what failed.
            if (nullptr != m_dsiStatement)
            {
                m_dsiStatement->RegisterWarningListener(nullptr);
            }
            UnregisterImplicitDescriptors();
            DestroyParts();
            throw;
        }
    }

    void Statement::CreateImplicitDescriptors(Support::SharedPtr<DSI::DSIMessageSource> in_messageSource)
    {
        Driver& driver = *DriverSingleton::GetInstanceUnlocked();
        // Each descriptor gets the locale and version before it is registered, so it is set up by
        // the time the driver can find it by handle.
        const auto adopt = [this](Descriptor& io_descriptor) {
            io_descriptor.GetDiagManager().SetLocale(m_diagManager.GetLocale());
            io_descriptor.SetODBCVersion(m_diagManager.GetODBCVersion());
        };
        // All four implicit descriptors are given the statement's own lock, so their records and
        // the statement are guarded together.
        m_ipd = std::make_unique<ImplParamDescriptor>(in_messageSource, m_log, m_statementLock, m_connection);
        adopt(*m_ipd);
        driver.RegisterImplDescriptor(m_ipd.get());
        m_ird = std::make_unique<ImplRowDescriptor>(in_messageSource, m_log, m_statementLock, m_connection, this);
        adopt(*m_ird);
        driver.RegisterImplDescriptor(m_ird.get());
        m_apd = std::make_unique<AppDescriptor>(in_messageSource, m_log, false, m_statementLock, m_connection);
        adopt(*m_apd);
        driver.RegisterAppDescriptor(m_apd.get());
        m_ard = std::make_unique<AppDescriptor>(in_messageSource, m_log, true, m_statementLock, m_connection);
        adopt(*m_ard);
        driver.RegisterAppDescriptor(m_ard.get());
        // The current descriptors start as the implicit ones. SetAPD and SetARD can point them at
        // user-allocated descriptors, and DropDescriptor brings them back.
        m_currentAPD = m_apd.get();
        m_currentARD = m_ard.get();
    }

    void Statement::UnregisterImplicitDescriptors() noexcept
    {
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        // Without a driver object there is no handle table left to clean.
        if (nullptr == driver)
        {
            return;
        }
        // A descriptor can exist without a handle when construction failed between making and
        // registering it. Both that case and a null pointer are skipped, which lets the
        // constructor's error path call this at any stage.
        const SQLHANDLE invalid = ObjectWithHandle::InvalidHandleValue();
        try
        {
            if ((nullptr != m_ipd) && (invalid != m_ipd->GetHandle()))
            {
                driver->UnregisterImplDescriptor(m_ipd->GetHandle());
            }
            if ((nullptr != m_ird) && (invalid != m_ird->GetHandle()))
            {
                driver->UnregisterImplDescriptor(m_ird->GetHandle());
            }
            if ((nullptr != m_apd) && (invalid != m_apd->GetHandle()))
            {
                driver->UnregisterAppDescriptor(m_apd->GetHandle());
            }
            if ((nullptr != m_ard) && (invalid != m_ard->GetHandle()))
            {
                driver->UnregisterAppDescriptor(m_ard->GetHandle());
            }
        }
        catch (...)
        {
            // Unregistering is clean-up on the way out: a failure leaves a stale handle entry, traced.
            KELVO_TRACE(1, "Exception thrown during %s", "unregistering the implicit descriptors");
        }
    }

    void Statement::DestroyParts() noexcept
    {
        // The order follows who uses whom: the query managers work over the data engine, and the
        // engine was made by the DSI statement, so each user goes before what it uses.
        m_queryManager.reset();
        m_retiredQueryManager.reset();
        m_dataEngine.reset();
        // The current pointers do not own anything and may point at the implicit descriptors, so
        // they are cleared before those are freed.
        m_currentARD = nullptr;
        m_currentAPD = nullptr;
        m_ard.reset();
        m_apd.reset();
        m_ird.reset();
        m_ipd.reset();
        m_attributes.reset();
        m_dsiStatement.reset();
        m_state.reset();
    }

    Statement::~Statement()
    {
        KELVO_ASSERT_MSG(!IsOperationExecutingSynchronously(), "%s", "!m_operationExecutingSynchronously");
        // The quiet helper serves here for its catch-all. A throw in one step skips the later
        // steps of this block, but the unregistering and DestroyParts below still run.
        LogStatementQuietly("EXCEPTION_LOG_SWALLOW_EXCEPTIONS", [&]() {
            if (nullptr != GetTask())
            {
                SetTask(nullptr);
            }
            // The connection is told when a statement enters the need-data state. A statement
            // destroyed in that state has to report the exit too, since no SetState will follow.
            if ((nullptr != m_state) && m_state->IsInNeedDataState())
            {
                m_connection.OnChildStatementExitingNeedData();
            }
            // A user-allocated descriptor can outlive the statement; without this it would keep a
            // listener that no longer exists. Implicit descriptors are freed with the statement
            // and need no such step.
            if ((nullptr != m_currentAPD) && m_currentAPD->IsUserAllocated())
            {
                m_currentAPD->UnregisterListener(*this);
            }
            if ((nullptr != m_currentARD) && m_currentARD->IsUserAllocated())
            {
                m_currentARD->UnregisterListener(*this);
            }
        });
        // The handles leave the driver's tables before DestroyParts frees the descriptors, so no
        // lookup can return a freed one.
        UnregisterImplicitDescriptors();
        if (nullptr != m_dsiStatement)
        {
            // The diagnostics manager is a member of this object, so the DSI statement must stop
            // posting to it before the parts go.
            m_dsiStatement->RegisterWarningListener(nullptr);
        }
        DestroyParts();
    }

    void Statement::OnHandleSet()
    {
        // The generated name starts with a prefix that SetCursorName refuses from applications, so
        // it is stored directly here. The handle value makes it differ between live statements.
        kelvo_wstring name(u"SQL_CUR");
        name += Support::NumberConverter::ConvertUIntNativeToWString(reinterpret_cast<std::uintptr_t>(GetHandle()));
        {
            CriticalSectionLock lock(m_cursorNameLock);
            m_cursorName = name;
        }
        m_dsiStatement->SetCursorName(name);
    }

    // The frame ------------------------------------------------------------------------------

    void Statement::HandleCurrentException(const char* in_function) noexcept
    {
        // Must be called from inside a catch block: both the log and PostCurrentException work on
        // the exception in flight. Logging comes first, and a failure there does not stop the
        // record from being posted.
        LogStatementQuietly("ERROR_LOG", [&]() {
            KELVO_TRACE(1, "Exception caught in Kelvo::ODBC::Statement::%s", in_function);
            Support::LogCurrentException(m_log, __FILE__, STATEMENT_NAMESPACE, STATEMENT_CLASS, in_function, __LINE__);
        });
        try
        {
            m_diagManager.PostCurrentException();
        }
        catch (...)
        {
            // The call still ends with SQL_ERROR; only its record is lost (traced).
            KELVO_TRACE(1, "Exception thrown during %s", "posting a statement error");
        }
    }

    // The common frame. The order is connection lock, statement lock, section, clearing of old
    // diagnostics, body, state change, return code; everything is undone in reverse. An exception
    // from the body becomes a diagnostic record and SQL_ERROR and does not reach the caller.
    template <typename TBody>
    SQLRETURN Statement::RunCall(const StatementCallOptions& in_options, TBody&& in_body)
    {
        // The process-wide skip switch affects only calls that ask for the ordinary connection
        // lock. A call with m_alwaysConnectionLock takes it regardless.
        const bool takeConnectionLock =
            in_options.m_alwaysConnectionLock ||
            (in_options.m_connectionLock && !Driver::s_skipConnectionLock.load(std::memory_order_relaxed));
        if (takeConnectionLock)
        {
            m_connection.GetConnectionLock().Enter();
        }
        const std::string stepName = (nullptr == in_options.m_stepName) ? std::string() : std::string(in_options.m_stepName);
        if (nullptr != in_options.m_stepName)
        {
            // The step names bracket the time the lock is held. For SQLCloseCursor they are
            // "GetConnectionLock_SQLCloseCursor" here and "FreeConnectionLock_SQLCloseCursor"
            // before the lock is left.
            Support::StepUtilities::SetStepName(("GetConnectionLock_" + stepName).c_str());
        }
        SQLRETURN result = SQL_ERROR;
        bool threw = false;
        {
            // Declared before the sections and therefore destroyed after them, so the section ends
            // while the statement lock is still held and no other call can slip in between.
            std::optional<ExclusiveLock> statementLock;
            if (in_options.m_takeStatementLock)
            {
                statementLock.emplace(*this);
            }
            // The sections live outside the try block on purpose: the catch handler still runs
            // inside the section. Otherwise a cancel from another thread could find the statement
            // idle and clear the diagnostics while the error is being posted.
            std::optional<CancelableStatementSection> cancelable;
            std::optional<NonCancelableStatementSection> nonCancelable;
            try
            {
                if (in_options.m_cancelable)
                {
                    cancelable.emplace(*this);
                }
                else
                {
                    nonCancelable.emplace(*this);
                }
                if (nullptr != in_options.m_cancelableStep)
                {
                    // Set only after the section is open, so the step name tells that a cancel now
                    // reaches the call.
                    Support::StepUtilities::SetStepName(in_options.m_cancelableStep);
                }
                LogStatementQuietly("TRACE_LOG", [&]() {
                    Support::Impl::LogAndOrTr4ce(
                        m_log, Support::LOG_KIND_FUNCTION_ENTRANCE, true, __FILE__, STATEMENT_NAMESPACE, STATEMENT_CLASS,
                        in_options.m_function, __LINE__, "unused");
                });
                if (in_options.m_clearDiagnostics)
                {
                    // Done after the locks are held, so the records of an earlier call stay
                    // readable until this call really starts. EndTransaction turns it off and
                    // keeps the records already there.
                    m_diagManager.Clear();
                }
                StatementStateResult outcome = in_body();
                // Installed while the section is still open. SQLCancel either sees m_running or
                // waits for the cancel lock, so it cannot replace the state between the body and
                // this line. A null next state changes nothing.
                SetState(std::move(outcome.m_nextState));
                if (in_options.m_warningsOnly)
                {
                    result = m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
                }
                else
                {
                    // Only plain success is raised by a warning. SQL_NO_DATA, SQL_NEED_DATA and
                    // SQL_ERROR pass unchanged, since each tells the application what to do next.
                    result = ((SQL_SUCCESS == outcome.m_result) && m_diagManager.HasWarning()) ? SQL_SUCCESS_WITH_INFO : outcome.m_result;
                }
            }
            catch (...)
            {
                threw = true;
                HandleCurrentException(in_options.m_function);
                result = SQL_ERROR;
            }
        }
        // After an exception the step name is normally left as it was, which shows where the call
        // stopped. SQLMoreResults and SQLPrepareW ask for the free step in that case too.
        if ((nullptr != in_options.m_stepName) && (!threw || in_options.m_freeStepAfterException))
        {
            Support::StepUtilities::SetStepName(("FreeConnectionLock_" + stepName).c_str());
        }
        if (takeConnectionLock)
        {
            m_connection.GetConnectionLock().Leave();
        }
        return result;
    }

    // The calls ------------------------------------------------------------------------------

    SQLRETURN Statement::SQLBindCol(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER in_targetValue,
        SQLLEN in_bufferLength,
        SQLLEN* in_lengthOrIndicator)
    {
        return RunCall(NonCancelable("SQLBindCol"), [&]() {
            try
            {
                m_state->SQLBindCol(in_columnNumber, in_targetType, in_targetValue, in_bufferLength, in_lengthOrIndicator);
            }
            catch (const InvalidCTypeException& exception)
            {
                // The exception type is replaced so that the record gets the diagnostic for an
                // invalid application buffer type, while the text of the original is kept.
                throw ErrorException(Support::DIAG_INVALID_APP_BUFFER_TYPE, exception.GetLocalizableDiagnostic());
            }
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLBindParameter(
        SQLUSMALLINT in_parameterNumber,
        SQLSMALLINT in_inputOutputType,
        SQLSMALLINT in_valueType,
        SQLSMALLINT in_parameterType,
        SQLULEN in_columnSize,
        SQLSMALLINT in_decimalDigits,
        SQLPOINTER in_parameterValue,
        SQLLEN in_bufferLength,
        SQLLEN* in_lengthOrIndicator)
    {
        return RunCall(NonCancelable("SQLBindParameter"), [&]() {
            m_state->SQLBindParameter(
                in_parameterNumber, in_inputOutputType, in_valueType, in_parameterType, in_columnSize, in_decimalDigits,
                in_parameterValue, in_bufferLength, in_lengthOrIndicator);
            return NoStateChange();
        });
    }

    // Does not use RunCall, because it must work while another thread is inside a call. It holds
    // the cancel lock from start to end, so the running call can neither finish its section nor
    // swap its state meanwhile.
    SQLRETURN Statement::SQLCancel()
    {
        CriticalSectionLock cancelLock(m_cancelLock);
        const bool running = m_running;
        try
        {
            // A running or asynchronous call owns the diagnostic records, and clearing them here
            // would lose what it has posted.
            if (!running && !IsAsynchronous())
            {
                m_diagManager.Clear();
            }
            // Set before the state is asked, so CheckAndThrowCanceledOperation in the running call
            // can see the request. The next section clears it.
            m_cancelRequested = true;
            LogStatementQuietly("TRACE_LOG", [&]() {
                Support::Impl::LogAndOrTr4ce(
                    m_log, Support::LOG_KIND_FUNCTION_ENTRANCE, true, __FILE__, STATEMENT_NAMESPACE, STATEMENT_CLASS, "SQLCancel",
                    __LINE__, "unused");
            });
            if (running)
            {
                // The running call owns the state: a replacement is not installed.
                std::unique_ptr<StatementState> ignored = m_state->SQLCancel();
            }
            else if (std::optional<ExclusiveLock> statementLock = ExclusiveLock::TryTake(*this); statementLock.has_value())
            {
                // The lock was only tried, not waited for. Other calls take the statement lock
                // first and the cancel lock second, so waiting here with the cancel lock held
                // could block both threads for good.
                SetState(m_state->SQLCancel());
            }
            else
            {
                // Another thread is inside a call outside any section (SQLGetData reading
                // its column, with the lock or without it): it holds the state, the query
                // manager and the cursor. The cancel takes effect when that call ends.
                m_deferredCancel = true;
            }
            return m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        catch (...)
        {
            // A running call owns the records: the failure is logged, SQL_ERROR says it.
            if (running)
            {
                LogStatementQuietly("ERROR_LOG", [&]() {
                    Support::LogCurrentException(m_log, __FILE__, STATEMENT_NAMESPACE, STATEMENT_CLASS, "SQLCancel", __LINE__);
                });
            }
            else
            {
                HandleCurrentException("SQLCancel");
            }
            return SQL_ERROR;
        }
    }

    SQLRETURN Statement::SQLCloseCursor()
    {
        // Closing the cursor is not cancelable: a cancel from another thread waits until the new
        // state is installed.
        return RunCall(
            {"SQLCloseCursor", "SQLCloseCursor", nullptr, false, true, false, true, false, true},
            [&]() { return NextState(m_state->SQLCloseCursor()); });
    }

    SQLRETURN Statement::SQLColAttributeW(
        SQLUSMALLINT in_columnNumber,
        SQLUSMALLINT in_fieldIdentifier,
        SQLPOINTER out_characterAttribute,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_stringLength,
        SQLLEN* out_numericAttribute)
    {
        return RunCall(Cancelable("SQLColAttributeW", false), [&]() {
            KELVO_LOG_INFO(
                m_log, STATEMENT_NAMESPACE, STATEMENT_CLASS, "FieldIdentifier: %s (%u)",
                StatementLogNames::GetFieldIdentifierName(in_fieldIdentifier), static_cast<unsigned>(in_fieldIdentifier));
            return m_state->SQLColAttributeW(
                in_columnNumber, in_fieldIdentifier, out_characterAttribute, in_bufferLength, out_stringLength, out_numericAttribute);
        });
    }

    SQLRETURN Statement::SQLDescribeColW(
        SQLUSMALLINT in_columnNumber,
        SQLWCHAR* out_columnName,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_nameLength,
        SQLSMALLINT* out_dataType,
        SQLULEN* out_columnSize,
        SQLSMALLINT* out_decimalDigits,
        SQLSMALLINT* out_nullable)
    {
        return RunCall(Cancelable("SQLDescribeColW", true), [&]() {
            m_state->SQLDescribeColW(
                in_columnNumber, out_columnName, in_bufferLength, out_nameLength, out_dataType, out_columnSize, out_decimalDigits,
                out_nullable);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLDescribeParam(
        SQLUSMALLINT in_parameterNumber,
        SQLSMALLINT* out_dataType,
        SQLULEN* out_parameterSize,
        SQLSMALLINT* out_decimalDigits,
        SQLSMALLINT* out_nullable)
    {
        return RunCall(Cancelable("SQLDescribeParam", true), [&]() {
            m_state->SQLDescribeParam(in_parameterNumber, out_dataType, out_parameterSize, out_decimalDigits, out_nullable);
            DSI::ODBCSemantics& semantics = DriverSingleton::GetInstanceUnlocked()->GetSemantics();
            // The driver is told of a size of zero only when the application asked for the size;
            // with a null pointer there is no value to test.
            if ((nullptr != out_parameterSize) && (0 == *out_parameterSize))
            {
                semantics.OnZeroParameterSize(m_dsiStatement.get());
            }
            // The driver's semantics may refine the description; the outputs the
            // application did not ask for take part as zeros and are not written.
            std::int16_t dataType = (nullptr == out_dataType) ? 0 : *out_dataType;
            std::uint64_t parameterSize = (nullptr == out_parameterSize) ? 0 : *out_parameterSize;
            std::int16_t decimalDigits = (nullptr == out_decimalDigits) ? 0 : *out_decimalDigits;
            std::int16_t nullable = (nullptr == out_nullable) ? 0 : *out_nullable;
            // HasRecord is asked first, so a parameter without an IPD record is passed on with
            // null metadata instead of the metadata of a default record.
            const Support::SqlTypeMetadata* const metadata =
                m_ipd->HasRecord(in_parameterNumber) ? &m_ipd->GetRecordOrDefault(in_parameterNumber).GetMetadata() : nullptr;
            semantics.AdjustParameterDescription(
                m_dsiStatement.get(), in_parameterNumber, dataType, parameterSize, decimalDigits, nullable, metadata);
            if (nullptr != out_dataType)
            {
                *out_dataType = dataType;
            }
            if (nullptr != out_parameterSize)
            {
                *out_parameterSize = static_cast<SQLULEN>(parameterSize);
            }
            if (nullptr != out_decimalDigits)
            {
                *out_decimalDigits = decimalDigits;
            }
            if (nullptr != out_nullable)
            {
                *out_nullable = nullable;
            }
            return NoStateChange();
        });
    }

    void Statement::EndTransaction(std::uint8_t in_endKind, bool in_endFlag)
    {
        // The method returns nothing, so the code from RunCall is dropped. A failure is left in
        // the statement's diagnostic records, and records from before the call are kept.
        RunCall(
            {"EndTransaction", nullptr, nullptr, false, false, false, false, false, false},
            [&]() { return m_state->EndTransaction(in_endKind, in_endFlag); });
    }

    SQLRETURN Statement::SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        // The statement's query time-out counts from here: its prepare is part of the call.
        const DSI::DSIExecutingCall executingCall;
        return RunCall(
            {"SQLExectDirectW", nullptr, "SetCancelable_SQLExecDirect", true, false, false, false, false, true}, [&]() {
                // Valid lengths are positive numbers and SQL_NTS, which is -3. So 12 and -3 pass,
                // while 0 and -1 end in the length diagnostic before the state is reached.
                if ((0 == in_length) || ((in_length < 0) && (SQL_NTS != in_length)))
                {
                    throw ErrorException(
                        Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
                }
                return m_state->SQLExecDirectW(in_text, in_length);
            });
    }

    SQLRETURN Statement::SQLExecute()
    {
        // The statement's query time-out counts from here (an earlier SQLPrepare is not part
        // of the call).
        const DSI::DSIExecutingCall executingCall;
        // Rule W is off, so SQL_NEED_DATA and SQL_NO_DATA from the state reach the application as
        // they are.
        return RunCall(
            {"SQLExecute", nullptr, "SetCancelable_SQLExecute", true, false, false, false, false, true},
            [&]() { return m_state->SQLExecute(); });
    }

    SQLRETURN Statement::SQLExtendedFetch(
        SQLUSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN* out_rowCount,
        SQLUSMALLINT* out_rowStatus)
    {
        return RunCall(Cancelable("SQLExtendedFetch", false), [&]() {
            return m_state->SQLExtendedFetch(in_orientation, in_offset, out_rowCount, out_rowStatus);
        });
    }

    SQLRETURN Statement::SQLFetch()
    {
        return RunCall(Cancelable("SQLFetch", false), [&]() { return m_state->SQLFetch(); });
    }

    SQLRETURN Statement::SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset)
    {
        return RunCall(Cancelable("SQLFetchScroll", false), [&]() { return m_state->SQLFetchScroll(in_orientation, in_offset); });
    }

    SQLRETURN Statement::SQLFreeStmt(SQLUSMALLINT in_option)
    {
        return RunCall(
            {"SQLFreeStmt", "SQLFreeStmt", nullptr, false, true, false, true, false, true},
            [&]() { return NextState(m_state->SQLFreeStmt(in_option)); });
    }

    SQLRETURN Statement::SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length)
    {
        return RunCall(NonCancelable("SQLGetCursorNameW"), [&]() {
            m_state->SQLGetCursorNameW(out_name, in_bufferLength, out_length);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLGetData(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        // Held through all of ReadCell, including the deferred cancel at its end, which replaces
        // the state and needs this lock.
        ExclusiveLock statementLock(*this);
        return ReadCell(false, in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
    }

    SQLRETURN Statement::SQLGetDataUnderCallMark(
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        // The call mark keeps the handle's other calls out, so the cell is read without the
        // statement lock, which an application reading every cell would pay for per cell.
        // Not so a cell whose C type the descriptor gives (its records are read under the
        // lock the implicit descriptors share with the statement), nor a cancelable read.
        const bool throughDescriptor = (SQL_ARD_TYPE == in_targetType) || (SQL_C_DEFAULT == in_targetType);
        if (!throughDescriptor && !Driver::s_getDataAsyncCapable.load(std::memory_order_acquire))
        {
            // The mark is left however the read ends: a holder of the lock waits while it is set.
            struct ReaderMark
            {
                std::atomic<std::thread::id>& m_reader;
                ~ReaderMark()
                {
                    // The default thread id means that nobody is reading. Storing it lets a
                    // waiting ExclusiveLock go on.
                    m_reader.store(std::thread::id(), std::memory_order_seq_cst);
                }
            };
            // Stays empty when the read was not tried, so that case cannot be confused with a
            // return code, SQL_ERROR included.
            std::optional<SQLRETURN> read;
            {
                // The mark is set first and the holder count read second; ExclusiveLock does the
                // opposite, raising the count first and then looking for the mark. With
                // sequentially consistent order at least one side sees the other. If both do, the
                // reader backs off and the holder waits for the mark to clear.
                m_lockFreeReader.store(std::this_thread::get_id(), std::memory_order_seq_cst);
                const ReaderMark mark{m_lockFreeReader};
                if (0 == m_exclusiveHolders.load(std::memory_order_seq_cst))
                {
                    read = ReadCell(true, in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
                }
            }
            if (read.has_value())
            {
                // Applied after the mark is left: a holder waiting for this reader holds the lock.
                if (m_deferredCancel.load(std::memory_order_acquire))
                {
                    // ReadCell could not apply the cancel without the statement lock, so the lock
                    // is taken for it here. The value already read is returned whatever the cancel
                    // does.
                    ExclusiveLock statementLock(*this);
                    ApplyDeferredCancel();
                }
                return *read;
            }
            // A holder of the lock is there (a cancel, the connection): the lock is waited for.
        }
        return SQLGetData(in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
    }

    // Reads one column without RunCall's frame. Unless in_lockFree is set the caller must hold the
    // statement lock; with it set the caller must have set the reader mark and found no lock
    // holder.
    SQLRETURN Statement::ReadCell(
        bool in_lockFree,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        std::optional<CancelableStatementSection> cancelable;
        SQLRETURN result = SQL_ERROR;
        try
        {
            // Also tested here because a plain SQLGetData arrives without having looked at the
            // switch. When it is off there is no section: m_running stays false, and a cancel that
            // cannot get the statement becomes a deferred one.
            if (Driver::s_getDataAsyncCapable.load(std::memory_order_acquire))
            {
                cancelable.emplace(*this);
            }
            m_diagManager.Clear();
            if (m_state->HasOpenCursor())
            {
                // The cursor states' rule, applied here without the state's call.
                result = StatementState::GetDataFromCursor(
                    *this, m_state->IsFetched(), in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
            }
            else
            {
                StatementStateResult outcome =
                    m_state->SQLGetData(in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
                // Only the path through the state can bring a new state. With an open cursor the
                // state is left as it is.
                SetState(std::move(outcome.m_nextState));
                result = outcome.m_result;
            }
            if ((SQL_SUCCESS == result) && m_diagManager.HasWarning())
            {
                result = SQL_SUCCESS_WITH_INFO;
            }
        }
        catch (...)
        {
            HandleCurrentException("SQLGetData");
            result = SQL_ERROR;
        }
        // The section ends first, so m_running is false again before a deferred cancel replaces
        // the state.
        cancelable.reset();
        // In lock-free mode the caller does this itself once the reader mark is gone.
        if (!in_lockFree)
        {
            ApplyDeferredCancel();
        }
        return result;
    }

    // Blocks until this thread has the statement alone: first against other lock holders, then
    // against a reader that runs without the lock.
    Statement::ExclusiveLock::ExclusiveLock(Statement& in_statement) : m_statement(&in_statement)
    {
        in_statement.m_statementLock.Enter();
        // Counted after the lock is held and before the mark is read. New lock-free readers now
        // turn away, so the loop below waits for at most the one already reading.
        in_statement.m_exclusiveHolders.fetch_add(1, std::memory_order_seq_cst);
        // A reader without the lock reads one cell, from memory the cursor holds, and
        // takes no lock before it leaves.
        while (in_statement.IsReadByOtherThread())
        {
            std::this_thread::yield();
        }
    }

    // Takes over a lock and a holder count that TryTake has already obtained, so it must not take
    // them a second time.
    Statement::ExclusiveLock::ExclusiveLock(Statement& in_statement, Held) : m_statement(&in_statement)
    {
    }

    Statement::ExclusiveLock::ExclusiveLock(ExclusiveLock&& io_other) noexcept : m_statement(io_other.m_statement)
    {
        // The emptied source releases nothing in its destructor, so lock and count are given back
        // exactly once.
        io_other.m_statement = nullptr;
    }

    Statement::ExclusiveLock::~ExclusiveLock()
    {
        if (nullptr != m_statement)
        {
            // The count goes down before the lock is left, the reverse of how they were taken.
            m_statement->m_exclusiveHolders.fetch_sub(1, std::memory_order_seq_cst);
            m_statement->m_statementLock.Leave();
        }
    }

    // The variant that never waits, made for SQLCancel. It returns an empty optional when another
    // thread holds the lock or is reading without it.
    std::optional<Statement::ExclusiveLock> Statement::ExclusiveLock::TryTake(Statement& in_statement)
    {
        std::optional<ExclusiveLock> taken;
        if (!in_statement.m_statementLock.TryEnter())
        {
            return taken;
        }
        // The count has to be raised before the mark is read, as in the waiting constructor. If a
        // reader is found, both the count and the lock are given back, so a failed try leaves no
        // trace.
        in_statement.m_exclusiveHolders.fetch_add(1, std::memory_order_seq_cst);
        if (in_statement.IsReadByOtherThread())
        {
            in_statement.m_exclusiveHolders.fetch_sub(1, std::memory_order_seq_cst);
            in_statement.m_statementLock.Leave();
            return taken;
        }
        taken.emplace(in_statement, Held{});
        return taken;
    }

    bool Statement::IsReadByOtherThread() const noexcept
    {
        // Loaded once, so both comparisons judge the same value. The thread's own mark does not
        // count, because waiting for it would never end.
        const std::thread::id reader = m_lockFreeReader.load(std::memory_order_seq_cst);
        return (std::thread::id() != reader) && (std::this_thread::get_id() != reader);
    }

    // Carries out a cancel that SQLCancel had to postpone. The caller must hold the statement
    // lock, since the state may be replaced here.
    void Statement::ApplyDeferredCancel() noexcept
    {
        // A cheap test without the cancel lock; most reads have no cancel waiting and leave here.
        if (!m_deferredCancel.load(std::memory_order_acquire))
        {
            return;
        }
        try
        {
            CriticalSectionLock cancelLock(m_cancelLock);
            // Asked again under the lock, because the flag is set and cleared under it and a
            // section may have dropped the request since the first test.
            if (!m_deferredCancel)
            {
                return;
            }
            // Cleared before the state is called, so a cancel that throws is not tried again by
            // the next read.
            m_deferredCancel = false;
            SetState(m_state->SQLCancel());
        }
        catch (...)
        {
            // The ending call has its own outcome: the deferred cancel's failure is logged.
            LogStatementQuietly("ERROR_LOG", [&]() {
                Support::LogCurrentException(m_log, __FILE__, STATEMENT_NAMESPACE, STATEMENT_CLASS, "SQLCancel", __LINE__);
            });
        }
    }

    SQLRETURN Statement::SQLGetStmtAttrW(
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        // Carries the no-data outcome past the frame, whose warnings-only rule can return only
        // success codes or SQL_ERROR.
        bool noData = false;
        const SQLRETURN result = RunCall(NonCancelable("SQLGetStmtAttrW"), [&]() {
            KELVO_LOG_INFO(
                m_log, STATEMENT_NAMESPACE, STATEMENT_CLASS, "Attribute: %s (%ld)", StatementLogNames::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            try
            {
                m_state->SQLGetStmtAttrW(in_attribute, out_value, in_bufferLength, out_length);
            }
            catch (const NoDataException&)
            {
                // Caught inside the body on purpose: if it reached RunCall, it would be posted as
                // an error and end in SQL_ERROR.
                noData = true;
            }
            return NoStateChange();
        });
        return noData ? SQL_NO_DATA : result;
    }

    SQLRETURN Statement::SQLMoreResults()
    {
        // Rule W is off so that the state's SQL_NO_DATA, the sign that no result is left, gets
        // through.
        return RunCall(
            {"SQLMoreResults", "SQLMoreResults", nullptr, true, true, false, false, true, true},
            [&]() { return m_state->SQLMoreResults(); });
    }

    SQLRETURN Statement::SQLNumParams(SQLSMALLINT* out_count)
    {
        return RunCall(Cancelable("SQLNumParams", true), [&]() {
            m_state->SQLNumParams(out_count);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLNumResultCols(SQLSMALLINT* out_count)
    {
        return RunCall(Cancelable("SQLNumResultCols", true), [&]() {
            m_state->SQLNumResultCols(out_count);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLParamData(SQLPOINTER* out_value)
    {
        // SQL_NEED_DATA is the ordinary answer while parameters are still waiting for data, so the
        // state's code must not be replaced by the warnings-only rule.
        return RunCall(
            {"SQLParamData", nullptr, nullptr, true, true, false, false, false, true}, [&]() { return m_state->SQLParamData(out_value); });
    }

    SQLRETURN Statement::SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        return RunCall(
            {"SQLPrepareW", "SQLPrepare", nullptr, true, true, false, false, true, true},
            [&]() { return m_state->SQLPrepareW(in_text, in_length); });
    }

    SQLRETURN Statement::SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator)
    {
        return RunCall(
            {"SQLPutData", nullptr, nullptr, true, true, false, false, false, true},
            [&]() { return m_state->SQLPutData(in_data, in_lengthOrIndicator); });
    }

    SQLRETURN Statement::SQLRowCount(SQLLEN* out_rowCount)
    {
        return RunCall(NonCancelable("SQLRowCount"), [&]() {
            m_state->SQLRowCount(out_rowCount);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length)
    {
        // The connection lock, always, instead of the statement lock: the duplicate check
        // takes the connection's statement-list lock and then this statement's lock, in the
        // order of a disconnect or an end of transaction, which hold the list lock while
        // they reach the statements. The task layer runs one call per handle at a time,
        // and the running flag keeps a cancel from replacing the state meanwhile.
        return RunCall({"SQLSetCursorNameW", nullptr, nullptr, true, false, true, true, false, true, false}, [&]() {
            m_state->SQLSetCursorNameW(in_name, in_length);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType)
    {
        return RunCall(Cancelable("SQLSetPos", false), [&]() { return m_state->SQLSetPos(in_rowNumber, in_operation, in_lockType); });
    }

    SQLRETURN Statement::SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        return RunCall(NonCancelable("SQLSetStmtAttrW"), [&]() {
            KELVO_LOG_INFO(
                m_log, STATEMENT_NAMESPACE, STATEMENT_CLASS, "Attribute: %s (%ld)", StatementLogNames::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            // A retired direct execution is run again only under the attributes it ran under.
            if (HasRetiredQueryManager())
            {
                // A retired manager implies there is no current one, so this passes null over
                // null. SetQueryManager then drops the retired manager and the data engine kept
                // for it.
                SetQueryManager(nullptr);
            }
            m_state->SQLSetStmtAttrW(in_attribute, in_value, in_length);
            return NoStateChange();
        });
    }

    SQLRETURN Statement::ExecuteCatalogFunction(std::int32_t in_functionId, const std::vector<Support::Variant>& in_arguments)
    {
        return RunCall(Cancelable("ExecuteCatalogFunction", false), [&]() {
            return m_state->ExecuteCatalogFunction(in_functionId, in_arguments);
        });
    }

    // Operations of the states and descriptors ------------------------------------------

    void Statement::CheckAndThrowCanceledOperation()
    {
        CriticalSectionLock lock(m_cancelLock);
        // Both flags are needed. m_cancelRequested alone can be left over from a cancel on an idle
        // statement, which the next section clears and which must not fail anything.
        if (m_running && m_cancelRequested)
        {
            throw Support::OperationCanceledException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::OperationCanceled));
        }
    }

    // Takes no lock, so the caller must hold the statement, as OnDescriptorDeleted does. Null,
    // implicit descriptors and descriptors this statement does not use are refused with an
    // exception.
    void Statement::DropDescriptor(Descriptor* in_descriptor)
    {
        if ((nullptr == in_descriptor) || !in_descriptor->IsUserAllocated())
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::DropImplicitAppDesc));
        }
        // One descriptor can serve as both APD and ARD, so the two tests are independent and both
        // roles may fall back to the implicit descriptors in one call.
        bool found = false;
        if (in_descriptor == m_currentAPD)
        {
            in_descriptor->UnregisterListener(*this);
            m_currentAPD = m_apd.get();
            found = true;
        }
        if (in_descriptor == m_currentARD)
        {
            in_descriptor->UnregisterListener(*this);
            m_currentARD = m_ard.get();
            found = true;
        }
        if (!found)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::ExplAppDescNotFound));
        }
    }

    void Statement::OnDescriptorDeleted(Descriptor& in_descriptor)
    {
        ExclusiveLock lock(*this);
        DropDescriptor(&in_descriptor);
    }

    // Replaces the state and reports to the connection what the change means. Null means stay in
    // the current state, so callers can pass on a state operation's result untested.
    void Statement::SetState(std::unique_ptr<StatementState> in_state)
    {
        if (nullptr == in_state)
        {
            return;
        }
        bool cursorBefore = false;
        bool cursorAfter = false;
        bool needDataBefore = false;
        bool needDataAfter = false;
        std::unique_ptr<StatementState> old;
        {
            CriticalSectionLock lock(m_cancelLock);
            // Both states are asked before the swap, while the old one still exists.
            cursorBefore = (nullptr != m_state) && m_state->HasOpenCursor();
            needDataBefore = (nullptr != m_state) && m_state->IsInNeedDataState();
            cursorAfter = in_state->HasOpenCursor();
            needDataAfter = in_state->IsInNeedDataState();
            old = std::move(m_state);
            m_state = std::move(in_state);
            // The old state is destroyed under the lock. SQLCancel calls into the state while
            // holding the same lock, so it cannot be inside the object at this point.
            old.reset();
        }
        // Only a change is reported. Going from an open cursor to none gives one
        // NotifyCursorClosed; going from one cursor state to another gives no call, so opened and
        // closed reports stay paired.
        if (cursorBefore && !cursorAfter)
        {
            m_connection.NotifyCursorClosed();
        }
        else if (!cursorBefore && cursorAfter)
        {
            m_connection.NotifyCursorOpened();
        }
        // The same pairing for need-data: enter and exit are reported on the change alone. The
        // destructor reports the exit for a statement that goes while still in that state.
        if (needDataBefore && !needDataAfter)
        {
            m_connection.OnChildStatementExitingNeedData();
        }
        else if (!needDataBefore && needDataAfter)
        {
            m_connection.OnChildStatementEnteringNeedData();
        }
    }

    // The cancel lock keeps SetState from destroying the state during the question, so callers
    // need not hold the statement lock.
    bool Statement::HasOpenCursor()
    {
        CriticalSectionLock lock(m_cancelLock);
        return (nullptr != m_state) && m_state->HasOpenCursor();
    }

    // Takes ownership of the new manager and drops the retired one in every case. Null clears the
    // statement and lets the data engine go as well; a real manager leaves the engine in place.
    void Statement::SetQueryManager(std::unique_ptr<QueryManager> in_queryManager)
    {
        std::unique_ptr<QueryManager> old;
        std::unique_ptr<QueryManager> retired;
        std::unique_ptr<DSI::IDataEngine> oldEngine;
        {
            CriticalSectionLock lock(m_cancelLock);
            // A new manager is not reusable until MarkDirectPreparation says so, which therefore
            // has to be called after this method.
            m_isDirectPreparation = false;
            retired = std::move(m_retiredQueryManager);
            if (in_queryManager.get() == m_queryManager.get())
            {
                // The caller handed in the manager the statement already owns. Releasing the
                // argument keeps it from deleting that object; for null it does nothing.
                in_queryManager.release();
                // The engine kept for the retired one goes as it would have gone with it.
                if ((nullptr != retired) && (nullptr == m_queryManager))
                {
                    retired.reset();
                    m_dataEngine.reset();
                }
                return;
            }
            old = std::move(m_queryManager);
            m_queryManager = std::move(in_queryManager);
            if (nullptr == m_queryManager)
            {
                oldEngine = std::move(m_dataEngine);
            }
            // The managers are destroyed before the engine they work over. All of it happens under
            // the cancel lock, so a cancel cannot reach a half-destroyed manager.
            old.reset();
            retired.reset();
            oldEngine.reset();
        }
    }

    // Notes that the current manager came from a direct execution of this text and may be kept
    // after its cursor closes. Nothing is noted when there is no engine or the engine does not
    // call the preparation reusable.
    void Statement::MarkDirectPreparation(const kelvo_wstring& in_text)
    {
        if ((nullptr == m_dataEngine) || !m_dataEngine->IsDirectPreparationReusable(in_text))
        {
            return;
        }
        // A copy: the text given may read the application's buffer, which stays only for the
        // call.
        m_directText = in_text;
        // Set after the copy, so a copy that throws does not mark the manager as reusable for a
        // text that was not stored.
        m_isDirectPreparation = true;
    }

    void Statement::RetireQueryManager()
    {
        // The execution's own answer (MarkDirectPreparation, or the resume's) is carried here:
        // whatever changed since is seen by the next execution's resume.
        if (!m_isDirectPreparation || (nullptr == m_queryManager) || (nullptr == m_dataEngine))
        {
            // Not reusable: the manager and the data engine are dropped for good.
            SetQueryManager(nullptr);
            return;
        }
        // What the closed results hold of the server goes now, as it would with the manager.
        if (QueryExecutor* const executor = m_queryManager->GetQueryExecutor(); nullptr != executor)
        {
            executor->ReleaseResults();
        }
        CriticalSectionLock lock(m_cancelLock);
        // The data engine and m_isDirectPreparation stay as they are. ResumeRetiredQueryManager
        // needs the engine, and a resumed manager can be retired again because the flag is still
        // set.
        m_retiredQueryManager = std::move(m_queryManager);
    }

    // Moves the retired manager back instead of preparing the text again. On false nothing has
    // changed, and the caller has to prepare as usual.
    bool Statement::ResumeRetiredQueryManager(const kelvo_wstring& in_text)
    {
        // All conditions must hold: something is retired, no current manager would be overwritten,
        // the engine is still there, the text equals the stored copy, and the engine, asked anew,
        // still calls it reusable.
        if ((nullptr == m_retiredQueryManager) || (nullptr != m_queryManager) || (nullptr == m_dataEngine) ||
            !(in_text == m_directText) || !m_dataEngine->IsDirectPreparationReusable(in_text))
        {
            return false;
        }
        CriticalSectionLock lock(m_cancelLock);
        m_queryManager = std::move(m_retiredQueryManager);
        return true;
    }

    // Makes the engine on first use and keeps it until SetQueryManager drops it. The statement
    // owns it, so a returned pointer must not be used after the managers were cleared.
    DSI::IDataEngine* Statement::GetDataEngine()
    {
        if (nullptr == m_dataEngine)
        {
            m_dataEngine = m_dsiStatement->CreateDataEngine();
        }
        return m_dataEngine.get();
    }

    // Compares with the statement's own APD, not the current one, so the answer does not depend on
    // which descriptor is in use.
    bool Statement::IsImplicitAPD(Descriptor* in_descriptor) const
    {
        return in_descriptor == m_apd.get();
    }

    bool Statement::IsImplicitARD(Descriptor* in_descriptor) const
    {
        return in_descriptor == m_ard.get();
    }

    void Statement::SetAPD(AppDescriptor* in_descriptor)
    {
        KELVO_ASSERT_MSG(nullptr != in_descriptor, "%s", "in_descriptor");
        // When the same descriptor also serves as ARD, the listener stays registered; otherwise
        // its deletion would go unnoticed while the ARD still points at it.
        if (m_currentAPD->IsUserAllocated() && (m_currentAPD != m_currentARD))
        {
            m_currentAPD->UnregisterListener(*this);
        }
        if (in_descriptor->IsUserAllocated())
        {
            in_descriptor->RegisterListener(*this);
        }
        // The statement does not own a user-allocated descriptor. The listener registered above is
        // how it learns of the deletion, through OnDescriptorDeleted.
        m_currentAPD = in_descriptor;
    }

    void Statement::SetARD(AppDescriptor* in_descriptor)
    {
        KELVO_ASSERT_MSG(nullptr != in_descriptor, "%s", "in_descriptor");
        // The mirror of SetAPD: the listener is kept while the APD still uses this descriptor.
        if (m_currentARD->IsUserAllocated() && (m_currentAPD != m_currentARD))
        {
            m_currentARD->UnregisterListener(*this);
        }
        if (in_descriptor->IsUserAllocated())
        {
            in_descriptor->RegisterListener(*this);
        }
        m_currentARD = in_descriptor;
    }

    void Statement::SetCursorName(const kelvo_wstring& in_name)
    {
        // Takes the statement lock itself, because SQLSetCursorNameW runs its body without it.
        ExclusiveLock lock(*this);
        // ODBC reserves both prefixes for generated names such as those of OnHandleSet. "SQL_CUR7"
        // is refused here, "ORDERS1" is accepted.
        if (in_name.StartsWith(kelvo_wstring(u"SQL_CUR")) || in_name.StartsWith(kelvo_wstring(u"SQLCUR")))
        {
            throw ErrorException(Support::DIAG_INVALID_CURSOR_NAME, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CursorNameBeginWithReservedPrefix));
        }
        // The DSI statement goes first: if it throws, m_cursorName keeps the old name.
        m_dsiStatement->SetCursorName(in_name);
        CriticalSectionLock nameLock(m_cursorNameLock);
        m_cursorName = in_name;
    }

    kelvo_wstring Statement::GetCursorName()
    {
        // Only the name lock is taken, so another thread can read the name without waiting for a
        // call that holds the statement.
        CriticalSectionLock lock(m_cursorNameLock);
        return m_cursorName;
    }

    // True when the value cannot be sent in pieces. SQL_INTEGER gives true whatever the C type;
    // SQL_VARCHAR gives false with SQL_C_CHAR or SQL_C_DEFAULT, and true with SQL_C_LONG.
    bool Statement::IsNonStreamableParameter(
        const Support::SqlTypeMetadata& in_parameterMetadata,
        const AppDescriptorRecord& in_appRecord)
    {
        const SQLSMALLINT sqlType = in_parameterMetadata.GetSqlType();
        if (!IsStreamableSqlType(sqlType))
        {
            return true;
        }
        const SQLSMALLINT cType = in_appRecord.GetConciseType();
        return (SQL_C_DEFAULT != cType) && !IsStreamableCType(cType);
    }

    // Interfaces -------------------------------------------------------------------------

    void Statement::OnTaskStarted()
    {
        m_connection.OnChildStatementStartAsync();
    }

    void Statement::OnTaskFinished()
    {
        m_connection.OnChildStatementFinishAsync();
    }

    bool Statement::IsInPreparedState()
    {
        // The cancel lock guards against a state swap during the question, as in HasOpenCursor.
        CriticalSectionLock lock(m_cancelLock);
        return (nullptr != m_state) && m_state->IsInPreparedState();
    }

    bool Statement::IsCustomAttribute(SQLINTEGER in_attribute)
    {
        return m_attributes->IsCustomAttribute(in_attribute);
    }

    Support::AttributeType Statement::GetCustomAttributeType(SQLINTEGER in_attribute)
    {
        return m_attributes->GetCustomAttributeType(in_attribute);
    }

    ITaskConnection& Statement::GetTaskConnection()
    {
        return m_connection;
    }

    bool Statement::IsMetadataId()
    {
        return SQL_TRUE == m_attributes->GetUIntNativeAttribute(SQL_ATTR_METADATA_ID);
    }

    kelvo_wstring Statement::GetFilterForNullCatalog(DSI::DSIMetadataTableId in_catalogFunction, bool in_catalogsOnlyWithCurrent)
    {
        // The second argument is passed on as the escape flag: true asks for the pattern
        // characters in the catalog name to be escaped.
        return CatalogFunctionUtilities::GetFilterForNullCatalog(
            static_cast<std::int32_t>(in_catalogFunction), *this, in_catalogsOnlyWithCurrent);
    }

    bool Statement::UsesBookmarks()
    {
        // Every setting other than SQL_UB_OFF counts as using bookmarks.
        return SQL_UB_OFF != m_attributes->GetUIntNativeAttribute(SQL_ATTR_USE_BOOKMARKS);
    }

    // Tells whether an input value needs conversion before it is sent, which is the case unless
    // both the SQL type and the C type are character or binary. SQL_VARCHAR with SQL_C_CHAR gives
    // false; SQL_VARCHAR with SQL_C_LONG and SQL_INTEGER with SQL_C_CHAR give true.
    bool Statement::NeedsPreConversion(std::uint16_t in_param)
    {
        // Creates the IPD record when the parameter has none yet, so this question can change the
        // descriptor.
        ImplParamDescriptorRecord& ipdRecord = m_ipd->GetOrCreateRecord(in_param);
        const SQLSMALLINT direction = ipdRecord.GetParameterType();
        // Other directions carry no input value, so there is nothing to convert beforehand.
        if ((SQL_PARAM_INPUT != direction) && (SQL_PARAM_INPUT_OUTPUT != direction))
        {
            return false;
        }
        // An input parameter must be bound by now: the APD record is read below and is not created
        // here.
        KELVO_ASSERT_MSG(m_currentAPD->HasRecord(in_param), "%s", "m_records[in_recNumber]");
        const Support::SqlTypeMetadata& sqlMetadata = ipdRecord.GetMetadata();
        const Support::SqlCTypeMetadata& cMetadata = m_currentAPD->GetRecord(in_param).GetCTypeMetadata();
        const bool sqlIsText = sqlMetadata.IsCharacterOrBinaryType();
        // SQL_C_DEFAULT takes its kind from the SQL type, so SQL_VARCHAR with the default needs no
        // conversion, while SQL_INTEGER with the default does.
        const bool cIsText = (SQL_C_DEFAULT == cMetadata.GetCType()) ? sqlIsText : cMetadata.IsCharacterOrBinaryType();
        return !(sqlIsText && cIsText);
    }
}
