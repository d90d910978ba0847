/*
 * Carries the ODBC calls that run on the caller's thread, along with the lookups and the
 * thread-pool hand-over the task frame uses. A handle is resolved through the driver singleton,
 * its DSI object is announced to the event helper, and the handle's object or ConnectionCalls does
 * the work; RunBody reports an exception on the handle. ANSI forms wrap text conversion around the
 * same wide methods. SQLEndTran on a connection, and SQLGetData when the driver allows it, go to
 * DoTask. The task slot and synchronous mark of a container tell whether its handle is busy.
 */
#include "ODBC/CInterface/CallFrame.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ODBC/Attributes/StatementAttributesInfo.h"
#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/CInterface/ConnectionTasks.h"
#include "ODBC/CInterface/DoTask.h"
#include "ODBC/CInterface/StatementTasks.h"
#include "ODBC/CInterface/TaskTextConversion.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Connection/IConnectionStatement.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/SingletonWrapperT.h"
#include "tools/kelvo_trace.h"
#include "ODBC/Connection/ConnectionCalls.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/IEnvironmentConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{

    // Lookups and the pool: what the task frame needs outside its template ---------------

    namespace
    {
        /// An object of the statement map as the frame's statement, or null. The registry
        /// holds the handle part; the statement object implements the frame's side too.
        ICallFrameStatement* FindCallFrameStatement(SQLHANDLE in_handle)
        {
            ObjectWithHandle* const found = DriverSingleton::GetInstanceUnlocked()->GetStatement<ObjectWithHandle>(in_handle);
            if (nullptr == found)
            {
                return nullptr;
            }
            // The object is asked directly first, and the RTTI cross-cast runs only when that
            // gives null. An object without the frame's interface ends as null as well, so callers
            // treat it like an unknown handle.
            ICallFrameStatement* const statement = found->AsCallFrameStatement();
            return (nullptr != statement) ? statement : dynamic_cast<ICallFrameStatement*>(found);
        }

        ICallFrameDescriptor* FindCallFrameDescriptor(SQLHANDLE in_handle)
        {
            // No null test is needed: dynamic_cast of a null pointer gives null, so an unknown
            // handle and an object without the frame's interface come out the same.
            ObjectWithHandle* const found = DriverSingleton::GetInstanceUnlocked()->GetDescriptor<ObjectWithHandle>(in_handle);
            return dynamic_cast<ICallFrameDescriptor*>(found);
        }

        Connection* FindCallFrameConnection(SQLHANDLE in_handle)
        {
            // The map is asked for the interface and the result narrowed to Connection, because
            // the frame needs its task container and DSI connection. A connection object of
            // another class gives null here, while CallFrame::FindConnection still returns it.
            return dynamic_cast<Connection*>(DriverSingleton::GetInstanceUnlocked()->GetConnection<IEnvironmentConnection>(in_handle));
        }

        /// HY010 "FuncSeqErr" as the handle's only record.
        SQLRETURN RefuseWhileBusy(DiagManager& io_diagnostics)
        {
            // Clearing comes first: the other way round it would remove the HY010 record just
            // posted, and without it the application could read a record of an earlier call first.
            io_diagnostics.Clear();
            io_diagnostics.PostError(
                Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::FuncSeqErr), -1, -1);
            return SQL_ERROR;
        }

        /// True while a task that has not finished is on the container, or a synchronous
        /// call runs on it: the handle cannot be freed then.
        bool IsContainerRunning(ODBCTaskContainer& in_container)
        {
            // Slot and synchronous mark are read under one hold of the lock, so both describe the
            // same moment.
            Support::CriticalSectionLock lock(in_container.GetContainerLock());
            ODBCTaskBase* const task = in_container.GetTask();
            // IsCompleted takes this by reference as an output; the task's return code is of no
            // interest here, only whether the task has finished.
            SQLRETURN stored = SQL_STILL_EXECUTING;
            // With an empty slot the synchronous mark alone decides. A finished task whose result
            // was not collected counts as not running, so it does not keep the handle from being
            // freed.
            return ((nullptr != task) && !task->IsCompleted(stored)) || in_container.IsOperationExecutingSynchronously();
        }

        /// How a synchronous body finds its handle object and announces the call on it.
        struct StatementBodyKind
        {
            // RunBody reports exceptions under this type, so it has to name the same kind of
            // handle that Find looks up.
            static constexpr SQLSMALLINT HANDLE_TYPE = SQL_HANDLE_STMT;

            static ICallFrameStatement* Find(SQLHANDLE in_handle, const char* in_functionName)
            {
                return GetStatementObject(in_handle, in_functionName);
            }

            static void Start(EventHandlerHelper& io_events, ICallFrameStatement& in_statement)
            {
                io_events.StartStatementFunction(in_statement.GetDSIStatementOrNull());
            }
        };

        // RunBody uses a kind purely through the names HANDLE_TYPE, Find and Start, so a new kind
        // of handle needs all three and no base class.
        struct ConnectionBodyKind
        {
            static constexpr SQLSMALLINT HANDLE_TYPE = SQL_HANDLE_DBC;

            static Connection* Find(SQLHANDLE in_handle, const char* in_functionName)
            {
                return GetConnectionObject(in_handle, in_functionName);
            }

            static void Start(EventHandlerHelper& io_events, Connection& in_connection)
            {
                io_events.StartConnectionFunction(in_connection.GetDSIConnectionOrNull());
            }
        };

        struct EnvironmentBodyKind
        {
            static constexpr SQLSMALLINT HANDLE_TYPE = SQL_HANDLE_ENV;

            static Environment* Find(SQLHANDLE in_handle, const char* in_functionName)
            {
                Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(in_handle);
                if (nullptr == environment)
                {
                    // RunBody logs nothing for an unknown handle and relies on Find for it. The
                    // other kinds get this from their Get...Object helpers; the environment lookup
                    // has to do it here.
                    CInterfaceUtilities::LogInvalidHandle(SQL_HANDLE_ENV, in_functionName);
                }
                return environment;
            }

            static void Start(EventHandlerHelper& io_events, Environment& in_environment)
            {
                io_events.StartEnvironmentFunction(&in_environment.GetDSIEnvironment());
            }
        };

        /// A descriptor function names the DSI connection of the descriptor's connection.
        struct DescriptorBodyKind
        {
            static constexpr SQLSMALLINT HANDLE_TYPE = SQL_HANDLE_DESC;

            static ICallFrameDescriptor* Find(SQLHANDLE in_handle, const char* in_functionName)
            {
                return GetDescriptorObject(in_handle, in_functionName);
            }

            static void Start(EventHandlerHelper& io_events, ICallFrameDescriptor& in_descriptor)
            {
                Connection* const conn = in_descriptor.GetOwnerConnection();
                // The owner is dereferenced right below, and again by the ANSI descriptor bodies
                // when they ask for the application's encoding, so an owner is a precondition of
                // all descriptor calls that go through RunBody.
                KELVO_ASSERT_MSG(nullptr != conn, "%s", "conn");
                io_events.StartConnectionFunction(conn->GetDSIConnectionOrNull());
            }
        };

        /// The synchronous body shape: entry and exit records, the end notification, the
        /// lookup (in_onInvalid resets the outputs of an unknown handle), the start
        /// notification, the call with the handle object, and failures posted on the
        /// handle.
        template <typename TKind, typename TCall, typename TInvalid>
        SQLRETURN RunBody(
            const char* in_functionName,
            SQLUSMALLINT in_functionId,
            SQLHANDLE in_handle,
            TCall&& in_call,
            TInvalid&& in_onInvalid) noexcept
        {
            // Both objects stand outside the try, so their destructors also run after an unknown
            // handle or a reported exception. They go in reverse order once the return value is
            // ready: events first, then profile. Swapping the two lines would move the end
            // notification outside the profiled span.
            ProfileLogger profile(in_functionName);
            EventHandlerHelper events(in_functionId);
            try
            {
                auto* const object = TKind::Find(in_handle, in_functionName);
                if (nullptr == object)
                {
                    // Start is skipped on this path, as there is no object whose DSI side could be
                    // named. Resetting outputs is left to the caller's functor because only the
                    // entry point knows which outputs it has.
                    in_onInvalid();
                    return SQL_INVALID_HANDLE;
                }
                TKind::Start(events, *object);
                return in_call(*object);
            }
            catch (...)
            {
                // The object pointer is out of scope here, so the report is made by type and
                // handle value.
                return ReportFrameException(TKind::HANDLE_TYPE, in_handle, in_functionName);
            }
        }

        // A template parameter is not deduced from a default argument, so TInvalid needs a default
        // of its own. The empty lambda captures nothing and therefore converts to that function
        // pointer type.
        template <typename TCall, typename TInvalid = void (*)()>
        SQLRETURN RunStatementBody(
            const char* in_functionName,
            SQLUSMALLINT in_functionId,
            SQLHSTMT in_handle,
            TCall&& in_call,
            TInvalid&& in_onInvalid = []() {}) noexcept
        {
            return RunBody<StatementBodyKind>(
                in_functionName, in_functionId, in_handle, std::forward<TCall>(in_call), std::forward<TInvalid>(in_onInvalid));
        }

        template <typename TCall, typename TInvalid = void (*)()>
        SQLRETURN RunConnectionBody(
            const char* in_functionName,
            SQLUSMALLINT in_functionId,
            SQLHDBC in_handle,
            TCall&& in_call,
            TInvalid&& in_onInvalid = []() {}) noexcept
        {
            // The object found by RunBody serves the validity check and the start notification;
            // the call itself drops it, since the ConnectionCalls functions take the handle.
            return RunBody<ConnectionBodyKind>(
                in_functionName, in_functionId, in_handle, [&](Connection&) { return in_call(); },
                std::forward<TInvalid>(in_onInvalid));
        }

        template <typename TCall, typename TInvalid = void (*)()>
        SQLRETURN RunDescriptorBody(
            const char* in_functionName,
            SQLUSMALLINT in_functionId,
            SQLHDESC in_handle,
            TCall&& in_call,
            TInvalid&& in_onInvalid = []() {}) noexcept
        {
            return RunBody<DescriptorBodyKind>(
                in_functionName, in_functionId, in_handle, std::forward<TCall>(in_call), std::forward<TInvalid>(in_onInvalid));
        }

        /// The value kind of a statement attribute: the standard table's, the statement's
        /// own for a driver-specific one, else HY092 naming the attribute.
        Support::AttributeType GetStatementAttributeType(ICallFrameStatement& in_statement, SQLINTEGER in_attribute)
        {
            // The standard table is asked first, so a driver-specific attribute cannot change the
            // kind of a standard one.
            if (StatementAttributesInfo::IsKnown(in_attribute))
            {
                return StatementAttributesInfo::GetAttributeType(in_attribute);
            }
            if (in_statement.IsCustomAttribute(in_attribute))
            {
                return in_statement.GetCustomAttributeType(in_attribute);
            }
            // Thrown rather than returned: the callers run inside RunBody, which posts it on the
            // statement. For an attribute 99999 that neither side knows, the message parameter is
            // the text "99999".
            throw Support::ErrorException(
                Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidAttrIdent),
                std::vector<Support::LocalizableString>{
                    Support::LocalizableString(Support::kelvo_wstring(std::to_string(in_attribute)))});
        }

        /// Refuses a statement attribute while an uncollected task is on an asynchronous
        /// statement: HY011 for a cursor attribute of a prepared statement, else HY010.
        /// Both forms run it (the driver manager sends ANSI calls of wide connections here).
        void CheckStatementAttributeSettable(ICallFrameStatement& in_statement, SQLINTEGER in_attribute)
        {
            // With asynchronous execution switched off for the whole driver the check ends before
            // the container lock is taken.
            if (Driver::s_asyncExecutionDisabled.load(std::memory_order_acquire))
            {
                return;
            }
            ODBCTaskContainer& container = in_statement.GetTaskContainer();
            Support::CriticalSectionLock lock(container.GetContainerLock());
            // A task in the slot is enough, finished or not: until its result has been collected
            // the statement still belongs to that asynchronous call. The lock is released when
            // this function ends, before the caller enters the statement's own method.
            if (!container.IsAsynchronous() || (nullptr == container.GetTask()))
            {
                return;
            }
            // The more specific state is tested first. A cursor attribute on a prepared statement
            // gives HY011; the same attribute on an unprepared one, or another attribute on
            // either, falls through to HY010.
            if (StatementAttributes::IsCursorAttribute(in_attribute) && in_statement.IsInPreparedState())
            {
                throw Support::ErrorException(
                    Support::DIAG_ATTR_CANT_BE_SET, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::AttrCantBeSetNow));
            }
            throw Support::ErrorException(
                Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::FuncSeqErr));
        }

        /// SQLBindParameter's buffer length: SQL_SETPARAM_VALUE_MAX covers what a buffer may
        /// hold (INT32_MAX bytes), another negative length is refused.
        SQLLEN CheckParameterBufferLength(ICallFrameStatement& in_statement, SQLLEN in_bufferLength)
        {
            // This test must precede the one for negative lengths, because SQL_SETPARAM_VALUE_MAX
            // is itself negative (-1). So -1 becomes 2147483647, -5 is refused with HY000, and 0
            // or 200 comes back unchanged.
            if (SQL_SETPARAM_VALUE_MAX == in_bufferLength)
            {
                KELVO_LOG_INFO(
                    in_statement.GetLog(), "Kelvo::ODBC", "<NAMESPACE SCOPE>", "%s",
                    "BufferLength was SQL_SETPARAM_VALUE_MAX, assuming it covers the entire remaining address space (up "
                    "to INT32_MAX bytes).");
                return std::numeric_limits<std::int32_t>::max();
            }
            if (in_bufferLength < 0)
            {
                // The fixed text takes 27 characters and the longest 64-bit number 20 with its
                // sign, so 64 bytes hold the message and its terminator.
                char text[64] = {};
                std::snprintf(text, sizeof(text), "BufferLength was negative: %lld", static_cast<long long>(in_bufferLength));
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::GenErr1),
                    std::vector<Support::LocalizableString>{Support::LocalizableString(Support::kelvo_wstring(text))});
            }
            return in_bufferLength;
        }

        /// The longest text an ANSI body copies: the copy's lengths are 16-bit. A longer
        /// result is cut there and reported with its full length and 01004, so a huge
        /// BufferLength never sizes a wide buffer.
        constexpr SQLINTEGER CALL_FRAME_MAX_ANSI_TEXT = 32767;

        /// An ANSI output text with 32-bit byte lengths around a wide method that writes
        /// bytes (string statement attributes and descriptor fields): the wide text into a
        /// buffer of at most one code unit per application byte, then copied as ANSI; the
        /// length becomes the larger of the wide length in characters and the ANSI length.
        template <typename TCall>
        SQLRETURN WithAnsiByteOutput(
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            DiagManager& io_diagnostics,
            Support::EncodingType in_encoding,
            TCall&& in_call)
        {
            // The wide methods count bytes while the ANSI caller is told characters, so lengths
            // are divided by this unit on the way out. It is asked of the driver manager's
            // encoding instead of being taken as sizeof(SQLWCHAR).
            const SQLINTEGER unit = GetDriverManagerCodeUnitSize();
            if (nullptr == out_value)
            {
                // A null value asks for the length alone, so nothing is converted. A wide length
                // of 12 bytes with 2-byte units is reported as 6.
                SQLINTEGER wideBytes = 0;
                const SQLRETURN result = in_call(nullptr, in_bufferLength, &wideBytes);
                WriteOutput(out_length, wideBytes / unit);
                return result;
            }
            // Refused before any arithmetic: kept would turn negative below, and its conversion to
            // size_t would ask for an enormous vector.
            if (in_bufferLength < 0)
            {
                throw Support::ErrorException(
                    Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
            }
            // With 2-byte units a BufferLength of 10 keeps 10, allocates 11 * 2 + 4 = 26 bytes and
            // offers 22 to the wide method. A BufferLength of 100000 keeps 32767 and offers 65536.
            const SQLINTEGER kept = std::min(in_bufferLength, CALL_FRAME_MAX_ANSI_TEXT);
            // One unit more than the text may keep: room for the terminator.
            std::vector<std::uint8_t> wide(static_cast<std::size_t>(kept + 1) * static_cast<std::size_t>(unit) + sizeof(std::uint32_t), 0);
            SQLINTEGER wideBytes = 0;
            // The last four zero bytes of the vector are not offered to the call. Even if it fills
            // its whole share without a terminator, the SQL_NTS read below still meets a zero
            // unit.
            SQLRETURN result = in_call(reinterpret_cast<SQLWCHAR*>(wide.data()), (kept + 1) * unit, &wideBytes);
            SQLINTEGER characters = wideBytes / unit;
            // After a failure the application's buffer is left as it was; only the length is still
            // written.
            if (IsSuccessResult(result))
            {
                SQLSMALLINT converted = 0;
                bool truncated = false;
                // The cast to SQLSMALLINT loses nothing, since kept is at most 32767.
                CopySQLWCHARAsAnsi(
                    reinterpret_cast<const SQLWCHAR*>(wide.data()), SQL_NTS, static_cast<char*>(out_value),
                    static_cast<SQLSMALLINT>(kept), &converted, false, in_encoding, &truncated);
                // Either count can be the larger. Three characters that take six ANSI bytes give
                // max(3, 6) = 6. Ten one-byte characters for a 10-byte buffer fit the wide copy
                // whole, but the ANSI copy keeps 9 and a NUL and says 9, so max(10, 9) = 10 still
                // tells the application the text was longer.
                characters = std::max<SQLINTEGER>(characters, converted);
                if (truncated)
                {
                    // The wide method may have returned plain success, as its buffer had one unit
                    // more than the ANSI one keeps. The cut made by the conversion therefore has
                    // to be turned into a warning here.
                    result = PostTruncationWarning(io_diagnostics, result);
                }
            }
            // Also reached when the wide method failed; the length is then 0 unless that method
            // set one.
            WriteOutput(out_length, characters);
            return result;
        }
    }

    // A null result means the invalid handle is already logged. The caller just returns
    // SQL_INVALID_HANDLE and posts no record, as no object exists to hold one.
    Connection* GetConnectionObject(SQLHANDLE in_handle, const char* in_functionName)
    {
        Connection* const connection = FindCallFrameConnection(in_handle);
        if (nullptr == connection)
        {
            CInterfaceUtilities::LogInvalidHandle(SQL_HANDLE_DBC, in_functionName);
        }
        return connection;
    }

    // Same contract as GetConnectionObject. Paths that must stay silent, or that log under another
    // name, use FindCallFrameStatement directly.
    ICallFrameStatement* GetStatementObject(SQLHANDLE in_handle, const char* in_functionName)
    {
        ICallFrameStatement* const statement = FindCallFrameStatement(in_handle);
        if (nullptr == statement)
        {
            CInterfaceUtilities::LogInvalidHandle(SQL_HANDLE_STMT, in_functionName);
        }
        return statement;
    }

    // Logs before returning null, so a caller that looks up two descriptors should stop at the
    // first null to log one line for one failed call, as SQLCopyDesc does.
    ICallFrameDescriptor* GetDescriptorObject(SQLHANDLE in_handle, const char* in_functionName)
    {
        ICallFrameDescriptor* const descriptor = FindCallFrameDescriptor(in_handle);
        if (nullptr == descriptor)
        {
            CInterfaceUtilities::LogInvalidHandle(SQL_HANDLE_DESC, in_functionName);
        }
        return descriptor;
    }

    // The unnamed last parameter is not read: its pointer type selects the overload, so a template
    // can ask for the target that fits its task's interface. An empty target means the handle was
    // unknown and has been logged.
    FrameTarget<ITaskConnection> FindFrameTarget(SQLHANDLE in_handle, const char* in_functionName, const ITaskConnection*)
    {
        Connection* const connection = GetConnectionObject(in_handle, in_functionName);
        if (nullptr == connection)
        {
            return {};
        }
        // A connection is its own task container, so the same object fills both places, once as
        // container and once as the task's target.
        return {connection, connection};
    }

    FrameTarget<ITaskStatement> FindFrameTarget(SQLHANDLE in_handle, const char* in_functionName, const ITaskStatement*)
    {
        ICallFrameStatement* const statement = GetStatementObject(in_handle, in_functionName);
        if (nullptr == statement)
        {
            return {};
        }
        // A statement hands out its container through an accessor, unlike a connection, so the two
        // parts of the target come from different expressions.
        return {&statement->GetTaskContainer(), statement};
    }

    void PostFrameTask(ODBCTaskBase& in_task)
    {
        // The pool is one singleton for the process, so tasks of different connections and
        // statements are posted to the same place.
        Support::SingletonWrapperT<Support::ThreadPool>::GetInstance()->PostTask(&in_task);
    }

    void TraceFrameWait()
    {
        // Kept as a function of its own so that the frame's template can trace the wait without
        // expanding the trace macro itself.
        KELVO_TRACE(2, "%s", "Waiting for synchronous operation to finish...");
    }

    IEnvironmentConnection* CallFrame::FindConnection(SQLHANDLE in_handle)
    {
        // Returns the interface without narrowing it to Connection and logs nothing. Whether a
        // null is an error is for the caller to decide.
        return DriverSingleton::GetInstanceUnlocked()->GetConnection<IEnvironmentConnection>(in_handle);
    }

    DiagManager* CallFrame::GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        // A pure lookup: an unknown handle gives null without a log line. Environment handles have
        // no case here and end in the default as null too.
        switch (in_handleType)
        {
            case SQL_HANDLE_DBC:
            {
                IEnvironmentConnection* const connection = FindConnection(in_handle);
                return (nullptr == connection) ? nullptr : &connection->GetDiagManager();
            }
            case SQL_HANDLE_STMT:
            {
                ICallFrameStatement* const statement = FindCallFrameStatement(in_handle);
                return (nullptr == statement) ? nullptr : &statement->GetDiagManager();
            }
            case SQL_HANDLE_DESC:
            {
                ICallFrameDescriptor* const descriptor = FindCallFrameDescriptor(in_handle);
                return (nullptr == descriptor) ? nullptr : &descriptor->GetDiagManager();
            }
            default:
                return nullptr;
        }
    }

    SQLRETURN CallFrame::FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        // Nothing here catches: unlike the RunBody calls, an exception from the owner's
        // SQLFreeHandle goes on to this function's caller.
        if (SQL_HANDLE_STMT == in_handleType)
        {
            ICallFrameStatement* const statement = FindCallFrameStatement(in_handle);
            if (nullptr == statement)
            {
                CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
                return SQL_INVALID_HANDLE;
            }
            // A statement whose task or synchronous call still runs is never deleted under
            // it; a finished task goes with the statement.
            if (IsContainerRunning(statement->GetTaskContainer()))
            {
                return RefuseWhileBusy(statement->GetDiagManager());
            }
            // A statement is freed by the connection that made it, reached through the statement
            // itself. It has to be fetched before the call below, which may delete the statement.
            Connection* const connection = dynamic_cast<Connection*>(&statement->GetTaskConnection());
            if (nullptr == connection)
            {
                CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
                return SQL_INVALID_HANDLE;
            }
            // The statement must not be touched after this call; only the result code is passed
            // on.
            return connection->SQLFreeHandle(in_handleType, in_handle);
        }
        if (SQL_HANDLE_DESC == in_handleType)
        {
            ICallFrameDescriptor* const descriptor = FindCallFrameDescriptor(in_handle);
            // One null covers an unknown descriptor and one without an owner connection, and both
            // are answered with SQL_INVALID_HANDLE.
            Connection* const connection = (nullptr == descriptor) ? nullptr : descriptor->GetOwnerConnection();
            if (nullptr == connection)
            {
                CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
                return SQL_INVALID_HANDLE;
            }
            return connection->SQLFreeHandle(in_handleType, in_handle);
        }
        // Statements and descriptors have returned by now. Any type other than a connection, an
        // environment included, becomes null here and is refused as an invalid handle.
        IEnvironmentConnection* const connection = (SQL_HANDLE_DBC == in_handleType) ? FindConnection(in_handle) : nullptr;
        if (nullptr == connection)
        {
            CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
            return SQL_INVALID_HANDLE;
        }
        // The narrowing serves the busy check alone, as the task container belongs to Connection.
        // The refusal and the freeing work through the interface, so they do not need the cast to
        // succeed.
        Connection* const frameConnection = dynamic_cast<Connection*>(connection);
        if ((nullptr != frameConnection) && IsContainerRunning(*frameConnection))
        {
            return RefuseWhileBusy(connection->GetDiagManager());
        }
        // A connection is freed by its environment, just as a statement is freed by its
        // connection.
        return connection->GetEnvironment().SQLFreeHandle(in_handleType, in_handle);
    }

    SQLRETURN CallFrame::SQLAllocHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle,
        SQLHANDLE* OutputHandle)
    {
        ProfileLogger profile("SQLAllocHandle");
        // Created before the parent handle is known and started later in each case, because the
        // parent is the object the notification names. RunBody does not fit here: the kind of
        // parent depends on HandleType.
        EventHandlerHelper events(SQL_API_SQLALLOCHANDLE);
        Support::ILogger* const log = GetDriverLogOrNull();
        SQLRETURN result = SQL_ERROR;
        try
        {
            switch (HandleType)
            {
                case SQL_HANDLE_DBC:
                {
                    KELVO_LOG_INFO(log, "", "CInterface", "%s", "Allocating connection handle.");
                    // InputHandle is the parent of the new handle: an environment for a
                    // connection, a connection for a statement or descriptor. It is looked up in
                    // the map of the parent's type, not of HandleType.
                    Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(InputHandle);
                    if (nullptr == environment)
                    {
                        CInterfaceUtilities::LogInvalidHandle(SQL_HANDLE_ENV, "SQLAllocHandle");
                        return SQL_INVALID_HANDLE;
                    }
                    events.StartEnvironmentFunction(&environment->GetDSIEnvironment());
                    result = environment->SQLAllocHandle(HandleType, InputHandle, OutputHandle);
                    break;
                }
                case SQL_HANDLE_STMT:
                case SQL_HANDLE_DESC:
                {
                    if (SQL_HANDLE_STMT == HandleType)
                    {
                        KELVO_LOG_INFO(log, "", "CInterface", "%s", "Allocating statement handle.");
                    }
                    // This helper logs an unknown handle itself, so unlike the environment case
                    // above no log call follows.
                    Connection* const connection = GetConnectionObject(InputHandle, "SQLAllocHandle");
                    if (nullptr == connection)
                    {
                        return SQL_INVALID_HANDLE;
                    }
                    events.StartConnectionFunction(connection->GetDSIConnectionOrNull());
                    result = connection->SQLAllocHandle(HandleType, InputHandle, OutputHandle);
                    break;
                }
                default:
                    // No record: the handle type names no kind of handle to post on.
                    WriteOutput<SQLHANDLE>(OutputHandle, nullptr);
                    // Returns past the common exit below, which is why this case clears the output
                    // itself. SQL_HANDLE_ENV ends up here as well.
                    return SQL_ERROR;
            }
        }
        catch (...)
        {
            // The record goes on the parent, as the new handle does not exist. A failure while
            // allocating a connection is read from the environment, one for a statement or
            // descriptor from the connection.
            result = ReportFrameException((SQL_HANDLE_DBC == HandleType) ? SQL_HANDLE_ENV : SQL_HANDLE_DBC, InputHandle, "SQLAllocHandle");
        }
        if (SQL_ERROR == result)
        {
            // Covers both an SQL_ERROR returned by the parent and one from the catch above, so the
            // application does not keep a stale handle value after either.
            WriteOutput<SQLHANDLE>(OutputHandle, nullptr);
        }
        return result;
    }

    SQLRETURN CallFrame::SQLBindCol(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT ColumnNumber,
        SQLSMALLINT TargetType,
        SQLPOINTER TargetValue,
        SQLLEN BufferLength,
        SQLLEN* StrLen_or_Ind)
    {
        // TargetValue and StrLen_or_Ind are deferred buffers in ODBC: the binding records their
        // addresses, and later fetches write through them. They must outlive this call.
        return RunStatementBody("SQLBindCol", SQL_API_SQLBINDCOL, StatementHandle, [&](ICallFrameStatement& io_statement) {
            return io_statement.SQLBindCol(ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
        });
    }

    SQLRETURN CallFrame::SQLBindParameter(
        SQLHSTMT hstmt,
        SQLUSMALLINT ipar,
        SQLSMALLINT fParamType,
        SQLSMALLINT fCType,
        SQLSMALLINT fSqlType,
        SQLULEN cbColDef,
        SQLSMALLINT ibScale,
        SQLPOINTER rgbValue,
        SQLLEN cbValueMax,
        SQLLEN* pcbValue)
    {
        // The length check is evaluated as an argument, so a refused length throws before the
        // statement's method is entered and the existing binding stays as it was.
        return RunStatementBody("SQLBindParameter", SQL_API_SQLBINDPARAMETER, hstmt, [&](ICallFrameStatement& io_statement) {
            return io_statement.SQLBindParameter(
                ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue,
                CheckParameterBufferLength(io_statement, cbValueMax), pcbValue);
        });
    }

    SQLRETURN CallFrame::SQLCancel(
        SQLHSTMT StatementHandle)
    {
        // Never waits for the handle: it has to reach a call or a task running there.
        return RunStatementBody("SQLCancel", SQL_API_SQLCANCEL, StatementHandle, [](ICallFrameStatement& io_statement) {
            return io_statement.SQLCancel();
        });
    }

    SQLRETURN CallFrame::SQLCancelHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle)
    {
        if (SQL_HANDLE_DBC == HandleType)
        {
            // The connection road does not pass through RunConnectionBody; ConnectionCalls gets
            // the bare handle and looks after it.
            return ConnectionCalls::CancelHandle(InputHandle);
        }
        if (SQL_HANDLE_STMT == HandleType)
        {
            return SQLCancel(InputHandle);
        }
        // Environment and descriptor handles have nothing to cancel in this interface and are
        // answered as invalid, with the type given choosing the log text.
        CInterfaceUtilities::LogInvalidHandle(HandleType, "SQLCancelHandle");
        return SQL_INVALID_HANDLE;
    }

    SQLRETURN CallFrame::SQLCloseCursor(
        SQLHSTMT StatementHandle)
    {
        return RunStatementBody("SQLCloseCursor", SQL_API_SQLCLOSECURSOR, StatementHandle, [](ICallFrameStatement& io_statement) {
            return io_statement.SQLCloseCursor();
        });
    }

    SQLRETURN CallFrame::SQLCopyDesc(
        SQLHDESC SourceDescHandle,
        SQLHDESC TargetDescHandle)
    {
        // Written out instead of using RunBody, because two handles have to be resolved before the
        // call can start.
        ProfileLogger profile("SQLCopyDesc");
        EventHandlerHelper events(SQL_API_SQLCOPYDESC);
        try
        {
            ICallFrameDescriptor* const source = GetDescriptorObject(SourceDescHandle, "SQLCopyDesc");
            // The target is looked up only when the source exists, so at most one invalid handle
            // is logged. A null target then stands for either failure.
            ICallFrameDescriptor* const target =
                (nullptr == source) ? nullptr : GetDescriptorObject(TargetDescHandle, "SQLCopyDesc");
            if (nullptr == target)
            {
                return SQL_INVALID_HANDLE;
            }
            // The start notification names the source's connection, while the catch below posts on
            // the target, the descriptor being changed. The two may belong to different
            // connections.
            Connection* const conn = source->GetOwnerConnection();
            KELVO_ASSERT_MSG(nullptr != conn, "%s", "conn");
            events.StartConnectionFunction(conn->GetDSIConnectionOrNull());
            return target->SQLCopyDesc(*source);
        }
        catch (...)
        {
            return ReportFrameException(SQL_HANDLE_DESC, TargetDescHandle, "SQLCopyDesc");
        }
    }

    SQLRETURN CallFrame::SQLEndTran(
        SQLSMALLINT HandleType,
        SQLHANDLE Handle,
        SQLEndTranTask::Parameters in_parameters)
    {
        // A single connection can commit or roll back as a task, so it goes through DoTask. An
        // environment spans its connections and runs synchronously through RunBody.
        if (SQL_HANDLE_DBC == HandleType)
        {
            ProfileLogger profile("SQLEndTran");
            return DoTask<SQLEndTranTask>("SQLEndTran", Handle, in_parameters);
        }
        if (SQL_HANDLE_ENV != HandleType)
        {
            // The profile logger is created per branch: RunBody makes its own, so one at the top
            // of the function would record an environment call twice.
            ProfileLogger profile("SQLEndTran");
            CInterfaceUtilities::LogInvalidHandle(HandleType, "SQLEndTran");
            return SQL_INVALID_HANDLE;
        }
        return RunBody<EnvironmentBodyKind>(
            "SQLEndTran", SQL_API_SQLENDTRAN, Handle,
            [&](Environment& io_environment) { return io_environment.SQLEndTran(in_parameters.m_completionType); }, []() {});
    }

    SQLRETURN CallFrame::SQLExtendedFetch(
        SQLHSTMT hstmt,
        SQLUSMALLINT fFetchType,
        SQLLEN irow,
        SQLULEN* pcrow,
        SQLUSMALLINT* rgfRowStatus)
    {
        return RunStatementBody(
            "SQLExtendedFetch", SQL_API_SQLEXTENDEDFETCH, hstmt,
            [&](ICallFrameStatement& io_statement) {
                return io_statement.SQLExtendedFetch(fFetchType, irow, pcrow, rgfRowStatus);
            },
            [&]() {
                // Without a statement the size of the row status array is unknown, so one entry of
                // it is reset along with the row count.
                WriteOutput<SQLULEN>(pcrow, 0);
                WriteOutput<SQLUSMALLINT>(rgfRowStatus, 0);
            });
    }

    SQLRETURN CallFrame::SQLFreeStmt(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT Option)
    {
        // Option is passed on unchecked; the statement decides which values it accepts and reports
        // the others.
        return RunStatementBody("SQLFreeStmt", SQL_API_SQLFREESTMT, StatementHandle, [&](ICallFrameStatement& io_statement) {
            return io_statement.SQLFreeStmt(Option);
        });
    }

    SQLRETURN CallFrame::SQLGetConnectAttr(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        // The form changes the name in the log and how ConnectionCalls treats text; the function
        // id given to the event helper is the same for both.
        return RunConnectionBody(
            (ApiForm::API_WIDE == in_form) ? "SQLGetConnectAttrW" : "SQLGetConnectAttr", SQL_API_SQLGETCONNECTATTR,
            ConnectionHandle,
            [&]() { return ConnectionCalls::GetConnectAttr(in_form, ConnectionHandle, Attribute, Value, BufferLength, StringLength); });
    }

    SQLRETURN CallFrame::SQLGetCursorName(
        ApiForm in_form,
        SQLHSTMT StatementHandle,
        SQLPOINTER CursorName,
        SQLSMALLINT BufferLength,
        SQLSMALLINT* NameLength)
    {
        return RunStatementBody(
            "SQLGetCursorName", SQL_API_SQLGETCURSORNAME, StatementHandle,
            [&](ICallFrameStatement& io_statement) {
                // The wide form writes straight into the application's buffer, with lengths in the
                // units the statement uses, so no conversion step follows.
                if (ApiForm::API_WIDE == in_form)
                {
                    return io_statement.SQLGetCursorNameW(static_cast<SQLWCHAR*>(CursorName), BufferLength, NameLength);
                }
                // A zero-length buffer asks only for the length.
                SQLCHAR* const buffer = (0 == BufferLength) ? nullptr : static_cast<SQLCHAR*>(CursorName);
                // The helper stands between the ANSI buffer and the wide method: it supplies a
                // wide buffer for the call, then Deliver brings the text back. It must live until
                // Deliver has run.
                AnsiOutputText output(buffer, BufferLength, false);
                const SQLRETURN result = io_statement.SQLGetCursorNameW(output.GetBuffer(), output.GetBufferLength(), NameLength);
                // Delivery of text is asked for only after a successful call with a real buffer.
                // NameLength was filled by the wide method and goes in again, so that it can be
                // brought in line with the ANSI text.
                return output.Deliver(
                    result, IsSuccessResult(result) && (nullptr != buffer), NameLength, io_statement.GetDiagManager(),
                    io_statement.GetTaskConnection().GetAppCharEncoding());
            },
            [&]() { WriteOutput<SQLSMALLINT>(NameLength, 0); });
    }

    SQLRETURN CallFrame::SQLGetData(
        SQLHSTMT StatementHandle,
        SQLGetDataTask::Parameters in_parameters)
    {
        // When SQLGetData may run asynchronously, DoTask handles the whole call. The code below is
        // for the case where it cannot, although other calls on the same statement still may.
        if (Driver::s_getDataAsyncCapable.load(std::memory_order_acquire))
        {
            return DoTask<SQLGetDataTask>("SQLGetData", StatementHandle, in_parameters);
        }
        // The lean road: no entry records. The statement is marked busy, as a synchronous
        // call of the task frame marks it, rather than holding the container lock across
        // the statement's own lock: the statement takes the container lock inside its own
        // when the asynchronous mode changes, so one lock order holds everywhere.
        try
        {
            ICallFrameStatement* const statement = GetStatementObject(StatementHandle, "SQLGetData");
            if (nullptr == statement)
            {
                return SQL_INVALID_HANDLE;
            }
            ODBCTaskContainer& container = statement->GetTaskContainer();
            // Read once and kept, so that marking the container and choosing the statement's
            // method below agree even if the flag changes during the call.
            const bool serialised = !Driver::s_asyncExecutionDisabled.load(std::memory_order_acquire);
            // An idle statement is marked without the container lock.
            if (serialised && !container.TryMarkIdle(false))
            {
                // The lock is taken on the container's condition itself, since waiting for another
                // call to end needs the lock that belongs to that condition.
                Support::ConditionVariable& condition = container.GetContainerCondition();
                Support::CriticalSectionLock lock(condition);
                // A call running synchronously on the statement is waited for, as every
                // other statement call waits; the task slot is looked at again after it.
                for (;;)
                {
                    // Looked at on every round, because a task may have been put on the statement
                    // while this thread waited. The refusal reaches the trace only; no record is
                    // posted on the statement.
                    if (nullptr != container.GetTask())
                    {
                        KELVO_TRACE(1, "%s", "Already have an asynchronous task executing on this statement, DM should detect this!");
                        return SQL_ERROR;
                    }
                    // Suppose another thread is inside a synchronous call. The first round waits
                    // and AwaitSynchronousCall returns true, so the loop starts over. In the
                    // second round nothing is left to wait for, TryMarkSynchronous succeeds and
                    // the loop ends. If the mark cannot be set, the next round checks the slot
                    // again.
                    if (!AwaitSynchronousCall(container, condition) && container.TryMarkSynchronous())
                    {
                        break;
                    }
                }
            }
            // Taken right after the container was marked, so that an exception from a later step
            // also ends the mark. It stays empty when calls are not serialised, as nothing was
            // marked then.
            std::optional<SynchronousCallMark> mark;
            if (serialised)
            {
                mark.emplace(container);
            }
            // Declared after the mark and so destroyed before it: the end notification goes out
            // while the statement still counts as busy. An exception unwinds both before the catch
            // below reports it.
            EventHandlerHelper events(SQL_API_SQLGETDATA);
            events.StartStatementFunction(statement->GetDSIStatementOrNull());
            if (serialised)
            {
                // This variant is for a caller that already holds the busy mark. The unserialised
                // road below has set no mark and goes through the task's own synchronous entry.
                return statement->SQLGetDataUnderCallMark(
                    in_parameters.m_columnNumber, in_parameters.m_targetType, in_parameters.m_targetValuePtr,
                    in_parameters.m_bufferLength, in_parameters.m_strLen_or_IndPtr);
            }
            return SQLGetDataTask::DoSynchronously(*statement, in_parameters);
        }
        catch (...)
        {
            return ReportFrameException(SQL_HANDLE_STMT, StatementHandle, "SQLGetData");
        }
    }

    SQLRETURN CallFrame::SQLGetDescField(
        ApiForm in_form,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT RecNumber,
        SQLSMALLINT FieldIdentifier,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        return RunDescriptorBody(
            (ApiForm::API_WIDE == in_form) ? "SQLGetDescFieldW" : "SQLGetDescField", SQL_API_SQLGETDESCFIELD,
            DescriptorHandle, [&](ICallFrameDescriptor& io_descriptor) {
                // Only string fields need conversion. For others Value is a number or a pointer
                // and means the same in both forms, so the wide method can write it directly.
                if ((ApiForm::API_WIDE == in_form) || !io_descriptor.IsStringField(FieldIdentifier))
                {
                    return io_descriptor.SQLGetDescFieldW(RecNumber, FieldIdentifier, Value, BufferLength, StringLength);
                }
                // Used without a null test because DescriptorBodyKind::Start has already asserted
                // and used the owner before this lambda runs.
                Connection* const connection = io_descriptor.GetOwnerConnection();
                return WithAnsiByteOutput(
                    Value, BufferLength, StringLength, io_descriptor.GetDiagManager(), connection->GetAppCharEncoding(),
                    [&](SQLWCHAR* io_buffer, SQLINTEGER in_bytes, SQLINTEGER* out_bytes) {
                        return io_descriptor.SQLGetDescFieldW(RecNumber, FieldIdentifier, io_buffer, in_bytes, out_bytes);
                    });
            });
    }

    SQLRETURN CallFrame::SQLGetDescRec(
        ApiForm in_form,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT RecNumber,
        SQLPOINTER Name,
        SQLSMALLINT BufferLength,
        SQLSMALLINT* StringLength,
        SQLSMALLINT* Type,
        SQLSMALLINT* SubType,
        SQLLEN* Length,
        SQLSMALLINT* Precision,
        SQLSMALLINT* Scale,
        SQLSMALLINT* Nullable)
    {
        return RunDescriptorBody(
            (ApiForm::API_WIDE == in_form) ? "SQLGetDescRecW" : "SQLGetDescRec", SQL_API_SQLGETDESCREC, DescriptorHandle,
            [&](ICallFrameDescriptor& io_descriptor) {
                if (ApiForm::API_WIDE == in_form)
                {
                    return io_descriptor.SQLGetDescRecW(
                        RecNumber, static_cast<SQLWCHAR*>(Name), BufferLength, StringLength, Type, SubType, Length,
                        Precision, Scale, Nullable);
                }
                // Only the name is text. The helper replaces that one buffer, while the numeric
                // outputs go directly to the application.
                AnsiOutputText output(static_cast<SQLCHAR*>(Name), BufferLength, false);
                const SQLRETURN result = io_descriptor.SQLGetDescRecW(
                    RecNumber, output.GetBuffer(), output.GetBufferLength(), StringLength, Type, SubType, Length, Precision,
                    Scale, Nullable);
                return output.Deliver(
                    result, IsSuccessResult(result) && (nullptr != Name), StringLength, io_descriptor.GetDiagManager(),
                    io_descriptor.GetOwnerConnection()->GetAppCharEncoding());
            },
            [&]() {
                // On an unknown handle just the wide form resets its outputs; the ANSI form leaves
                // the caller's variables as they were. The name buffer is untouched in both.
                if (ApiForm::API_WIDE != in_form)
                {
                    return;
                }
                WriteOutput<SQLSMALLINT>(StringLength, 0);
                WriteOutput<SQLSMALLINT>(Type, 0);
                WriteOutput<SQLSMALLINT>(SubType, 0);
                WriteOutput<SQLLEN>(Length, 0);
                WriteOutput<SQLSMALLINT>(Precision, 0);
                WriteOutput<SQLSMALLINT>(Scale, 0);
                WriteOutput<SQLSMALLINT>(Nullable, 0);
            });
    }

    SQLRETURN CallFrame::SQLGetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        // Runs on the environment kind, where the start notification names the DSI environment.
        // There is one form only, so Value and its lengths pass through unconverted.
        return RunBody<EnvironmentBodyKind>(
            "SQLGetEnvAttr", SQL_API_SQLGETENVATTR, EnvironmentHandle,
            [&](Environment& io_environment) {
                return io_environment.SQLGetEnvAttr(Attribute, Value, BufferLength, StringLength);
            },
            []() {});
    }

    SQLRETURN CallFrame::SQLGetFunctions(
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT FunctionId,
        SQLUSMALLINT* Supported)
    {
        // For an unknown connection the output is set to 0, which equals SQL_FALSE, so a caller
        // that ignores the return code reads the function as unsupported.
        return RunConnectionBody(
            "SQLGetFunctions", SQL_API_SQLGETFUNCTIONS, ConnectionHandle,
            [&]() { return ConnectionCalls::GetFunctions(ConnectionHandle, FunctionId, Supported); },
            [&]() { WriteOutput<SQLUSMALLINT>(Supported, 0); });
    }

    SQLRETURN CallFrame::SQLGetInfo(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT InfoType,
        SQLPOINTER InfoValue,
        SQLSMALLINT BufferLength,
        SQLSMALLINT* StringLength)
    {
        return RunConnectionBody(
            (ApiForm::API_WIDE == in_form) ? "SQLGetInfoW" : "SQLGetInfo", SQL_API_SQLGETINFO, ConnectionHandle,
            [&]() { return ConnectionCalls::GetInfo(in_form, ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength); },
            [&]() {
                // As in SQLGetDescRec, the reset on an unknown handle is limited to the wide form,
                // and InfoValue itself is not written.
                if (ApiForm::API_WIDE == in_form)
                {
                    WriteOutput<SQLSMALLINT>(StringLength, 0);
                }
            });
    }

    SQLRETURN CallFrame::SQLGetStmtAttr(
        ApiForm in_form,
        SQLHSTMT StatementHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        return RunStatementBody(
            (ApiForm::API_WIDE == in_form) ? "SQLGetStmtAttrW" : "SQLGetStmtAttr", SQL_API_SQLGETSTMTATTR, StatementHandle,
            [&](ICallFrameStatement& io_statement) {
                if (ApiForm::API_WIDE == in_form)
                {
                    return io_statement.SQLGetStmtAttrW(Attribute, Value, BufferLength, StringLength);
                }
                // Asking for the kind also validates the attribute: an unknown one throws HY092
                // here in the ANSI form. The wide form above skips this and leaves the judgement
                // to the statement.
                if (Support::ATTR_WSTRING != GetStatementAttributeType(io_statement, Attribute))
                {
                    return io_statement.SQLGetStmtAttrW(Attribute, Value, BufferLength, StringLength);
                }
                // The lambda forwards the buffer and byte counts chosen by WithAnsiByteOutput, not
                // the application's own, so the statement sees an ordinary wide request.
                return WithAnsiByteOutput(
                    Value, BufferLength, StringLength, io_statement.GetDiagManager(),
                    io_statement.GetTaskConnection().GetAppCharEncoding(),
                    [&](SQLWCHAR* io_buffer, SQLINTEGER in_bytes, SQLINTEGER* out_bytes) {
                        return io_statement.SQLGetStmtAttrW(Attribute, io_buffer, in_bytes, out_bytes);
                    });
            });
    }

    SQLRETURN CallFrame::SQLNativeSql(
        ApiForm in_form,
        SQLHDBC hdbc,
        SQLPOINTER szSqlStrIn,
        SQLINTEGER cbSqlStrIn,
        SQLPOINTER szSqlStr,
        SQLINTEGER cbSqlStrMax,
        SQLINTEGER* pcbSqlStr)
    {
        // Input and output text are both passed untouched with the form, as ConnectionCalls
        // converts in either direction. An unknown handle leaves the outputs alone.
        return RunConnectionBody(
            (ApiForm::API_WIDE == in_form) ? "SQLNativeSqlW" : "SQLNativeSql", SQL_API_SQLNATIVESQL, hdbc,
            [&]() { return ConnectionCalls::NativeSql(in_form, hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr); });
    }

    SQLRETURN CallFrame::SQLRowCount(
        SQLHSTMT StatementHandle,
        SQLLEN* RowCount)
    {
        // An unknown statement gives -1, the ODBC value for a row count that is not available,
        // since 0 would read as a real count of no rows.
        return RunStatementBody(
            "SQLRowCount", SQL_API_SQLROWCOUNT, StatementHandle,
            [&](ICallFrameStatement& io_statement) { return io_statement.SQLRowCount(RowCount); },
            [&]() { WriteOutput<SQLLEN>(RowCount, -1); });
    }

    SQLRETURN CallFrame::SQLSetCursorName(
        ApiForm in_form,
        SQLHSTMT StatementHandle,
        SQLPOINTER CursorName,
        SQLSMALLINT NameLength)
    {
        return RunStatementBody(
            (ApiForm::API_WIDE == in_form) ? "SQLSetCursorNameW" : "SQLSetCursorName", SQL_API_SQLSETCURSORNAME,
            StatementHandle, [&](ICallFrameStatement& io_statement) {
                if (ApiForm::API_WIDE == in_form)
                {
                    return io_statement.SQLSetCursorNameW(static_cast<SQLWCHAR*>(CursorName), NameLength);
                }
                // The converted text belongs to this local, so it has to stay alive until the
                // statement's method returns. The short length is used because the wide method
                // takes an SQLSMALLINT.
                const AnsiInputText name(static_cast<const SQLCHAR*>(CursorName), NameLength);
                return io_statement.SQLSetCursorNameW(name.GetText(), name.GetShortLength());
            });
    }

    SQLRETURN CallFrame::SQLSetDescField(
        ApiForm in_form,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT RecNumber,
        SQLSMALLINT FieldIdentifier,
        SQLPOINTER Value,
        SQLINTEGER BufferLength)
    {
        return RunDescriptorBody(
            (ApiForm::API_WIDE == in_form) ? "SQLSetDescFieldW" : "SQLSetDescField", SQL_API_SQLSETDESCFIELD,
            DescriptorHandle, [&](ICallFrameDescriptor& io_descriptor) {
                // A null Value has no text to convert and goes to the descriptor as it is, which
                // decides what null means for the field. The same holds for fields that are not
                // strings.
                if ((ApiForm::API_WIDE == in_form) || (nullptr == Value) || !io_descriptor.IsStringField(FieldIdentifier))
                {
                    return io_descriptor.SQLSetDescFieldW(RecNumber, FieldIdentifier, Value, BufferLength);
                }
                const AnsiInputText text(static_cast<const SQLCHAR*>(Value), BufferLength);
                // The descriptor method takes its length in bytes, so the converted length is
                // scaled: "abc" gives 3 units, hence 6 bytes with 2-byte units or 12 with 4-byte
                // units.
                return io_descriptor.SQLSetDescFieldW(
                    RecNumber, FieldIdentifier, text.GetText(), text.GetLength() * GetDriverManagerCodeUnitSize());
            });
    }

    SQLRETURN CallFrame::SQLSetDescRec(
        SQLHDESC DescriptorHandle,
        SQLSMALLINT RecNumber,
        SQLSMALLINT Type,
        SQLSMALLINT SubType,
        SQLLEN Length,
        SQLSMALLINT Precision,
        SQLSMALLINT Scale,
        SQLPOINTER Data,
        SQLLEN* StringLength,
        SQLLEN* Indicator)
    {
        // Data, StringLength and Indicator are deferred pointers in ODBC, stored in the record for
        // later use, so the application has to keep them valid beyond this call.
        return RunDescriptorBody(
            "SQLSetDescRec", SQL_API_SQLSETDESCREC, DescriptorHandle,
            [&](ICallFrameDescriptor& io_descriptor) {
                return io_descriptor.SQLSetDescRec(RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength, Indicator);
            });
    }

    SQLRETURN CallFrame::SQLSetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER StringLength)
    {
        // Many environment attributes carry an integer in the Value pointer itself, so it is
        // forwarded as received and not dereferenced here.
        return RunBody<EnvironmentBodyKind>(
            "SQLSetEnvAttr", SQL_API_SQLSETENVATTR, EnvironmentHandle,
            [&](Environment& io_environment) { return io_environment.SQLSetEnvAttr(Attribute, Value, StringLength); },
            []() {});
    }

    SQLRETURN CallFrame::SQLSetStmtAttr(
        ApiForm in_form,
        SQLHSTMT StatementHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER StringLength)
    {
        return RunStatementBody(
            (ApiForm::API_WIDE == in_form) ? "SQLSetStmtAttrW" : "SQLSetStmtAttr", SQL_API_SQLSETSTMTATTR, StatementHandle,
            [&](ICallFrameStatement& io_statement) {
                // Comes before the kind of the attribute is looked up, so a pending task answers
                // with HY010 or HY011 even when the attribute is unknown and would otherwise give
                // HY092.
                CheckStatementAttributeSettable(io_statement, Attribute);
                // The order of the tests matters: the wide form and a null Value short-circuit, so
                // neither reaches GetStatementAttributeType and its HY092. An unknown attribute is
                // then judged by the statement.
                if ((ApiForm::API_WIDE == in_form) || (nullptr == Value) ||
                    (Support::ATTR_WSTRING != GetStatementAttributeType(io_statement, Attribute)))
                {
                    return io_statement.SQLSetStmtAttrW(Attribute, Value, StringLength);
                }
                // Only string attributes get here. The length is passed on in bytes of the driver
                // manager's encoding, as in SQLSetDescField, and the local keeps the text alive
                // during the call.
                const AnsiInputText text(static_cast<const SQLCHAR*>(Value), StringLength);
                return io_statement.SQLSetStmtAttrW(Attribute, text.GetText(), text.GetLength() * GetDriverManagerCodeUnitSize());
            });
    }

}
