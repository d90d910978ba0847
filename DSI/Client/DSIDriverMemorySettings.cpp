/*
 * Supplies the memory manager with settings taken from the properties of the registered driver.
 * Register hands Read to the manager as a callback; Read then looks up four properties, each
 * through a helper that turns a missing one into an empty optional. Nothing is cached here, so
 * each call of Read asks the driver again.
 */
#include "DSI/Client/DSIDriverMemorySettings.h"

#include <optional>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIException.h"
#include "DSI/IDriver.h"
#include "Support/AttributeData.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// The property, or null when the driver does not hold it.
        const Support::AttributeData* FindProperty(const IDriver& in_driver, std::int32_t in_key)
        {
            try
            {
                return in_driver.GetProperty(in_key);
            }
            catch (const DSIException&)
            {
                // "DSIDriverPropNotFound": the manager uses its default for this setting.
                return nullptr;
            }
        }

        std::optional<std::uint16_t> ReadUInt16(const IDriver& in_driver, std::int32_t in_key)
        {
            const Support::AttributeData* const value = FindProperty(in_driver, in_key);
            if (nullptr == value)
            {
                return std::nullopt;
            }
            // The conversion runs outside the try block of FindProperty, so its failure reaches
            // the caller and does not pass for a missing property.
            return value->GetUInt16Value();
        }

        std::optional<std::uint64_t> ReadUIntNative(const IDriver& in_driver, std::int32_t in_key)
        {
            const Support::AttributeData* const value = FindProperty(in_driver, in_key);
            if (nullptr == value)
            {
                return std::nullopt;
            }
            // Widened to 64 bits, so the setting has one width whatever the native integer is.
            return static_cast<std::uint64_t>(value->GetUIntNativeValue());
        }
    }

    MemoryManagerSettings DSIDriverMemorySettings::Read()
    {
        MemoryManagerSettings settings;
        const IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            return settings;
        }
        settings.m_strategy = ReadUInt16(*driver, DSI_DRIVER_MEMORY_MANAGER_STRATEGY);
        settings.m_memoryLimitMiB = ReadUIntNative(*driver, DSI_DRIVER_MEMORY_MANAGER_MEMORY_LIMIT);
        settings.m_thresholdPercent = ReadUInt16(*driver, DSI_DRIVER_MEMORY_MANAGER_THRESHOLD_PERCENT);
        settings.m_swapDiskLimitMiB = ReadUIntNative(*driver, DSI_DRIVER_MEMORY_MANAGER_SWAP_DISK_LIMIT);
        return settings;
    }

    void DSIDriverMemorySettings::Register() noexcept
    {
        // Just the address of Read is passed and no property is read yet, so this can run before a
        // driver is registered.
        MemoryManager::SetSettingsSource(&DSIDriverMemorySettings::Read);
    }
}
