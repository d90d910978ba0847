#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>

#include "DSI/ConnectionSettingsRequest.h"
#include "DSI/DSILogger.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    struct EventProviderGuid;
}

namespace Kelvo::DSI
{
    class DSIFileLogger;
    class ETWLogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The logger of the driver and of each connection: a DSILogger that forwards every
    /// accepted line to one sink, a rolling file logger or an event-trace logger, chosen
    /// from the driver-wide settings when it is built and again from a connection's
    /// settings by UpdateSettings. Every write, sink change and activity-id change holds the
    /// logger's lock, so a line never reaches a sink that is being replaced.
    class DSLogger : public DSI::DSILogger
    {
    public:
        /// Level, namespace filter and locale from the driver-wide settings. The sink: event
        /// tracing when the driver-wide "LogType" is exactly "ETW" and a provider is set
        /// (SetEtwProviderGuid); otherwise the file log prefix + in_logName in the driver-wide
        /// "LogPath" folder.
        explicit DSLogger(const kelvo_wstring& in_logName);

        ~DSLogger() override;

        /// Re-reads the logging keys of a connection; without "LogLevel" nothing changes.
        /// With it: the new level, and a new sink: event tracing for "LogType" exactly "ETW"
        /// (with a provider set), else a file: "LogPath" ("." when absent; a '/' is added at
        /// the end), "UseLogPrefix" (user_pid_ before the name), "LogFileCount" (50 when
        /// absent, 0 or not a number), "LogFileSize" (ParseByteSize, 20 MiB by default). The
        /// product information is written to the new sink.
        void UpdateSettings(const DSI::DSIConnSettingRequestMap& in_settings);

        /// In event-trace mode, every event is prefixed with the id and ":" from now on.
        void SetActivityId(const kelvo_wstring& in_activityId);

        /// Sets this logger's level and its sink's.
        void SetLogLevel(Support::LogLevel in_logLevel) override;

        /// True while event tracing is the sink.
        bool IsEtwMode() const;

        /// The file of the file sink (UTF-8); empty in event-trace mode.
        kelvo_string GetLogFilePath() const;

    protected:
        void WriteMessage(
            Support::LogLevel in_logLevel,
            const char* in_namespace,
            const char* in_className,
            const char* in_functionName,
            const char* in_messageFormat,
            va_list in_args) override __attribute__((format(printf, 6, 0)));

    private:
        kelvo_wstring m_logName;
        kelvo_wstring m_logPrefix;
        std::unique_ptr<DSI::ETWLogger> m_etwLogger;
        std::unique_ptr<DSI::DSIFileLogger> m_fileLogger;
        kelvo_string m_logFilePath;
        mutable std::recursive_mutex m_lock;
        bool m_isEtwMode;
    };

    /// A new DSLogger, owned by the caller.
    DSLogger* CreateDSLogger(const kelvo_wstring& in_logName);

    /// The event-trace provider of the loggers (not owned; null: files only). Set at start-up
    /// before loggers exist.
    void SetEtwProviderGuid(const Support::EventProviderGuid* in_providerGuid);

    /// SetActivityId on the logger.
    void SetLoggerActivityId(const kelvo_wstring& in_activityId, DSLogger* in_logger);
}
