/*
 * Brings up the SDK singletons, reads the driver-wide switches, owns the environments and turns
 * application handles into objects. The holder builds the driver on first use through
 * DoCreateInstance, which runs Initialize; the handle maps are made there, so no registration or
 * lookup may come earlier. Creating and freeing environments change the list and its map under the
 * driver lock. Freeing the last one passes the driver itself to the caller. Teardown goes from the
 * environments to the semantics object and then to the shared singletons.
 */
#include "ODBC/Driver/Driver.h"

#include <clocale>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "DSI/ODBCSemantics.h"
#include "DSI/SharedSingletonManager.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "Support/AttributeData.h"
#include "Support/DMCharacteristicsSingleton.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/Variant.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    // Being static, these keep their last values after a driver is deleted, until the Initialize
    // of the next one stores them again.
    std::atomic<bool> Driver::s_skipConnectionLock{false};
    std::atomic<bool> Driver::s_getDataAsyncCapable{false};
    std::atomic<bool> Driver::s_asyncExecutionDisabled{false};

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* LOG_CLASS = "Driver";

        /// DSI driver property of the connection-lock choice.
        constexpr std::int32_t DSI_DRIVER_SKIP_CONNECTION_LOCK = 29;

        /// A boolean driver-wide setting: absent or empty is false.
        bool ReadBoolSetting(const char* in_name)
        {
            const kelvo_string value = Support::KelvoSettingReader::ReadSetting(in_name);
            // The empty test comes first, so StringToBool is handed only text that is present.
            return !value.empty() && Support::Variant::StringToBool(value);
        }

        const char* EncodingName(Support::EncodingType in_encoding)
        {
            const char* name = Support::ICUUtils::GetEncodingName(in_encoding);
            // A null name must not reach the %s of the log lines.
            return (nullptr == name) ? "unknown" : name;
        }

        /// Runs a log call; a failing logger never stops the driver.
        template <typename TLog>
        void SwallowLogFailure(TLog&& in_log)
        {
            // The arguments of the log call are evaluated inside in_log too, so a throw while
            // gathering them, such as in an encoding lookup, is swallowed as well.
            try
            {
                in_log();
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "INFO_LOG");
            }
        }
    }

    Driver::Driver() = default;

    Driver::~Driver()
    {
        // Environments hold DSI objects of the DSI driver, which Uninitialize may delete.
        m_environments.clear();
        // After a failed Initialize this is a second call; the reset pointer and the cleared flag
        // leave it nothing to do.
        Uninitialize();
    }

    void Driver::Initialize()
    {
        // Stays outside the try: if it throws, the flag is still false, so the destructor does not
        // uninitialize singletons that never came up.
        DSI::SharedSingletonManager::Initialize(Support::DriverType::ODBC);
        m_sharedSingletonsInitialized = true;
        try
        {
            DSI::IDriver* const dsiDriver = DSI::DSIDriverSingleton::GetDSIDriver();
            KELVO_ASSERT_MSG(nullptr != dsiDriver, "%s", "dsiDriver");
            // Fetched before the remaining steps because the catch block below picks its reporting
            // route by whether this pointer is set.
            m_driverLog = dsiDriver->GetDriverLog();

            m_semantics = dsiDriver->CreateODBCSemantics();
            m_eventHandler = dsiDriver->GetEventHandler();

            const Support::AttributeData* const skipLock = dsiDriver->GetProperty(DSI_DRIVER_SKIP_CONNECTION_LOCK);
            // Only the value 1 turns the switch on; 0 or 2 would leave it false.
            s_skipConnectionLock.store(1 == skipLock->GetUInt32Value(), std::memory_order_release);

            const bool getDataAsync = ReadBoolSetting("SqlGetDataCanBeCancelledOrRunAsynchronously");
            s_getDataAsyncCapable.store(getDataAsync, std::memory_order_release);
            if (getDataAsync)
            {
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "%s",
                    "SqlGetDataCanBeCancelledOrRunAsynchronously enabled by config.");
            }
            const bool asyncDisabled = ReadBoolSetting("DisableOdbcAsyncExecution");
            s_asyncExecutionDisabled.store(asyncDisabled, std::memory_order_release);
            if (asyncDisabled)
            {
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "%s",
                    "DisableOdbcAsyncExecution enabled by config (async execution support disabled).");
            }

            // One guard covers all these lines: if the third throws, the rest are skipped and
            // start-up goes on.
            SwallowLogFailure([this]() {
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Default Database CHAR Encoding: %s",
                    EncodingName(kelvo_wstring::GetDatabaseCharEncoding()));
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Default Database WCHAR Encoding: %s",
                    EncodingName(kelvo_wstring::GetDataBaseWCharEncoding()));
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Driver ANSI CHAR Encoding: %s",
                    EncodingName(kelvo_wstring::GetAppCharEncoding()));
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Driver Manager WCHAR Encoding: %s",
                    EncodingName(kelvo_wstring::GetDriverManagerEncoding()));
                const Support::DMCharacteristics* const manager = Support::DMCharacteristicsSingleton::GetInstance();
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Detected Driver Manager: %s, %s", manager->m_name.c_str(),
                    manager->m_version.c_str());
                // A null locale argument only queries the current setting and changes nothing.
                const char* const locale = std::setlocale(LC_CTYPE, nullptr);
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Locale name: %s", (nullptr == locale) ? "" : locale);
                // Pointers of 8 bytes give 8 * 8 = 64, pointers of 4 bytes give 32.
                KELVO_LOG_INFO(
                    m_driverLog, LOG_NAMESPACE, LOG_CLASS, "Bitness: %d-bit", static_cast<int>(8 * sizeof(void*)));
            });

            // Must be set before the first makeMap call, since the lambda reads the member each
            // time it runs. One choice therefore holds for all the maps.
            m_handleValidation = Support::KelvoSettingReader::GetEnableODBCHandleValidation();
            const auto makeMap = [this]() -> std::unique_ptr<HandleMap> {
                if (m_handleValidation)
                {
                    // The map keeps to this driver's single generator rather than one of its own.
                    // The generator is declared before the maps in the class, so it is destroyed
                    // after them.
                    return std::make_unique<GeneratedHandleMap>(&m_handleGenerator);
                }
                return std::make_unique<DirectHandleMap>();
            };
            m_statements = makeMap();
            m_connections = makeMap();
            m_environmentMap = makeMap();
            m_implDescriptors = makeMap();
            m_appDescriptors = makeMap();
        }
        catch (...)
        {
            if (nullptr != m_driverLog)
            {
                KELVO_LOG_CURRENT_EXCEPTION(m_driverLog, LOG_NAMESPACE, LOG_CLASS);
                // Cleared before Uninitialize, which may delete the DSI driver that supplied the
                // log.
                m_driverLog = nullptr;
            }
            else
            {
                // With no log yet, standard error is the only outlet. The prefix warns that the
                // text after it may be garbled when the character encoding was not set.
                kelvo_string message;
                if (!kelvo_wstring::IsAppCharEncodingInitialized())
                {
                    message = "Initialization failed before the ANSI character encoding was set. "
                              "Therefore the driver cannot print the error message properly: ";
                }
                message += Support::GetCurrentExceptionMessage().GetAsUTF8();
                Support::Platform::LogToStdErr("[ODBC] Driver initialization error: " + message);
            }
            // Being noexcept, it cannot replace the exception in flight, so the throw below still
            // passes on the original error.
            Uninitialize();
            throw;
        }
    }

    void Driver::Uninitialize() noexcept
    {
        try
        {
            // Released first because it was created by the DSI driver, which the singleton
            // teardown may delete.
            m_semantics.reset();
            if (m_sharedSingletonsInitialized)
            {
                // Cleared before the call, so a teardown that throws is not tried again by the
                // destructor.
                m_sharedSingletonsInitialized = false;
                DSI::SharedSingletonManager::Uninitialize();
            }
        }
        catch (...)
        {
            // Runs on the way out of a failed start and at unload: nothing may leave it.
            KELVO_TRACE(1, "Exception thrown during %s", "Driver::Uninitialize");
        }
    }

    void Driver::TakeDriver(std::unique_ptr<Driver>& out_driver)
    {
        DriverSingleton::TakeDriver(out_driver);
        // Checked through the caller's pointer because the holder has already given the driver up.
        // FreeEnvironment bypasses this function and does its own emptiness test.
        KELVO_ASSERT_MSG(out_driver->m_environments.empty(), "%s", "result->m_environments.empty()");
    }

    void DriverSingleton::TakeDriver(std::unique_ptr<Driver>& out_driver)
    {
        out_driver.reset(TakeInstance());
    }

    Driver* DriverSingleton::DoCreateInstance()
    {
        // The local pointer owns the driver until Initialize returns. If that throws, the driver
        // is deleted here and the holder gets nothing; otherwise release passes it on.
        std::unique_ptr<Driver> driver(new Driver());
        driver->Initialize();
        return driver.release();
    }

    // Exceptions from the maker or the registration end as SQL_ERROR, and out_handle is written
    // only once registration has succeeded.
    SQLRETURN Driver::CreateEnvironment(SQLHANDLE* out_handle, EnvironmentMaker in_make)
    {
        SwallowLogFailure([this]() { KELVO_LOG_FUNCTION_ENTRANCE(m_driverLog, LOG_NAMESPACE, LOG_CLASS); });
        Support::CriticalSectionLock lock(m_driverLock);
        try
        {
            DSI::IDriver* const dsiDriver = DSI::DSIDriverSingleton::GetDSIDriver();
            KELVO_ASSERT_MSG(nullptr != dsiDriver, "%s", "dsiDriver");
            std::unique_ptr<ObjectWithHandle> environment = in_make(*dsiDriver);

            // The move below empties the unique_ptr, so the address is kept for the registration.
            ObjectWithHandle* const created = environment.get();
            m_environments.push_back(std::move(environment));
            try
            {
                *out_handle = RegisterEnvironment(created);
            }
            catch (...)
            {
                // The lock has been held since the push, so the last entry is still this
                // environment; popping it also deletes it.
                m_environments.pop_back();
                throw;
            }
            return SQL_SUCCESS;
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                KELVO_LOG_CURRENT_EXCEPTION(m_driverLog, LOG_NAMESPACE, LOG_CLASS);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
            return SQL_ERROR;
        }
    }

    // With two environments, freeing the first leaves out_driver untouched; freeing the second
    // empties the list and fills it. An unknown handle returns before anything changes.
    SQLRETURN Driver::FreeEnvironment(SQLHANDLE in_handle, std::unique_ptr<Driver>& out_driver)
    {
        SwallowLogFailure([this]() { KELVO_LOG_FUNCTION_ENTRANCE(m_driverLog, LOG_NAMESPACE, LOG_CLASS); });
        Support::CriticalSectionLock lock(m_driverLock);
        ObjectWithHandle* const environment = Find(*m_environmentMap, in_handle);
        if (nullptr == environment)
        {
            return SQL_INVALID_HANDLE;
        }
        // Keeps the environment alive between its removal from the list and its removal from the
        // map.
        std::unique_ptr<ObjectWithHandle> owned;
        for (auto entry = m_environments.begin(); entry != m_environments.end(); ++entry)
        {
            if (entry->get() == environment)
            {
                owned = std::move(*entry);
                m_environments.erase(entry);
                // The erase invalidated the iterator, so the loop must not advance it.
                break;
            }
        }
        // The handle goes before the object, so lookups from here on cannot return an environment
        // whose destructor is running.
        UnregisterEnvironment(in_handle);
        owned.reset();
        if (m_environments.empty())
        {
            // Deleting the driver here would destroy m_driverLock while the local lock still holds
            // it, so the caller receives it and deletes it later.
            DriverSingleton::TakeDriver(out_driver);
        }
        return SQL_SUCCESS;
    }

    std::size_t Driver::GetEnvironmentCount()
    {
        // Guards against a concurrent change of the list; the count may be out of date once the
        // lock is released.
        Support::CriticalSectionLock lock(m_driverLock);
        return m_environments.size();
    }

    // Does not take the driver lock, so a lookup need not wait for an environment being made or
    // freed.
    ObjectWithHandle* Driver::Find(HandleMap& in_map, SQLHANDLE in_handle)
    {
        // No entrance record: every call of every handle looks its handle up (an application
        // reading cells one by one, once per cell), and the call itself is logged where it
        // does its work. The record's level check alone was a good part of a cell's cost.
        return in_map.GetObject(in_handle);
    }

    // Only log failures are swallowed. An exception from the map reaches the caller, and
    // CreateEnvironment relies on that to take its list entry back.
    SQLHANDLE Driver::Register(HandleMap& in_map, ObjectWithHandle* in_object)
    {
        SwallowLogFailure([this]() { KELVO_LOG_FUNCTION_ENTRANCE(m_driverLog, LOG_NAMESPACE, LOG_CLASS); });
        return in_map.GenerateHandle(in_object);
    }

    // Forgets the handle only; deleting the object is left to its owner, as FreeEnvironment does
    // afterwards.
    void Driver::Unregister(HandleMap& in_map, SQLHANDLE in_handle)
    {
        SwallowLogFailure([this]() { KELVO_LOG_FUNCTION_ENTRANCE(m_driverLog, LOG_NAMESPACE, LOG_CLASS); });
        in_map.RemoveHandle(in_handle);
    }

    SQLHANDLE Driver::RegisterEnvironment(ObjectWithHandle* in_environment)
    {
        return Register(*m_environmentMap, in_environment);
    }

    void Driver::UnregisterEnvironment(SQLHANDLE in_handle)
    {
        Unregister(*m_environmentMap, in_handle);
    }

    // Unlike an environment, a connection is not put in an owning list here; the driver records
    // just its handle.
    SQLHANDLE Driver::RegisterConnection(ObjectWithHandle* in_connection)
    {
        return Register(*m_connections, in_connection);
    }

    void Driver::UnregisterConnection(SQLHANDLE in_handle)
    {
        Unregister(*m_connections, in_handle);
    }

    SQLHANDLE Driver::RegisterStatement(ObjectWithHandle* in_statement)
    {
        return Register(*m_statements, in_statement);
    }

    void Driver::UnregisterStatement(SQLHANDLE in_handle)
    {
        Unregister(*m_statements, in_handle);
    }

    // Kept apart from application descriptors, so GetAppDescriptor does not search these, while
    // GetDescriptor looks here first and then in the other map. Unregistering must use the
    // matching function.
    SQLHANDLE Driver::RegisterImplDescriptor(ObjectWithHandle* in_descriptor)
    {
        return Register(*m_implDescriptors, in_descriptor);
    }

    void Driver::UnregisterImplDescriptor(SQLHANDLE in_handle)
    {
        Unregister(*m_implDescriptors, in_handle);
    }

    SQLHANDLE Driver::RegisterAppDescriptor(ObjectWithHandle* in_descriptor)
    {
        return Register(*m_appDescriptors, in_descriptor);
    }

    void Driver::UnregisterAppDescriptor(SQLHANDLE in_handle)
    {
        Unregister(*m_appDescriptors, in_handle);
    }

    // Valid from a successful Initialize until Uninitialize resets the object, so the reference
    // must not outlive the driver.
    DSI::ODBCSemantics& Driver::GetSemantics()
    {
        KELVO_ASSERT_MSG(nullptr != m_semantics, "%s", "m_semantics");
        return *m_semantics;
    }
}
