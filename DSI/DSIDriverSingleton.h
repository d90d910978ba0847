#pragma once

#include <atomic>
#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class IDriver;

    /// The static owner of the process-wide pointer to the driver and of a few values taken
    /// from the driver when it is registered: the data chunk maxima, the spill folder of the
    /// SQL engine's compact-Hilbert-curve join files, and the processor's L2 cache size.
    ///
    /// SetInstance runs only at the first start-up and the last shutdown, while no other
    /// thread uses the driver; the rest may be read from any thread. The singleton never
    /// deletes a driver.
    class DSIDriverSingleton
    {
    public:
        DSIDriverSingleton() = delete;

        /// Driver properties 9, 8 and 7 of the registered driver (0 before any driver).
        static std::int32_t RETRIEVE_DATA_CHUNK_SIZE;
        static std::int32_t PUSH_PARAM_DATA_CHUNK_SIZE;
        static std::int32_t RETRIEVE_DATA_FOR_LENGTH;

        /// Registers a driver (or none): gives it the module handle, reads its chunk maxima
        /// (a negative one fails an assertion), picks a new spill folder name under the swap
        /// folder, notes whether spill data must be encrypted, and registers its log with the
        /// global logger in place of the previous driver's log.
        static void SetInstance(IDriver* in_driver, void* in_moduleInstance);

        /// The registered driver, or null.
        static IDriver* GetDSIDriver();

        /// The spill folder (ending with '/'), created on first use with access for the
        /// owner alone and removed with its files when the driver is destroyed. NULL when the
        /// driver asks for encrypted spill data: this platform has no folder encryption, so
        /// the SQL engine works without the folder rather than write its data in the clear.
        /// Asking without a registered driver fails an assertion.
        static kelvo_wstring GetChilbertFilePath();

        /// The processor's L2 cache size in bytes, 262144 when the platform cannot tell;
        /// asked once.
        static std::int32_t GetL2CacheSize();

    private:
        static std::atomic<IDriver*> s_dsiDriver;
        static std::atomic<bool> s_encryptFolder;
        static std::atomic<std::int32_t> s_l2CacheSize;
    };
}
