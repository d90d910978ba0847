// The ODBC functions the driver library exports. Each is a thin shell: it checks the
// driver state, masks floating-point exceptions and enters a frame. A function that may
// run as a task copies its arguments after the handle into its task kind's Parameters
// record and enters the task frame (DoTask); every other one enters the call frame, where
// the ANSI and wide forms of a function share one operation.

// The ODBC declarations first, with default visibility: the definitions below inherit it,
// while everything else in the library stays hidden.
#pragma GCC visibility push(default)
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#pragma GCC visibility pop

#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/CInterface/CallFrame.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/Task/CallGuards.h"
#include "ODBC/CInterface/CatalogTasks.h"
#include "ODBC/CInterface/ConnectionTasks.h"
#include "ODBC/CInterface/DoTask.h"
#include "ODBC/CInterface/DriverState.h"
#include "ODBC/Task/EventHandlerHelper.h"
#include "ODBC/CInterface/FPExceptionDisabler.h"
#include "ODBC/CInterface/ICallFrame.h"
#include "ODBC/CInterface/StatementTasks.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/Variant.h"

using Kelvo::ODBC::ApiForm;
using Kelvo::ODBC::GetCallFrame;
using Kelvo::ODBC::SQLBrowseConnectTask;
using Kelvo::ODBC::SQLColAttributeTask;
using Kelvo::ODBC::SQLColumnPrivilegesTask;
using Kelvo::ODBC::SQLColumnsTask;
using Kelvo::ODBC::SQLConnectTask;
using Kelvo::ODBC::SQLDescribeColTask;
using Kelvo::ODBC::SQLDescribeParamTask;
using Kelvo::ODBC::SQLDisconnectTask;
using Kelvo::ODBC::SQLDriverConnectTask;
using Kelvo::ODBC::SQLExecDirectTask;
using Kelvo::ODBC::SQLExecuteTask;
using Kelvo::ODBC::SQLFetchScrollTask;
using Kelvo::ODBC::SQLFetchTask;
using Kelvo::ODBC::SQLForeignKeysTask;
using Kelvo::ODBC::SQLGetTypeInfoTask;
using Kelvo::ODBC::SQLMoreResultsTask;
using Kelvo::ODBC::SQLNumParamsTask;
using Kelvo::ODBC::SQLNumResultColsTask;
using Kelvo::ODBC::SQLParamDataTask;
using Kelvo::ODBC::SQLPrepareTask;
using Kelvo::ODBC::SQLPrimaryKeysTask;
using Kelvo::ODBC::SQLProcedureColumnsTask;
using Kelvo::ODBC::SQLProceduresTask;
using Kelvo::ODBC::SQLPutDataTask;
using Kelvo::ODBC::SQLSetConnectAttrTask;
using Kelvo::ODBC::SQLSetPosTask;
using Kelvo::ODBC::SQLSpecialColumnsTask;
using Kelvo::ODBC::SQLStatisticsTask;
using Kelvo::ODBC::SQLTablePrivilegesTask;
using Kelvo::ODBC::SQLTablesTask;

namespace
{
    using Kelvo::ODBC::CInterfaceUtilities;
    using Kelvo::ODBC::DiagManager;
    using Kelvo::ODBC::Driver;
    using Kelvo::ODBC::DriverSingleton;
    using Kelvo::ODBC::DriverState;
    using Kelvo::ODBC::FPExceptionDisabler;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::kelvo_string;

    // These names go into the log records. Some records pass other text in the same places, such
    // as an empty namespace in ReportDiagnosticCut or "<GLOBAL NAMESPACE>" when the exit handler
    // cannot be registered, so searching a log for this namespace alone does not find everything
    // the export layer writes.
    constexpr const char* LOG_NAMESPACE = "Kelvo::ODBC";
    constexpr const char* LOG_CLASS = "CInterface";

    // Fetched anew at each use instead of being kept, because the driver behind the log can be
    // deleted with its last environment and another driver created later. The result can be null,
    // so code that calls a method on it, as ReportDiagnosticCut does, has to test it first.
    Kelvo::Support::ILogger* DriverLog()
    {
        return Kelvo::ODBC::GetDriverLogOrNull();
    }

    /// Writes a log line; a failing logger never stops an export.
    template <typename TLog>
    void SafeLog(const char* in_kind, TLog&& in_log)
    {
        // Callers pass a lambda rather than finished text, so that the arguments of the log call
        // are evaluated inside this try as well. Loading a message or converting a string can
        // throw, and such a failure ends here in a trace line. in_kind serves that trace line
        // only.
        try
        {
            in_log();
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", in_kind);
        }
    }

    /// Posts the exception being handled on the handle's diagnostics, when the handle
    /// names an object: an ErrorException as it is, an allocation failure as HY001
    /// "MemAllocErr", anything else as HY000 "GenErr1" with its description. SQL_ERROR.
    SQLRETURN PostCurrentException(SQLSMALLINT in_handleType, SQLHANDLE in_handle) noexcept
    {
        // Works on the exception in flight, so it has to be called from inside a catch block, as
        // RunExport and DoSQLFreeHandle do; elsewhere there would be no current exception to log
        // or post. The try covers the logging as well as the posting, so a second failure in
        // either cannot replace the SQL_ERROR the application gets.
        try
        {
            KELVO_LOG_CURRENT_EXCEPTION(DriverLog(), LOG_NAMESPACE, LOG_CLASS);
            // HasInstance is asked first, because a failing call can arrive when no driver exists.
            // The pointer is then null and the handle lookup, which needs a driver reference, is
            // skipped.
            Driver* const driver = DriverSingleton::HasInstance() ? DriverSingleton::GetInstanceUnlocked() : nullptr;
            DiagManager* const diagnostics =
                (nullptr == driver) ? nullptr : GetDiagManagerForHandle(*driver, in_handleType, in_handle);
            // Null covers two cases: there is no driver, or type and handle do not lead to an
            // object that keeps diagnostics. The application then learns of the failure from
            // SQL_ERROR alone and finds no record to read.
            if (nullptr == diagnostics)
            {
                return SQL_ERROR;
            }
            diagnostics->PostCurrentException();
        }
        catch (...)
        {
            // The call still ends with SQL_ERROR; only its record is lost (traced).
            KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
        }
        return SQL_ERROR;
    }

    /// The frame of an export after its state check: floating-point exceptions masked for
    /// the call, and no exception leaves it.
    template <typename TBody>
    SQLRETURN RunExport(SQLSMALLINT in_handleType, SQLHANDLE in_handle, TBody&& in_body) noexcept
    {
        // Built before the try, so that the mask also covers PostCurrentException in the catch
        // block and is lifted only once the return value is known. Inside the try it would be
        // destroyed before the handler ran.
        FPExceptionDisabler floatingPointGuard;
        try
        {
            // The body runs to its end before RunExport returns and is not stored. The exports
            // rely on this, since their lambdas capture the parameters by reference.
            return in_body();
        }
        catch (...)
        {
            // in_handleType and in_handle have to describe the same object, because the pair
            // decides whose diagnostics receive the record.
            return PostCurrentException(in_handleType, in_handle);
        }
    }

    /// The export of a function that may run as a task: its arguments after the handle,
    /// in the order the export takes them, are the task kind's Parameters record; the
    /// ANSI and wide forms differ only in their kind (form 0 or 1) and name. The task
    /// frame posts every failure on the handle itself.
    template <typename TaskT>
    SQLRETURN RunTaskExport(
        const char* in_functionName,
        SQLHANDLE in_handle,
        typename TaskT::Parameters in_parameters) noexcept
    {
        // The parameter record depends on TaskT, so TaskT cannot be deduced and each export names
        // it, as in RunTaskExport<SQLFetchTask>. The braced list at the call fills the record by
        // position. Two arguments of the same type that change places still compile, so a change
        // to the order of a Parameters record has to be repeated in the lists of both the ANSI and
        // the wide export.
        FPExceptionDisabler floatingPointGuard;
        // There is no try here, unlike in RunExport. The function is noexcept, so an exception
        // that left DoTask would end the process; DoTask has to turn failures into a return code
        // itself.
        return Kelvo::ODBC::DoTask<TaskT>(in_functionName, in_handle, in_parameters);
    }

    /// The frame of the diagnostic readers: entry and exit records and the end
    /// notification, but no lookup and no start notification. They never post, so a
    /// failure is logged and SQL_ERROR.
    template <typename TBody>
    SQLRETURN RunDiagnosticExport(const char* in_functionName, SQLUSMALLINT in_functionId, TBody&& in_body) noexcept
    {
        // The three locals are destroyed in reverse order: first the end notification, then the
        // exit record, last the floating-point mask. They sit outside the try, so they also span
        // the logging in the catch block, and a reader that fails still produces its notification
        // and exit record.
        FPExceptionDisabler floatingPointGuard;
        Kelvo::ODBC::ProfileLogger profile(in_functionName);
        // The ANSI and wide forms pass the same id: SQLGetDiagRec and SQLGetDiagRecW both use
        // SQL_API_SQLGETDIAGREC. Only the name given to the profile tells the two apart.
        Kelvo::ODBC::EventHandlerHelper events(in_functionId);
        try
        {
            // The handler for this body does not call PostCurrentException, as RunExport's does. A
            // record added while the application is reading diagnostics would change the very list
            // it is walking through.
            return in_body();
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                // The inner try is needed because this runs in a catch block of a noexcept
                // function: an exception from the logger would otherwise end the process.
                Kelvo::Support::LogCurrentException(DriverLog(), __FILE__, "", LOG_CLASS, in_functionName, __LINE__);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
            return SQL_ERROR;
        }
    }

    /// A diagnostic text cut for the application's buffer: a warning in the driver log
    /// with the localized truncation text, never a record (the readers add none).
    /// SQL_SUCCESS becomes SQL_SUCCESS_WITH_INFO.
    SQLRETURN ReportDiagnosticCut(const char* in_functionName) noexcept
    {
        // The whole lookup sits in the lambda, so a message that cannot be loaded or converted
        // costs only the log line. SQL_SUCCESS_WITH_INFO is returned either way, and that code is
        // how the application learns of the cut.
        SafeLog("WARNING_LOG", [in_functionName]() {
            Kelvo::Support::ILogger* const log = DriverLog();
            // Tested before the message is loaded, because the locale of the text is taken from
            // the log itself.
            if (nullptr == log)
            {
                return;
            }
            kelvo_wstring text;
            Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource()->LoadMessage(
                log->GetLocale(), kelvo_wstring(Kelvo::ODBC::MessageKeys::StrRightTruncWarn), Kelvo::Support::ODBC_ERROR, text);
            // The localized text is passed as an argument to "%s" and not as the format, so a
            // percent sign in a translation is printed as it stands.
            KELVO_LOG_WARNING(log, "", LOG_CLASS, "%s", text.GetAsAnsiString().c_str());
        });
        return SQL_SUCCESS_WITH_INFO;
    }

    /// RelaxedErrorReportingDuringUnload: empty or absent is false. Reports failure when the
    /// setting cannot be read.
    bool SetFakeCleanupDuringStaticDestruction()
    {
        try
        {
            const kelvo_string value = Kelvo::Support::KelvoSettingReader::ReadSetting("RelaxedErrorReportingDuringUnload");
            // The empty test comes first, so an absent setting never reaches StringToBool. The
            // flag stored here answers FreeHandleImpl and SQLDisconnect when they are called while
            // the driver is not ready. If reading or parsing throws, SetRelaxedUnload is not
            // called, the flag keeps its earlier value, and AllocateEnvironment takes the false
            // returned as a failed start.
            DriverState::SetRelaxedUnload(!value.empty() && Kelvo::Support::Variant::StringToBool(value));
            return true;
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                Kelvo::Support::LogCurrentException(
                    DriverLog(), __FILE__, "<ANONYMOUS NAMESPACE>", "<NAMESPACE SCOPE>",
                    "SetFakeCleanupDuringStaticDestruction", __LINE__);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
            return false;
        }
    }

    /// Frees a handle of any type. An environment is released by the driver, which hands
    /// itself back with the last one; it is deleted after every use of its log.
    SQLRETURN DoSQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) noexcept
    {
        // Declared outside the inner block on purpose. The block ends first, which destroys events
        // and ends the use of log, and only then is the driver deleted. Declared after events in
        // the same scope, this pointer would be destroyed first, and the end notification would
        // run with the driver already gone.
        std::unique_ptr<Driver> releasedDriver;
        SQLRETURN result = SQL_ERROR;
        {
            Kelvo::ODBC::EventHandlerHelper events(SQL_API_SQLFREEHANDLE);
            // Used without a null test, because both callers arrive with a driver in place:
            // FreeHandleImpl has checked IsReady, and AllocateEnvironment has just created an
            // environment on it. A new caller has to give the same assurance.
            Driver* const driver = DriverSingleton::GetInstanceUnlocked();
            Kelvo::Support::ILogger* const log = driver->GetDriverLog();
            try
            {
                switch (in_handleType)
                {
                    case SQL_HANDLE_ENV:
                        SafeLog("INFO_LOG", [log]() {
                            KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "Freeing environment handle.");
                        });
                        result = driver->FreeEnvironment(in_handle, releasedDriver);
                        // releasedDriver is filled only when the freed environment was the last
                        // one. With two environments open, the first free leaves driver and state
                        // as they are, and the second takes the driver out and sets
                        // STATE_NOT_INITIALIZED, which lets a later SQLAllocHandle create a driver
                        // again. The callers hold the environment lock, so no other thread can
                        // start a driver between these two steps.
                        if (releasedDriver)
                        {
                            DriverState::Set(DriverState::STATE_NOT_INITIALIZED);
                        }
                        break;
                    case SQL_HANDLE_DBC:
                    case SQL_HANDLE_STMT:
                    case SQL_HANDLE_DESC:
                        // Whatever is neither a connection nor a statement gets the descriptor
                        // text. That holds because just these three labels lead here; another
                        // label would need its own message.
                        SafeLog("INFO_LOG", [log, in_handleType]() {
                            KELVO_LOG_INFO(
                                log, LOG_NAMESPACE, LOG_CLASS, "%s",
                                (SQL_HANDLE_DBC == in_handleType)    ? "Freeing connection handle."
                                : (SQL_HANDLE_STMT == in_handleType) ? "Freeing statement handle."
                                                                     : "Freeing descriptor handle.");
                        });
                        // The call frame does the whole work for these types. releasedDriver stays
                        // empty, so neither the driver nor its state changes, and no environment
                        // lock is needed.
                        result = GetCallFrame().FreeHandle(in_handleType, in_handle);
                        break;
                    default:
                        // An unknown handle type ends with SQL_ERROR alone: no log line is written
                        // and no record is posted here, since the value names no kind of object.
                        result = SQL_ERROR;
                        break;
                }
            }
            catch (...)
            {
                result = PostCurrentException(in_handleType, in_handle);
            }
        }
        // Does nothing unless the last environment was freed. Then the driver is deleted here, and
        // the caller's environment lock is still held, so an allocation in another thread waits
        // until the old driver is completely gone.
        releasedDriver.reset();
        return result;
    }

    /// SQLFreeHandle's shell (also SQLFreeStmt with SQL_DROP).
    SQLRETURN FreeHandleImpl(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        // Tested by hand instead of with KELVO_EXPORT_GUARD, because there is a third outcome.
        // With relaxed unload set, a free that arrives while the driver is not ready returns
        // SQL_SUCCESS without looking at the handle, so an application that frees its handles
        // during process exit sees no error. Without the setting the call is reported as not
        // ready.
        if (!DriverState::IsReady())
        {
            if (DriverState::IsRelaxedUnload())
            {
                return SQL_SUCCESS;
            }
            return DriverState::ReportNotReady(__FILE__, "SQLFreeHandle_IMPL", __LINE__);
        }
        FPExceptionDisabler floatingPointGuard;
        // Only environments take the lock. Freeing the last one deletes the driver and resets the
        // driver state, and AllocateEnvironment does the reverse under the same lock. Connections,
        // statements and descriptors touch neither, so their frees do not wait for one another
        // here.
        if (SQL_HANDLE_ENV == in_handleType)
        {
            Kelvo::Support::CriticalSectionLock lock(DriverState::GetEnvironmentLock());
            return DoSQLFreeHandle(in_handleType, in_handle);
        }
        return DoSQLFreeHandle(in_handleType, in_handle);
    }

    /// The first-environment sequence: creates the driver when none exists, allocates the
    /// environment, and makes the driver ready once the exit handler is in place. Nothing
    /// is left behind on failure.
    SQLRETURN AllocateEnvironment(SQLHANDLE in_inputHandle, SQLHANDLE* out_handle) noexcept
    {
        // Tested before the lock is taken and before a driver is created, so a null output pointer
        // has no side effects. After this test the output is set to null, and each failing path
        // leaves it null, so the application does not find a stale handle in it.
        if (nullptr == out_handle)
        {
            return SQL_ERROR;
        }
        *out_handle = nullptr;
        // The state has to be read after the lock is taken. SQLAllocHandle looked at it earlier,
        // but without the lock, so two threads may both have seen STATE_NOT_INITIALIZED. The first
        // one through creates the driver and sets STATE_READY; the second then reads STATE_READY,
        // gets creates as false, and only adds an environment.
        Kelvo::Support::CriticalSectionLock lock(DriverState::GetEnvironmentLock());
        const bool creates = (DriverState::STATE_NOT_INITIALIZED == DriverState::Get());
        Driver* driver = nullptr;
        // Unless kept, a driver this call created is taken back and deleted on every way out.
        Kelvo::ODBC::DriverCreationGuard createdDriver(creates);
        try
        {
            // May create the driver and run its initialisation, unlike GetInstanceUnlocked, which
            // this code uses where a driver is known to exist. It has a try of its own because the
            // later handler works with a driver that came up.
            driver = DriverSingleton::GetInstance();
        }
        catch (...)
        {
            // Initialisation failed; it has reported why and left no driver.
            return SQL_ERROR;
        }
        try
        {
            // Without a log there is nowhere to record the reason, so it goes to standard error. A
            // driver created by this call is then taken back by the guard, and the next attempt
            // starts afresh.
            if (nullptr == driver->GetDriverLog())
            {
                Kelvo::Support::Platform::LogToStdErr(
                    "[ODBC] Failed to initialize IDriver log, check that a non-null log is being returned for your "
                    "IDriver instance.");
                return SQL_ERROR;
            }
            Kelvo::Support::ILogger* const log = driver->GetDriverLog();
            // Read only by the call that creates the driver, so the choice holds until the last
            // environment is freed and a driver is created again. A true setting gives
            // SetEnabled(false). The FPExceptionDisabler that SQLAllocHandle built for this very
            // call already exists by the time the setting is read.
            if (creates)
            {
                const kelvo_string skip = Kelvo::Support::KelvoSettingReader::ReadSetting("SkipFPExceptionDisable");
                const bool skipDisable = Kelvo::Support::Variant::StringToBool(skip);
                FPExceptionDisabler::SetEnabled(!skipDisable);
                if (skipDisable)
                {
                    SafeLog("INFO_LOG", [log]() {
                        KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "FPExceptionDisabler disabled by config.");
                    });
                }
            }
            SafeLog("INFO_LOG", [log]() {
                KELVO_LOG_INFO(log, LOG_NAMESPACE, LOG_CLASS, "%s", "Allocating environment handle.");
            });
            // An environment has no parent, so the input handle has to be null. The test comes
            // after the driver has been created, because the refusal is written to the driver's
            // log. On a first call the guard then removes that driver again.
            if (nullptr != in_inputHandle)
            {
                SafeLog("ERROR_LOG", [log]() {
                    KELVO_LOG_ERROR(log, LOG_NAMESPACE, LOG_CLASS, "%s", "Invalid non-null handle.");
                });
                return SQL_INVALID_HANDLE;
            }
            // The code is kept until the start is complete, so a SQL_SUCCESS_WITH_INFO from
            // creating the environment still reaches the application. SQL_SUCCEEDED accepts it as
            // well as SQL_SUCCESS.
            const SQLRETURN result = driver->CreateEnvironment(out_handle, &Kelvo::ODBC::MakeEnvironment);
            if (!SQL_SUCCEEDED(result))
            {
                *out_handle = nullptr;
                return result;
            }
            // The driver was already running. Its unload setting, exit handler and ready state
            // were dealt with by the call that created it and must not be set up a second time.
            if (!creates)
            {
                createdDriver.Keep();
                return result;
            }
            // The steps are ordered so that STATE_READY comes last. Until then the state check of
            // the other exports turns threads away, and none can use a driver whose unload setting
            // is unknown or which has no exit handler. If the setting cannot be read, the && below
            // skips the registration, so no handler is registered for a start that is about to be
            // undone.
            bool ready = SetFakeCleanupDuringStaticDestruction();
            if (ready && !DriverState::RegisterExitHandler())
            {
                SafeLog("ERROR_LOG", [log]() {
                    KELVO_LOG_ERROR(log, "<GLOBAL NAMESPACE>", "<NAMESPACE SCOPE>", "%s", "atexit() failed:");
                });
                KELVO_TRACE(1, "%s", "atexit() failed:");
                ready = false;
            }
            if (ready)
            {
                // State and Keep belong together. With STATE_READY set but the guard not kept, the
                // driver would be removed on return while the other exports took it to be ready.
                DriverState::Set(DriverState::STATE_READY);
                createdDriver.Keep();
                return result;
            }
            // Calls DoSQLFreeHandle and not FreeHandleImpl. The state is not ready yet, so
            // FreeHandleImpl would refuse, or, if relaxed unload has just been set, return
            // SQL_SUCCESS and free nothing. The environment lock it would take is already held
            // here. As this is the driver's first environment, freeing it also releases the
            // driver.
            const SQLRETURN undone = DoSQLFreeHandle(SQL_HANDLE_ENV, *out_handle);
            KELVO_ASSERT_MSG(
                SQL_SUCCEEDED(undone), "%s", "SQL_SUCCEEDED(DoSQLFreeHandle(SQL_HANDLE_ENV, *OutputHandle))");
            *out_handle = nullptr;
            return SQL_ERROR;
        }
        catch (...)
        {
            // No environment handle to post on: SQL_ERROR alone reports the failure.
            KELVO_TRACE(1, "Exception thrown during %s", "SQLAllocHandle(SQL_HANDLE_ENV)");
            *out_handle = nullptr;
            // Any other state means that the driver is in use: either this call was adding an
            // environment to a running driver, or the exception came after STATE_READY was set.
            // Taking the driver back would pull it from under other callers. In the remaining case
            // the start was incomplete, and the guard removes it.
            if (DriverState::STATE_NOT_INITIALIZED != DriverState::Get())
            {
                createdDriver.Keep();
            }
            return SQL_ERROR;
        }
    }

    /// The ANSI form of a diagnostic text: the wide text in full, then copied as ANSI,
    /// cut between characters. Returns whether it was cut.
    bool CopyWideAsAnsi(
        const std::vector<SQLWCHAR>& in_wide,
        SQLSMALLINT in_wideLength,
        SQLCHAR* out_buffer,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        // The two lengths have different units. in_wideLength counts SQLWCHAR units, or is SQL_NTS
        // for text that ends at its null; in_bufferLength and *out_length count ANSI bytes. If the
        // application's encoding is UTF-8, one wide unit can take three bytes, so 10 units may
        // need 30 bytes and a buffer of 20 cuts the text.
        bool truncated = false;
        if (nullptr != out_buffer)
        {
            Kelvo::ODBC::CopySQLWCHARAsAnsi(
                in_wide.data(), in_wideLength, reinterpret_cast<char*>(out_buffer), in_bufferLength, out_length, false,
                kelvo_wstring::GetAppCharEncoding(), &truncated);
        }
        else if (nullptr != out_length)
        {
            // Without a buffer only the length is wanted, and it is known only after converting
            // the whole text, because the number of bytes per character varies. The result stays
            // false: nothing was copied, so nothing was cut. With both pointers null the function
            // does nothing.
            kelvo_wstring text;
            CInterfaceUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(
                in_wide.data(), in_wideLength, false, text, false);
            // The size is a std::size_t, while the output is a SQLSMALLINT that ends at 32767. A
            // text of 40000 bytes would wrap to a negative length without the cap.
            const std::size_t length = text.GetAsAnsiString().size();
            *out_length = Kelvo::ODBC::CapOutputLength(static_cast<std::int64_t>(length));
        }
        return truncated;
    }
}

// Handles and diagnostics: the export layer's own -------------------------------------------

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle)
{
    // An environment cannot pass through KELVO_EXPORT_GUARD like the other types, since this is
    // the call that takes the driver from not initialized to ready and has to be let in before
    // that. Other states are refused, and so is a fresh start once the static objects are
    // destroyed, because a new driver could no longer rely on them.
    if (SQL_HANDLE_ENV == HandleType)
    {
        // Read once into a local, so that both tests judge the same value even if another thread
        // changes the state in between. AllocateEnvironment reads it again under the lock for the
        // real decision.
        const std::int32_t state = DriverState::Get();
        const bool mayStart =
            (DriverState::STATE_NOT_INITIALIZED == state) && !DriverState::AreStaticsDestroyed();
        if ((DriverState::STATE_READY != state) && !mayStart)
        {
            return DriverState::ReportNotReady(__FILE__, "SQLAllocHandle", __LINE__);
        }
        FPExceptionDisabler floatingPointGuard;
        return AllocateEnvironment(InputHandle, OutputHandle);
    }
    KELVO_EXPORT_GUARD("SQLAllocHandle");
    // Names the type of InputHandle, not of the handle to be created: a connection is allocated on
    // an environment, a statement or descriptor on a connection. An unknown HandleType also falls
    // to SQL_HANDLE_DBC and is left to the call frame to judge.
    const SQLSMALLINT parentType = (SQL_HANDLE_DBC == HandleType) ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
    return RunExport(parentType, InputHandle, [&]() {
        return GetCallFrame().SQLAllocHandle(HandleType, InputHandle, OutputHandle);
    });
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle)
{
    return FreeHandleImpl(HandleType, Handle);
}

// SQL_DROP frees the statement itself, so it takes the path of SQLFreeHandle, including its
// SQL_SUCCESS answer under relaxed unload; a not-ready report and the notification then carry that
// function's name. Options such as SQL_CLOSE or SQL_UNBIND keep the handle, need a ready driver
// and enter the call frame unchecked.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option)
{
    if (SQL_DROP == Option)
    {
        return FreeHandleImpl(SQL_HANDLE_STMT, StatementHandle);
    }
    KELVO_EXPORT_GUARD("SQLFreeStmt");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() {
        return GetCallFrame().SQLFreeStmt(StatementHandle, Option);
    });
}

// The relaxed test has to stand before the guard, which would otherwise answer for a driver that
// is not ready. Nothing is disconnected in that case. An application usually disconnects before it
// frees the connection, so this call gives the same answer as the frees that follow it.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle)
{
    if (!DriverState::IsReady() && DriverState::IsRelaxedUnload())
    {
        return SQL_SUCCESS;
    }
    KELVO_EXPORT_GUARD("SQLDisconnect");
    return RunTaskExport<SQLDisconnectTask>("SQLDisconnect", ConnectionHandle, {});
}

// Transactions end on an environment or a connection. Another type, for example SQL_HANDLE_STMT,
// is logged and refused with SQL_INVALID_HANDLE before the call frame is entered, so the type that
// RunExport would use to find the diagnostics is one of these two.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType)
{
    KELVO_EXPORT_GUARD("SQLEndTran");
    if ((SQL_HANDLE_ENV != HandleType) && (SQL_HANDLE_DBC != HandleType))
    {
        CInterfaceUtilities::LogInvalidHandle(0, "SQLEndTran");
        return SQL_INVALID_HANDLE;
    }
    return RunExport(HandleType, Handle, [&]() { return GetCallFrame().SQLEndTran(HandleType, Handle, {CompletionType}); });
}

// Unlike SQLEndTran, this one does not test HandleType. The value goes to the call frame as given,
// and if an exception leaves the body it also picks the diagnostics to post on.
SQLRETURN SQL_API SQLCancelHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle)
{
    KELVO_EXPORT_GUARD("SQLCancelHandle");
    return RunExport(HandleType, InputHandle, [&]() { return GetCallFrame().SQLCancelHandle(HandleType, InputHandle); });
}

// The wide form needs no buffers of its own: DoGetDiagRecW writes straight into the application's.
// The function name is passed twice, to the frame and to the worker, because the ANSI form calls
// the same worker under its own name.
SQLRETURN SQL_API SQLGetDiagRecW(
    SQLSMALLINT fHandleType,
    SQLHANDLE handle,
    SQLSMALLINT iRecord,
    SQLWCHAR* szSqlState,
    SQLINTEGER* pfNativeError,
    SQLWCHAR* szErrorMsg,
    SQLSMALLINT cbErrorMsgMax,
    SQLSMALLINT* pcbErrorMsg)
{
    KELVO_EXPORT_GUARD("SQLGetDiagRecW");
    return RunDiagnosticExport("SQLGetDiagRecW", SQL_API_SQLGETDIAGREC, [&]() {
        return CInterfaceUtilities::DoGetDiagRecW(
            fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg,
            "SQLGetDiagRecW");
    });
}

SQLRETURN SQL_API SQLGetDiagRec(
    SQLSMALLINT HandleType,
    SQLHANDLE Handle,
    SQLSMALLINT RecNumber,
    SQLCHAR* Sqlstate,
    SQLINTEGER* NativeError,
    SQLCHAR* MessageText,
    SQLSMALLINT BufferLength,
    SQLSMALLINT* TextLength)
{
    KELVO_EXPORT_GUARD("SQLGetDiagRec");
    return RunDiagnosticExport("SQLGetDiagRec", SQL_API_SQLGETDIAGREC, [&]() -> SQLRETURN {
        // A negative length is an error only when there is a buffer it could describe. With a null
        // MessageText it is ignored and counted as 0 below. No record explains the SQL_ERROR,
        // since a diagnostic reader does not post.
        if ((nullptr != MessageText) && (BufferLength < 0))
        {
            return SQL_ERROR;
        }
        // The wide text in full (sized from the ANSI buffer, grown when longer), so that
        // the ANSI length is exact and the cut falls between characters.
        std::vector<SQLWCHAR> state(6, 0);
        // A BufferLength of 10 gives 11 units, room for 10 characters and the null. A text of 10
        // characters is then complete after one read, while one of 25 needs the second read below.
        // A call that only asks for the length has one unit, so any text that is not empty takes
        // both reads.
        std::vector<SQLWCHAR> text(static_cast<std::size_t>(std::max<SQLSMALLINT>(BufferLength, 0)) + 1, 0);
        SQLSMALLINT wideLength = 0;
        SQLRETURN result = CInterfaceUtilities::DoGetDiagRecW(
            HandleType, Handle, RecNumber, state.data(), NativeError, text.data(),
            static_cast<SQLSMALLINT>(text.size()), &wideLength, "SQLGetDiagRec");
        // SQL_SUCCEEDED accepts just 0 and 1, so SQL_NO_DATA, which is 100 and marks the end of
        // the records, leaves here too. Sqlstate, MessageText and TextLength are then left
        // unwritten.
        if (!SQL_SUCCEEDED(result))
        {
            return result;
        }
        // The length does not count the null, hence >= and not >: with 11 units, a length of 11
        // leaves no room for it. A length of 25 gives 26 units, and the second read then fits.
        // That read fetches the same record, so state and NativeError are simply written again.
        if (static_cast<std::size_t>(wideLength) >= text.size())
        {
            text.assign(static_cast<std::size_t>(wideLength) + 1, 0);
            result = CInterfaceUtilities::DoGetDiagRecW(
                HandleType, Handle, RecNumber, state.data(), NativeError, text.data(),
                static_cast<SQLSMALLINT>(text.size()), &wideLength, "SQLGetDiagRec");
            if (!SQL_SUCCEEDED(result))
            {
                return result;
            }
        }
        if (nullptr != Sqlstate)
        {
            // The application passes no size for this buffer; ODBC fixes it at six, five
            // characters and the null. SQL_NTS works because the vector was filled with zeros and
            // so is terminated. The result is ignored, as five plain characters and the null fit
            // exactly.
            CopyWideAsAnsi(state, SQL_NTS, Sqlstate, 6, nullptr);
        }
        // With a null MessageText this fills TextLength and returns false, so the application can
        // ask for the size first and call again with a large enough buffer. The final code rests
        // on this ANSI copy alone: a SQL_SUCCESS_WITH_INFO from a wide read concerned the private
        // buffer and is dropped.
        const bool truncated = CopyWideAsAnsi(text, wideLength, MessageText, BufferLength, TextLength);
        return truncated ? ReportDiagnosticCut("SQLGetDiagRec") : SQL_SUCCESS;
    });
}

// rgbDiagInfo is untyped, and fDiagField decides whether it receives a number or a string. For
// strings the lengths count bytes and not characters, which the ANSI form has to allow for when it
// uses the same worker.
SQLRETURN SQL_API SQLGetDiagFieldW(
    SQLSMALLINT fHandleType,
    SQLHANDLE handle,
    SQLSMALLINT iRecord,
    SQLSMALLINT fDiagField,
    SQLPOINTER rgbDiagInfo,
    SQLSMALLINT cbDiagInfoMax,
    SQLSMALLINT* pcbDiagInfo)
{
    KELVO_EXPORT_GUARD("SQLGetDiagFieldW");
    return RunDiagnosticExport("SQLGetDiagFieldW", SQL_API_SQLGETDIAGFIELD, [&]() {
        return CInterfaceUtilities::DoGetDiagFieldW(
            fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax, pcbDiagInfo, "SQLGetDiagFieldW");
    });
}

SQLRETURN SQL_API SQLGetDiagField(
    SQLSMALLINT HandleType,
    SQLHANDLE Handle,
    SQLSMALLINT RecNumber,
    SQLSMALLINT DiagIdentifier,
    SQLPOINTER DiagInfo,
    SQLSMALLINT BufferLength,
    SQLSMALLINT* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetDiagField");
    return RunDiagnosticExport("SQLGetDiagField", SQL_API_SQLGETDIAGFIELD, [&]() -> SQLRETURN {
        // Fields that are not strings look the same in both forms, so they go to the wide worker
        // with the application's own pointer. BufferLength is passed on unjudged, because ODBC
        // lets an application give a negative marker such as SQL_IS_INTEGER for them.
        if (!CInterfaceUtilities::IsStringDiagField(DiagIdentifier))
        {
            return CInterfaceUtilities::DoGetDiagFieldW(
                HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength, "SQLGetDiagField");
        }
        // Reached for string fields only, and applied even when DiagInfo is null. It has to come
        // before the vector is sized: a length of -2 cast to std::size_t would ask for an enormous
        // buffer.
        if (BufferLength < 0)
        {
            return SQL_ERROR;
        }
        // DoGetDiagFieldW takes its buffer size in bytes, while the vector counts units. The
        // result is capped because the product can pass the range of SQLSMALLINT: 20001 units of 2
        // bytes are 40002 bytes, beyond 32767.
        const auto bytes = [](std::size_t in_units) {
            return Kelvo::ODBC::CapOutputLength(static_cast<std::int64_t>(in_units * sizeof(SQLWCHAR)));
        };
        std::vector<SQLWCHAR> text(static_cast<std::size_t>(BufferLength) + 1, 0);
        SQLSMALLINT wideBytes = 0;
        SQLRETURN result = CInterfaceUtilities::DoGetDiagFieldW(
            HandleType, Handle, RecNumber, DiagIdentifier, text.data(), bytes(text.size()), &wideBytes, "SQLGetDiagField");
        if (!SQL_SUCCEEDED(result) || (SQL_NO_DATA == result))
        {
            return result;
        }
        // Turns the reported bytes back into units before comparing. With a 2-byte SQLWCHAR and a
        // BufferLength of 20, the first read offers 21 units, or 42 bytes. A text of 30 characters
        // reports 60 bytes, which is 30 units and does not fit, so the buffer grows to 31 units
        // and the second read offers 62 bytes.
        const std::size_t wideUnits = static_cast<std::size_t>(wideBytes) / sizeof(SQLWCHAR);
        if (wideUnits >= text.size())
        {
            text.assign(wideUnits + 1, 0);
            result = CInterfaceUtilities::DoGetDiagFieldW(
                HandleType, Handle, RecNumber, DiagIdentifier, text.data(), bytes(text.size()), &wideBytes,
                "SQLGetDiagField");
            if (!SQL_SUCCEEDED(result))
            {
                return result;
            }
        }
        // From here on the lengths are ANSI bytes again: BufferLength is the application's own
        // size, and StringLength receives the converted length, not the wide byte count held in
        // wideBytes.
        const bool truncated = CopyWideAsAnsi(
            text, static_cast<SQLSMALLINT>(wideUnits), static_cast<SQLCHAR*>(DiagInfo), BufferLength, StringLength);
        return truncated ? ReportDiagnosticCut("SQLGetDiagField") : SQL_SUCCESS;
    });
}

// Everything else enters the call frame -----------------------------------------------------

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
{
    // In ODBC, TargetValue and StrLen_or_Ind are deferred: a later fetch writes through them, so
    // the application has to keep them valid after this call has returned.
    KELVO_EXPORT_GUARD("SQLBindCol");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLBindCol(StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind); });
}

// The value and length pointers are deferred here as well. They are read when the statement is
// executed, so what they point to at the time of this call does not matter.
SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue)
{
    KELVO_EXPORT_GUARD("SQLBindParameter");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLBindParameter(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue); });
}

// The code from the task frame is returned unchanged. This matters for SQL_NEED_DATA, which tells
// the application to call again with more of the connection string and is not a failure.
SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut)
{
    KELVO_EXPORT_GUARD("SQLBrowseConnect");
    return RunTaskExport<SQLBrowseConnectTask<0>>("SQLBrowseConnect", hdbc, {szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut});
}

SQLRETURN SQL_API SQLBrowseConnectW(SQLHDBC hdbc, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut)
{
    KELVO_EXPORT_GUARD("SQLBrowseConnectW");
    return RunTaskExport<SQLBrowseConnectTask<1>>("SQLBrowseConnectW", hdbc, {szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut});
}

// Enters the call frame and not the task frame, since its purpose is to reach a statement whose
// own call may still be running, either as a task or in another thread.
SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle)
{
    KELVO_EXPORT_GUARD("SQLCancel");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLCancel(StatementHandle); });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle)
{
    KELVO_EXPORT_GUARD("SQLCloseCursor");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLCloseCursor(StatementHandle); });
}

// The record holds the output pointers, not the buffers behind them. If the function runs as a
// task, results are written after this call has returned, so the application has to keep the
// buffers in place until the function is reported complete.
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength, SQLLEN* NumericAttribute)
{
    KELVO_EXPORT_GUARD("SQLColAttribute");
    return RunTaskExport<SQLColAttributeTask<0>>("SQLColAttribute", StatementHandle, {ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength, StringLength, NumericAttribute});
}

// pCharAttr is an SQLPOINTER in both forms, so the compiler cannot notice a wrong form here. The
// template argument 1 is what marks the text as wide; with 0 this would still compile.
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField, SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr)
{
    KELVO_EXPORT_GUARD("SQLColAttributeW");
    return RunTaskExport<SQLColAttributeTask<1>>("SQLColAttributeW", hstmt, {iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr});
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    KELVO_EXPORT_GUARD("SQLColumnPrivileges");
    return RunTaskExport<SQLColumnPrivilegesTask<0>>("SQLColumnPrivileges", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName, cbColumnName});
}

SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    KELVO_EXPORT_GUARD("SQLColumnPrivilegesW");
    return RunTaskExport<SQLColumnPrivilegesTask<1>>("SQLColumnPrivilegesW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName, cbColumnName});
}

// Names and lengths go on in pairs, unread. A null pointer, an empty name and the length SQL_NTS
// mean different things to a catalog function, so the shell must not replace one by another.
SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4)
{
    KELVO_EXPORT_GUARD("SQLColumns");
    return RunTaskExport<SQLColumnsTask<0>>("SQLColumns", StatementHandle, {CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, ColumnName, NameLength4});
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    KELVO_EXPORT_GUARD("SQLColumnsW");
    return RunTaskExport<SQLColumnsTask<1>>("SQLColumnsW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName, cbColumnName});
}

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication, SQLSMALLINT NameLength3)
{
    KELVO_EXPORT_GUARD("SQLConnect");
    return RunTaskExport<SQLConnectTask<0>>("SQLConnect", ConnectionHandle, {ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3});
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID, SQLSMALLINT cbUID, SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr)
{
    KELVO_EXPORT_GUARD("SQLConnectW");
    return RunTaskExport<SQLConnectTask<1>>("SQLConnectW", hdbc, {szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr});
}

// Two handles are involved, and an exception is posted on the target, the descriptor being
// changed. An application that reads diagnostics from the source does not find it there.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC SourceDescHandle, SQLHDESC TargetDescHandle)
{
    KELVO_EXPORT_GUARD("SQLCopyDesc");
    return RunExport(SQL_HANDLE_DESC, TargetDescHandle, [&]() { return GetCallFrame().SQLCopyDesc(SourceDescHandle, TargetDescHandle); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType, SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable)
{
    KELVO_EXPORT_GUARD("SQLDescribeCol");
    return RunTaskExport<SQLDescribeColTask<0>>("SQLDescribeCol", StatementHandle, {ColumnNumber, ColumnName, BufferLength, NameLength, DataType, ColumnSize, DecimalDigits, Nullable});
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName, SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    KELVO_EXPORT_GUARD("SQLDescribeColW");
    return RunTaskExport<SQLDescribeColTask<1>>("SQLDescribeColW", hstmt, {icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable});
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbParamDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable)
{
    KELVO_EXPORT_GUARD("SQLDescribeParam");
    return RunTaskExport<SQLDescribeParamTask>("SQLDescribeParam", hstmt, {ipar, pfSqlType, pcbParamDef, pibScale, pfNullable});
}

// Window handle first and completion mode last, around the same five string arguments that
// SQLBrowseConnect takes. The list follows this function's signature, so it cannot be copied from
// the other export.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion)
{
    KELVO_EXPORT_GUARD("SQLDriverConnect");
    return RunTaskExport<SQLDriverConnectTask<0>>("SQLDriverConnect", hdbc, {hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion});
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion)
{
    KELVO_EXPORT_GUARD("SQLDriverConnectW");
    return RunTaskExport<SQLDriverConnectTask<1>>("SQLDriverConnectW", hdbc, {hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion});
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    KELVO_EXPORT_GUARD("SQLExecDirect");
    return RunTaskExport<SQLExecDirectTask<0>>("SQLExecDirect", StatementHandle, {StatementText, TextLength});
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    KELVO_EXPORT_GUARD("SQLExecDirectW");
    return RunTaskExport<SQLExecDirectTask<1>>("SQLExecDirectW", hstmt, {szSqlStr, cbSqlStr});
}

// Empty braces build a Parameters record without arguments. It is still passed, so that functions
// without arguments use the same frame as those that have them.
SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle)
{
    KELVO_EXPORT_GUARD("SQLExecute");
    return RunTaskExport<SQLExecuteTask>("SQLExecute", StatementHandle, {});
}

// Enters the call frame, while SQLFetch and SQLFetchScroll enter the task frame, so it does not
// take the route of a function that may run as a task.
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus)
{
    KELVO_EXPORT_GUARD("SQLExtendedFetch");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLExtendedFetch(hstmt, fFetchType, irow, pcrow, rgfRowStatus); });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle)
{
    KELVO_EXPORT_GUARD("SQLFetch");
    return RunTaskExport<SQLFetchTask>("SQLFetch", StatementHandle, {});
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset)
{
    KELVO_EXPORT_GUARD("SQLFetchScroll");
    return RunTaskExport<SQLFetchScrollTask>("SQLFetchScroll", StatementHandle, {FetchOrientation, FetchOffset});
}

// The primary key names come first, then the foreign key names. All six have the same type, so
// swapping the groups would compile and silently reverse the relation being asked about.
SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName, SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName, SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName, SQLSMALLINT cbFkTableName)
{
    KELVO_EXPORT_GUARD("SQLForeignKeys");
    return RunTaskExport<SQLForeignKeysTask<0>>("SQLForeignKeys", hstmt, {szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName});
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLWCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLWCHAR* szPkTableName, SQLSMALLINT cbPkTableName, SQLWCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLWCHAR* szFkSchemaName, SQLSMALLINT cbFkSchemaName, SQLWCHAR* szFkTableName, SQLSMALLINT cbFkTableName)
{
    KELVO_EXPORT_GUARD("SQLForeignKeysW");
    return RunTaskExport<SQLForeignKeysTask<1>>("SQLForeignKeysW", hstmt, {szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName});
}

// In the call frame the form is an ordinary argument, not a template argument as with the tasks.
// Value is untyped, so API_ANSI is what says how a string attribute is to be written.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetConnectAttr");
    return RunExport(SQL_HANDLE_DBC, ConnectionHandle, [&]() { return GetCallFrame().SQLGetConnectAttr(ApiForm::API_ANSI, ConnectionHandle, Attribute, Value, BufferLength, StringLength); });
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    KELVO_EXPORT_GUARD("SQLGetConnectAttrW");
    return RunExport(SQL_HANDLE_DBC, hdbc, [&]() { return GetCallFrame().SQLGetConnectAttr(ApiForm::API_WIDE, hdbc, fAttribute, rgbValue, cbValueMax, pcbValue); });
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength)
{
    KELVO_EXPORT_GUARD("SQLGetCursorName");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLGetCursorName(ApiForm::API_ANSI, StatementHandle, CursorName, BufferLength, NameLength); });
}

SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor)
{
    KELVO_EXPORT_GUARD("SQLGetCursorNameW");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLGetCursorName(ApiForm::API_WIDE, hstmt, szCursor, cbCursorMax, pcbCursor); });
}

// The braces group the arguments after the handle into one record, as SQLEndTran does with its
// completion type. The handle stays separate, and the list is matched by position.
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind)
{
    KELVO_EXPORT_GUARD("SQLGetData");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLGetData(StatementHandle, {ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind}); });
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetDescField");
    return RunExport(SQL_HANDLE_DESC, DescriptorHandle, [&]() { return GetCallFrame().SQLGetDescField(ApiForm::API_ANSI, DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength, StringLength); });
}

SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT iField, SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    KELVO_EXPORT_GUARD("SQLGetDescFieldW");
    return RunExport(SQL_HANDLE_DESC, hdesc, [&]() { return GetCallFrame().SQLGetDescField(ApiForm::API_WIDE, hdesc, iRecord, iField, rgbValue, cbValueMax, pcbValue); });
}

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLCHAR* Name, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength, SQLSMALLINT* Type, SQLSMALLINT* SubType, SQLLEN* Length, SQLSMALLINT* Precision, SQLSMALLINT* Scale, SQLSMALLINT* Nullable)
{
    KELVO_EXPORT_GUARD("SQLGetDescRec");
    return RunExport(SQL_HANDLE_DESC, DescriptorHandle, [&]() { return GetCallFrame().SQLGetDescRec(ApiForm::API_ANSI, DescriptorHandle, RecNumber, Name, BufferLength, StringLength, Type, SubType, Length, Precision, Scale, Nullable); });
}

SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLWCHAR* szName, SQLSMALLINT cbNameMax, SQLSMALLINT* pcbName, SQLSMALLINT* pfType, SQLSMALLINT* pfSubType, SQLLEN* pLength, SQLSMALLINT* pPrecision, SQLSMALLINT* pScale, SQLSMALLINT* pNullable)
{
    KELVO_EXPORT_GUARD("SQLGetDescRecW");
    return RunExport(SQL_HANDLE_DESC, hdesc, [&]() { return GetCallFrame().SQLGetDescRec(ApiForm::API_WIDE, hdesc, iRecord, szName, cbNameMax, pcbName, pfType, pfSubType, pLength, pPrecision, pScale, pNullable); });
}

// There is no wide twin and no form argument, unlike with the connection and statement attributes.
// An exception is posted on the environment.
SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetEnvAttr");
    return RunExport(SQL_HANDLE_ENV, EnvironmentHandle, [&]() { return GetCallFrame().SQLGetEnvAttr(EnvironmentHandle, Attribute, Value, BufferLength, StringLength); });
}

// Supported may be one value or a whole array, depending on FunctionId: in ODBC,
// SQL_API_ODBC3_ALL_FUNCTIONS fills 250 elements. No size is passed, so the shell cannot check it
// and the application has to provide enough room.
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT* Supported)
{
    KELVO_EXPORT_GUARD("SQLGetFunctions");
    return RunExport(SQL_HANDLE_DBC, ConnectionHandle, [&]() { return GetCallFrame().SQLGetFunctions(ConnectionHandle, FunctionId, Supported); });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetInfo");
    return RunExport(SQL_HANDLE_DBC, ConnectionHandle, [&]() { return GetCallFrame().SQLGetInfo(ApiForm::API_ANSI, ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength); });
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue)
{
    KELVO_EXPORT_GUARD("SQLGetInfoW");
    return RunExport(SQL_HANDLE_DBC, hdbc, [&]() { return GetCallFrame().SQLGetInfo(ApiForm::API_WIDE, hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength)
{
    KELVO_EXPORT_GUARD("SQLGetStmtAttr");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLGetStmtAttr(ApiForm::API_ANSI, StatementHandle, Attribute, Value, BufferLength, StringLength); });
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER* pcbValue)
{
    KELVO_EXPORT_GUARD("SQLGetStmtAttrW");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLGetStmtAttr(ApiForm::API_WIDE, hstmt, fAttribute, rgbValue, cbValueMax, pcbValue); });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType)
{
    KELVO_EXPORT_GUARD("SQLGetTypeInfo");
    return RunTaskExport<SQLGetTypeInfoTask>("SQLGetTypeInfo", StatementHandle, {DataType});
}

// Shares one task kind with the ANSI form, without a 0 or 1, because there is no string argument
// to tell apart. Just the name passed to the frame differs.
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT StatementHandle, SQLSMALLINT DataType)
{
    KELVO_EXPORT_GUARD("SQLGetTypeInfoW");
    return RunTaskExport<SQLGetTypeInfoTask>("SQLGetTypeInfoW", StatementHandle, {DataType});
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt)
{
    KELVO_EXPORT_GUARD("SQLMoreResults");
    return RunTaskExport<SQLMoreResultsTask>("SQLMoreResults", hstmt, {});
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr)
{
    KELVO_EXPORT_GUARD("SQLNativeSql");
    return RunExport(SQL_HANDLE_DBC, hdbc, [&]() { return GetCallFrame().SQLNativeSql(ApiForm::API_ANSI, hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr); });
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr)
{
    KELVO_EXPORT_GUARD("SQLNativeSqlW");
    return RunExport(SQL_HANDLE_DBC, hdbc, [&]() { return GetCallFrame().SQLNativeSql(ApiForm::API_WIDE, hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr); });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar)
{
    KELVO_EXPORT_GUARD("SQLNumParams");
    return RunTaskExport<SQLNumParamsTask>("SQLNumParams", hstmt, {pcpar});
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount)
{
    KELVO_EXPORT_GUARD("SQLNumResultCols");
    return RunTaskExport<SQLNumResultColsTask>("SQLNumResultCols", StatementHandle, {ColumnCount});
}

// Works in a loop with SQLPutData: it returns SQL_NEED_DATA and stores in Value the marker of the
// parameter that wants data, and the application sends the data and calls again. Value is
// therefore an output, and SQL_NEED_DATA has to pass through unchanged.
SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER* Value)
{
    KELVO_EXPORT_GUARD("SQLParamData");
    return RunTaskExport<SQLParamDataTask>("SQLParamData", StatementHandle, {Value});
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength)
{
    KELVO_EXPORT_GUARD("SQLPrepare");
    return RunTaskExport<SQLPrepareTask<0>>("SQLPrepare", StatementHandle, {StatementText, TextLength});
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr)
{
    KELVO_EXPORT_GUARD("SQLPrepareW");
    return RunTaskExport<SQLPrepareTask<1>>("SQLPrepareW", hstmt, {szSqlStr, cbSqlStr});
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName)
{
    KELVO_EXPORT_GUARD("SQLPrimaryKeys");
    return RunTaskExport<SQLPrimaryKeysTask<0>>("SQLPrimaryKeys", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName});
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName)
{
    KELVO_EXPORT_GUARD("SQLPrimaryKeysW");
    return RunTaskExport<SQLPrimaryKeysTask<1>>("SQLPrimaryKeysW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName});
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    KELVO_EXPORT_GUARD("SQLProcedureColumns");
    return RunTaskExport<SQLProcedureColumnsTask<0>>("SQLProcedureColumns", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, szColumnName, cbColumnName});
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName, SQLSMALLINT cbProcName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName)
{
    KELVO_EXPORT_GUARD("SQLProcedureColumnsW");
    return RunTaskExport<SQLProcedureColumnsTask<1>>("SQLProcedureColumnsW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, szColumnName, cbColumnName});
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName)
{
    KELVO_EXPORT_GUARD("SQLProcedures");
    return RunTaskExport<SQLProceduresTask<0>>("SQLProcedures", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName});
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szProcName, SQLSMALLINT cbProcName)
{
    KELVO_EXPORT_GUARD("SQLProceduresW");
    return RunTaskExport<SQLProceduresTask<1>>("SQLProceduresW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName});
}

// StrLen_or_Ind is either a byte count or a marker such as SQL_NTS or SQL_NULL_DATA. The markers
// are negative, so a negative value must not be refused here.
SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind)
{
    KELVO_EXPORT_GUARD("SQLPutData");
    return RunTaskExport<SQLPutDataTask>("SQLPutData", StatementHandle, {Data, StrLen_or_Ind});
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount)
{
    KELVO_EXPORT_GUARD("SQLRowCount");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLRowCount(StatementHandle, RowCount); });
}

// Value is an address for some attributes and an integer stored in the pointer for others. The
// shell cannot tell which without judging Attribute, so it passes the value on without reading
// through it.
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    KELVO_EXPORT_GUARD("SQLSetConnectAttr");
    return RunTaskExport<SQLSetConnectAttrTask<0>>("SQLSetConnectAttr", ConnectionHandle, {Attribute, Value, StringLength});
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValue)
{
    KELVO_EXPORT_GUARD("SQLSetConnectAttrW");
    return RunTaskExport<SQLSetConnectAttrTask<1>>("SQLSetConnectAttrW", hdbc, {fAttribute, rgbValue, cbValue});
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength)
{
    KELVO_EXPORT_GUARD("SQLSetCursorName");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLSetCursorName(ApiForm::API_ANSI, StatementHandle, CursorName, NameLength); });
}

SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor)
{
    KELVO_EXPORT_GUARD("SQLSetCursorNameW");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLSetCursorName(ApiForm::API_WIDE, hstmt, szCursor, cbCursor); });
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength)
{
    KELVO_EXPORT_GUARD("SQLSetDescField");
    return RunExport(SQL_HANDLE_DESC, DescriptorHandle, [&]() { return GetCallFrame().SQLSetDescField(ApiForm::API_ANSI, DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength); });
}

SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength)
{
    KELVO_EXPORT_GUARD("SQLSetDescFieldW");
    return RunExport(SQL_HANDLE_DESC, DescriptorHandle, [&]() { return GetCallFrame().SQLSetDescField(ApiForm::API_WIDE, DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength); });
}

// StringLength and Indicator are neighbours of the same type, so an exchange would go unnoticed by
// the compiler. In ODBC both are deferred addresses, as Data is, and have to stay valid after the
// call.
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT Type, SQLSMALLINT SubType, SQLLEN Length, SQLSMALLINT Precision, SQLSMALLINT Scale, SQLPOINTER Data, SQLLEN* StringLength, SQLLEN* Indicator)
{
    KELVO_EXPORT_GUARD("SQLSetDescRec");
    return RunExport(SQL_HANDLE_DESC, DescriptorHandle, [&]() { return GetCallFrame().SQLSetDescRec(DescriptorHandle, RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength, Indicator); });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    KELVO_EXPORT_GUARD("SQLSetEnvAttr");
    return RunExport(SQL_HANDLE_ENV, EnvironmentHandle, [&]() { return GetCallFrame().SQLSetEnvAttr(EnvironmentHandle, Attribute, Value, StringLength); });
}

// irow counts from 1 within the rowset, and 0 addresses all of its rows, so a zero is a meaningful
// value and is passed on.
SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock)
{
    KELVO_EXPORT_GUARD("SQLSetPos");
    return RunTaskExport<SQLSetPosTask>("SQLSetPos", hstmt, {irow, fOption, fLock});
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength)
{
    KELVO_EXPORT_GUARD("SQLSetStmtAttr");
    return RunExport(SQL_HANDLE_STMT, StatementHandle, [&]() { return GetCallFrame().SQLSetStmtAttr(ApiForm::API_ANSI, StatementHandle, Attribute, Value, StringLength); });
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax)
{
    KELVO_EXPORT_GUARD("SQLSetStmtAttrW");
    return RunExport(SQL_HANDLE_STMT, hstmt, [&]() { return GetCallFrame().SQLSetStmtAttr(ApiForm::API_WIDE, hstmt, fAttribute, rgbValue, cbValueMax); });
}

// Here a number stands before the names and two more follow them. Scope and Nullable have the same
// type, so only their position in the list keeps them apart.
SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Scope, SQLUSMALLINT Nullable)
{
    KELVO_EXPORT_GUARD("SQLSpecialColumns");
    return RunTaskExport<SQLSpecialColumnsTask<0>>("SQLSpecialColumns", StatementHandle, {IdentifierType, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Scope, Nullable});
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope, SQLUSMALLINT fNullable)
{
    KELVO_EXPORT_GUARD("SQLSpecialColumnsW");
    return RunTaskExport<SQLSpecialColumnsTask<1>>("SQLSpecialColumnsW", hstmt, {fColType, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, fScope, fNullable});
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved)
{
    KELVO_EXPORT_GUARD("SQLStatistics");
    return RunTaskExport<SQLStatisticsTask<0>>("SQLStatistics", StatementHandle, {CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, Unique, Reserved});
}

// fAccuracy fills the same last field of the record that the ANSI form fills with Reserved. The
// parameter names differ, the meaning does not.
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy)
{
    KELVO_EXPORT_GUARD("SQLStatisticsW");
    return RunTaskExport<SQLStatisticsTask<1>>("SQLStatisticsW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, fUnique, fAccuracy});
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName)
{
    KELVO_EXPORT_GUARD("SQLTablePrivileges");
    return RunTaskExport<SQLTablePrivilegesTask<0>>("SQLTablePrivileges", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName});
}

SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName)
{
    KELVO_EXPORT_GUARD("SQLTablePrivilegesW");
    return RunTaskExport<SQLTablePrivilegesTask<1>>("SQLTablePrivilegesW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName});
}

// The fourth pair is not a pattern for a name, as in SQLColumns, but a list of table types
// separated by commas, such as TABLE,VIEW. It is passed on whole and not split here.
SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4)
{
    KELVO_EXPORT_GUARD("SQLTables");
    return RunTaskExport<SQLTablesTask<0>>("SQLTables", StatementHandle, {CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, TableType, NameLength4});
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType, SQLSMALLINT cbTableType)
{
    KELVO_EXPORT_GUARD("SQLTablesW");
    return RunTaskExport<SQLTablesTask<1>>("SQLTablesW", hstmt, {szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, szTableType, cbTableType});
}

