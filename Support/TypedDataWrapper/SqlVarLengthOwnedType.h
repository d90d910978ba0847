#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    /// A buffer of a variable-length holder: its capacity in bytes and its address. Buffers
    /// are allocated with std::malloc; a record handed over by ReleaseBuffer belongs to the
    /// receiver, who frees it with std::free or hands it to AdoptBuffer.
    struct SqlVarLengthBuffer
    {
        std::uint32_t m_capacity = 0;
        unsigned char* m_buffer = nullptr;
    };

    /// The holder of a character, wide-character or binary value in a buffer it owns and
    /// grows. The metadata must say TDW_BUFFER_OWNED.
    ///
    /// It starts with a buffer of the metadata's octet length, at most 256 bytes, and a length
    /// equal to that capacity. The buffer never shrinks; it grows by half again while values
    /// stay below 64 KiB and to the exact size beyond. Growing keeps the bytes already in the
    /// buffer, so a value that arrives in pieces can be accumulated.
    ///
    /// The holder normally uses its own buffer record; a pass-through wrapper may make it use
    /// the record of another holder, so that bytes land directly in that holder's buffer.
    class SqlVarLengthOwnedType : public SqlData
    {
    public:
        /// Negative octet lengths are rejected (InvalidArgumentException) before anything is
        /// allocated.
        explicit SqlVarLengthOwnedType(SqlTypeMetadata* in_metadata);

        /// Frees the owned buffer.
        ~SqlVarLengthOwnedType() override;

        void* GetBuffer() override
        {
            return m_data;
        }

        /// Makes room for in_length bytes (see the class comment) and sets the length. An
        /// allocation failure raises OutOfMemoryError and leaves buffer, capacity and length
        /// as they were.
        void SetLength(std::uint32_t in_length) override;

        /// Takes ownership of the given buffer into the record in use (the previous buffer is
        /// freed unless it is the same one); the length becomes the smaller of in_length and
        /// the capacity.
        virtual void AdoptBuffer(SqlVarLengthBuffer in_buffer, std::uint32_t in_length);

        /// Hands the record in use over to the caller, leaving it empty, the buffer pointer
        /// null and the length 0.
        virtual SqlVarLengthBuffer ReleaseBuffer();

        /// The capacity of the record in use.
        std::uint32_t GetCapacity() const
        {
            return m_record->m_capacity;
        }

        /// Uses the record in use of another holder (length 0). That holder must outlive the
        /// sharing, which ends with UseOwnBuffer.
        void UseBufferOf(SqlVarLengthOwnedType& in_other);

        /// Returns to the holder's own record (length 0).
        void UseOwnBuffer();

        /// Reads the data pointer again after the record in use changed.
        void RefreshDataPointer()
        {
            m_data = m_record->m_buffer;
        }

    private:
        SqlVarLengthBuffer m_ownedRecord;
        SqlVarLengthBuffer* m_record;
        unsigned char* m_data;
    };
}
