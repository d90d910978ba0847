#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "DSI/IDriver.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class AttributeData;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// The base implementation of IDriver from which the driver's own driver class derives:
    /// it holds the driver properties (process-wide switches and limits), the message source,
    /// the driver log and the library folder, and supplies the default factories.
    ///
    /// The property store is written during construction and by the driver layers while
    /// they initialise, then only read; it takes no lock. The driver lock serialises the
    /// creation of the log.
    class DSIDriver : public IDriver
    {
    public:
        /// Creates the message source (vendor-prefixed texts) and stores every default
        /// property (SetDefaultDriverVersion).
        DSIDriver();

        ~DSIDriver() override;

        /// The driver log, created on first use: a file logger for "driver.log", preceded by
        /// the process log prefix (GetDriverLogPrefix) unless the driver-wide UseLogPrefix
        /// setting is false.
        Support::ILogger* GetDriverLog() override;

        /// Null.
        void* GetDriverExtension() override;

        void* GetModuleInstance() override;

        Support::SharedPtr<DSIMessageSource> GetMessageSource() override;

        const Support::AttributeData* GetProperty(std::int32_t in_key) const override;

        bool IsShutdownMarked() override;
        void MarkShutdown() override;

        void SetModuleInstance(void* in_moduleInstance) override;

        /// A plain UtilityFactory.
        std::unique_ptr<Support::UtilityFactory> CreateUtilityFactory() override;

        /// From the process security object, which this build does not create yet: the
        /// assertion "s_instance" until it does.
        std::unique_ptr<Support::ICredentialFactory> CreateCredentialFactory() override;

        const kelvo_wstring& GetDriverLibraryFolder() override;

        /// Stores a property, replacing (and deleting) an earlier value. A value for
        /// DSI_DRIVER_LOG_QUERY_AT_PREPARE outside 0 to 6 fails an assertion and is not
        /// stored.
        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value);

        /// Stores the defaults of every driver property, some taken from the driver-wide
        /// settings (application encoding, host application, EncryptSwapFile and the memory
        /// manager settings); settings that are missing or not numeric take the defaults.
        void SetDefaultDriverVersion();

        /// The process log prefix: user name, "_", process id, "_"; computed once per process,
        /// and empty while the driver-wide UseLogPrefix setting is false (it is true when
        /// absent).
        static kelvo_string GetDriverLogPrefix();

        /// True when the executable path ends, ignoring case, in one of the host
        /// applications' executable names that change properties 2 and 28, preceded by more
        /// text. The names are those of a foreign platform's programs and never match an
        /// executable here; the test is kept for the property values it selects.
        static bool IsListedHostApplication(const kelvo_string& in_programPath);

    protected:
        /// Replaces the driver log (a driver layer's own logger; not null); the previous one
        /// is deleted. When this driver is installed, the new log also takes the previous
        /// one's place among the global logger's sinks.
        void SetDriverLog(std::unique_ptr<Support::ILogger> in_driverLog);

    private:
        std::unique_ptr<Support::ILogger> m_driverLog;
        /// The log above once made: read without the lock.
        std::atomic<Support::ILogger*> m_driverLogView{nullptr};
        Support::SharedPtr<DSIMessageSource> m_messageSource;
        void* m_moduleInstance;
        std::map<std::int32_t, std::unique_ptr<Support::AttributeData>> m_properties;
        Support::CriticalSection m_driverLock;
        bool m_isShutdownMarked;
        kelvo_wstring m_libraryFolder;
    };
}
