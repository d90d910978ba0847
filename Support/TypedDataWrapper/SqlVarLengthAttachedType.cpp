/*
 * Points the holder at the caller's bytes: AttachBuffer keeps only address and length, copying,
 * allocating and freeing nothing.
 */
#include "Support/TypedDataWrapper/SqlVarLengthAttachedType.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"

namespace Kelvo::Support
{
    SqlVarLengthAttachedType::SqlVarLengthAttachedType(SqlTypeMetadata* in_metadata) : SqlData(in_metadata, 0)
    {
        KELVO_ASSERT(TDW_BUFFER_ATTACHED == in_metadata->GetBufferOwnership());
    }

    SqlVarLengthAttachedType::~SqlVarLengthAttachedType() = default;

    void SqlVarLengthAttachedType::SetLength(std::uint32_t)
    {
        ThrowInvalidOperation("SetLength", __FILE__, __LINE__);
    }

    // A later call simply replaces the earlier address, so the caller's bytes must stay valid
    // while the holder reads them.
    void SqlVarLengthAttachedType::AttachBuffer(void* in_buffer, std::uint32_t in_length)
    {
        m_buffer = in_buffer;
        StoreLength(in_length);
    }
}
