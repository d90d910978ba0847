#include "Support/PlatformAbstraction/SwapFile.h"

#include <cstdlib>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/ILogger.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/FileLog.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/PlatformProbes.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* SWAP_FILE_NAMESPACE_TEXT = "Kelvo::Support";
        constexpr const char* SWAP_FILE_CLASS_TEXT = "SwapFile";

        // The disk budget of all swap files of the process. Never destroyed: swap files may
        // still close while static destructors run.
        struct SwapBudget
        {
            CriticalSection m_lock;
            std::uint64_t m_maximumSwapDiskSize = 0; // 0: no limit
            std::uint64_t m_usedSwapDiskSize = 0;
        };

        SwapBudget& GetSwapBudget()
        {
            static SwapBudget* const s_budget = new SwapBudget();
            return *s_budget;
        }

        kelvo_wstring MakeSwapFileName(const kelvo_wstring& in_swapDirectory)
        {
            kelvo_wstring name = in_swapDirectory;
            if (name.GetLength() <= 0)
            {
                // Never the current directory: spill files belong in the temporary folder.
                const char* tmpdir = std::getenv("TMPDIR");
                name = kelvo_wstring::CreateFromUTF8(((nullptr != tmpdir) && ('\0' != *tmpdir)) ? tmpdir : "/tmp");
            }
            if (!name.EndsWith(kelvo_wstring(u"/")))
            {
                name += kelvo_wstring(u"/");
            }
            const std::string uuid = GenerateUuidString();
            KELVO_TRACE(3, "New swap file id %s", uuid.c_str());
            name += kelvo_wstring::CreateFromUTF8(uuid + ".tmp");
            return name;
        }
    }

    SwapFile::SwapFile(const kelvo_wstring& in_swapDirectory, ILogger* in_log) :
        BinaryFile(MakeSwapFileName(in_swapDirectory), OPENMODE_SWAP, in_log, true, true),
        m_fileSize(0),
        m_currentPosition(0)
    {
    }

    SwapFile::~SwapFile()
    {
        FreeSpaceNoThrow(static_cast<std::int64_t>(m_fileSize));
    }

    void SwapFile::SetSwapFileLimit(std::uint64_t in_limit)
    {
        SwapBudget& budget = GetSwapBudget();
        const CriticalSectionLock guard(budget.m_lock);
        if ((0 != in_limit) && (in_limit < budget.m_usedSwapDiskSize))
        {
            KELVO_THROW(InvalidArgumentException(
                SupportError(KV_ERR_INVALID_ARG),
                {LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 LocalizableString(FileError::Decimal(static_cast<std::int64_t>(__LINE__)))}));
        }
        budget.m_maximumSwapDiskSize = in_limit;
    }

    std::uint64_t SwapFile::GetSwapFileLimit()
    {
        SwapBudget& budget = GetSwapBudget();
        const CriticalSectionLock guard(budget.m_lock);
        return budget.m_maximumSwapDiskSize;
    }

    std::uint64_t SwapFile::GetUsedSwapDiskSize()
    {
        SwapBudget& budget = GetSwapBudget();
        const CriticalSectionLock guard(budget.m_lock);
        return budget.m_usedSwapDiskSize;
    }

    void SwapFile::ReserveSpace(std::int64_t in_size)
    {
        SwapBudget& budget = GetSwapBudget();
        const CriticalSectionLock guard(budget.m_lock);
        const std::uint64_t limit = (0 != budget.m_maximumSwapDiskSize) ? budget.m_maximumSwapDiskSize : UINT64_MAX;
        try
        {
            KELVO_ASSERT_MSG(budget.m_usedSwapDiskSize <= limit, "%s", "s_usedSwapDiskSize <= limit");
            const std::uint64_t available = limit - budget.m_usedSwapDiskSize;
            const std::uint64_t size = KELVO_NUMERIC_CAST_OR_ABORT(std::uint64_t, in_size);
            if (available < size)
            {
                KELVO_FILE_LOG(GetLog(), LOG_ERROR, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "ReserveSpace",
                               "availableToReserve = (limit [= %llu] - s_usedSwapDiskSize [= %llu]) = %llu < in_size = %llu",
                               static_cast<unsigned long long>(limit),
                               static_cast<unsigned long long>(budget.m_usedSwapDiskSize),
                               static_cast<unsigned long long>(available), static_cast<unsigned long long>(size));
                KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, SupportError(KV_ERR_SWAP_LIMIT).GetMessageKey()));
            }
            budget.m_usedSwapDiskSize += size;
            m_fileSize += size;
            KELVO_FILE_LOG(GetLog(), LOG_DEBUG, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "ReserveSpace",
                           "in_size=%lld m_fileSize=%llu s_usedSwapDiskSize=%llu", static_cast<long long>(in_size),
                           static_cast<unsigned long long>(m_fileSize),
                           static_cast<unsigned long long>(budget.m_usedSwapDiskSize));
        }
        catch (...)
        {
            KELVO_FILE_LOG(GetLog(), LOG_ERROR, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "ReserveSpace",
                           "Failed to reserve %lld on \"%s\" (m_fileSize=%lld, s_usedSwapDiskSize=%lld, "
                           "s_maximumSwapDiskSize=%lld)",
                           static_cast<long long>(in_size), GetName().GetAsUTF8().c_str(),
                           static_cast<long long>(m_fileSize), static_cast<long long>(budget.m_usedSwapDiskSize),
                           static_cast<long long>(budget.m_maximumSwapDiskSize));
            KELVO_RETHROW();
        }
    }

    void SwapFile::FreeSpace(std::int64_t in_size)
    {
        SwapBudget& budget = GetSwapBudget();
        const CriticalSectionLock guard(budget.m_lock);
        KELVO_FILE_LOG(GetLog(), LOG_DEBUG, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "FreeSpace",
                       "in_size=%lld m_fileSize=%llu s_usedSwapDiskSize=%llu", static_cast<long long>(in_size),
                       static_cast<unsigned long long>(m_fileSize),
                       static_cast<unsigned long long>(budget.m_usedSwapDiskSize));
        KELVO_ASSERT_MSG(in_size >= 0, "in_size(%lld) < 0", static_cast<long long>(in_size));
        const std::uint64_t size = static_cast<std::uint64_t>(in_size);
        KELVO_ASSERT_MSG(size <= m_fileSize, "in_size(%lld) > m_fileSize(%llu)", static_cast<long long>(in_size),
                         static_cast<unsigned long long>(m_fileSize));
        KELVO_ASSERT_MSG(budget.m_usedSwapDiskSize >= m_fileSize, "s_usedSwapDiskSize(%llu) < m_fileSize(%llu)",
                         static_cast<unsigned long long>(budget.m_usedSwapDiskSize),
                         static_cast<unsigned long long>(m_fileSize));
        budget.m_usedSwapDiskSize -= size;
        m_fileSize -= size;
    }

    void SwapFile::FreeSpaceNoThrow(std::int64_t in_size) noexcept
    {
        try
        {
            FreeSpace(in_size);
        }
        catch (...)
        {
            // Runs while another failure is on its way out: this one is only logged.
            KELVO_LOG_CURRENT_EXCEPTION(GetLog(), SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT);
        }
    }

    void SwapFile::RefreshPositionNoThrow() noexcept
    {
        try
        {
            GetPosition();
        }
        catch (...)
        {
            // Runs while another failure is on its way out: this one is only logged.
            KELVO_LOG_CURRENT_EXCEPTION(GetLog(), SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT);
        }
    }

    void SwapFile::AccountGrowth(std::uint64_t in_size)
    {
        if (in_size > m_fileSize)
        {
            ReserveSpace(KELVO_NUMERIC_CAST_OR_ABORT(std::int64_t, in_size - m_fileSize));
        }
    }

    bool SwapFile::ReserveForOperation(std::int64_t in_size, const char* in_functionName)
    {
        try
        {
            ReserveSpace(in_size);
            return true;
        }
        catch (...)
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                KELVO_RETHROW();
            }
            LogCurrentException(GetLog(), __FILE__,
                                SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, in_functionName, __LINE__);
            return false;
        }
    }

    std::int64_t SwapFile::GetPosition()
    {
        const std::int64_t position = BinaryFile::GetPosition();
        if (position >= 0)
        {
            m_currentPosition = position;
        }
        return position;
    }

    std::int64_t SwapFile::Seek(std::int64_t in_offset, SeekDirection in_direction)
    {
        const std::int64_t position = BinaryFile::Seek(in_offset, in_direction);
        if (position >= 0)
        {
            m_currentPosition = position;
        }
        return position;
    }

    std::int64_t SwapFile::Write(ConstByteSpan in_writeBuffer)
    {
        if (!DoRWParamChecks(in_writeBuffer.data(), in_writeBuffer.size(), false,
            SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT))
        {
            return -1;
        }
        KELVO_ASSERT_MSG(m_currentPosition >= 0, "Invalid current position %lld!", static_cast<long long>(m_currentPosition));
        const std::uint64_t position = static_cast<std::uint64_t>(m_currentPosition);
        KELVO_ASSERT_MSG(position <= m_fileSize, "m_currentPosition = %lld > %llu = m_fileSize",
                         static_cast<long long>(m_currentPosition), static_cast<unsigned long long>(m_fileSize));

        const std::uint64_t size = in_writeBuffer.size();
        const std::uint64_t room = m_fileSize - position;
        const std::int64_t reserved = (size > room) ? static_cast<std::int64_t>(size - room) : 0;
        if ((reserved > 0) && !ReserveForOperation(reserved, "Write"))
        {
            return -1;
        }

        std::int64_t written = 0;
        try
        {
            written = BinaryFile::Write(in_writeBuffer);
        }
        catch (...)
        {
            FreeSpaceNoThrow(reserved);
            KELVO_RETHROW();
        }
        if (written < 0)
        {
            FreeSpace(reserved);
            return written;
        }
        KELVO_ASSERT_MSG(static_cast<std::uint64_t>(written) <= size, "%s",
                         "static_cast<kelvo_uint64>(writtenSize) <= in_writeBuffer.size()");
        KELVO_ASSERT_MSG(m_currentPosition <= INT64_MAX - written,
                         "Overflow: m_currentPosition=%lld writtenSize=%lld Sum is >%lld = KELVO_INT64_MAX",
                         static_cast<long long>(m_currentPosition), static_cast<long long>(written),
                         static_cast<long long>(INT64_MAX));
        m_currentPosition += written;

        const std::uint64_t count = static_cast<std::uint64_t>(written);
        if (count < size)
        {
            // Keep only what the short write used: the accounted size ends at the larger of
            // its old value and the old position plus the count.
            FreeSpace((count >= room) ? static_cast<std::int64_t>(size - count) : reserved);
        }
        return written;
    }

    std::int64_t SwapFile::Read(ByteSpan in_readBuffer)
    {
        if (!DoRWParamChecks(in_readBuffer.data(), in_readBuffer.size(), true,
            SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT))
        {
            return -1;
        }
        KELVO_ASSERT_MSG(m_currentPosition >= 0, "Invalid current position %lld!", static_cast<long long>(m_currentPosition));
        const std::uint64_t position = static_cast<std::uint64_t>(m_currentPosition);
        KELVO_ASSERT_MSG(position <= m_fileSize, "m_currentPosition = %lld > %llu = m_fileSize",
                         static_cast<long long>(m_currentPosition), static_cast<unsigned long long>(m_fileSize));

        const std::uint64_t size = in_readBuffer.size();
        std::int64_t reserved = 0;
        if (position + size > m_fileSize)
        {
            KELVO_FILE_LOG(GetLog(), LOG_WARNING, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "Read",
                           "Attempting to read %zu bytes from \"%s\", even though there should only be %llu bytes to read "
                           "(CurrentPos=%lld FileSize=%llu).",
                           static_cast<std::size_t>(size), GetName().GetAsUTF8().c_str(),
                           static_cast<unsigned long long>(m_fileSize - position),
                           static_cast<long long>(m_currentPosition), static_cast<unsigned long long>(m_fileSize));
            reserved = static_cast<std::int64_t>(position + size - m_fileSize);
            if (!ReserveForOperation(reserved, "Read"))
            {
                return -1;
            }
        }

        std::int64_t readSize = 0;
        try
        {
            readSize = BinaryFile::Read(in_readBuffer);
        }
        catch (...)
        {
            FreeSpaceNoThrow(reserved);
            KELVO_RETHROW();
        }
        if (readSize > 0)
        {
            if (m_currentPosition > INT64_MAX - readSize)
            {
                FreeSpaceNoThrow(reserved);
                KELVO_ASSERT_MSG(false, "Overflow: m_currentPosition=%lld readSize=%lld Sum is >%lld = KELVO_INT64_MAX",
                                 static_cast<long long>(m_currentPosition), static_cast<long long>(readSize),
                                 static_cast<long long>(INT64_MAX));
            }
            m_currentPosition += readSize;
        }
        // Reading never grows the accounted size.
        FreeSpace(reserved);
        return readSize;
    }

    std::int64_t SwapFile::Extend(std::int64_t in_size)
    {
        if (in_size < 0)
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                FileError::Throw(MessageKeys::BinaryFileNegSize, {kelvo_wstring(u"Kelvo::Support"), kelvo_wstring(u"SwapFile"),
                                                        kelvo_wstring(u"Extend"), GetName(), FileError::Decimal(in_size)});
            }
            KELVO_FILE_LOG(GetLog(), LOG_ERROR, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "Extend",
                           "File=\"%s\" in_size == %lld < 0",
                           GetName().GetAsUTF8().c_str(), static_cast<long long>(in_size));
            return -1;
        }
        const std::uint64_t size = static_cast<std::uint64_t>(in_size);
        if (size == m_fileSize)
        {
            KELVO_FILE_LOG(GetLog(), LOG_DEBUG, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "Extend",
                           "File=\"%s\" m_fileSize == in_size == %lld",
                           GetName().GetAsUTF8().c_str(), static_cast<long long>(in_size));
            return in_size;
        }
        if (size < m_fileSize)
        {
            if (ERRORMODE_THROW == GetErrorMode())
            {
                FileError::Throw(MessageKeys::BinaryFileExtendTooSmall,
                                 {kelvo_wstring(u"Kelvo::Support::SwapFile"), FileError::Decimal(in_size), GetName(),
                                  FileError::Decimal(m_fileSize)});
            }
            KELVO_FILE_LOG(GetLog(), LOG_ERROR, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "Extend",
                           "File=\"%s\" in_size == %lld < %lld == m_fileSize", GetName().GetAsUTF8().c_str(),
                           static_cast<long long>(in_size), static_cast<long long>(m_fileSize));
            return -1;
        }

        const std::int64_t difference = static_cast<std::int64_t>(size - m_fileSize);
        if (!ReserveForOperation(difference, "Extend"))
        {
            return -1;
        }
        std::int64_t result = -1;
        try
        {
            result = BinaryFile::Extend(in_size);
        }
        catch (...)
        {
            FreeSpaceNoThrow(difference);
            RefreshPositionNoThrow();
            KELVO_RETHROW();
        }
        // The base moves the stream (to the end and back to the start) even when it fails
        // part-way: follow it, so that the tracked position stays the real one.
        RefreshPositionNoThrow();
        if (result != in_size)
        {
            FreeSpace(difference);
            return -1;
        }
        return in_size;
    }

    bool SwapFile::ReOpen(OpenMode)
    {
        if (ERRORMODE_THROW == GetErrorMode())
        {
            FileError::Throw(MessageKeys::CannotReopenSwapFile, {GetName()});
        }
        KELVO_FILE_LOG(GetLog(), LOG_ERROR, SWAP_FILE_NAMESPACE_TEXT, SWAP_FILE_CLASS_TEXT, "ReOpen",
                       "Can't reopen \"%s\" since this is a swap file.", GetName().GetAsUTF8().c_str());
        return false;
    }

    void SwapFile::Clear()
    {
        BinaryFile::Clear();
        FreeSpace(static_cast<std::int64_t>(m_fileSize));
    }

    void SwapFile::Close()
    {
        m_currentPosition = -1;
        BinaryFile::Close();
        FreeSpace(static_cast<std::int64_t>(m_fileSize));
    }

    void SwapFile::Delete()
    {
        Close();
    }
}
