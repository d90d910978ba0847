#pragma once

// The process-wide state behind EventTrace and EventTraceSession; used by those two alone.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/EventTrace/EventDescriptor.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"

namespace Kelvo::Support
{
    /// One session's selection and file. The descriptor closes with the last reference, so a
    /// writer that found the listener may still write while the session stops.
    struct EventTraceListener
    {
        EventTraceListener(const EventProviderGuid& in_provider, std::uint8_t in_maxLevel,
                           std::uint64_t in_keywordMask, int in_fd) noexcept;
        ~EventTraceListener();

        EventTraceListener(const EventTraceListener&) = delete;
        EventTraceListener& operator=(const EventTraceListener&) = delete;

        /// True when an event of the level and keyword of the provider is selected.
        bool Selects(const EventProviderGuid& in_provider, std::uint8_t in_level, std::uint64_t in_keyword) const noexcept;

        /// Appends one record; 0 or the errno of the failed write.
        std::uint32_t Append(const std::string& in_record);

        const EventProviderGuid m_provider;
        const std::uint8_t m_maxLevel;
        const std::uint64_t m_keywordMask;
        const int m_fd;
        std::mutex m_writeLock;
    };

    class EventTraceRegistry
    {
    public:
        /// The one registry; never destroyed, so writers may run while the process exits.
        static EventTraceRegistry& GetInstance();

        std::uint32_t Register(const EventProviderGuid& in_provider, std::uint64_t& out_handle);
        std::uint32_t Unregister(std::uint64_t in_handle);
        std::uint32_t CountRegistrations(const EventProviderGuid& in_provider);

        /// True when a listener selects an event of the registration.
        bool IsEnabled(std::uint64_t in_handle, std::uint8_t in_level, std::uint64_t in_keyword);

        /// The registration's provider and the listeners selecting an event of it; false when
        /// the handle is not registered.
        bool FindListeners(std::uint64_t in_handle, std::uint8_t in_level, std::uint64_t in_keyword,
                           std::vector<std::shared_ptr<EventTraceListener>>& out_listeners,
                           EventProviderGuid& out_provider);

        void AddListener(const std::shared_ptr<EventTraceListener>& in_listener);
        void RemoveListener(const EventTraceListener* in_listener) noexcept;

    private:
        EventTraceRegistry() = default;

        std::mutex m_lock;
        std::map<std::uint64_t, EventProviderGuid> m_registrations;
        std::uint64_t m_nextHandle = 1;
        std::vector<std::shared_ptr<EventTraceListener>> m_listeners;
    };
}
