#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

#include "DSI/DSIRecordLogger.h"
#include "Support/ILogger.h"
#include "Support/PlatformAbstraction/EventTrace/EventDescriptor.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The logger that writes records as events of one event provider instead of into files.
    /// Every instance in the process shares one provider registration: the first instance
    /// registers the provider, the last one to go unregisters it, and all must name the same
    /// provider GUID. Each record is one event whose payload is one wide text: the event
    /// prefix, then "<time> <thread> <namespace>::<class>::<function> <message>". When no
    /// event session listens at a record's level, or the event cannot be written, the record
    /// goes to the low-level trace instead.
    ///
    /// A record is written when its level is not above the logger's level and its namespace
    /// equals the logger's namespace; an empty logger namespace admits every record. A log
    /// call leaves errno as it was.
    ///
    /// Level, locale and namespace are plain fields: changing them while another thread logs
    /// through the same instance is the caller's concern.
    class ETWLogger : public DSIRecordLogger
    {
    public:
        /// Level from LogLevel, namespace from LogNamespace, locale from DriverLocale. The
        /// first instance registers the provider; a failed registration is traced and the
        /// next instance tries again, records going to the trace meanwhile. An instance naming
        /// another GUID than the live instances throws std::runtime_error and counts nothing.
        explicit ETWLogger(const Support::EventProviderGuid& in_publisherGuid);

        /// The last instance unregisters the provider.
        ~ETWLogger() override;

        ETWLogger(const ETWLogger&) = delete;
        ETWLogger& operator=(const ETWLogger&) = delete;

        const kelvo_string& GetLocale() override;

        void SetLocale(const kelvo_string& in_locale) override;

        virtual void SetLogNamespace(const kelvo_string& in_namespace);

        /// Replaces the text put in front of every event payload (EVENT_PREFIX until then),
        /// such as a connection's activity id; safe while other threads log.
        void SetMessagePrefix(const kelvo_wstring& in_prefix);

        /// The text put in front of every event payload.
        std::u16string GetMessagePrefix() const;

        /// The events of the record kinds: debug, information, trace and function entrance
        /// share Id 0 (level 4); error is Id 1 (level 2), fatal Id 2 (level 1), warning Id 3
        /// (level 3); all on channel 16 with keyword 0x8000000000000000.
        virtual const Support::EventDescriptor& GetDebugEventDescriptor();
        virtual const Support::EventDescriptor& GetErrorEventDescriptor();
        virtual const Support::EventDescriptor& GetFatalEventDescriptor();
        virtual const Support::EventDescriptor& GetInfoEventDescriptor();
        virtual const Support::EventDescriptor& GetTraceEventDescriptor();
        virtual const Support::EventDescriptor& GetWarningEventDescriptor();

        /// The text put in front of every event payload.
        static const char16_t* const EVENT_PREFIX;

    protected:
        /// Formats one record and writes it as an event, or to the trace.
        virtual void LogLine(
            const Support::EventDescriptor& in_descriptor,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) __attribute__((format(printf, 6, 0)));

        void LogLine(
            const Support::EventDescriptor& in_descriptor,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            ...) __attribute__((format(printf, 6, 7)));

    private:
        bool IsAccepted(Support::LogLevel in_logLevel, const char* in_namespace) const override;

        /// LogLine with the event of the record's level.
        void WriteMessage(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) override __attribute__((format(printf, 6, 0)));

        /// The event of a level: its Get...EventDescriptor.
        const Support::EventDescriptor& EventDescriptorOf(Support::LogLevel in_logLevel);

        kelvo_string m_locale;
        kelvo_string m_logNamespace;
        mutable std::mutex m_prefixLock;
        std::u16string m_messagePrefix;
    };
}
