#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class SqlTypeMetadata;

    /// The holder of one SQL-side value: what a column retriever fills, what a converter
    /// reads or writes, what the SQL engine computes with. It is made for one metadata object
    /// (borrowed; it must outlive the holder) and keeps that type for its life; only its
    /// value, length and null flag change.
    ///
    /// A new holder holds the non-null default value of its type. A holder belongs to one
    /// thread at a time.
    class SqlData
    {
    public:
        SqlData(const SqlData&) = delete;
        SqlData& operator=(const SqlData&) = delete;

        virtual ~SqlData();

        /// The address of the value's bytes (null for a variable-length holder without
        /// buffer).
        virtual void* GetBuffer() = 0;

        const void* GetBuffer() const
        {
            return const_cast<SqlData*>(this)->GetBuffer();
        }

        /// Sets the number of bytes of the value, making room for them where the holder
        /// can. The base ignores it.
        virtual void SetLength(std::uint32_t in_length);

        /// Makes the holder refer to bytes that the caller owns. The base raises
        /// InvalidOperationException (InvalidOperation, "AttachBuffer", file, line).
        virtual void AttachBuffer(void* in_buffer, std::uint32_t in_length);

        /// The metadata the holder was made for.
        SqlTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        /// The number of bytes of the current value.
        std::uint32_t GetLength() const
        {
            return m_length;
        }

        /// The output length a conversion into this holder reported; 0 after construction.
        std::uint32_t GetConvertedLength() const
        {
            return m_convertedLength;
        }

        /// Stores the output length a conversion reported; when it is below the length the
        /// conversion had set, the length shrinks to it.
        void SetConvertedLength(std::uint32_t in_convertedLength)
        {
            m_convertedLength = in_convertedLength;
            if (in_convertedLength < m_length)
            {
                m_length = in_convertedLength;
            }
        }

        bool IsNull() const
        {
            return m_isNull;
        }

        void SetNull(bool in_isNull)
        {
            m_isNull = in_isNull;
        }

    protected:
        /// A non-null holder of the given length. A null metadata is an assertion failure.
        SqlData(SqlTypeMetadata* in_metadata, std::uint32_t in_length);

        /// Stores the length alone (for subclasses that manage their buffer).
        void StoreLength(std::uint32_t in_length)
        {
            m_length = in_length;
        }

    private:
        SqlTypeMetadata* m_metadata;
        std::uint32_t m_length;
        std::uint32_t m_convertedLength = 0;
        bool m_isNull = false;
    };
}
