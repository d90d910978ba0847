#pragma once

#include <memory>

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class MemoryManager;

    /// Makes the file behind swap devices, long-data caches and hash spills.
    class FileFactory
    {
    public:
        /// Block size of the memory files of the memory-only strategy.
        static constexpr std::uint32_t MEMORY_FILE_BLOCK_SIZE = 16384;

        /// By the process-wide memory manager's strategy: 1 a memory file charged to the
        /// manager; 2 or 3 a swap file in the SWAPFILEPATH folder (the temporary folder when
        /// unset), encrypted when the driver's EncryptSwapFile property is 1.
        static std::unique_ptr<Support::IFile> Create(Support::ILogger* in_logger);

        /// The same with the manager, the encryption switch and the swap folder given.
        static std::unique_ptr<Support::IFile> Create(
            Support::ILogger* in_logger,
            MemoryManager& in_manager,
            bool in_encrypt,
            const Support::kelvo_wstring& in_swapFolder);

        /// Whether the registered driver asks for encrypted swap files (no driver: no).
        static bool IsEncryptionRequested();
    };
}
