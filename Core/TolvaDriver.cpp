#include "Core/TolvaDriver.h"

#include <cstdlib>

#include <curl/curl.h>

#include "Core/TolvaEnvironment.h"
#include "Core/TolvaODBCSemantics.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IEnvironment.h"
#include "DataEngine/TolvaFetchThread.h"
#include "HiveClient/TolvaCancelCourier.h"
#include "HiveClient/TolvaResultFileDownloadManager.h"
#include "DataEngine/TolvaUtilityFactory.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSHeartbeatManager.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSHeartbeatManager;
    using DriverSupport::DSHeartbeatManagerFactory;
    using DriverSupport::DSProductSettings;
    using Support::AttributeData;
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* DRIVER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DRIVER_CLASS = "QODriver";

        // Driver property ids written here.
        constexpr std::int32_t DRIVER_PROPERTY_NAME = 3;
        constexpr std::int32_t DRIVER_PROPERTY_VERSION = 5;
        constexpr std::int32_t DRIVER_PROPERTY_14 = 14;
        constexpr std::int32_t DRIVER_PROPERTY_15 = 15;
        constexpr std::int32_t DRIVER_PROPERTY_USE_STDLIB_FOR_STRTOD = 39;

        /// How long the process's exit waits for the driver's own threads of connections the
        /// application never freed (the cancel couriers, then the heartbeats).
        constexpr std::uint32_t EXIT_THREADS_BOUND_MS = 5000;

        /// Run by the process's exit, before the library's static objects are destroyed
        /// (registered after they were made): the threads the driver started for connections
        /// still open stop and are joined while what they use still stands. An exit handler,
        /// not a static destructor: the loader's lock is not held, and nothing a thread needs
        /// to end is gone yet.
        void EndDriverThreadsAtExit()
        {
            try
            {
                TolvaCancelCourier::StopAllAtExit(EXIT_THREADS_BOUND_MS);
                DSHeartbeatManager::StopAllAtExit(EXIT_THREADS_BOUND_MS);
            }
            catch (...)
            {
                // The process ends anyway.
            }
        }

        /// Registers EndDriverThreadsAtExit once per process.
        void RegisterEndOfDriverThreadsAtExit()
        {
            static const bool s_isRegistered = (0 == std::atexit(&EndDriverThreadsAtExit));
            static_cast<void>(s_isRegistered);
        }

        bool DriverTextEqualsNoCase(const kelvo_wstring& in_text, const char16_t* in_word)
        {
            return in_text.CaseInsensitiveEquals(kelvo_wstring(in_word), Support::CASE_COMPARE_FOLDED);
        }
    }

    TolvaDriver::TolvaDriver(const kelvo_wstring& in_vendorName, const kelvo_wstring& in_driverName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        SetDriverPropertyValues(in_driverName);

        const Support::SharedPtr<DSI::DSIMessageSource> messages = GetMessageSource();
        messages->RegisterMessages("FeldspireMessages", 100);
        messages->RegisterMessages("ThriftExtensionMessages", 200);
        messages->RegisterMessages("DSMessages", 110);
        messages->RegisterMessages("DSOAuthMessages", 870);
        if (!in_vendorName.IsNull() && (0 != in_vendorName.GetLength()))
        {
            messages->SetVendorName(in_vendorName);
        }

        // Balanced by the destructor; every driver object of the process makes one pair.
        curl_global_init(CURL_GLOBAL_ALL);
        // The fetch threads are kept from one result to the next while a driver lives.
        TolvaFetchThread::HoldSharedPool();
        RegisterEndOfDriverThreadsAtExit();
    }

    TolvaDriver::~TolvaDriver()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        // The fetch threads first: a fetch may wait for a download. No result set is left at
        // the last shutdown, so the threads end here, and the library may be unloaded right
        // after it.
        TolvaFetchThread::ReleaseSharedPool();
        {
            CriticalSectionLock lock(m_downloadManagerLock);
            m_resultDownloadManager.reset();
        }
        // Every thread that might still use the transfer library is gone before it is
        // cleaned up.
        StopHeartbeatServices();
        curl_global_cleanup();
    }

    void TolvaDriver::StopHeartbeatServices()
    {
        CriticalSectionLock heartbeatLock(m_heartbeatLock);
        if (m_heartbeatManager)
        {
            m_heartbeatManagerView.store(nullptr, std::memory_order_release);
            m_heartbeatManager->Stop();
            m_heartbeatManager.reset();
        }
        if (m_ociTokenRefreshManager)
        {
            m_ociTokenRefreshManager->Stop();
            m_ociTokenRefreshManager.reset();
        }
        CriticalSectionLock factoryLock(m_factoryLock);
        // Stops the pool and joins its threads.
        m_heartbeatManagerFactory.reset();
    }

    std::unique_ptr<DSI::IEnvironment> TolvaDriver::CreateEnvironment()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        return std::make_unique<TolvaEnvironment>(this);
    }

    std::unique_ptr<DSI::ODBCSemantics> TolvaDriver::CreateODBCSemantics()
    {
        return std::make_unique<TolvaODBCSemantics>();
    }

    std::unique_ptr<Support::UtilityFactory> TolvaDriver::CreateUtilityFactory()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        return std::make_unique<TolvaUtilityFactory>(GetDriverLog());
    }

    DSHeartbeatManagerFactory* TolvaDriver::GetHeartbeatManagerFactory()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        CriticalSectionLock lock(m_factoryLock);
        if (!m_heartbeatManagerFactory)
        {
            m_heartbeatManagerFactory = std::make_unique<DSHeartbeatManagerFactory>(GetDriverLog());
        }
        return m_heartbeatManagerFactory.get();
    }

    DSHeartbeatManager* TolvaDriver::GetHeartbeatManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        // Every execution of every connection asks for it: once made, it is read without
        // the driver's lock.
        DSHeartbeatManager* const made = m_heartbeatManagerView.load(std::memory_order_acquire);
        if (nullptr != made)
        {
            return made;
        }
        CriticalSectionLock lock(m_heartbeatLock);
        if (!m_heartbeatManager)
        {
            m_heartbeatManager = GetHeartbeatManagerFactory()->CreateHeartbeatManager(GetDriverLog());
            m_heartbeatManagerView.store(m_heartbeatManager.get(), std::memory_order_release);
        }
        return m_heartbeatManager.get();
    }

    DSHeartbeatManager* TolvaDriver::GetOCITokenRefreshManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        CriticalSectionLock lock(m_heartbeatLock);
        if (!m_ociTokenRefreshManager)
        {
            m_ociTokenRefreshManager = GetHeartbeatManagerFactory()->CreateHeartbeatManager(GetDriverLog());
        }
        return m_ociTokenRefreshManager.get();
    }

    TolvaResultFileDownloadManager* TolvaDriver::GetResultDownloadManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        CriticalSectionLock lock(m_downloadManagerLock);
        if (!m_resultDownloadManager)
        {
            m_resultDownloadManager = std::make_unique<TolvaResultFileDownloadManager>(GetDriverLog());
        }
        return m_resultDownloadManager.get();
    }

    bool TolvaDriver::DecideUseStdlibForStrtod(const kelvo_wstring& in_driverWideValue, bool in_productSetting)
    {
        if (!in_driverWideValue.IsNull())
        {
            if (DriverTextEqualsNoCase(in_driverWideValue, u"1") || DriverTextEqualsNoCase(in_driverWideValue, u"true"))
            {
                return true;
            }
            if (DriverTextEqualsNoCase(in_driverWideValue, u"0") || DriverTextEqualsNoCase(in_driverWideValue, u"false"))
            {
                return false;
            }
        }
        return in_productSetting;
    }

    void TolvaDriver::SetDriverPropertyValues(const kelvo_wstring& in_driverName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), DRIVER_NAMESPACE, DRIVER_CLASS);
        SetProperty(DRIVER_PROPERTY_NAME, AttributeData::MakeNewWStringAttributeData(in_driverName));
        SetProperty(DRIVER_PROPERTY_VERSION, AttributeData::MakeNewWStringAttributeData(DSProductSettings::GetVersionNumber()));
        SetProperty(DRIVER_PROPERTY_14, AttributeData::MakeNewInt16AttributeData(0));
        SetProperty(DRIVER_PROPERTY_15, AttributeData::MakeNewInt16AttributeData(0));

        bool productSetting = false;
        DSProductSettings::GetBoolSetting(kelvo_wstring(u"UseStdlibForStrtod"), productSetting);
        const kelvo_wstring driverWide = DSProductSettings::GetDriverWideRegistryValue(
            kelvo_wstring(u"UseStdlibForStrtod"), DriverSupport::IsTurkishDefaultLocale());
        // Only the property: numbers are parsed locale-independently whatever it says.
        if (DecideUseStdlibForStrtod(driverWide, productSetting))
        {
            SetProperty(DRIVER_PROPERTY_USE_STDLIB_FOR_STRTOD, AttributeData::MakeNewUInt32AttributeData(1));
        }
        SetTEDriverProperties();
    }
}
