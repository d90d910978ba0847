/*
 * Keeps a variable-length value in a malloc buffer reached through m_record, which is the holder's
 * own record or one borrowed from another holder. SetLength grows that record, while AdoptBuffer
 * and ReleaseBuffer move buffers in and out of it. m_data caches the record's address, so each
 * change of record or buffer is followed by RefreshDataPointer. That updates this holder alone;
 * another holder on the same record keeps its old pointer until its own refresh.
 */
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"

#include <cstdlib>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The most bytes a new holder allocates before a value asks for more.
        constexpr std::uint32_t INITIAL_CAPACITY_LIMIT = 256;

        /// From this size up buffers grow to the exact size asked for.
        constexpr std::uint32_t EXACT_GROWTH_THRESHOLD = 65536;

        std::uint32_t InitialCapacity(const SqlTypeMetadata& in_metadata)
        {
            const std::int64_t octetLength = in_metadata.GetOctetLength();
            if (octetLength < 0)
            {
                ThrowInvalidArgumentParam("in_metadata", __FILE__, __LINE__);
            }
            // An octet length of 40 gives 40 bytes, 8000 gives 256, and 0 gives 0, for which the
            // constructor allocates nothing.
            return (octetLength <= INITIAL_CAPACITY_LIMIT) ? static_cast<std::uint32_t>(octetLength)
                                                           : INITIAL_CAPACITY_LIMIT;
        }

        /// The capacity for in_length bytes in a buffer of in_capacity bytes (in_length above
        /// in_capacity).
        std::uint32_t GrownCapacity(std::uint32_t in_capacity, std::uint32_t in_length)
        {
            // Zero must leave here, since multiplying it by 1.5 would loop forever.
            if ((0 == in_capacity) || (in_length >= EXACT_GROWTH_THRESHOLD))
            {
                return in_length;
            }
            // Half again each step, never rounding the running value; below 64 KiB the
            // result stays far inside 32 bits.
            double capacity = static_cast<double>(in_capacity);
            // From 256 bytes, a request for 1000 passes 384, 576 and 864 and returns 1296. The
            // fraction matters for tiny buffers: truncated at each step, a capacity of 1 would
            // stay 1.
            do
            {
                capacity *= 1.5;
            } while (static_cast<std::uint32_t>(capacity) < in_length);
            return static_cast<std::uint32_t>(capacity);
        }
    }

    SqlVarLengthOwnedType::SqlVarLengthOwnedType(SqlTypeMetadata* in_metadata) :
        SqlData(in_metadata, 0),
        m_record(&m_ownedRecord),
        m_data(nullptr)
    {
        KELVO_ASSERT(TDW_BUFFER_OWNED == in_metadata->GetBufferOwnership());
        const std::uint32_t capacity = InitialCapacity(*in_metadata);
        if (capacity > 0)
        {
            m_ownedRecord.m_buffer = static_cast<unsigned char*>(std::malloc(capacity));
            if (nullptr == m_ownedRecord.m_buffer)
            {
                ThrowSupportError(KV_ERR_OUT_OF_MEMORY, {});
            }
            m_ownedRecord.m_capacity = capacity;
        }
        m_data = m_ownedRecord.m_buffer;
        StoreLength(capacity);
    }

    SqlVarLengthOwnedType::~SqlVarLengthOwnedType()
    {
        std::free(m_ownedRecord.m_buffer);
    }

    void SqlVarLengthOwnedType::SetLength(std::uint32_t in_length)
    {
        SqlVarLengthBuffer& record = *m_record;
        if (in_length > record.m_capacity)
        {
            const std::uint32_t capacity = GrownCapacity(record.m_capacity, in_length);
            // realloc keeps the bytes already received, and on failure the old buffer.
            void* grown = std::realloc(record.m_buffer, capacity);
            if (nullptr == grown)
            {
                ThrowSupportError(KV_ERR_OUT_OF_MEMORY, {});
            }
            // Written only after realloc succeeded, so a failure leaves the record describing the
            // old, still valid buffer.
            record.m_buffer = static_cast<unsigned char*>(grown);
            record.m_capacity = capacity;
        }
        RefreshDataPointer();
        StoreLength(in_length);
    }

    void SqlVarLengthOwnedType::AdoptBuffer(SqlVarLengthBuffer in_buffer, std::uint32_t in_length)
    {
        SqlVarLengthBuffer& record = *m_record;
        // Freeing a buffer that is handed back to its own record would leave the record pointing
        // at released memory.
        if (record.m_buffer != in_buffer.m_buffer)
        {
            std::free(record.m_buffer);
        }
        record = in_buffer;
        RefreshDataPointer();
        // Uses the adopted capacity, as the record is already replaced: length 500 with capacity
        // 300 becomes 300.
        StoreLength((in_length < record.m_capacity) ? in_length : record.m_capacity);
    }

    SqlVarLengthBuffer SqlVarLengthOwnedType::ReleaseBuffer()
    {
        const SqlVarLengthBuffer released = *m_record;
        *m_record = SqlVarLengthBuffer();
        RefreshDataPointer();
        StoreLength(0);
        return released;
    }

    void SqlVarLengthOwnedType::UseBufferOf(SqlVarLengthOwnedType& in_other)
    {
        // Takes the record the other holder is using, which may itself be borrowed. The holder's
        // own buffer stays allocated for UseOwnBuffer, and the destructor frees only that one.
        m_record = in_other.m_record;
        RefreshDataPointer();
        StoreLength(0);
    }

    void SqlVarLengthOwnedType::UseOwnBuffer()
    {
        m_record = &m_ownedRecord;
        RefreshDataPointer();
        StoreLength(0);
    }
}
