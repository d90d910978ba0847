#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <fcntl.h>

#include "Support/PlatformAbstraction/EventTrace/EventTraceRegistry.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "tools/CurrentUserFile.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        // The descriptor of the session file, or -1 with errno set.
        int OpenSessionFile(const kelvo_string& in_path)
        {
            return OpenForCurrentUser(in_path.c_str(), O_WRONLY | O_CREAT | O_APPEND);
        }

        // One entry "<GUID>:<level>:<file>" of the environment variable.
        void StartEnvironmentSession(std::string_view in_entry)
        {
            const std::size_t firstColon = in_entry.find(':');
            const std::size_t secondColon =
                (std::string_view::npos == firstColon) ? std::string_view::npos : in_entry.find(':', firstColon + 1);
            EventProviderGuid provider;
            unsigned level = 0;
            bool valid = (std::string_view::npos != secondColon) &&
                         EventProviderGuid::Parse(in_entry.substr(0, firstColon), provider);
            if (valid)
            {
                const std::string_view levelText = in_entry.substr(firstColon + 1, secondColon - firstColon - 1);
                const auto parsed = std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
                valid = (std::errc() == parsed.ec) && (parsed.ptr == levelText.data() + levelText.size()) &&
                        (level <= 255) && (secondColon + 1 < in_entry.size());
            }
            const std::string entry(in_entry);
            if (!valid)
            {
                KELVO_TRACE(KELVO_TRACE_ERROR, "Malformed event trace session \"%s\" passed over", entry.c_str());
                return;
            }
            try
            {
                // Kept until the process ends, like the sessions an administrator starts.
                static auto* const s_sessions = new std::vector<std::unique_ptr<EventTraceSession>>();
                s_sessions->push_back(std::make_unique<EventTraceSession>(
                    provider, static_cast<std::uint8_t>(level), 0, kelvo_string(in_entry.substr(secondColon + 1))));
            }
            catch (const std::exception& in_exception)
            {
                KELVO_TRACE(KELVO_TRACE_ERROR, "Event trace session \"%s\" not started: %s", entry.c_str(),
                            in_exception.what());
            }
        }
    }

    EventTraceSession::EventTraceSession(
        const EventProviderGuid& in_provider,
        std::uint8_t in_maxLevel,
        std::uint64_t in_keywordMask,
        const kelvo_string& in_filePath)
    {
        const int fd = OpenSessionFile(in_filePath);
        if (fd < 0)
        {
            FileError::Throw(MessageKeys::GetFileErr, {kelvo_wstring::CreateFromUTF8(in_filePath), FileError::WideErrorText(errno)});
        }
        m_listener = std::make_shared<EventTraceListener>(in_provider, in_maxLevel, in_keywordMask, fd);
        EventTraceRegistry::GetInstance().AddListener(m_listener);
    }

    EventTraceSession::~EventTraceSession()
    {
        EventTraceRegistry::GetInstance().RemoveListener(m_listener.get());
    }

    void EventTraceSession::StartSessionsFromEnvironment()
    {
        const char* sessions = std::getenv("KELVO_EVENT_TRACE_SESSIONS");
        if (nullptr == sessions)
        {
            return;
        }
        std::string_view rest(sessions);
        while (!rest.empty())
        {
            const std::size_t separator = rest.find(';');
            const std::string_view entry = rest.substr(0, separator);
            if (!entry.empty())
            {
                StartEnvironmentSession(entry);
            }
            rest = (std::string_view::npos == separator) ? std::string_view() : rest.substr(separator + 1);
        }
    }
}
