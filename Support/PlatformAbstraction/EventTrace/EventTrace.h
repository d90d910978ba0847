#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/EventTrace/EventDescriptor.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"

namespace Kelvo::Support
{
    /// A provider registration; 0 is never a valid one.
    using EventRegistrationHandle = std::uint64_t;

    /// The event layer: providers register under their GUID and write events, each of which
    /// becomes one record (one line) in the file of every trace session listening to that
    /// provider at the event's level and keyword (EventTraceSession). Without such a session
    /// an event is discarded.
    ///
    /// Status results are 0 on success, otherwise an errno value. Every operation may be
    /// called from any thread; the layer lives until the process ends.
    class EventTrace
    {
    public:
        /// Registers a provider; out_handle receives the registration (0 on failure). The null
        /// GUID names no provider: EINVAL. The same GUID may be registered more than once;
        /// each registration gets its own handle. The first registration in the process also
        /// starts the sessions named in the environment (EventTraceSession).
        static std::uint32_t RegisterProvider(const EventProviderGuid& in_provider, EventRegistrationHandle& out_handle);

        /// Ends a registration; EINVAL for a handle that is not registered.
        static std::uint32_t UnregisterProvider(EventRegistrationHandle in_handle);

        /// True when a session listens to the registration's provider for events of the level
        /// (0: any level a session takes) and keyword (0: any keyword). False for a handle
        /// that is not registered.
        static bool IsProviderEnabled(EventRegistrationHandle in_handle, std::uint8_t in_level, std::uint64_t in_keyword);

        /// Writes one event, as one record, to every session listening for its level and
        /// keyword; 0 also when none listens. EBADF for a handle that is not registered,
        /// EINVAL for a malformed item (null data with a size, UTF-16 text of an odd size),
        /// else the errno of the first file write that failed.
        static std::uint32_t WriteEvent(
            EventRegistrationHandle in_handle,
            const EventDescriptor& in_descriptor,
            const EventDataItem* in_items,
            std::uint32_t in_itemCount);

        /// How many registrations of the provider exist now.
        static std::uint32_t GetRegistrationCount(const EventProviderGuid& in_provider);
    };
}
