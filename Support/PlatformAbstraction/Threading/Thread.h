#pragma once

#include <optional>

#include <pthread.h>

#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class Thread;

    /// Told when a thread's Run has returned.
    class IThreadListener
    {
    public:
        virtual ~IThreadListener() = default;

        /// Called on the ending thread, after Run has returned and the thread is no longer
        /// marked running.
        virtual void OnThreadFinished(Thread& in_thread) = 0;
    };

    /// Base of the system's worker threads: a subclass implements Run, which runs on its own
    /// thread after Start. Run reads the running mark (IsRunning) to decide whether to go on;
    /// a Run that sleeps on something overrides OnStop to wake it.
    ///
    /// Exceptions leaving Run are traced and dropped: a subclass that must hand an error to
    /// its owner catches it inside Run and keeps it. Every thread starts with floating-point
    /// exceptions masked, whatever its creator had enabled.
    ///
    /// The owner makes Run return (Stop, or otherwise) before deleting the object: the
    /// destructor joins the thread and would otherwise wait for ever. After a Join the
    /// object may be started again.
    class Thread
    {
    public:
        explicit Thread(IThreadListener* in_listener = nullptr);

        /// Joins the thread; never stops it.
        virtual ~Thread();

        Thread(const Thread&) = delete;
        Thread& operator=(const Thread&) = delete;

        /// Starts the system thread, which runs Run. Throws ProductException
        /// "ThreadAlreadyStarted" while the thread is marked running, an assertion exception
        /// "!m_thread" when a finished thread was not joined yet, and ProductException
        /// "ThreadCreationFailed" when the system cannot create a thread.
        void Start();

        /// Waits until the system thread has ended and releases it. Returns at once when
        /// there is no thread; while another join waits for the thread, waits for that join
        /// to finish.
        void Join();

        /// When the thread is marked running: calls OnStop and clears the mark, both under
        /// the state lock.
        void Stop();

        /// The entry of every system thread started here: runs Execute. A null thread ends
        /// the process.
        static unsigned StartThreadFunction(Thread* in_thread);

    protected:
        /// The thread's work.
        virtual void Run() = 0;

        /// Called by Stop, under the state lock, to wake a Run that sleeps; the default does
        /// nothing.
        virtual void OnStop();

        /// The running mark, read under the state lock.
        bool IsRunning();

        /// The lock guarding the running mark; a subclass may hold it to combine the mark
        /// with its own state. It is recursive.
        CriticalSection& GetStateLock()
        {
            return m_stateLock;
        }

    private:
        /// The thread's body: Run, tracing what escapes it, then the end of the run.
        void Execute();

        CriticalSection m_stateLock;

        /// The system thread; empty when not started or after a join.
        std::optional<pthread_t> m_thread;

        IThreadListener* m_listener;

        /// Guards m_joining and wakes the joins that wait for another one to finish. Taken
        /// before the state lock, never while holding it.
        ConditionVariable m_joinDone;

        /// A join is waiting for the thread.
        bool m_joining = false;

        /// Set by Start, cleared when Run returns or by Stop.
        bool m_running = false;
    };
}
