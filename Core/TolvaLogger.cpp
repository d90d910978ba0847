#include "Core/TolvaLogger.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#include "Core/TolvaTelemetryHandler.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/ErrorException.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;

    namespace
    {
        /// The most error texts the origin map remembers before it starts over.
        constexpr std::size_t TOLVA_LOGGER_MAX_ORIGINS = 5;

        struct TolvaConnectionLogCounter
        {
            std::atomic<std::uint64_t> m_next{0};
        };

        TolvaConnectionLogCounter& GetConnectionLogCounter()
        {
            // Never destroyed: connections may still be made while the process exits.
            static auto* const s_counter = new TolvaConnectionLogCounter();
            return *s_counter;
        }
    }

    const char TolvaLogger::s_loggerBeingMade = 0;

    TolvaLogger::TolvaLogger(const kelvo_wstring& in_logName) : DSLogger(in_logName)
    {
    }

    TolvaLogger::~TolvaLogger() = default;

    void TolvaLogger::SetTelemetryHandler(std::shared_ptr<TolvaTelemetryHandler> in_handler)
    {
        std::shared_ptr<TolvaTelemetryHandler> previous;
        CriticalSectionLock lock(m_originLock);
        // The previous handler goes after the lock is released: its destructor may log.
        previous = std::exchange(m_telemetryHandler, std::move(in_handler));
    }

    void TolvaLogger::DetachTelemetryHandler(const TolvaTelemetryHandler* in_handler)
    {
        std::shared_ptr<TolvaTelemetryHandler> previous;
        CriticalSectionLock lock(m_originLock);
        if (m_telemetryHandler.get() == in_handler)
        {
            previous = std::move(m_telemetryHandler);
            m_telemetryHandler.reset();
        }
    }

    void TolvaLogger::LogError(const char* in_namespace, const char* in_className, const char* in_functionName,
                               const Support::ErrorException& in_exception)
    {
        DSLogger::LogError(in_namespace, in_className, in_functionName, in_exception);

        const kelvo_string& filter = GetNamespace();
        if ((nullptr == in_namespace) || (0 != std::strncmp(in_namespace, filter.c_str(), filter.size())))
        {
            return;
        }

        kelvo_string messageText;
        DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
        if (nullptr != driver)
        {
            const Support::SharedPtr<DSI::DSIMessageSource> source = driver->GetMessageSource();
            messageText = in_exception.GetLocalizedMessage(source.Get(), "en-US").GetAsUTF8();
        }
        else
        {
            messageText = in_exception.GetMessageText().GetAsUTF8();
        }

        // A reference of its own, taken under the lock: the handler is called after the lock
        // is released and must outlive a connection that detaches it meanwhile.
        std::shared_ptr<TolvaTelemetryHandler> handler;
        {
            CriticalSectionLock lock(m_originLock);
            handler = m_telemetryHandler;
            if (nullptr == handler)
            {
                return;
            }
            const auto found = m_errorOrigins.find(messageText);
            if ((m_errorOrigins.end() != found) &&
                ((found->second.m_namespace != in_namespace) || (found->second.m_className != in_className) ||
                 (found->second.m_functionName != in_functionName)))
            {
                return;
            }
            if (m_errorOrigins.size() >= TOLVA_LOGGER_MAX_ORIGINS)
            {
                m_errorOrigins.clear();
            }
            m_errorOrigins[messageText] = ErrorOrigin{in_functionName, in_className, in_namespace};
        }

        // The key, never the text: a text may quote what the server or the application sent.
        const Support::LocalizableDiagnostic& diagnostic = in_exception.GetLocalizableDiagnostic();
        const kelvo_string messageKey =
            diagnostic.IsPreformatted() ? kelvo_string() : diagnostic.GetMessageKey().GetAsUTF8();
        const kelvo_string sqlState =
            in_exception.HasCustomState() ? kelvo_string(in_exception.GetCustomState().GetCString()) : kelvo_string();
        handler->AddDriverErrorInfo(sqlState, messageKey);
    }

    TolvaLogger* TolvaLogger::GetOrCreateConnectionLogger(
        std::unique_ptr<TolvaLogger>& io_logger,
        std::atomic<TolvaLogger*>& io_loggerView)
    {
        // Making a logger reads the driver's settings and opens its file: it is made outside
        // any process-wide lock, so that connections made at once on many threads do not wait
        // for each other's. The thread that claims the empty slot makes it and takes the next
        // number; another thread asking for the same slot meanwhile waits for that one.
        while (true)
        {
            TolvaLogger* existing = io_loggerView.load(std::memory_order_acquire);
            if (LoggerBeingMade() == existing)
            {
                std::this_thread::yield();
                continue;
            }
            if (nullptr != existing)
            {
                return existing;
            }
            if (!io_loggerView.compare_exchange_strong(existing, LoggerBeingMade(), std::memory_order_acq_rel))
            {
                continue;
            }
            try
            {
                const std::uint64_t number = GetConnectionLogCounter().m_next.fetch_add(1, std::memory_order_relaxed);
                io_logger = std::make_unique<TolvaLogger>(DriverSupport::DSProductSettings::GetConnectionLogFileName(number));
            }
            catch (...)
            {
                io_loggerView.store(nullptr, std::memory_order_release);
                throw;
            }
            io_loggerView.store(io_logger.get(), std::memory_order_release);
            return io_logger.get();
        }
    }

    std::uint64_t TolvaLogger::PeekNextConnectionNumber()
    {
        return GetConnectionLogCounter().m_next.load(std::memory_order_relaxed);
    }
}
