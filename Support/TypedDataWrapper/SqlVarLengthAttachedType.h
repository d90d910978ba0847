#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    /// The holder of a character, wide-character or binary value in bytes the caller owns
    /// (a column buffer of a result, say). The metadata must say TDW_BUFFER_ATTACHED. It
    /// starts without bytes (null buffer, length 0); AttachBuffer points it at a value.
    /// SetLength raises InvalidOperationException: the holder cannot make room.
    class SqlVarLengthAttachedType : public SqlData
    {
    public:
        explicit SqlVarLengthAttachedType(SqlTypeMetadata* in_metadata);

        ~SqlVarLengthAttachedType() override;

        void* GetBuffer() override
        {
            return m_buffer;
        }

        void SetLength(std::uint32_t in_length) override;

        void AttachBuffer(void* in_buffer, std::uint32_t in_length) override;

    private:
        void* m_buffer = nullptr;
    };
}
