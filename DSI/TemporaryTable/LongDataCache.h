#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class IFile;
    class SqlData;
    class SqlDataFactory;
    class SqlTypeMetadata;
    class SqlTypeMetadataFactory;
}

namespace Kelvo::DSI
{
    /// Where one long value lies in a long-data cache: its length and the offset of its first
    /// byte in the cache file, both 64-bit so that a cache may pass 4 GiB.
    struct LongDataIndicator
    {
        std::uint64_t m_length = 0;
        std::uint64_t m_offset = 0;
    };
    static_assert(sizeof(LongDataIndicator) == 16, "an indicator is two 64-bit fields");

    /// An append-only file of long (LOB) values, and the indicator that says where one value
    /// lies in it. The file is the plain concatenation of the values in the order they were
    /// cached. The bytes of a value come, piece by piece, from RetrieveSourceDataToCache,
    /// which the owner implements; they are never held whole in memory.
    ///
    /// One table, one thread at a time.
    class LongDataCache
    {
    public:
        /// Bytes of an indicator in a holder or a cell; every reader uses this size.
        static constexpr std::uint32_t INDICATOR_SIZE = sizeof(LongDataIndicator);

        /// Bytes asked from the source per piece when the driver sets no chunk size.
        static constexpr std::uint32_t DEFAULT_CHUNK_SIZE = 1048576;

        /// Over a file from FileFactory::Create unless one is given; the chunk size is the
        /// driver's RETRIEVE_DATA_CHUNK_SIZE (property 9) when at least 1.
        LongDataCache(
            Support::SqlTypeMetadataFactory& in_metadataFactory,
            Support::SqlDataFactory& in_dataFactory,
            std::unique_ptr<Support::IFile> in_file = nullptr);

        LongDataCache(const LongDataCache&) = delete;
        LongDataCache& operator=(const LongDataCache&) = delete;

        virtual ~LongDataCache();

        /// Appends a value to the file, asking the source for it piece by piece from offset
        /// 0, and returns its indicator holder (a binary value of INDICATOR_SIZE bytes).
        Support::SqlData* CacheValue(std::uint16_t in_sourceColumn, Support::SqlData* io_holder);

        /// A piece of the value an indicator points at, from the offset on, at most
        /// in_maxSize bytes (-1: the rest); true when more remains. An offset at the end
        /// gives 0 bytes and no more data; a NULL indicator, one without a buffer or of
        /// another size, a negative offset or one past the end throw InvalidArgumentException.
        bool RetrieveData(const Support::SqlData* in_indicator, Support::SqlData* io_data, std::int64_t in_offset, std::int32_t in_maxSize);

        /// The indicator holder (the last value cached, or the last one read into it).
        Support::SqlData* GetIndicator() const
        {
            return m_indicator.get();
        }

        /// Bytes asked from the source per piece.
        std::uint32_t GetChunkSize() const
        {
            return m_chunkSize;
        }

        /// The end of the data written.
        std::uint64_t GetWritePosition() const
        {
            return m_writePos;
        }

        static LongDataIndicator ReadIndicator(const Support::SqlData& in_indicator);

    protected:
        /// Fills the holder with the piece of the source value from in_offset on, at most
        /// in_maxSize bytes; true when more remains.
        virtual bool RetrieveSourceDataToCache(std::uint16_t in_column, Support::SqlData* io_holder, std::uint64_t in_offset, std::uint32_t in_maxSize) = 0;

    private:
        std::unique_ptr<Support::SqlTypeMetadata> m_indicatorMetadata;
        std::unique_ptr<Support::SqlData> m_indicator;
        std::uint32_t m_chunkSize;
        std::unique_ptr<Support::IFile> m_file;
        std::vector<std::uint8_t> m_buffer;
        std::uint64_t m_writePos = 0;
    };
}
