/*
 * Checks that the memory manager's settings come from the properties of the registered driver and
 * reach a MemoryManager built from them. Each test that needs a driver puts string settings in
 * place, builds a TestDriver, registers it and only then reads. With no driver registered the read
 * gives empty optionals, not zeros.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "../DSITestSupport.h"
#include "DSI/Client/DSIDriverMemorySettings.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/MemoryManager.h"
#include "Support/AttributeData.h"
#include "DSI/MemoryTestSupport.h"

using Kelvo::DSI::TestSupport::MIB;

namespace
{
    using Kelvo::DSI::DSIDriverMemorySettings;
    using Kelvo::DSI::MemoryManager;
    using Kelvo::DSI::MemoryManagerSettings;
    using KelvoTest::ScopedDriverRegistration;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::SettingMap;
    using KelvoTest::TestDriver;


    TEST(DSIDriverMemorySettingsTest, WithoutDriverEveryFieldIsEmpty)
    {
        const MemoryManagerSettings settings = DSIDriverMemorySettings::Read();
        EXPECT_FALSE(settings.m_strategy.has_value());
        EXPECT_FALSE(settings.m_memoryLimitMiB.has_value());
        EXPECT_FALSE(settings.m_thresholdPercent.has_value());
        EXPECT_FALSE(settings.m_swapDiskLimitMiB.has_value());
    }

    TEST(DSIDriverMemorySettingsTest, TheDriverPropertiesAreTheSource)
    {
        // Declared before the driver so that the settings are in place when it is built. Locals
        // are destroyed in reverse order, so the registration goes first, then the driver, then
        // the settings.
        ScopedDriverSettings driverSettings(SettingMap{{"MemoryManagerStrategy", "3"},
                                                       {"MemoryManagerMemoryLimit", "8192"},
                                                       {"MemoryManagerThresholdPercent", "50"},
                                                       {"MemoryManagerSwapDiskLimit", "100"}});
        TestDriver driver;
        ScopedDriverRegistration registration(&driver);

        const MemoryManagerSettings settings = DSIDriverMemorySettings::Read();
        // The fallback 0 differs from all four expected values, so an empty optional fails here
        // just as a wrong number does.
        EXPECT_EQ(3, settings.m_strategy.value_or(0));
        EXPECT_EQ(8192u, settings.m_memoryLimitMiB.value_or(0));
        EXPECT_EQ(50, settings.m_thresholdPercent.value_or(0));
        EXPECT_EQ(100u, settings.m_swapDiskLimitMiB.value_or(0));

        // The property, not the setting: a property changed after the driver read the
        // settings is what the manager sees.
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_MEMORY_MANAGER_THRESHOLD_PERCENT,
                           Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(70));
        EXPECT_EQ(70, DSIDriverMemorySettings::Read().m_thresholdPercent.value_or(0));

        // A limit of 8 GiB is honoured on this 64-bit build.
        MemoryManager manager(DSIDriverMemorySettings::Read());
        // 8 GiB is 2^33 bytes, more than a 32-bit size can hold.
        EXPECT_EQ(8192 * MIB, manager.GetMaximumMemorySize());
        EXPECT_EQ(3, manager.GetStrategy());
    }

    TEST(DSIDriverMemorySettingsTest, TheProcessWideManagerReadsTheRegisteredDriver)
    {
        // The only test of this program that makes the process-wide manager.
        ScopedDriverSettings driverSettings(SettingMap{{"MemoryManagerStrategy", "1"},
                                                       {"MemoryManagerMemoryLimit", "64"}});
        TestDriver driver;
        ScopedDriverRegistration registration(&driver);

        // The driver has to be registered before this call: later calls return the same object, as
        // the last check shows, so it is not built anew for another driver.
        MemoryManager& manager = MemoryManager::GetInstance();
        EXPECT_EQ(1, manager.GetStrategy());
        EXPECT_EQ(64 * MIB, manager.GetMaximumMemorySize());
        EXPECT_FALSE(manager.IsSwapEnabled());
        EXPECT_EQ(&manager, &MemoryManager::GetInstance());
    }
}
