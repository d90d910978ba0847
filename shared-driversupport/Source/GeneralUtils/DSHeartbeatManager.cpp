#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LiveObjects.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* HANDLER_CLASS = "DSHeartbeatHandler";
        constexpr const char* MANAGER_CLASS = "DSHeartbeatManager";
        constexpr const char* MAX_SLEEP_KEY = "HeartBeatManagerMaxSleepInterval";
        constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();

        /// Once its last Stop was called: waits for the pool's threads to end (on the pool's
        /// condition, no longer than STOP_WAIT_MS) and deletes it. A pool that another caller
        /// still holds then is left to it rather than deleted under its threads (logged).
        void StopWaitOrLeak(std::unique_ptr<Support::ThreadPool>& io_pool, Support::ILogger* in_logger)
        {
            if (io_pool->WaitUntilStopped(DSHeartbeatManager::STOP_WAIT_MS))
            {
                io_pool.reset();
                return;
            }
            KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, MANAGER_CLASS,
                              "The heartbeat threads did not end within %u ms; they are left running.",
                              static_cast<unsigned>(DSHeartbeatManager::STOP_WAIT_MS));
            static_cast<void>(io_pool.release());
        }
    }

    std::uint64_t DSSteadyClockMilliseconds()
    {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    }

    // Handler -------------------------------------------------------------------------------

    DSHeartbeatHandler::DSHeartbeatHandler(Support::ILogger* in_logger, DSHeartbeatClock in_clock) :
        m_logger(in_logger),
        m_managerLogger(nullptr),
        m_clock(std::move(in_clock)),
        m_lastSendTime(m_clock()),
        m_stopped(false)
    {
    }

    DSHeartbeatHandler::~DSHeartbeatHandler() = default;

    std::uint64_t DSHeartbeatHandler::GetNextHeartbeatSendTimeConst()
    {
        const std::uint64_t interval = GetHeartbeatInterval();
        // The handler's logger changes when it stops, and the connection's logger may be
        // gone right after: every use of it is under the handler's lock.
        Support::CriticalSectionLock guard(m_lock);
        const std::uint64_t lastSend = m_lastSendTime;
        if (interval >= (NEVER - lastSend) / 1000)
        {
            KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, HANDLER_CLASS,
                              "The heartbeat interval is %llu seconds.It will overflow when converting to milliseconds.",
                              static_cast<unsigned long long>(interval));
            return NEVER;
        }
        return lastSend + std::max<std::uint64_t>(interval * 1000, MIN_INTERVAL_MS);
    }

    std::uint64_t DSHeartbeatHandler::GetNextHeartbeatSendTime()
    {
        Support::CriticalSectionLock guard(m_lock);
        const std::uint64_t next = GetNextHeartbeatSendTimeConst();
        KELVO_LOG_DEBUG(m_logger, DS_NAMESPACE, HANDLER_CLASS, "Next heartbeat send time for handler %s is %llu.",
                        GetUniqueId().c_str(), static_cast<unsigned long long>(next));
        return next;
    }

    bool DSHeartbeatHandler::SendHeartbeat()
    {
        const kelvo_string id = GetUniqueId();
        Support::CriticalSectionLock guard(m_lock);
        KELVO_LOG_DEBUG(m_logger, DS_NAMESPACE, HANDLER_CLASS, "Attempting to send a heartbeat with handler %s.", id.c_str());
        if (m_stopped)
        {
            KELVO_LOG_DEBUG(m_logger, DS_NAMESPACE, HANDLER_CLASS, "The heartbeat handler %s has been stopped.", id.c_str());
        }
        else
        {
            try
            {
                HandleSendHeartbeat();
            }
            catch (const Support::ErrorException& error)
            {
                const kelvo_string text = "Heartbeat handler " + id +
                                          ": An error had occurred while attempting to send a heartbeat. Error Detail: " +
                                          GetErrorExceptionLogText(error);
                KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, HANDLER_CLASS, "%s", text.c_str());
            }
            catch (...)
            {
                // One failed heartbeat must not stop the others; the next one is tried on time.
                const kelvo_string text = "Heartbeat handler " + id + ": An unknown error had occurred while attempting to send a heartbeat.";
                KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, HANDLER_CLASS, "%s", text.c_str());
            }
        }
        m_lastSendTime = m_clock();
        return !m_stopped;
    }

    void DSHeartbeatHandler::SetHeartbeatManagerLogger(Support::ILogger* in_logger)
    {
        Support::CriticalSectionLock guard(m_lock);
        m_managerLogger = in_logger;
    }

    void DSHeartbeatHandler::Stop()
    {
        const kelvo_string id = GetUniqueId();
        {
            Support::CriticalSectionLock guard(m_lock);
            KELVO_LOG_DEBUG(m_logger, DS_NAMESPACE, HANDLER_CLASS, "Attempting to stop heartbeat handler %s.", id.c_str());
            if (!m_stopped)
            {
                KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, HANDLER_CLASS,
                                  "This is the last log entry for the heartbeat handler %s in this log file. Subsequent log "
                                  "entries will be logged to the file of the logger associated with the heartbeat manager.",
                                  id.c_str());
            }
        }
        SwitchToHeartBeatManagerLoggerAndStop();
    }

    void DSHeartbeatHandler::SwitchToHeartBeatManagerLoggerAndStop()
    {
        const kelvo_string id = GetUniqueId();
        Support::CriticalSectionLock guard(m_lock);
        if (m_stopped)
        {
            return;
        }
        m_logger = m_managerLogger;
        m_stopped = true;
        KELVO_LOG_DEBUG(m_logger, DS_NAMESPACE, HANDLER_CLASS, "Signaled the heartbeat handler %s to stop.", id.c_str());
    }

    bool DSHeartbeatHandler::IsStopped()
    {
        Support::CriticalSectionLock guard(m_lock);
        return m_stopped;
    }

    // Manager -------------------------------------------------------------------------------

    std::uint32_t DSHeartbeatManager::ParseMaximumSleep(const kelvo_wstring& in_seconds, Support::ILogger* in_logger)
    {
        if (in_seconds.IsNull())
        {
            return DEFAULT_MAX_SLEEP_MS;
        }
        try
        {
            const std::uint64_t milliseconds =
                static_cast<std::uint64_t>(Support::NumberConverter::ConvertWStringToUInt32(in_seconds, true)) * 1000;
            // Saturates instead of wrapping; never 0, which would poll without sleeping.
            return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(milliseconds, MIN_SLEEP_MS, 4294967295ULL));
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, MANAGER_CLASS,
                            "An error had occurred while attempting to convert the value %s passed in for the configuration %s "
                            "as an unsigned 32-bit integer. Error detail: %s",
                            in_seconds.GetAsUTF8().c_str(), MAX_SLEEP_KEY, GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // Not a number: the default interval, logged.
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, MANAGER_CLASS,
                            "An unknown error had occurred while attempting to convert the value %s passed in for the "
                            "configuration %s as an unsigned 32-bit integer.",
                            in_seconds.GetAsUTF8().c_str(), MAX_SLEEP_KEY);
        }
        return DEFAULT_MAX_SLEEP_MS;
    }

    std::uint32_t DSHeartbeatManager::ReadMaximumSleep(Support::ILogger* in_logger)
    {
        try
        {
            return ParseMaximumSleep(DSProductSettings::GetDriverWideRegistryValue(
                                         kelvo_wstring::CreateFromUTF8(MAX_SLEEP_KEY), IsTurkishDefaultLocale()),
                                     in_logger);
        }
        catch (const Support::ErrorException& error)
        {
            // Unreadable driver-wide settings never keep heartbeats from running.
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, MANAGER_CLASS, "%s", GetErrorExceptionLogText(error).c_str());
            return DEFAULT_MAX_SLEEP_MS;
        }
    }

    DSHeartbeatManager::DSHeartbeatManager(Support::ILogger* in_logger, DSHeartbeatClock in_clock) :
        m_logger(in_logger),
        m_clock(std::move(in_clock)),
        m_maxSleepMs(ReadMaximumSleep(in_logger)),
        m_stopRequested(false),
        m_runLoopStopped(false),
        m_posted(false),
        m_senders(std::make_unique<Support::ThreadPool>(MAX_SENDERS))
    {
        // Threads start only for sends.
        m_senders->Start();
        Support::LiveObjects<DSHeartbeatManager>::Get().Add(this);
    }

    DSHeartbeatManager::~DSHeartbeatManager()
    {
        Stop();
        Support::LiveObjects<DSHeartbeatManager>::Get().Remove(this);
        {
            std::lock_guard<std::mutex> sendersLock(m_sendersLock);
            StopSenders();
        }
        // Registered after the stop: deleted with the rest.
        Support::CriticalSectionLock guard(m_listLock);
        FileArrivals();
    }

    void DSHeartbeatManager::InsertHandler(std::unique_ptr<DSHeartbeatHandler> in_handler)
    {
        const std::uint64_t next = in_handler->GetNextHeartbeatSendTimeConst();
        m_handlers.emplace(next, std::move(in_handler));
    }

    void DSHeartbeatManager::FileArrivals()
    {
        // The newest arrival heads the stack: reversed, the handlers come in the order
        // registered, so that equal times keep it.
        std::unique_ptr<Arrival> arrived(m_arrivals.exchange(nullptr, std::memory_order_acquire));
        std::unique_ptr<Arrival> ordered;
        while (arrived)
        {
            std::unique_ptr<Arrival> next(arrived->m_next);
            arrived->m_next = ordered.release();
            ordered = std::move(arrived);
            arrived = std::move(next);
        }
        while (ordered)
        {
            InsertHandler(std::move(ordered->m_handler));
            ordered.reset(ordered->m_next);
        }
    }

    void DSHeartbeatManager::RegisterHeartbeatHandler(std::unique_ptr<DSHeartbeatHandler> in_handler)
    {
        in_handler->SetHeartbeatManagerLogger(m_logger);
        PushArrival(std::move(in_handler));
    }

    void DSHeartbeatManager::PushArrival(std::unique_ptr<DSHeartbeatHandler> in_handler)
    {
        const std::uint64_t next = in_handler->GetNextHeartbeatSendTimeConst();
        // Every execution of every thread registers one: it is pushed on the arrivals without
        // a lock for the loop to file, and the loop is woken only when it sleeps past the new
        // handler's time, instead of every thread queueing on the list and the semaphore
        // behind the loop. The push and the loop's announcement of its sleep are both
        // sequentially consistent: either the loop sees the arrival before it sleeps, or this
        // sees until when it sleeps.
        auto arrival = std::make_unique<Arrival>();
        arrival->m_handler = std::move(in_handler);
        arrival->m_next = m_arrivals.load(std::memory_order_relaxed);
        while (!m_arrivals.compare_exchange_weak(arrival->m_next, arrival.get(), std::memory_order_seq_cst,
                                                 std::memory_order_relaxed))
        {
        }
        arrival.release();
        if (next < m_sleepsUntil.load(std::memory_order_seq_cst))
        {
            m_wakeUp.Up();
        }
    }

    void DSHeartbeatManager::Wake()
    {
        m_wakeUp.Up();
    }

    void DSHeartbeatManager::Run()
    {
        while (true)
        {
            {
                std::lock_guard<std::mutex> guard(m_stopLock);
                if (m_stopRequested)
                {
                    m_runLoopStopped = true;
                    m_loopEnded.notify_all();
                    return;
                }
            }
            std::unique_ptr<DSHeartbeatHandler> due;
            std::uint64_t wait = m_maxSleepMs;
            std::uint64_t now = 0;
            {
                Support::CriticalSectionLock guard(m_listLock);
                FileArrivals();
                if (m_handlers.empty())
                {
                    now = m_clock();
                }
                else
                {
                    const auto soonest = m_handlers.begin();
                    const std::uint64_t next = soonest->second->GetNextHeartbeatSendTime();
                    now = m_clock();
                    if (next > now)
                    {
                        wait = std::min<std::uint64_t>(next - now, m_maxSleepMs);
                    }
                    else
                    {
                        due = std::move(soonest->second);
                        m_handlers.erase(soonest);
                    }
                }
            }
            if (!due)
            {
                // A handler that came after the filing is filed before the loop sleeps; one
                // that comes later sees until when it sleeps.
                m_sleepsUntil.store((wait > (NEVER - now)) ? NEVER : (now + wait), std::memory_order_seq_cst);
                if (nullptr != m_arrivals.load(std::memory_order_seq_cst))
                {
                    m_sleepsUntil.store(0, std::memory_order_seq_cst);
                    continue;
                }
                m_wakeUp.TryDown(static_cast<std::uint32_t>(wait));
                m_sleepsUntil.store(0, std::memory_order_seq_cst);
                continue;
            }
            Dispatch(std::move(due));
        }
    }

    void DSHeartbeatManager::Send::Run()
    {
        // Filed again through the arrivals, as a registration is: the loop may be asleep.
        if (m_handler->SendHeartbeat())
        {
            m_manager.PushArrival(std::move(m_handler));
        }
        else
        {
            m_handler.reset();
        }
        std::lock_guard<std::mutex> guard(m_manager.m_sendLock);
        m_isDone = true;
        m_manager.m_sendEnded.notify_all();
    }

    void DSHeartbeatManager::ReapSends()
    {
        m_sends.remove_if([](const std::unique_ptr<Send>& in_send) { return in_send->m_isDone; });
    }

    void DSHeartbeatManager::Dispatch(std::unique_ptr<DSHeartbeatHandler> in_handler)
    {
        auto send = std::make_unique<Send>(*this, std::move(in_handler));
        Send* const plain = send.get();
        {
            std::lock_guard<std::mutex> guard(m_sendLock);
            ReapSends();
            m_sends.push_back(std::move(send));
        }
        try
        {
            m_senders->PostTask(plain);
        }
        catch (...)
        {
            // No sender could be started: sent here, as the loop would wait for it anyway.
            plain->Run();
            return;
        }
        // Most heartbeats end well within the wait, in the order they fell due; one whose
        // server does not answer holds the others no longer than this.
        std::unique_lock<std::mutex> guard(m_sendLock);
        m_sendEnded.wait_for(guard, std::chrono::milliseconds(SEND_WAIT_MS), [plain] { return plain->m_isDone; });
        ReapSends();
    }

    void DSHeartbeatManager::Stop()
    {
        StopUntil(std::nullopt);
    }

    bool DSHeartbeatManager::StopUntil(std::optional<std::chrono::steady_clock::time_point> in_deadline)
    {
        const auto wait = [&in_deadline](auto& io_condition, auto& io_guard, auto in_isDone) {
            if (!in_deadline)
            {
                io_condition.wait(io_guard, in_isDone);
                return true;
            }
            return io_condition.wait_until(io_guard, *in_deadline, in_isDone);
        };
        {
            // A stop that gave up at its deadline may be called again: each step below is
            // done once, or again without effect.
            std::unique_lock<std::mutex> guard(m_stopLock);
            m_stopRequested = true;
            if (!m_posted)
            {
                m_runLoopStopped = true;
            }
            else if (!m_runLoopStopped)
            {
                m_wakeUp.Up();
                if (!wait(m_loopEnded, guard, [this] { return m_runLoopStopped; }))
                {
                    return false;
                }
            }
        }
        {
            // A heartbeat still out files its handler when it ends.
            std::unique_lock<std::mutex> guard(m_sendLock);
            if (!wait(m_sendEnded, guard, [this] {
                    ReapSends();
                    return m_sends.empty();
                }))
            {
                return false;
            }
        }
        Support::CriticalSectionLock guard(m_listLock);
        FileArrivals();
        for (auto& [next, handler] : m_handlers)
        {
            handler->SwitchToHeartBeatManagerLoggerAndStop();
        }
        return true;
    }

    void DSHeartbeatManager::StopSenders()
    {
        if (!m_senders)
        {
            return;
        }
        m_senders->Stop();
        StopWaitOrLeak(m_senders, m_logger);
    }

    void DSHeartbeatManager::StopAllAtExit(std::uint32_t in_boundMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(in_boundMs);
        Support::LiveObjects<DSHeartbeatManager>::Get().ForEach([&deadline](DSHeartbeatManager& io_manager) {
            // Once every heartbeat ended, the senders are joined too; a heartbeat still
            // waiting for its server then is left to the exit.
            if (io_manager.StopUntil(deadline))
            {
                std::lock_guard<std::mutex> sendersLock(io_manager.m_sendersLock);
                io_manager.StopSenders();
            }
            else
            {
                KELVO_LOG_WARNING(io_manager.m_logger, DS_NAMESPACE, MANAGER_CLASS, "%s",
                                  "The heartbeats did not end in time; they are left to the exit.");
            }
        });
    }

    // Factory -------------------------------------------------------------------------------

    DSHeartbeatManagerFactory::DSHeartbeatManagerFactory(Support::ILogger* in_logger) : m_logger(in_logger)
    {
    }

    DSHeartbeatManagerFactory::~DSHeartbeatManagerFactory()
    {
        Support::CriticalSectionLock guard(m_poolLock);
        if (m_pool)
        {
            m_pool->Stop();
            StopWaitOrLeak(m_pool, m_logger);
        }
    }

    Support::ThreadPool* DSHeartbeatManagerFactory::GetThreadPool()
    {
        Support::CriticalSectionLock guard(m_poolLock);
        if (!m_pool)
        {
            m_pool = std::make_unique<Support::ThreadPool>(0);
            m_pool->Start();
        }
        return m_pool.get();
    }

    std::unique_ptr<DSHeartbeatManager> DSHeartbeatManagerFactory::CreateHeartbeatManager(
        Support::ILogger* in_logger,
        DSHeartbeatClock in_clock)
    {
        auto manager = std::make_unique<DSHeartbeatManager>(in_logger, std::move(in_clock));
        Support::ThreadPool* const pool = GetThreadPool();
        {
            std::lock_guard<std::mutex> guard(manager->m_stopLock);
            manager->m_posted = true;
        }
        try
        {
            pool->PostTask(manager.get());
        }
        catch (...)
        {
            // Never run: its Stop must not wait for a loop.
            std::lock_guard<std::mutex> guard(manager->m_stopLock);
            manager->m_posted = false;
            throw;
        }
        return manager;
    }
}
