/*
 * Checks how a task container owns its task, when its hooks run, and how the mark of a synchronous
 * call and a held task exclude each other. CountedTask reports its destruction through a counter
 * in the test while Container counts hook calls, so ownership and notification are checked apart.
 * The last test uses no container: it polls a task directly before and after its run.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ODBC/Task/ODBCTaskContainer.h"

namespace
{
    using Kelvo::ODBC::ODBCTaskBase;
    using Kelvo::ODBC::ODBCTaskContainer;

    /// Counts its deletions.
    class CountedTask : public ODBCTaskBase
    {
    public:
        explicit CountedTask(int& io_deleted) : m_deleted(io_deleted)
        {
        }

        ~CountedTask() override
        {
            ++m_deleted;
        }

        SQLUSMALLINT GetFunctionID() const override
        {
            return SQL_API_SQLFETCH;
        }

        void Run() override
        {
            SetResult(SQL_SUCCESS_WITH_INFO);
        }

    private:
        // Belongs to the test and must outlive the task. The tests declare the counter before the
        // container, so a task still held when the container goes out of scope can count itself.
        int& m_deleted;
    };

    class Container : public ODBCTaskContainer
    {
    public:
        Kelvo::Support::ILogger* GetLog() override
        {
            return nullptr;
        }

        void OnTaskStarted() override
        {
            ++m_started;
        }

        void OnTaskFinished() override
        {
            ++m_finished;
        }

        int m_started = 0;
        int m_finished = 0;
    };

    TEST(ODBCTaskContainerTest, HooksRunOnlyWhenATaskComesOrGoes)
    {
        int deleted = 0;
        Container container;
        // The container keeps ownership and hands back a plain pointer, which is valid only until
        // the next SetTask replaces or clears the task.
        ODBCTaskBase* const first = container.SetTask(std::make_unique<CountedTask>(deleted));
        EXPECT_EQ(first, container.GetTask());
        EXPECT_EQ(1, container.m_started);

        // Replacing deletes the previous task and calls no hook.
        container.SetTask(std::make_unique<CountedTask>(deleted));
        EXPECT_EQ(1, deleted);
        EXPECT_EQ(1, container.m_started);
        EXPECT_EQ(0, container.m_finished);

        // Clearing deletes the second task and runs the finish hook, so two tasks in a row give
        // one start and one finish.
        EXPECT_EQ(nullptr, container.SetTask(nullptr));
        EXPECT_EQ(2, deleted);
        EXPECT_EQ(1, container.m_finished);
        // Clearing an empty container changes nothing.
        container.SetTask(nullptr);
        EXPECT_EQ(1, container.m_finished);
    }

    TEST(ODBCTaskContainerTest, NoTaskWhileASynchronousCallRuns)
    {
        int deleted = 0;
        Container container;
        container.SetOperationExecutingSynchronously(true);
        EXPECT_THROW(container.SetTask(std::make_unique<CountedTask>(deleted)), std::exception);
        EXPECT_EQ(nullptr, container.GetTask());
        EXPECT_EQ(0, container.m_started);
    }

    TEST(ODBCTaskContainerTest, TheLockFreeMarkIsTakenOnlyOnAnIdleHandle)
    {
        int deleted = 0;
        struct Case
        {
            const char* m_name;
            bool m_task;
            bool m_marked;
            bool m_asynchronous;
            // Passed to TryMarkIdle. With true, asynchronous mode refuses the mark; with false,
            // the mode is ignored and only a task or an existing mark refuses it.
            bool m_whenSynchronousMode;
            bool m_taken;
        };
        const Case cases[] = {
            {"idle", false, false, false, true, true},
            {"a task on the handle", true, false, false, false, false},
            {"a synchronous call running", false, true, false, false, false},
            {"asynchronous mode, for a call that may run as a task", false, false, true, true, false},
            {"asynchronous mode, for a call that never does", false, false, true, false, true},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(entry.m_name);
            Container container;
            if (entry.m_task)
            {
                // Comes before the mark is set, since SetTask throws on a marked container.
                container.SetTask(std::make_unique<CountedTask>(deleted));
            }
            container.SetOperationExecutingSynchronously(entry.m_marked);
            container.SetExecutionModeAtomic(entry.m_asynchronous);
            EXPECT_EQ(entry.m_taken, container.TryMarkIdle(entry.m_whenSynchronousMode));
            // Refused, it leaves the mark as it was; taken, the mark is set until cleared.
            EXPECT_EQ(entry.m_taken || entry.m_marked, container.IsOperationExecutingSynchronously());
            if (entry.m_taken)
            {
                // The mark does not nest: a second attempt fails while it is held, and one clear
                // releases it.
                EXPECT_FALSE(container.TryMarkSynchronous());
                container.ClearSynchronousMark();
                EXPECT_FALSE(container.IsOperationExecutingSynchronously());
            }
        }
    }

    TEST(ODBCTaskTest, TheResultIsSeenOnlyOnceCompleted)
    {
        int deleted = 0;
        CountedTask task(deleted);
        // Starts as a success so that the check below proves IsCompleted writes
        // SQL_STILL_EXECUTING even when it returns false.
        SQLRETURN result = SQL_SUCCESS;
        EXPECT_FALSE(task.IsCompleted(result));
        EXPECT_EQ(SQL_STILL_EXECUTING, result);
        task.Run();
        EXPECT_TRUE(task.IsCompleted(result));
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, result);
    }
}
