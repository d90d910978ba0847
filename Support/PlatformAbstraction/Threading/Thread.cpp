#include "Support/PlatformAbstraction/Threading/Thread.h"

#include <cfenv>
#include <vector>

#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/ThreadingUtils.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

using namespace Kelvo::Support;

namespace
{
    // The system's thread entry.
    void* KelvoThreadEntry(void* in_thread)
    {
        Thread::StartThreadFunction(static_cast<Thread*>(in_thread));
        return nullptr;
    }
}

Thread::Thread(IThreadListener* in_listener) : m_listener(in_listener)
{
}

Thread::~Thread()
{
    Join();
}

void Thread::Start()
{
    CriticalSectionLock lock(m_stateLock);
    if (m_running)
    {
        KELVO_THROW(ProductException(kelvo_wstring("ThreadAlreadyStarted")));
    }
    KELVO_ASSERT(!m_thread);

    pthread_t thread;
    const int result = ::pthread_create(&thread, nullptr, &KelvoThreadEntry, this);
    if (result != 0)
    {
        std::vector<LocalizableString> parameters;
        parameters.emplace_back(kelvo_wstring(Kelvo::kelvo_strerror(result)));
        KELVO_THROW(ProductException(LocalizableDiagnostic(SUPPORT_ERROR, "ThreadCreationFailed", std::move(parameters))));
    }
    m_thread = thread;
    m_running = true;
}

void Thread::Join()
{
    pthread_t thread;
    {
        CriticalSectionLock joinLock(m_joinDone);
        for (;;)
        {
            {
                CriticalSectionLock lock(m_stateLock);
                if (!m_thread)
                {
                    return;
                }
                if (!m_joining)
                {
                    thread = *m_thread;
                    break;
                }
            }
            // Another join waits for the thread: returning now would let a destructor free
            // the object while the thread still runs.
            m_joinDone.Wait();
        }
        m_joining = true;
    }

    // The state lock is free while waiting, so that Stop, Start and the thread's own end
    // can proceed.
    CheckThreadingResult(::pthread_join(thread, nullptr), "pthread_join()");

    CriticalSectionLock joinLock(m_joinDone);
    {
        CriticalSectionLock lock(m_stateLock);
        m_thread.reset();
    }
    m_joining = false;
    m_joinDone.NotifyAll();
}

void Thread::Stop()
{
    CriticalSectionLock lock(m_stateLock);
    if (m_running)
    {
        OnStop();
        m_running = false;
    }
}

void Thread::OnStop()
{
}

bool Thread::IsRunning()
{
    CriticalSectionLock lock(m_stateLock);
    return m_running;
}

unsigned Thread::StartThreadFunction(Thread* in_thread)
{
    KELVO_ABORT_ASSERT(in_thread);

    // A new thread inherits its creator's floating-point environment; every thread here
    // starts with the exceptions masked and no flag raised.
    ::fedisableexcept(FE_ALL_EXCEPT);
    ::feclearexcept(FE_ALL_EXCEPT);

    in_thread->Execute();
    return 0;
}

void Thread::Execute()
{
    try
    {
        Run();
    }
    catch (...)
    {
        // Nothing may leave the thread's start: the trace keeps it.
        if (KELVO_TRACE_ENABLED())
        {
            Impl::TraceCurrentException(kelvo_string(), "Kelvo::Support::Thread::Execute", __FILE__, __LINE__);
        }
    }

    {
        CriticalSectionLock lock(m_stateLock);
        m_running = false;
    }
    if (m_listener != nullptr)
    {
        m_listener->OnThreadFinished(*this);
    }
}
