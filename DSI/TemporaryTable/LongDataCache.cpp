/*
 * Appends long values to a file and reads them back in pieces through small indicators. CacheValue
 * pulls a value from the owner's RetrieveSourceDataToCache, writes it at m_writePos and returns
 * the one indicator holder of the cache, which the caller must copy before a later call overwrites
 * it. RetrieveData decodes such an indicator, reads the wanted range and puts the file position
 * back at the end of the data.
 */
#include "DSI/TemporaryTable/LongDataCache.h"

#include <cstring>

#include <sqlext.h>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::DSI
{
    namespace
    {
        std::uint32_t ReadChunkSize()
        {
            IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
            if (nullptr == driver)
            {
                return LongDataCache::DEFAULT_CHUNK_SIZE;
            }
            const Support::AttributeData* const property = driver->GetProperty(DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE);
            // A chunk size of 0 or less would give CacheValue's loop no usable piece to ask for,
            // so the default applies.
            if ((nullptr == property) || (property->GetInt32Value() < 1))
            {
                return LongDataCache::DEFAULT_CHUNK_SIZE;
            }
            return static_cast<std::uint32_t>(property->GetInt32Value());
        }
    }

    LongDataCache::LongDataCache(
        Support::SqlTypeMetadataFactory& in_metadataFactory,
        Support::SqlDataFactory& in_dataFactory,
        std::unique_ptr<Support::IFile> in_file) :
        m_indicatorMetadata(in_metadataFactory.CreateNewSqlTypeMetadata(SQL_BINARY)),
        m_chunkSize(ReadChunkSize()),
        m_file(in_file ? std::move(in_file) : FileFactory::Create(nullptr))
    {
        // The size is set on the metadata before the holder is created from it. The assertion
        // below confirms that the holder has exactly INDICATOR_SIZE bytes, which the memcpy in
        // CacheValue depends on.
        m_indicatorMetadata->SetColumnSize(INDICATOR_SIZE);
        m_indicatorMetadata->SetLength(INDICATOR_SIZE);
        m_indicator = in_dataFactory.CreateNewSqlData(m_indicatorMetadata.get());
        m_indicator->SetNull(false);
        m_indicator->SetLength(KELVO_NUMERIC_CAST(std::uint32_t, m_indicatorMetadata->GetOctetLength()));
        KELVO_ASSERT(INDICATOR_SIZE == m_indicator->GetLength());
        // No file call in this class checks a result, so failures have to arrive as exceptions.
        m_file->SetErrorMode(Support::ERRORMODE_THROW);
    }

    LongDataCache::~LongDataCache() = default;

    LongDataIndicator LongDataCache::ReadIndicator(const Support::SqlData& in_indicator)
    {
        // The length must match exactly, because the copy below takes INDICATOR_SIZE bytes
        // whatever the buffer holds; a shorter one would be read past its end.
        if (in_indicator.IsNull() || (nullptr == in_indicator.GetBuffer()) || (INDICATOR_SIZE != in_indicator.GetLength()))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        LongDataIndicator indicator;
        std::memcpy(&indicator, in_indicator.GetBuffer(), INDICATOR_SIZE);
        return indicator;
    }

    Support::SqlData* LongDataCache::CacheValue(std::uint16_t in_sourceColumn, Support::SqlData* io_holder)
    {
        KELVO_ASSERT(io_holder);
        const std::uint64_t start = m_writePos;
        m_file->Seek(static_cast<std::int64_t>(start), Support::DIRECTION_FROM_START);
        std::uint64_t written = 0;
        bool more = true;
        while (more)
        {
            more = RetrieveSourceDataToCache(in_sourceColumn, io_holder, written, m_chunkSize);
            // A null piece counts as 0 bytes and does not end the loop; only the source's answer
            // does. A value that comes as a single null piece is thus cached with length 0.
            const std::uint32_t length = io_holder->IsNull() ? 0 : io_holder->GetLength();
            if (0 != length)
            {
                m_file->Write(io_holder->GetBuffer(), length);
            }
            // The running total is also the offset of the next request. A value of 2500000 bytes
            // in pieces of 1048576 is asked for at 0, 1048576 and 2097152, and the last piece
            // brings 402848 bytes.
            written += length;
        }
        // Advanced only when the whole value is in the file. If the source or a write throws
        // midway, the position still marks the start, and the next value overwrites the partial
        // bytes.
        m_writePos += written;
        // Length comes first, then offset: values of 10 and 5 bytes cached in a new file get {10,
        // 0} and {5, 10}.
        const LongDataIndicator indicator{written, start};
        std::memcpy(m_indicator->GetBuffer(), &indicator, INDICATOR_SIZE);
        m_indicator->SetNull(false);
        return m_indicator.get();
    }

    bool LongDataCache::RetrieveData(const Support::SqlData* in_indicator, Support::SqlData* io_data, std::int64_t in_offset, std::int32_t in_maxSize)
    {
        if (nullptr == in_indicator)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        KELVO_ASSERT(io_data);
        const LongDataIndicator indicator = ReadIndicator(*in_indicator);
        // Once the offset is known not to pass the length, the subtraction below cannot wrap.
        if ((in_offset < 0) || (static_cast<std::uint64_t>(in_offset) > indicator.m_length) || (in_maxSize < -1))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        const std::uint64_t offset = static_cast<std::uint64_t>(in_offset);
        const std::uint64_t remaining = indicator.m_length - offset;
        std::uint64_t count = remaining;
        bool more = false;
        if (-1 != in_maxSize)
        {
            // With 40 bytes remaining, size 30 reads 30 and answers true, while size 40 reads them
            // all and answers false. Size 0 reads nothing but still answers true, so it can serve
            // to ask whether data is left.
            more = std::uint64_t(in_maxSize) < remaining;
            count = std::min<std::uint64_t>(std::uint64_t(in_maxSize), remaining);
        }
        // A piece larger than a holder can take must be asked for with a size.
        const std::uint32_t length = KELVO_NUMERIC_CAST(std::uint32_t, count);
        io_data->SetNull(false);
        if (0 != length)
        {
            m_file->Seek(static_cast<std::int64_t>(indicator.m_offset + offset), Support::DIRECTION_FROM_START);
        }
        // An attached holder only points at memory, so the piece is read into m_buffer and the
        // holder refers to it. That data is valid until the next such call, which reuses the
        // buffer and may reallocate it to grow. Other holders are filled directly in their own
        // buffer.
        if (Support::TDW_BUFFER_ATTACHED == io_data->GetMetadata()->GetBufferOwnership())
        {
            if (m_buffer.size() < length)
            {
                m_buffer.resize(length);
            }
            if (0 != length)
            {
                m_file->ReadFully(m_buffer.data(), length);
            }
            io_data->AttachBuffer(m_buffer.data(), length);
        }
        else
        {
            io_data->SetLength(length);
            if (0 != length)
            {
                m_file->ReadFully(io_data->GetBuffer(), length);
            }
        }
        m_file->Seek(static_cast<std::int64_t>(m_writePos), Support::DIRECTION_FROM_START);
        return more;
    }
}
