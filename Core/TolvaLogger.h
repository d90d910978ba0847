#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class TolvaTelemetryHandler;

    /// A connection's log. Besides writing its file it hands each error it logs to the
    /// connection's telemetry, once per place the error was first logged: the same error
    /// logged again on its way up the call stack is not counted twice.
    ///
    /// Telemetry receives the error's SQLSTATE and its message key only; message texts,
    /// which may quote server replies, statements or values, stay in the log.
    class TolvaLogger : public DriverSupport::DSLogger
    {
    public:
        /// The connection's log file name (see CreateConnectionLogger).
        explicit TolvaLogger(const kelvo_wstring& in_logName);

        ~TolvaLogger() override;

        /// Attaches the connection's telemetry (null detaches). The logger shares its
        /// ownership: a thread that is handing an error over keeps the handler alive even
        /// when the connection detaches or replaces it meanwhile.
        void SetTelemetryHandler(std::shared_ptr<TolvaTelemetryHandler> in_handler);

        /// Detaches the handler when it is the one attached; another one stays.
        void DetachTelemetryHandler(const TolvaTelemetryHandler* in_handler);

        /// Writes the error, then forwards it when its namespace passes the LogNamespace
        /// filter, a telemetry handler is attached and the error's text is not recorded as
        /// first logged at another place. The map of places keeps at most five texts; a
        /// sixth distinct text empties it first.
        void LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                      const Support::ErrorException& in_exception) override;

        using DSILogger::LogError;

        /// A connection's logger, made when the connection has none: the thread that claims
        /// the empty slot makes a new logger, numbered in creation order for the life of the
        /// process, while other threads asking for that slot wait for it (no process-wide lock
        /// is held while it is made). Two threads asking at once therefore get one logger and
        /// use one number.
        static TolvaLogger* GetOrCreateConnectionLogger(
            std::unique_ptr<TolvaLogger>& io_logger,
            std::atomic<TolvaLogger*>& io_loggerView);

        /// The slot's logger once made; null while it has none or another thread makes it.
        static TolvaLogger* FindMadeConnectionLogger(const std::atomic<TolvaLogger*>& in_loggerView)
        {
            TolvaLogger* const logger = in_loggerView.load(std::memory_order_acquire);
            return (static_cast<const void*>(logger) == static_cast<const void*>(&s_loggerBeingMade)) ? nullptr : logger;
        }

        /// The number the next connection log will carry.
        static std::uint64_t PeekNextConnectionNumber();

    private:
        /// What a connection's logger slot holds while one thread makes its logger: a mark the
        /// slot's other readers wait on, never a logger (its address is only compared).
        static const char s_loggerBeingMade;

        static TolvaLogger* LoggerBeingMade()
        {
            return reinterpret_cast<TolvaLogger*>(const_cast<char*>(&s_loggerBeingMade));
        }

        struct ErrorOrigin
        {
            kelvo_string m_functionName;
            kelvo_string m_className;
            kelvo_string m_namespace;
        };

        std::map<kelvo_string, ErrorOrigin> m_errorOrigins;
        Support::CriticalSection m_originLock;
        std::shared_ptr<TolvaTelemetryHandler> m_telemetryHandler;
    };
}
