#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/ISqlDataWrapper.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"

namespace Kelvo::Support
{
    /// The pass-through holder of a variable-length value: while it wraps a target holder it
    /// uses the target's buffer, so the bytes land there directly. SetLength, AdoptBuffer and
    /// ReleaseBuffer go to the target, and the wrapper follows its buffer and length.
    /// Finalizing switches back to the wrapper's own buffer and hands the null flag over.
    class WrapperSqlData : public SqlVarLengthOwnedType, public ISqlDataWrapper
    {
    public:
        explicit WrapperSqlData(SqlTypeMetadata* in_metadata);

        ~WrapperSqlData() override;

        /// The target must be an owned variable-length holder (assertion failure otherwise).
        void SetWrapped(SqlData* in_wrapped) override;

        void DoFinalize() override;

        void Detach() override;

        void SetLength(std::uint32_t in_length) override;

        void AdoptBuffer(SqlVarLengthBuffer in_buffer, std::uint32_t in_length) override;

        SqlVarLengthBuffer ReleaseBuffer() override;

    private:
        /// Follows the wrapped holder's buffer and length.
        void Follow();

        SqlVarLengthOwnedType* m_wrapped = nullptr;
    };
}
