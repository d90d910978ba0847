#pragma once

#include <sql.h>

#include <new>
#include <string>
#include <vector>

#include "ODBC/Task/CallGuards.h"
#include "ODBC/Task/EventHandlerHelper.h"
#include "ODBC/Task/ITaskHandles.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    /// An ODBC call run on the process thread pool, as the handle's task container and the
    /// call frame see it: the function it stands for, and its return code with a completed
    /// flag kept together under the task's own lock.
    class ODBCTaskBase : public Support::ITask
    {
    public:
        ODBCTaskBase() = default;
        ~ODBCTaskBase() override;

        ODBCTaskBase(const ODBCTaskBase&) = delete;
        ODBCTaskBase& operator=(const ODBCTaskBase&) = delete;

        /// The SQL_API_ number of the function; the same for its ANSI and wide forms.
        virtual SQLUSMALLINT GetFunctionID() const = 0;

        /// Stores the result and marks the task completed, in one locked step. The task's
        /// last access to itself: the application thread may delete it as soon as the flag
        /// is set, so nothing may touch the task afterwards.
        void SetResult(SQLRETURN in_result) noexcept;

        /// True, with the final result, once the task completed; SQL_STILL_EXECUTING and
        /// false before.
        bool IsCompleted(SQLRETURN& out_result);

    private:
        Support::CriticalSection m_criticalSection;
        SQLRETURN m_result = SQL_STILL_EXECUTING;
        bool m_isComplete = false;
    };

    /// What the task template needs to know of a handle kind: the name its texts give the
    /// handle class, and how the start of a call on it is announced.
    template <typename HandleT>
    struct TaskHandleTraits;

    template <>
    struct TaskHandleTraits<ITaskConnection>
    {
        static constexpr const char* CLASS_NAME = "Connection";

        static void StartNotification(EventHandlerHelper& io_events, ITaskConnection& in_handle)
        {
            io_events.StartConnectionFunction(in_handle.GetDSIConnectionOrNull());
        }
    };

    template <>
    struct TaskHandleTraits<ITaskStatement>
    {
        static constexpr const char* CLASS_NAME = "Statement";

        static void StartNotification(EventHandlerHelper& io_events, ITaskStatement& in_handle)
        {
            io_events.StartStatementFunction(in_handle.GetDSIStatementOrNull());
        }
    };

    /// The qualified member name the traces of a task give, written the way the rest of the
    /// system writes template instances: "Kelvo::ODBC::ODBCTask<class Kelvo::ODBC::Statement,
    /// class Kelvo::ODBC::SQLPutDataTask>::LogError" (a space closes after a form argument).
    std::string MakeTaskFunctionName(const char* in_handleClass, const char* in_taskClass, const char* in_member);

    /// One asynchronous ODBC call on a connection or statement (HandleT is ITaskConnection or
    /// ITaskStatement). The task kind TaskT derives from it and supplies:
    /// - FUNCTION_ID, the SQL_API_ number;
    /// - TASK_NAME, its class name without form ("SQLExecDirectTask") for log entries;
    /// - TASK_CLASS, with the form ("SQLExecDirectTask<1>") for traces;
    /// - RunOperation(), which performs the call on m_handle with the stored arguments.
    ///
    /// Run sends the start notification, runs the operation, stores its return code
    /// unchanged and turns any exception into the handle's only diagnostic record and
    /// SQL_ERROR. The end notification goes out after the result is stored, from the stack.
    template <typename HandleT, typename TaskT>
    class ODBCTask : public ODBCTaskBase
    {
    public:
        /// The handle interface the kind runs on.
        using HandleType = HandleT;

        SQLUSMALLINT GetFunctionID() const override
        {
            return TaskT::FUNCTION_ID;
        }

        void Run() override
        {
            EventHandlerHelper events(TaskT::FUNCTION_ID);
            try
            {
                TaskHandleTraits<HandleT>::StartNotification(events, *m_handle);
                const SQLRETURN result = static_cast<TaskT*>(this)->RunOperation();
                SetResult(result);
                return;
            }
            catch (const Support::ErrorException& in_error)
            {
                LogErrorException(in_error);
            }
            catch (const std::bad_alloc&)
            {
                LogError(Support::DIAG_MEM_ALLOC_ERR, "MemAllocErr");
            }
            catch (...)
            {
                ReportUnexpectedException();
            }
            SetResult(SQL_ERROR);
        }

    protected:
        explicit ODBCTask(HandleT& in_handle) : m_handle(&in_handle)
        {
        }

        /// Reports an error of a state and an ODBC-component key (an ANSI text) on the
        /// handle. Never throws.
        void LogError(Support::DiagState in_diagState, const char* in_messageKey) noexcept
        {
            try
            {
                const Support::ErrorException error(
                    in_diagState, Support::ODBC_ERROR, Support::kelvo_wstring(in_messageKey), -1, -1);
                Report(error, "LogError");
            }
            catch (...)
            {
                // Never throws, as its callers need; the trace keeps what could not be reported.
                TraceFailure("LogError");
            }
        }

        /// Reports an error on the handle as its only record. Never throws.
        void LogErrorException(const Support::ErrorException& in_error) noexcept
        {
            try
            {
                Report(in_error, "LogErrorException");
            }
            catch (...)
            {
                // Never throws, as its callers need; the trace keeps what could not be reported.
                TraceFailure("LogErrorException");
            }
        }

        HandleT* const m_handle;

    private:
        void Report(const Support::ErrorException& in_error, const char* in_member)
        {
            const std::string traceName =
                MakeTaskFunctionName(TaskHandleTraits<HandleT>::CLASS_NAME, TaskT::TASK_CLASS, in_member);
            ReportErrorOnDiagnostics(
                in_error, &m_handle->GetDiagManager(), "Kelvo::ODBC", TaskT::TASK_NAME, "Run", traceName.c_str());
        }

        void TraceFailure(const char* in_member) noexcept
        {
            if (KELVO_TRACE_ENABLED())
            {
                Support::Impl::TraceCurrentException(kelvo_string(), in_member, __FILE__, __LINE__);
            }
        }

        /// Anything but an ErrorException or an allocation failure: HY000 "GenErr1" with
        /// its description (a failed assertion's a fixed text). Only inside a catch block.
        void ReportUnexpectedException() noexcept
        {
            try
            {
                const Support::ErrorException error(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(u"GenErr1"),
                    std::vector<Support::LocalizableString>{
                        Support::LocalizableString(Support::GetCurrentExceptionMessageForApplication())},
                    -1, -1);
                LogErrorException(error);
            }
            catch (...)
            {
                // A failing log must not stop the caller; what failed is logged instead.
                try
                {
                    Support::LogCurrentException(
                        GetDriverLogOrNull(), __FILE__, "Kelvo::ODBC", TaskT::TASK_NAME, "Run", __LINE__);
                }
                catch (...)
                {
                    // A failing log must not replace what the caller is doing; the trace keeps it.
                    KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
                }
            }
        }
    };

    /// The common shape of a task kind that keeps its Parameters as given and runs its
    /// DoSynchronously with them (TaskT::DoSynchronously(HandleT&, ParametersT&)).
    template <typename HandleT, typename TaskT, typename ParametersT>
    class ODBCTaskWithParameters : public ODBCTask<HandleT, TaskT>
    {
    public:
        using Parameters = ParametersT;

        ODBCTaskWithParameters(HandleT& in_handle, const Parameters& in_parameters)
            : ODBCTask<HandleT, TaskT>(in_handle), m_parameters(in_parameters)
        {
        }

        SQLRETURN RunOperation()
        {
            return TaskT::DoSynchronously(*this->m_handle, m_parameters);
        }

    protected:
        Parameters m_parameters;
    };
}
