#include "Support/PlatformAbstraction/EventTrace/EventTraceRegistry.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace Kelvo::Support
{
    EventTraceListener::EventTraceListener(const EventProviderGuid& in_provider, std::uint8_t in_maxLevel,
                                           std::uint64_t in_keywordMask, int in_fd) noexcept
        : m_provider(in_provider), m_maxLevel(in_maxLevel), m_keywordMask(in_keywordMask), m_fd(in_fd)
    {
    }

    EventTraceListener::~EventTraceListener()
    {
        ::close(m_fd);
    }

    bool EventTraceListener::Selects(const EventProviderGuid& in_provider, std::uint8_t in_level,
                                     std::uint64_t in_keyword) const noexcept
    {
        if (!(in_provider == m_provider))
        {
            return false;
        }
        const bool levelSelected = (0 == in_level) || (0 == m_maxLevel) || (in_level <= m_maxLevel);
        const bool keywordSelected = (0 == in_keyword) || (0 == m_keywordMask) || (0 != (in_keyword & m_keywordMask));
        return levelSelected && keywordSelected;
    }

    std::uint32_t EventTraceListener::Append(const std::string& in_record)
    {
        // One writer at a time, so that a short write is completed before another record
        // starts; the file is opened for appending, so other processes' records stay whole.
        std::lock_guard<std::mutex> guard(m_writeLock);
        std::size_t written = 0;
        while (written < in_record.size())
        {
            const ssize_t count = ::write(m_fd, in_record.data() + written, in_record.size() - written);
            if (count < 0)
            {
                if (EINTR == errno)
                {
                    continue;
                }
                return static_cast<std::uint32_t>(errno);
            }
            written += static_cast<std::size_t>(count);
        }
        return 0;
    }

    EventTraceRegistry& EventTraceRegistry::GetInstance()
    {
        static EventTraceRegistry* const s_registry = new EventTraceRegistry();
        return *s_registry;
    }

    std::uint32_t EventTraceRegistry::Register(const EventProviderGuid& in_provider, std::uint64_t& out_handle)
    {
        out_handle = 0;
        if (in_provider.IsNull())
        {
            return EINVAL;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        const std::uint64_t handle = m_nextHandle++;
        m_registrations.emplace(handle, in_provider);
        out_handle = handle;
        return 0;
    }

    std::uint32_t EventTraceRegistry::Unregister(std::uint64_t in_handle)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return (0 == m_registrations.erase(in_handle)) ? EINVAL : 0;
    }

    std::uint32_t EventTraceRegistry::CountRegistrations(const EventProviderGuid& in_provider)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<std::uint32_t>(std::count_if(
            m_registrations.begin(), m_registrations.end(),
            [&in_provider](const auto& in_entry) { return in_entry.second == in_provider; }));
    }

    bool EventTraceRegistry::IsEnabled(std::uint64_t in_handle, std::uint8_t in_level, std::uint64_t in_keyword)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto registration = m_registrations.find(in_handle);
        return (m_registrations.end() != registration) &&
               std::any_of(m_listeners.begin(), m_listeners.end(),
                           [&](const std::shared_ptr<EventTraceListener>& in_listener)
                           { return in_listener->Selects(registration->second, in_level, in_keyword); });
    }

    bool EventTraceRegistry::FindListeners(std::uint64_t in_handle, std::uint8_t in_level, std::uint64_t in_keyword,
                                           std::vector<std::shared_ptr<EventTraceListener>>& out_listeners,
                                           EventProviderGuid& out_provider)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto registration = m_registrations.find(in_handle);
        if (m_registrations.end() == registration)
        {
            return false;
        }
        out_provider = registration->second;
        for (const std::shared_ptr<EventTraceListener>& listener : m_listeners)
        {
            if (listener->Selects(registration->second, in_level, in_keyword))
            {
                out_listeners.push_back(listener);
            }
        }
        return true;
    }

    void EventTraceRegistry::AddListener(const std::shared_ptr<EventTraceListener>& in_listener)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_listeners.push_back(in_listener);
    }

    void EventTraceRegistry::RemoveListener(const EventTraceListener* in_listener) noexcept
    {
        std::shared_ptr<EventTraceListener> removed;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto position = std::find_if(
                m_listeners.begin(), m_listeners.end(),
                [in_listener](const std::shared_ptr<EventTraceListener>& in_entry) { return in_entry.get() == in_listener; });
            if (m_listeners.end() != position)
            {
                removed = std::move(*position);
                m_listeners.erase(position);
            }
        }
        // The file may close here, outside the registry lock.
    }
}
