#pragma once
// Follows one server-side session property that the application may change at any time with
// a "set" statement, so that the driver adapts to the value the server now uses.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaQueryExecutionContext;
    class TolvaSettings;
    class TolvaTCLIServiceClient;

    /// Watches every statement of the connection. A statement that sets the property takes
    /// the value lock from its start to its end, so readers of the value wait until the new
    /// value is applied (after the server accepted it) or the statement failed. The value a
    /// statement carries is kept in its own execution context, so statements of other
    /// threads never disturb it.
    class TolvaSSPropertyManager
    {
    public:
        TolvaSSPropertyManager(
            Support::ILogger* in_logger,
            TolvaSettings* in_settings,
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource);

        virtual ~TolvaSSPropertyManager();

        TolvaSSPropertyManager(const TolvaSSPropertyManager&) = delete;
        TolvaSSPropertyManager& operator=(const TolvaSSPropertyManager&) = delete;

        /// The property key; the same for the manager's whole life (statements read it once).
        virtual std::string GetSSPKeyName() const = 0;

        /// Takes a new value of the property (exactly as written after "=").
        virtual void ApplySettingsFromSSPValue(const std::string& in_value) = 0;

        /// A manager may handle the start or end of an execution itself (true); the base
        /// then does nothing more for it.
        virtual bool HandleExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client);
        virtual bool HandleExecEnd(TolvaQueryExecutionContext& io_context);

        /// Whether RefreshSSProperty may ask the server.
        virtual bool IsSSPRefreshSupported() const = 0;

        /// The position of the value in the statement text, or null when the text does not
        /// set the property: optional blanks, optionally "set" and blanks, the key (any
        /// case), blanks, "=", and the rest of the text unchanged.
        const char* GetSSPValue(const std::string& in_text) const;

        /// Before a statement is sent; takes the value lock when the statement sets the
        /// property. Releases every lock it took before an exception leaves.
        void NotifyExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client);

        /// At the end of the statement, normally or by an exception: applies the value when
        /// the server accepted it, and releases the value lock.
        void NotifyExecEnd(TolvaQueryExecutionContext& io_context);

        /// After a new session was opened: the value may differ from the server's.
        void NotifyOpenSession();

        /// Reads the property from the server when allowed and needed; failures are logged.
        void RefreshSSProperty(ITolvaHiveClient* in_client);

        /// Whether the value may differ from the server's.
        bool IsRefreshRequired();

    protected:
        /// True while no statement that sets the property has begun without ending: the value
        /// read now is the one every such statement left (a reader need not wait on the value
        /// lock). A statement that begins after the check is one the reader came before.
        bool IsValueSettled() const noexcept
        {
            return 0 == m_settingStatements.load(std::memory_order_acquire);
        }

        Support::CriticalSection m_stateLock;
        Support::CriticalSection m_valueLock;
        TolvaSettings* m_settings;
        Support::ILogger* m_logger;
        Support::SharedPtr<DSI::DSIMessageSource> m_messageSource;

    private:
        /// GetSSPKeyName's answer, taken at the first statement read for the key.
        const std::string& KeyName() const;

        mutable std::mutex m_keyMutex;
        mutable std::atomic<bool> m_isKeyMade{false};
        /// Written once, under the mutex, before m_isKeyMade is set; only read after.
        mutable std::string m_key;
        bool m_isRefreshRequired = true;
        /// The statements holding (or about to take) the value lock to set the property:
        /// counted up before the lock is taken, down once the value is applied.
        std::atomic<std::uint32_t> m_settingStatements{0};
    };
}
