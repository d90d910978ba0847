#pragma once

#include <atomic>
#include <memory>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "HiveClient/ITolvaDriverServices.h"
#include "shared-thriftextension/Source/Core/TEDriver.h"

namespace Kelvo::DriverSupport
{
    class DSHeartbeatManager;
    class DSHeartbeatManagerFactory;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    class TolvaResultFileDownloadManager;

    /// The driver object: one per process while the driver is initialised. It registers
    /// the message files, sets the driver properties, initialises the transfer library and
    /// makes environments; it owns the driver-wide services, each made on first use.
    class TolvaDriver : public ThriftExtension::TEDriver, public ITolvaDriverServices
    {
    public:
        TolvaDriver(const kelvo_wstring& in_vendorName, const kelvo_wstring& in_driverName);

        /// Stops and deletes the services, the thread pool last among them (its threads
        /// joined), and only then cleans up the transfer library.
        ~TolvaDriver() override;

        TolvaDriver(const TolvaDriver&) = delete;
        TolvaDriver& operator=(const TolvaDriver&) = delete;

        std::unique_ptr<DSI::IEnvironment> CreateEnvironment() override;

        std::unique_ptr<DSI::ODBCSemantics> CreateODBCSemantics() override;

        /// A TolvaUtilityFactory with the driver log: no SQL type is unsigned by default.
        std::unique_ptr<Support::UtilityFactory> CreateUtilityFactory() override;

        /// The heartbeat thread pool's owner, made on first use.
        DriverSupport::DSHeartbeatManagerFactory* GetHeartbeatManagerFactory();

        /// The manager of the fetch heartbeats of all connections, made on first use.
        DriverSupport::DSHeartbeatManager* GetHeartbeatManager() override;

        /// The manager of the token refresh handlers, made on first use; a second manager
        /// on the same pool.
        DriverSupport::DSHeartbeatManager* GetOCITokenRefreshManager() override;

        /// The result-file download manager shared by all result sets, made on first use.
        TolvaResultFileDownloadManager* GetResultDownloadManager() override;

        /// Driver name (3), version (5), 14 and 15 = 0, the number parser switch (39) and
        /// integrated security (20, last).
        void SetDriverPropertyValues(const kelvo_wstring& in_driverName);

        /// How the driver-wide "UseStdlibForStrtod" value and the product setting decide
        /// driver property 39: "1"/"true" on, "0"/"false" off (any case), anything else or
        /// absent: the product setting.
        static bool DecideUseStdlibForStrtod(const kelvo_wstring& in_driverWideValue, bool in_productSetting);

    private:
        /// Stops and deletes the heartbeat managers, then the factory and its pool.
        void StopHeartbeatServices();

        std::unique_ptr<TolvaResultFileDownloadManager> m_resultDownloadManager;
        std::unique_ptr<DriverSupport::DSHeartbeatManager> m_heartbeatManager;
        /// The manager above once made (null before and after): read without a lock.
        std::atomic<DriverSupport::DSHeartbeatManager*> m_heartbeatManagerView{nullptr};
        std::unique_ptr<DriverSupport::DSHeartbeatManagerFactory> m_heartbeatManagerFactory;
        std::unique_ptr<DriverSupport::DSHeartbeatManager> m_ociTokenRefreshManager;
        Support::CriticalSection m_downloadManagerLock;
        Support::CriticalSection m_factoryLock;
        /// Taken before the factory lock when both are needed.
        Support::CriticalSection m_heartbeatLock;
    };

    /// The driver factory of the start-up: the module handle (an address inside the
    /// library) and a new TolvaDriver, or null when it cannot be made.
    DSI::IDriver* CreateDriver(void*& out_moduleHandle);
}
