#pragma once

#include "DSI/MemoryManager.h"

namespace Kelvo::DSI
{
    /// The memory manager's settings as the registered DSI driver holds them: its properties
    /// 18 (strategy), 19 (memory limit), 23 (threshold percent) and 31 (swap-disk limit). The
    /// driver reads the driver-wide settings into those properties once, when it is built;
    /// the memory manager reads the properties, never the settings themselves, so the two
    /// cannot disagree.
    class DSIDriverMemorySettings
    {
    public:
        DSIDriverMemorySettings() = delete;

        /// The four properties of the registered driver; a property the driver does not hold
        /// stays empty, and without a registered driver every field is empty (the manager's
        /// defaults). A property of the wrong type fails the read.
        static MemoryManagerSettings Read();

        /// Makes Read the settings source of the process-wide memory manager.
        static void Register() noexcept;
    };
}
