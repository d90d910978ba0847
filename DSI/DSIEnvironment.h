#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/IEnvironment.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::DSI
{
    /// Ids of the environment properties.
    enum DSIEnvPropertyKey : std::int32_t
    {
        DSI_ENV_OUTPUT_NTS = 1,    ///< uint32, 1: output strings are NUL-terminated (cannot be turned off)
        DSI_ENV_ODBC_VERSION = 3,  ///< int32, the application's ODBC version (2 or 3)
        DSI_ENV_CLIENT_KIND = 4    ///< no default; the data engine reads the client kind from it
    };

    /// The base implementation of IEnvironment from which the driver's environment derives:
    /// it keeps the environment properties, passes the parent driver's message source and
    /// log on, and leaves the creation of connections to the driver.
    ///
    /// The lock guards the property store: the ODBC layer runs one call per environment
    /// handle at a time, but the environment's connections read its properties on their own
    /// threads, and a reader leaves with a shared value that a replacement does not touch.
    /// Every statement of every connection reads some of them (the ODBC version, the client
    /// kind), so the properties with small ids are published for reading without the lock.
    class DSIEnvironment : public IEnvironment
    {
    public:
        /// Stores the defaults of properties 1, 2, 3, 5 and 6. The driver (not owned)
        /// outlives the environment.
        explicit DSIEnvironment(IDriver* in_driver);

        ~DSIEnvironment() override;

        Support::SharedPtr<DSIMessageSource> GetMessageSource() override;
        Support::IWarningListener* GetWarningListener() override;
        void RegisterWarningListener(Support::IWarningListener* in_listener) override;

        /// Not supported in the base: DSIException "FuncNotSupported".
        std::unique_ptr<IConnection> CreateConnection(Support::ICredentials* in_credentials) override;

        Support::ILogger* GetLog() override;
        IDriver* GetParentDriver() override;

        /// An absent id throws DSIException "DSIEnvPropNotFound".
        Support::SharedAttributeData GetProperty(std::int32_t in_key) override;

        /// Stores or replaces a property. NUL termination (property 1) cannot be turned off:
        /// a new value 0 throws HYC00 "EnvAttrOutputNtsNotSupported", any other new value is
        /// dropped and the stored one stays.
        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

    private:
        /// Ids below this are read without the lock.
        static constexpr std::int32_t PUBLISHED_PROPERTIES = 16;

        Support::CriticalSection m_lock;
        /// The current value of each small id (null while it has none). A published value is
        /// never deleted while the environment lives, so a reader may copy it after a
        /// replacement: SetProperty keeps every one it published below (properties are set
        /// a handful of times in an environment's life).
        std::array<std::atomic<const Support::SharedAttributeData*>, PUBLISHED_PROPERTIES> m_published{};
        std::vector<std::unique_ptr<const Support::SharedAttributeData>> m_publishedValues;
        /// Each value is shared with the readers that hold it and never changed: SetProperty
        /// stores a new one in its place.
        std::map<std::int32_t, Support::SharedAttributeData> m_properties;
        Support::IWarningListener* m_warningListener;
        IDriver* m_driver;
    };
}
