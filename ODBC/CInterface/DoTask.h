#pragma once

// The frame of the ODBC functions that may run as asynchronous tasks: one template over the
// task kind. It finds the handle, then runs the call directly (asynchronous execution off
// driver-wide), synchronously with the handle marked busy, or as a task on the process
// thread pool that a repeat of the call collects. No exception leaves it.

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <new>
#include <type_traits>

#include "ODBC/CInterface/CallErrorLog.h"
#include "ODBC/Task/CallGuards.h"
#include "ODBC/Task/EventHandlerHelper.h"
#include "ODBC/Task/ICallFrameHandles.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Task/ODBCTask.h"
#include "ODBC/Task/ODBCTaskContainer.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"

namespace Kelvo::ODBC
{
    class Connection;

    /// A connection or statement found for the frame: its task container and the side the
    /// task kinds run on. Both null when the handle names none.
    template <typename HandleT>
    struct FrameTarget
    {
        ODBCTaskContainer* m_container = nullptr;
        HandleT* m_handle = nullptr;
    };

    /// The connection of a handle, or null (logged on the driver log as "Invalid connection
    /// handle." for in_functionName).
    Connection* GetConnectionObject(SQLHANDLE in_handle, const char* in_functionName);

    /// The statement of a handle, or null ("Invalid statement handle.").
    ICallFrameStatement* GetStatementObject(SQLHANDLE in_handle, const char* in_functionName);

    /// The descriptor of a handle, or null ("Invalid descriptor handle."), after the
    /// function-entrance record.
    ICallFrameDescriptor* GetDescriptorObject(SQLHANDLE in_handle, const char* in_functionName);

    FrameTarget<ITaskConnection> FindFrameTarget(SQLHANDLE in_handle, const char* in_functionName, const ITaskConnection*);
    FrameTarget<ITaskStatement> FindFrameTarget(SQLHANDLE in_handle, const char* in_functionName, const ITaskStatement*);

    /// The process thread pool's posting, apart so that the template needs no pool header.
    void PostFrameTask(ODBCTaskBase& in_task);

    /// Writes the wait trace line of a call that waits for a synchronous one.
    void TraceFrameWait();

    /// The SQL handle type of a handle interface.
    template <typename HandleT>
    constexpr SQLSMALLINT FRAME_HANDLE_TYPE = std::is_same_v<HandleT, ITaskConnection> ? SQL_HANDLE_DBC : SQL_HANDLE_STMT;

    /// What a finished task gives the call that collects it: its stored result, or, for the
    /// kinds whose wide task owns its outputs, what DeliverOutputs makes of it (converted
    /// to ANSI when the ANSI form collects a wide task). An ANSI task wrote its outputs
    /// through the first call's pointers while it ran, whichever form collects it.
    template <typename TaskT>
    SQLRETURN CollectTaskResult(ODBCTaskBase& in_task, typename TaskT::Parameters& io_parameters, SQLRETURN in_result)
    {
        if constexpr (requires { typename TaskT::WideKind; })
        {
            using WideKind = typename TaskT::WideKind;
            WideKind* const wide = dynamic_cast<WideKind*>(&in_task);
            if (nullptr != wide)
            {
                if constexpr (std::is_same_v<TaskT, WideKind>)
                {
                    return wide->DeliverOutputs(io_parameters, in_result);
                }
                else
                {
                    return wide->DeliverOutputsToAnsi(io_parameters, in_result);
                }
            }
        }
        return in_result;
    }

    /// Runs the kind's operation on the caller's thread between the start and end
    /// notifications.
    template <typename TaskT>
    SQLRETURN RunFrameCall(typename TaskT::HandleType& in_handle, typename TaskT::Parameters& io_parameters)
    {
        EventHandlerHelper events(TaskT::FUNCTION_ID);
        TaskHandleTraits<typename TaskT::HandleType>::StartNotification(events, in_handle);
        return TaskT::DoSynchronously(in_handle, io_parameters);
    }

    /// Clears the synchronous mark of a handle and wakes the calls waiting for it, also
    /// when the call ended in an exception.
    class SynchronousCallMark
    {
    public:
        explicit SynchronousCallMark(ODBCTaskContainer& in_container) noexcept : m_container(in_container)
        {
        }

        ~SynchronousCallMark()
        {
            m_container.ClearSynchronousMark();
        }

        SynchronousCallMark(const SynchronousCallMark&) = delete;
        SynchronousCallMark& operator=(const SynchronousCallMark&) = delete;

    private:
        ODBCTaskContainer& m_container;
    };

    /// Under the container lock (io_condition held): waits once for the synchronous call
    /// running on the handle to end. False at once when none runs. The caller looks at the
    /// handle again after a true answer.
    inline bool AwaitSynchronousCall(ODBCTaskContainer& io_container, Support::ConditionVariable& io_condition)
    {
        if (!io_container.IsOperationExecutingSynchronously())
        {
            return false;
        }
        TraceFrameWait();
        // Counted first, then the mark again: a call that ended in between saw no waiter
        // and notified nobody.
        io_container.AddSynchronousWaiter();
        if (io_container.IsOperationExecutingSynchronously())
        {
            io_condition.Wait();
        }
        io_container.RemoveSynchronousWaiter();
        return true;
    }

    /// The frame's steps under the container lock: collects or refuses against a task on
    /// the handle, waits while a synchronous call runs, and starts a task when the handle
    /// is asynchronous. Returns true with out_result when the call is answered; false when
    /// it is to run synchronously (the handle is then marked busy).
    template <typename TaskT>
    bool EnterFrame(
        ODBCTaskContainer& in_container,
        typename TaskT::HandleType& in_handle,
        typename TaskT::Parameters& io_parameters,
        SQLRETURN& out_result)
    {
        // An idle handle in synchronous mode: marked without the lock.
        if (in_container.TryMarkIdle(TaskT::ASYNC_ALLOWED))
        {
            return false;
        }
        Support::ConditionVariable& condition = in_container.GetContainerCondition();
        Support::CriticalSectionLock lock(condition);
        // A call woken from the wait looks at the task slot again: another waiter may have
        // started a task meanwhile, which it must neither replace nor run beside.
        for (;;)
        {
            ODBCTaskBase* const task = in_container.GetTask();
            if (nullptr != task)
            {
                if (task->GetFunctionID() != TaskT::FUNCTION_ID)
                {
                    out_result = SQL_ERROR;
                    return true;
                }
                SQLRETURN stored = SQL_STILL_EXECUTING;
                if (!task->IsCompleted(stored))
                {
                    out_result = SQL_STILL_EXECUTING;
                    return true;
                }
                out_result = CollectTaskResult<TaskT>(*task, io_parameters, stored);
                in_container.SetTask(nullptr);
                return true;
            }
            // The mark, once no call holds it; a call that took it without the lock in
            // between is waited for like any other.
            if (!AwaitSynchronousCall(in_container, condition) && in_container.TryMarkSynchronous())
            {
                break;
            }
        }
        if constexpr (TaskT::ASYNC_ALLOWED)
        {
            if (in_container.IsAsynchronous())
            {
                // The task is installed under the mark, which goes once the task is posted.
                SynchronousCallMark installing(in_container);
                in_handle.GetDiagManager().Clear();
                ODBCTaskBase* const started = in_container.InstallTaskUnderMark(std::make_unique<TaskT>(in_handle, io_parameters));
                try
                {
                    PostFrameTask(*started);
                }
                catch (...)
                {
                    // A task the pool refused never runs: it leaves the handle again, so
                    // later calls are not answered SQL_STILL_EXECUTING for ever.
                    in_container.SetTask(nullptr);
                    throw;
                }
                out_result = SQL_STILL_EXECUTING;
                return true;
            }
        }
        return false;
    }

    /// Posts the exception being handled on the handle of the frame; only inside a catch
    /// block. An ErrorException as it is, an allocation failure as HY001 "MemAllocErr",
    /// anything else as a general error. SQL_ERROR.
    inline SQLRETURN ReportFrameException(SQLSMALLINT in_handleType, SQLHANDLE in_handle, const char* in_functionName) noexcept
    {
        LogODBCApiException(in_handleType, in_handle, in_functionName);
        return SQL_ERROR;
    }

    /// The call frame of a task kind: in_functionName (a literal) names the call in the
    /// log, in_handle is the application's handle, io_parameters the export's arguments
    /// after the handle. Never throws.
    template <typename TaskT>
    SQLRETURN DoTask(const char* in_functionName, SQLHANDLE in_handle, typename TaskT::Parameters& io_parameters) noexcept
    {
        using HandleT = typename TaskT::HandleType;
        constexpr SQLSMALLINT handleType = FRAME_HANDLE_TYPE<HandleT>;
        ProfileLogger profile(in_functionName);
        try
        {
            const FrameTarget<HandleT> target =
                FindFrameTarget(in_handle, in_functionName, static_cast<const HandleT*>(nullptr));
            if (nullptr == target.m_handle)
            {
                return SQL_INVALID_HANDLE;
            }
            if (Driver::s_asyncExecutionDisabled.load(std::memory_order_acquire))
            {
                return RunFrameCall<TaskT>(*target.m_handle, io_parameters);
            }
            SQLRETURN answered = SQL_ERROR;
            if (EnterFrame<TaskT>(*target.m_container, *target.m_handle, io_parameters, answered))
            {
                return answered;
            }
            SynchronousCallMark mark(*target.m_container);
            return RunFrameCall<TaskT>(*target.m_handle, io_parameters);
        }
        catch (...)
        {
            return ReportFrameException(handleType, in_handle, in_functionName);
        }
    }
}
