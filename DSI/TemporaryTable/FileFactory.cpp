/*
 * Chooses the storage behind swapped data by the memory manager's strategy. The one-argument
 * Create collects the process-wide inputs (manager, encryption switch, swap folder) and hands them
 * to the four-argument overload, which alone makes the choice. A caller that passes its own inputs
 * to that overload gets the same choice without the driver or the settings being consulted.
 */
#include "DSI/TemporaryTable/FileFactory.h"

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "DSI/MemoryFile.h"
#include "DSI/MemoryManager.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/EncryptedRandomAccessFile.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/SwapFile.h"

namespace Kelvo::DSI
{
    bool FileFactory::IsEncryptionRequested()
    {
        IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            return false;
        }
        const Support::AttributeData* const property = driver->GetProperty(DSI_DRIVER_ENCRYPT_SWAP_FILES);
        // A missing property means no, and so does a value other than 1, such as 2.
        return (nullptr != property) && (1 == property->GetUInt32Value());
    }

    std::unique_ptr<Support::IFile> FileFactory::Create(Support::ILogger* in_logger)
    {
        // Read under every strategy, although strategy 1 uses neither the switch nor the folder.
        const bool encrypt = IsEncryptionRequested();
        return Create(in_logger, MemoryManager::GetInstance(), encrypt,
                      Support::kelvo_wstring::CreateFromUTF8(Support::KelvoSettingReader::GetSwapFilePath()));
    }

    std::unique_ptr<Support::IFile> FileFactory::Create(
        Support::ILogger* in_logger,
        MemoryManager& in_manager,
        bool in_encrypt,
        const Support::kelvo_wstring& in_swapFolder)
    {
        const std::uint16_t strategy = in_manager.GetStrategy();
        switch (strategy)
        {
            case 1:
                return std::make_unique<MemoryFile>(MEMORY_FILE_BLOCK_SIZE, &in_manager);
            case 2:
            case 3:
            {
                std::unique_ptr<Support::IFile> file = std::make_unique<Support::SwapFile>(in_swapFolder, in_logger);
                if (in_encrypt)
                {
                    // The encrypting file takes over ownership of the plain one, so the caller
                    // holds a single IFile either way.
                    return std::make_unique<Support::EncryptedRandomAccessFile>(std::move(file), in_logger);
                }
                return file;
            }
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(strategy));
                return nullptr;
        }
    }
}
