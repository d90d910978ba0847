#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlCTypeMetadata;
    class SqlCTypeMetadataFactory;

    /// One application C buffer as a conversion sees it: its C type metadata, the data
    /// pointer with the bind offset to add, the length of the value in it (the source length
    /// of a C to SQL conversion), the length an SQL to C conversion reported, and the null and
    /// buffer-valid flags.
    ///
    /// The lengths and the bind offset are SQLLEN-wide (64-bit), as ODBC passes them. A
    /// holder whose buffer-valid flag is clear is converted without a target address (only
    /// the length is reported). The capacity of the buffer for an SQL to C conversion is the
    /// metadata's element size for a fixed-length C type and its bound octet length otherwise
    /// (SqlCTypeMetadata::GetOctetLength).
    ///
    /// Holders cycle between statements and the connection's SqlCDataPool; one thread uses a
    /// holder at a time.
    class SqlCData
    {
    public:
        /// Over metadata the caller keeps (not owned, must outlive the holder). The factory
        /// (borrowed) makes metadata when the C type changes.
        SqlCData(SqlCTypeMetadataFactory* in_factory, SqlCTypeMetadata* in_metadata);

        /// For a C type code: the factory makes the metadata, which the holder owns.
        SqlCData(SqlCTypeMetadataFactory* in_factory, std::int16_t in_cType);

        ~SqlCData();

        SqlCData(const SqlCData&) = delete;
        SqlCData& operator=(const SqlCData&) = delete;

        SqlCTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        /// Re-types the holder: clears the data pointer, the bind offset and the converted
        /// length (the length stays), sets the null flag false and the buffer-valid flag true.
        /// The same C type resets the metadata to its defaults; another one gets new metadata
        /// (owned; owned metadata it replaces is deleted).
        void SetCType(std::int16_t in_cType);

        /// The factory that makes metadata for the holder (borrowed; may be null).
        SqlCTypeMetadataFactory* GetMetadataFactory() const
        {
            return m_factory;
        }

        void* GetDataPointer() const
        {
            return m_data;
        }

        void SetDataPointer(void* in_data)
        {
            m_data = static_cast<unsigned char*>(in_data);
        }

        void ClearDataPointer()
        {
            m_data = nullptr;
        }

        /// The data pointer plus the bind offset; null when there is no data pointer.
        void* GetBufferAtOffset() const
        {
            return (nullptr == m_data) ? nullptr : m_data + m_bindOffset;
        }

        std::int64_t GetLength() const
        {
            return m_length;
        }

        void SetLength(std::int64_t in_length)
        {
            m_length = in_length;
        }

        std::int64_t GetBindOffset() const
        {
            return m_bindOffset;
        }

        void SetBindOffset(std::int64_t in_bindOffset)
        {
            m_bindOffset = in_bindOffset;
        }

        std::int64_t GetConvertedLength() const
        {
            return m_convertedLength;
        }

        void SetConvertedLength(std::int64_t in_convertedLength)
        {
            m_convertedLength = in_convertedLength;
        }

        bool IsNull() const
        {
            return m_isNull;
        }

        void SetNull(bool in_isNull)
        {
            m_isNull = in_isNull;
        }

        bool IsBufferValid() const
        {
            return m_isBufferValid;
        }

        void SetBufferValid(bool in_isBufferValid)
        {
            m_isBufferValid = in_isBufferValid;
        }

        bool OwnsMetadata() const
        {
            return m_ownsMetadata;
        }

    private:
        /// Deletes owned metadata.
        void ReleaseMetadata();

        SqlCTypeMetadataFactory* m_factory;
        SqlCTypeMetadata* m_metadata;
        unsigned char* m_data = nullptr;
        std::int64_t m_length = 0;
        std::int64_t m_bindOffset = 0;
        std::int64_t m_convertedLength = 0;
        bool m_isNull = false;
        bool m_isBufferValid = true;
        bool m_ownsMetadata;
    };
}
