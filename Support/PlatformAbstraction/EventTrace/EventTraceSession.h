#pragma once

#include <cstdint>
#include <memory>

#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"

namespace Kelvo::Support
{
    struct EventTraceListener;

    /// A listener of one event provider: while it exists, the provider's events whose level
    /// is at most in_maxLevel (0: every level) and whose keyword shares a bit with
    /// in_keywordMask (0: every keyword) are appended to its file, one record per line:
    ///
    ///     <UTC time>\t<provider GUID>\tid=<id>\tlevel=<level>\tkeyword=0x<keyword>\tpid=<pid>\ttid=<tid>\t<item>...
    ///
    /// Text items are written as UTF-8 with backslash, tab, line breaks and other control
    /// characters escaped (\\, \t, \n, \r, \xHH), so a record never spans lines; binary items
    /// as hexadecimal. The file is created for the current user alone (0600); an existing
    /// file is appended to only when it is a regular file of the current user.
    ///
    /// Sessions can also be named in the environment variable KELVO_EVENT_TRACE_SESSIONS:
    /// entries "<GUID>:<level>:<file>" separated by ';', started before the first provider
    /// registers and kept until the process ends.
    class EventTraceSession
    {
    public:
        /// Opens (or creates) the file and starts listening. A file that cannot be used throws
        /// ErrorException "GetFileErr" with the path and the system's reason.
        EventTraceSession(
            const EventProviderGuid& in_provider,
            std::uint8_t in_maxLevel,
            std::uint64_t in_keywordMask,
            const kelvo_string& in_filePath);

        /// Stops listening; the file closes once no writer uses it.
        ~EventTraceSession();

        EventTraceSession(const EventTraceSession&) = delete;
        EventTraceSession& operator=(const EventTraceSession&) = delete;

        /// The entries of KELVO_EVENT_TRACE_SESSIONS, started once per process. Malformed
        /// entries and files that cannot be used are traced and passed over.
        static void StartSessionsFromEnvironment();

    private:
        std::shared_ptr<EventTraceListener> m_listener;
    };
}
