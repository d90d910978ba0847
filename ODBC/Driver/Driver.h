#pragma once

#include <sql.h>

#include <atomic>
#include <list>
#include <memory>

#include "ODBC/Driver/HandleMap.h"
#include "Support/HandleGenerator.h"
#include "Support/PlatformAbstraction/NonDeleter.h"
#include "Support/PlatformAbstraction/ThreadSafeLazy.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IDriver;
    class ODBCSemantics;
}

namespace Kelvo::ODBC
{
    class Connection;
    class Statement;
    class Descriptor;
    class AppDescriptor;
    class Environment;

    /// The function the DSI driver may give to be told of the start and end of each ODBC
    /// function: events 2 (environment), 3 (connection), 4 (statement) with the DSI object,
    /// and 5 (end) with the function id in the pointer.
    using DriverEventHandler = void (*)(int in_event, void* in_context);

    /// The one process-wide object of the ODBC layer, made by the first environment
    /// allocation and deleted with the last environment. It brings the SDK singletons up,
    /// reads the layer's driver-wide switches, owns the environments and translates the
    /// handles applications hold into the layer's objects.
    ///
    /// Handles are the objects' addresses, or, with the driver-wide setting
    /// EnableODBCHandleValidation, small integers from one counter shared by every kind,
    /// checked against the map of the expected kind on every lookup.
    ///
    /// Lock order: the export layer's environment lock, then the driver lock; inside it a
    /// map's lock and the generator's lock one after the other, never nested.
    class Driver
    {
    public:
        /// DSI driver property 29 reads 1: connection and statement calls skip the
        /// connection-wide lock where the layer allows it.
        static std::atomic<bool> s_skipConnectionLock;

        /// The driver-wide setting SqlGetDataCanBeCancelledOrRunAsynchronously.
        static std::atomic<bool> s_getDataAsyncCapable;

        /// The driver-wide setting DisableOdbcAsyncExecution.
        static std::atomic<bool> s_asyncExecutionDisabled;

        ~Driver();

        Driver(const Driver&) = delete;
        Driver& operator=(const Driver&) = delete;

        /// Moves the driver out of its holder into the caller's pointer (which must not
        /// hold one); it must have no environment left.
        static void TakeDriver(std::unique_ptr<Driver>& out_driver);

        /// Makes an environment from the DSI driver (under the driver lock), owns and
        /// registers it; SQL_ERROR (logged) when anything fails, and nothing is left behind.
        /// The maker is the environment's own (MakeEnvironment), so that the driver needs
        /// environments only as handle objects.
        using EnvironmentMaker = std::unique_ptr<ObjectWithHandle> (*)(DSI::IDriver& in_dsiDriver);
        SQLRETURN CreateEnvironment(SQLHANDLE* out_handle, EnvironmentMaker in_make);

        /// Unregisters and deletes an environment; when it was the last one the driver
        /// itself is moved into out_driver, which the caller deletes after its own locks.
        /// SQL_INVALID_HANDLE when the handle names no environment.
        SQLRETURN FreeEnvironment(SQLHANDLE in_handle, std::unique_ptr<Driver>& out_driver);

        // Registry: register gives the object its handle, unregister forgets it, get
        // answers the object or null. The typed getters are templates so that the kinds'
        // classes need to be complete only where they are used.

        SQLHANDLE RegisterEnvironment(ObjectWithHandle* in_environment);
        void UnregisterEnvironment(SQLHANDLE in_handle);
        template <typename TEnvironment = Environment>
        TEnvironment* GetEnvironment(SQLHANDLE in_handle)
        {
            return static_cast<TEnvironment*>(Find(*m_environmentMap, in_handle));
        }

        SQLHANDLE RegisterConnection(ObjectWithHandle* in_connection);
        void UnregisterConnection(SQLHANDLE in_handle);
        template <typename TConnection = Connection>
        TConnection* GetConnection(SQLHANDLE in_handle)
        {
            return static_cast<TConnection*>(Find(*m_connections, in_handle));
        }

        SQLHANDLE RegisterStatement(ObjectWithHandle* in_statement);
        void UnregisterStatement(SQLHANDLE in_handle);
        template <typename TStatement = Statement>
        TStatement* GetStatement(SQLHANDLE in_handle)
        {
            return static_cast<TStatement*>(Find(*m_statements, in_handle));
        }

        /// The implicit descriptors (IPD and IRD) of statements.
        SQLHANDLE RegisterImplDescriptor(ObjectWithHandle* in_descriptor);
        void UnregisterImplDescriptor(SQLHANDLE in_handle);

        /// Descriptors the application allocated.
        SQLHANDLE RegisterAppDescriptor(ObjectWithHandle* in_descriptor);
        void UnregisterAppDescriptor(SQLHANDLE in_handle);
        template <typename TAppDescriptor = AppDescriptor>
        TAppDescriptor* GetAppDescriptor(SQLHANDLE in_handle)
        {
            return static_cast<TAppDescriptor*>(Find(*m_appDescriptors, in_handle));
        }

        /// An implementation descriptor, else an application-allocated one.
        template <typename TDescriptor = Descriptor>
        TDescriptor* GetDescriptor(SQLHANDLE in_handle)
        {
            ObjectWithHandle* found = Find(*m_implDescriptors, in_handle);
            if (nullptr == found)
            {
                found = Find(*m_appDescriptors, in_handle);
            }
            return static_cast<TDescriptor*>(found);
        }

        DSI::ODBCSemantics& GetSemantics();

        /// The DSI driver's event handler, or null (this product's driver gives none).
        DriverEventHandler GetEventHandler() const
        {
            return m_eventHandler;
        }

        /// The DSI driver's log; null only while initialisation failed.
        Support::ILogger* GetDriverLog() const
        {
            return m_driverLog;
        }

        /// True when handles are validated integers.
        bool IsHandleValidationEnabled() const
        {
            return m_handleValidation;
        }

        /// The number of live environments.
        std::size_t GetEnvironmentCount();

    private:
        friend class DriverSingleton;

        Driver();

        /// Brings the SDK singletons up and reads the switches; on failure releases what it
        /// set up and rethrows.
        void Initialize();

        /// Undoes Initialize; never throws.
        void Uninitialize() noexcept;

        ObjectWithHandle* Find(HandleMap& in_map, SQLHANDLE in_handle);

        SQLHANDLE Register(HandleMap& in_map, ObjectWithHandle* in_object);
        void Unregister(HandleMap& in_map, SQLHANDLE in_handle);

        /// The driver lock: environment creation and release.
        Support::CriticalSection m_driverLock;
        Support::ILogger* m_driverLog = nullptr;
        std::unique_ptr<DSI::ODBCSemantics> m_semantics;
        DriverEventHandler m_eventHandler = nullptr;
        Support::HandleGenerator<void*> m_handleGenerator;
        std::unique_ptr<HandleMap> m_statements;
        std::unique_ptr<HandleMap> m_connections;
        std::unique_ptr<HandleMap> m_environmentMap;
        std::unique_ptr<HandleMap> m_implDescriptors;
        std::unique_ptr<HandleMap> m_appDescriptors;
        std::list<std::unique_ptr<ObjectWithHandle>> m_environments;
        bool m_handleValidation = false;
        bool m_sharedSingletonsInitialized = false;
    };

    /// The holder of the process's driver: made on first use, never deleted by the holder
    /// (the last environment's release takes it out and deletes it).
    class DriverSingleton : public Support::ThreadSafeLazy<Driver, DriverSingleton, Support::NonDeleter<Driver>>
    {
    public:
        /// Moves the driver out of the holder into the caller's pointer.
        static void TakeDriver(std::unique_ptr<Driver>& out_driver);

    protected:
        Driver* DoCreateInstance() override;

    private:
        friend class Support::ThreadSafeLazy<Driver, DriverSingleton, Support::NonDeleter<Driver>>;
        DriverSingleton() = default;
    };
}
