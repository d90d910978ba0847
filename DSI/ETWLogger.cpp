/*
 * Writes log records as events of a provider registration that all instances in the process share.
 * The constructor and destructor count instances under RegistrationLock, and register or
 * unregister the provider at the ends of that count. For a record, IsAccepted judges level and
 * namespace, WriteMessage picks the descriptor by level, and LogLine formats the line and writes
 * it. LogLine takes no registration lock; it only loads the atomic handle, and falls back to the
 * low-level trace when no event was written.
 */
#include "DSI/ETWLogger.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "DSI/Buf.h"
#include "DSI/DSILogLine.h"
#include "DSI/DSILogger.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::CriticalSectionLock;
    using Support::EventDescriptor;
    using Support::EventProviderGuid;
    using Support::EventRegistrationHandle;
    using Support::EventTrace;
    using Support::KelvoSettingReader;
    using Support::LogLevel;

    const char16_t* const ETWLogger::EVENT_PREFIX = u"00000000-0000-0000-0000-000000000000:";

    namespace
    {
        constexpr std::uint32_t KELVO_UINT32_MAX = 4294967295u;

        // The provider registration shared by every instance. The count and the GUID change
        // only under the lock; the handle is also read by log calls, without it.
        Support::CriticalSection& RegistrationLock()
        {
            // Allocated and never deleted, so a logger destroyed during process exit still finds a
            // live lock.
            static Support::CriticalSection* const s_lock = new Support::CriticalSection();
            return *s_lock;
        }

        // Counts the live instances; the changes from 0 to 1 and from 1 to 0 decide about
        // registration.
        std::uint32_t g_loggerCount = 0;
        // 0 means that no provider is registered, either because there is no instance or because
        // registering failed.
        std::atomic<EventRegistrationHandle> g_publisherHandle{0};
        // Meaningful only while g_loggerCount is above 0; the next first instance overwrites it.
        EventProviderGuid g_registeredGuid;

        // Descriptors: Id, version, channel, level, opcode, task, keyword.
        constexpr std::uint64_t KEYWORD = 0x8000000000000000ull;
        // A lower level number is more severe: fatal 1, error 2, warning 3, information 4. LogLine
        // passes this number on when it asks whether a session listens.
        const EventDescriptor INFO_DESCRIPTOR{0, 0, 16, 4, 0, 0, KEYWORD};
        const EventDescriptor ERROR_DESCRIPTOR{1, 0, 16, 2, 0, 0, KEYWORD};
        const EventDescriptor FATAL_DESCRIPTOR{2, 0, 16, 1, 0, 0, KEYWORD};
        const EventDescriptor WARNING_DESCRIPTOR{3, 0, 16, 3, 0, 0, KEYWORD};

        // Registers the provider into g_publisherHandle; a failure is traced and leaves it 0.
        void RegisterPublisher(const EventProviderGuid& in_publisherGuid)
        {
            // Filled locally first, so that g_publisherHandle changes only after success. The
            // release store pairs with the acquire load in LogLine, which runs without the lock.
            EventRegistrationHandle handle = 0;
            const std::uint32_t status = EventTrace::RegisterProvider(in_publisherGuid, handle);
            if (0 == status)
            {
                g_publisherHandle.store(handle, std::memory_order_release);
                return;
            }
            KELVO_TRACE(KELVO_TRACE_ERROR,
                        "ERROR: EventTrace::RegisterProvider(%s, g_publisherHandle) Failed with Status code = %d",
                        in_publisherGuid.ToString().c_str(), static_cast<int>(status));
        }

        // Uses localtime_r because it fills the caller's structure; localtime shares one static
        // buffer, which concurrent log calls would overwrite. False means that the time could not
        // be converted.
        bool kelvo_localtime(std::tm* out_timeInfo, const std::time_t* in_rawTime)
        {
            return nullptr != ::localtime_r(in_rawTime, out_timeInfo);
        }

        /// Puts errno back as the caller had it.
        class ErrnoKeeper
        {
        public:
            ErrnoKeeper() noexcept : m_errno(errno)
            {
            }

            ~ErrnoKeeper()
            {
                errno = m_errno;
            }

            // Not copyable, since a copy would write the saved errno back a second time, at the
            // end of its own life.
            ErrnoKeeper(const ErrnoKeeper&) = delete;
            ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

        private:
            const int m_errno;
        };
    }

    ETWLogger::ETWLogger(const EventProviderGuid& in_publisherGuid)
        : DSIRecordLogger(DSILogger::ConvertStringToLogLevel(KelvoSettingReader::GetLogLevel())),
          m_locale(KelvoSettingReader::GetDriverLocale()),
          m_logNamespace(KelvoSettingReader::GetLogNamespace()),
          m_messagePrefix(EVENT_PREFIX)
    {
        // Held to the end of the constructor, so that counting, comparing GUIDs and registering
        // form one step for other instances being created or destroyed.
        CriticalSectionLock lock(RegistrationLock());
        bool counted = false;
        try
        {
            // At the largest 32-bit value the increment would wrap to 0 and the next instance
            // would take itself for the first.
            KELVO_ASSERT(g_loggerCount < KELVO_UINT32_MAX);
            ++g_loggerCount;
            counted = true;
            if (1 == g_loggerCount)
            {
                // The destructor of the previous last instance stored 0 here, so a first instance
                // must find no handle.
                KELVO_ASSERT_MSG(0 == g_publisherHandle.load(), "%s", "!g_publisherHandle");
                // Recorded even when the registration fails, so that later instances naming
                // the same provider are accepted and try the registration again.
                g_registeredGuid = in_publisherGuid;
                RegisterPublisher(in_publisherGuid);
            }
            else
            {
                // One handle serves all instances, so a second GUID would send its events under
                // the wrong provider.
                if (!(in_publisherGuid == g_registeredGuid))
                {
                    const std::string message = "Kelvo::DSI::ETWLogger(): Publisher GUID (" + in_publisherGuid.ToString() +
                                                ") not equal to the GUID used to create the first instance of "
                                                "ETWLogger (" +
                                                g_registeredGuid.ToString() + "), which registered the event provider";
                    KELVO_THROW(std::runtime_error(message));
                }
                // Reached when earlier attempts failed; the GUIDs are known to be equal by now.
                if (0 == g_publisherHandle.load())
                {
                    RegisterPublisher(in_publisherGuid);
                }
            }
        }
        catch (...)
        {
            // A constructor that throws gets no destructor call, so the count is taken back here.
            // With one live instance, a second one naming another GUID raises the count to 2,
            // throws, and leaves it at 1 again. The flag keeps a failure before the increment from
            // lowering the count.
            if (counted)
            {
                --g_loggerCount;
            }
            KELVO_RETHROW();
        }
    }

    ETWLogger::~ETWLogger()
    {
        CriticalSectionLock lock(RegistrationLock());
        // Checked before the decrement, because an unsigned 0 would wrap to 4294967295 and the
        // provider would never be unregistered.
        KELVO_ABORT_ASSERT(g_loggerCount);
        --g_loggerCount;
        const EventRegistrationHandle handle = g_publisherHandle.load();
        // A zero handle means that registration never succeeded, so there is nothing to
        // unregister.
        if ((0 == g_loggerCount) && (0 != handle))
        {
            const std::uint32_t status = EventTrace::UnregisterProvider(handle);
            if (0 != status)
            {
                kelvo_abort("EventTrace::UnregisterProvider(g_publisherHandle) Failed with Status code = %d",
                            static_cast<int>(status));
            }
            // Lets a later first instance pass its handle assertion and register afresh.
            g_publisherHandle.store(0);
        }
    }

    // Returns a reference to the field, so a later SetLocale changes what the caller sees through
    // it.
    const kelvo_string& ETWLogger::GetLocale()
    {
        return m_locale;
    }

    void ETWLogger::SetLocale(const kelvo_string& in_locale)
    {
        m_locale = in_locale;
    }

    void ETWLogger::SetLogNamespace(const kelvo_string& in_namespace)
    {
        m_logNamespace = in_namespace;
    }

    // Returns a constant at file scope, so the reference does not depend on this instance's
    // lifetime.
    const EventDescriptor& ETWLogger::GetDebugEventDescriptor()
    {
        return INFO_DESCRIPTOR;
    }

    const EventDescriptor& ETWLogger::GetErrorEventDescriptor()
    {
        return ERROR_DESCRIPTOR;
    }

    const EventDescriptor& ETWLogger::GetFatalEventDescriptor()
    {
        return FATAL_DESCRIPTOR;
    }

    const EventDescriptor& ETWLogger::GetInfoEventDescriptor()
    {
        return INFO_DESCRIPTOR;
    }

    const EventDescriptor& ETWLogger::GetTraceEventDescriptor()
    {
        return INFO_DESCRIPTOR;
    }

    const EventDescriptor& ETWLogger::GetWarningEventDescriptor()
    {
        return WARNING_DESCRIPTOR;
    }

    void ETWLogger::SetMessagePrefix(const kelvo_wstring& in_prefix)
    {
        std::lock_guard<std::mutex> guard(m_prefixLock);
        // A null prefix is stored as empty text, and payloads then begin with the time stamp.
        m_messagePrefix = in_prefix.IsNull() ? std::u16string() : in_prefix.GetAsPlatformWString();
    }

    // Returns a copy made under the lock; a reference would let SetMessagePrefix change the text
    // while a log call reads it.
    std::u16string ETWLogger::GetMessagePrefix() const
    {
        std::lock_guard<std::mutex> guard(m_prefixLock);
        return m_messagePrefix;
    }

    void ETWLogger::LogLine(
        const EventDescriptor& in_descriptor,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        // Declared first and therefore destroyed last, after the cleanup of the other locals. It
        // restores errno on every way out, exceptions included.
        const ErrnoKeeper errnoKeeper;
        const char* const nameSpace = (nullptr != in_namespace) ? in_namespace : "";
        const char* const className = (nullptr != in_className) ? in_className : "";
        const char* const functionName = (nullptr != in_functionName) ? in_functionName : "";

        // Printed as it stands: both places it goes (the event-trace session file and the
        // low-level trace) escape what it quotes once, so that it cannot split a record.
        const kelvo_string message = DSILogger::FormatMessage(in_messageFormat, in_args);
        // Time stamp, thread id, separators and the terminating NUL fit in the 51 bytes.
        const std::size_t lineSize =
            message.size() + std::strlen(nameSpace) + std::strlen(className) + std::strlen(functionName) + 51;
        void* const block = KELVO_SCRATCH_ALLOC(lineSize);
        const Buf line(block, lineSize);

        const std::time_t rawTime = std::time(nullptr);
        std::tm timeInfo{};
        KELVO_ASSERT(kelvo_localtime(&timeInfo, &rawTime));
        char timeBuffer[32];
        const std::size_t maxTimeBuffer = sizeof(timeBuffer);
        KELVO_ASSERT(strftime(timeBuffer, maxTimeBuffer, "%b %d %H:%M:%S", &timeInfo));
        const char* const threadId = GetThreadID();

        const int fixedLength = std::snprintf(line.GetChars(), lineSize, "%s %s %s::%s::%s ", timeBuffer,
                                              (nullptr != threadId) ? threadId : "0", nameSpace, className, functionName);
        // The return value of snprintf is the length the text needed, or negative on an error. The
        // message is appended only when the fixed part fitted, starting on that part's terminating
        // NUL. It goes through "%s" so that percent signs in it are not read as a format.
        if ((fixedLength >= 0) && (static_cast<std::size_t>(fixedLength) < lineSize))
        {
            std::snprintf(line.GetChars() + fixedLength, lineSize - static_cast<std::size_t>(fixedLength), "%s",
                          message.c_str());
        }

        const EventRegistrationHandle handle = g_publisherHandle.load(std::memory_order_acquire);
        if (EventTrace::IsProviderEnabled(handle, in_descriptor.m_level, 0))
        {
            const std::u16string payload =
                GetMessagePrefix() + kelvo_wstring::CreateFromUTF8(line.GetChars()).GetAsPlatformWString();
            // The size is in bytes and includes the terminating NUL: 40 UTF-16 units give (40 + 1)
            // * 2 = 82.
            const Support::EventDataItem item{payload.c_str(), static_cast<std::uint32_t>((payload.size() + 1) * 2),
                                              Support::EVENT_DATA_UTF16_TEXT};
            const std::uint32_t status = EventTrace::WriteEvent(handle, in_descriptor, &item, 1);
            // Only a written event ends the call here; with no listener or a failed write, control
            // goes on to the trace below.
            if (0 == status)
            {
                return;
            }
            KELVO_TRACE(KELVO_TRACE_WARNING, "EventTrace::WriteEvent() failed: %lu", static_cast<unsigned long>(status));
        }
        if (KELVO_TRACE_ENABLED())
        {
            // Clamped before the cast, so that ToTR4CELevel gets a level between LOG_FATAL and
            // LOG_TRACE whatever number the logger holds.
            const LogLevel level = static_cast<LogLevel>(
                std::clamp<std::int32_t>(GetLogLevelValue(), Support::LOG_FATAL, Support::LOG_TRACE));
            const kelvo_string prefix = kelvo_wstring(GetMessagePrefix()).GetAsUTF8();
            kelvo_trace(Support::Impl::ToTR4CELevel(level), functionName, "<Unknown>", 0, "%s%s", prefix.c_str(),
                        line.GetChars());
        }
    }

    void ETWLogger::LogLine(
        const EventDescriptor& in_descriptor,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        ...)
    {
        va_list args;
        va_start(args, in_messageFormat);
        try
        {
            // Picks the va_list overload, since a matching parameter ranks ahead of an ellipsis.
            // That overload is virtual, so an override in a subclass receives these records too.
            LogLine(in_descriptor, in_namespace, in_className, in_functionName, in_messageFormat, args);
        }
        catch (...)
        {
            // The overload can throw, for instance while allocating strings, and va_end must
            // follow va_start on this path as well.
            va_end(args);
            throw;
        }
        va_end(args);
    }

    bool ETWLogger::IsAccepted(LogLevel in_logLevel, const char* in_namespace) const
    {
        // LOG_OFF is refused by name because it is a setting for the logger and not the level of a
        // record.
        if ((Support::LOG_OFF == in_logLevel) || (in_logLevel > GetLogLevelValue()))
        {
            return false;
        }
        // Exact match; an empty namespace admits every record.
        return m_logNamespace.empty() || ((nullptr != in_namespace) && (m_logNamespace == in_namespace));
    }

    void ETWLogger::WriteMessage(
        LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        LogLine(EventDescriptorOf(in_logLevel), in_namespace, in_className, in_functionName, in_messageFormat, in_args);
    }

    // Goes through the virtual getters instead of the constants, so a subclass that overrides one
    // changes the event for that level.
    const EventDescriptor& ETWLogger::EventDescriptorOf(LogLevel in_logLevel)
    {
        // Debug, and any level no record operation has, is a debug event.
        switch (in_logLevel)
        {
            case Support::LOG_FATAL:
                return GetFatalEventDescriptor();
            case Support::LOG_ERROR:
                return GetErrorEventDescriptor();
            case Support::LOG_WARNING:
                return GetWarningEventDescriptor();
            case Support::LOG_INFO:
                return GetInfoEventDescriptor();
            case Support::LOG_TRACE:
                return GetTraceEventDescriptor();
            default:
                return GetDebugEventDescriptor();
        }
    }
}
