/*
 * Appends the images of row blocks to one swap file and keeps a directory in memory, keyed by each
 * block's first row, through which a later read finds the block that holds a given row. The swap
 * manager supplies the bytes to write and the buffer to read into, while this code owns the file,
 * the next write position and the directory. File space is not reused until Reset drops all stored
 * blocks together. The factory at the end decides whether a device is made at all and with which
 * file.
 */
#include "DSI/TemporaryTable/DiskSwapDevice.h"

#include <string>

#include "DSI/DSIException.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        /// "SwapFileErr" for the exception being handled.
        [[noreturn]] void ThrowSwapFileError(const Support::IFile& in_file, const char16_t* in_operation)
        {
            // Must be called from inside a catch block, because the cause text is taken from the
            // exception in flight, which the new one then replaces.
            const kelvo_wstring cause = Support::GetCurrentExceptionMessageForApplication();
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::SwapFileErr),
                                     {in_file.GetName(), kelvo_wstring(in_operation), cause}));
        }
    }

    DiskSwapDevice::DiskSwapDevice(SwapManager* in_swapManager) : DiskSwapDevice(in_swapManager, FileFactory::Create(nullptr))
    {
    }

    DiskSwapDevice::DiskSwapDevice(SwapManager* in_swapManager, std::unique_ptr<Support::IFile> in_file) :
        m_swapManager(in_swapManager),
        m_swapFile(std::move(in_file))
    {
        KELVO_ASSERT(m_swapManager);
        KELVO_ASSERT(m_swapFile && m_swapFile->IsOpen());
        // File failures have to arrive as exceptions, since the catch blocks in DoFlushBlock and
        // ReadBlock are what add the file name and operation to them.
        m_swapFile->SetErrorMode(Support::ERRORMODE_THROW);
    }

    const SwapBlockLocation* DiskSwapDevice::FindBlock(std::uint64_t in_row) const
    {
        // Finds the first block that starts after the row; the one before it is the only
        // candidate. With blocks at row 0 (100 rows) and row 100 (50 rows), row 120 steps back to
        // the second block and matches because 20 < 50, while row 150 gives 50 < 50 and is not
        // found.
        auto next = m_blockDirectory.upper_bound(in_row);
        if (next == m_blockDirectory.begin())
        {
            // Either nothing is stored or the row lies before the first stored block.
            return nullptr;
        }
        const SwapBlockLocation& entry = std::prev(next)->second;
        // The subtraction cannot wrap, as the entry starts at or before the row. The result points
        // into the directory and is not usable after Reset.
        return (in_row - entry.m_startRow < entry.m_rowCount) ? &entry : nullptr;
    }

    void DiskSwapDevice::FlushBlock(RowBlock* in_block)
    {
        KELVO_ASSERT(in_block);
        // Only the start row is compared, not the contents, so changes made to a block after its
        // first flush do not reach the file.
        if (nullptr != FindBlock(in_block->GetStartRowNum()))
        {
            // Stored already: a block image is never written twice.
            return;
        }
        DoFlushBlock(in_block);
    }

    void DiskSwapDevice::DoFlushBlock(RowBlock* in_block)
    {
        // Starting at -1 lets the assertion below catch a call that leaves the length unset.
        std::int64_t length = -1;
        const std::uint8_t* image = m_swapManager->GetBlockBuffer(in_block, length);
        KELVO_ASSERT(0 <= length);
        try
        {
            // Reads move the same file position, so each write has to seek to the end of the
            // stored images first.
            m_swapFile->Seek(m_nextWritePos, Support::DIRECTION_FROM_START);
            const std::int64_t written = m_swapFile->Write(image, length);
            if (written != length)
            {
                // Thrown inside the try on purpose of the flow: the handler below turns a short
                // write into the same swap file error as a failed one, with this message as its
                // cause.
                KELVO_THROW(Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::SUPPORT_ERROR, kelvo_wstring(Support::MessageKeys::SwapWriteError)));
            }
        }
        catch (...)
        {
            ThrowSwapFileError(*m_swapFile, u"Kelvo::DSI::DiskSwapDevice::DoFlushBlock");
        }
        SwapBlockLocation location;
        location.m_offset = m_nextWritePos;
        location.m_length = static_cast<std::uint32_t>(length);
        location.m_startRow = in_block->GetStartRowNum();
        location.m_rowCount = in_block->GetRowCount();
        // Position and directory change only after a complete write, so a failed flush records
        // nothing and the next one starts at the same offset. After images of 4096 and 1000 bytes
        // from offset 0, the next goes to 5096.
        m_nextWritePos += length;
        m_blockDirectory.emplace(location.m_startRow, location);
    }

    SwapBlockInfo DiskSwapDevice::ReadBlock(std::uint64_t in_row, RowBlock* io_block)
    {
        KELVO_ASSERT(io_block);
        // The row may be anywhere in a block, not just its first; the returned info tells the
        // caller which rows were loaded.
        const SwapBlockLocation* const entry = FindBlock(in_row);
        if (nullptr == entry)
        {
            KELVO_THROW(Support::InvalidOperationException(
                Support::SupportError(Support::KV_ERR_INVALID_OPR),
                {Support::LocalizableString(kelvo_wstring(u"DiskSwapDevice::ReadBlock")),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(__LINE__)))}));
        }
        std::int64_t length = entry->m_length;
        // The length goes in as the stored size and may come back changed. It is compared before
        // the read because ReadFully fills exactly that many bytes of the buffer.
        std::uint8_t* const buffer = m_swapManager->GetRowBlockBuffer(io_block, length);
        if (length != std::int64_t(entry->m_length))
        {
            // An uncompressed image always fills the block's data exactly.
            KELVO_TRACE(1, "A stored image of %u bytes does not fit a block of %lld", entry->m_length, static_cast<long long>(length));
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::InvalidTemporaryTableData)));
        }
        try
        {
            m_swapFile->Seek(entry->m_offset, Support::DIRECTION_FROM_START);
            m_swapFile->ReadFully(buffer, length);
        }
        catch (...)
        {
            ThrowSwapFileError(*m_swapFile, u"Kelvo::DSI::DiskSwapDevice::ReadBlock");
        }
        // Reached only once the whole image has arrived; a failed seek or read leaves through the
        // exception above.
        io_block->ValidateRows();
        SwapBlockInfo info;
        info.m_startRow = entry->m_startRow;
        info.m_rowCount = entry->m_rowCount;
        return info;
    }

    void DiskSwapDevice::Reset()
    {
        // Clearing the file comes first, so an exception from it leaves the directory and write
        // position untouched. Afterwards every row is unknown: ReadBlock throws and FlushBlock
        // stores blocks again from offset 0.
        m_swapFile->Clear();
        KELVO_ASSERT(0 <= m_nextWritePos);
        m_nextWritePos = 0;
        m_blockDirectory.clear();
    }

    std::unique_ptr<ISwapDevice> SwapDeviceFactory::CreateSwapDevice(SwapManager* in_swapManager)
    {
        return CreateSwapDevice(in_swapManager, MemoryManager::GetInstance());
    }

    std::unique_ptr<ISwapDevice> SwapDeviceFactory::CreateSwapDevice(SwapManager* in_swapManager, MemoryManager& in_manager)
    {
        // Checked ahead of the strategy, so a missing swap manager throws even when no device
        // would be made.
        if (nullptr == in_swapManager)
        {
            KELVO_TRACE(1, "%s", "No swap manager for a swap device");
            KELVO_THROW(Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::SUPPORT_ERROR, kelvo_wstring(Support::MessageKeys::InvalidNullParam)));
        }
        if (1 == in_manager.GetStrategy())
        {
            // Null here means that this strategy works without a swap device, not that creation
            // failed; callers must test for it.
            return nullptr;
        }
        // Encryption and the swap path are read at each creation, so a later change of either
        // affects new devices only.
        return std::make_unique<DiskSwapDevice>(in_swapManager,
                                                FileFactory::Create(nullptr, in_manager, FileFactory::IsEncryptionRequested(),
                                                                    kelvo_wstring::CreateFromUTF8(Support::KelvoSettingReader::GetSwapFilePath())));
    }
}
