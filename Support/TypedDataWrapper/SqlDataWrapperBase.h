#pragma once

#include <cstring>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlDataWrapper.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"

namespace Kelvo::Support
{
    /// The pass-through holder of a fixed-size value: the source value is retrieved into the
    /// wrapper itself and copied into the wrapped holder's buffer when finalized. Made for T =
    /// unsigned char, signed char, double and TDWExactNumericType, whose target holders keep
    /// a T of the same size.
    template <typename T>
    class SqlDataWrapperBase : public SqlFixedLengthType<T>, public ISqlDataWrapper
    {
    public:
        explicit SqlDataWrapperBase(SqlTypeMetadata* in_metadata) : SqlFixedLengthType<T>(in_metadata)
        {
        }

        void SetWrapped(SqlData* in_wrapped) override
        {
            m_wrapped = in_wrapped;
        }

        void DoFinalize() override
        {
            KELVO_ABORT_ASSERT(this->m_wrapped);
            if (!this->IsNull())
            {
                KELVO_ASSERT(sizeof(T) == m_wrapped->GetLength());
                std::memcpy(m_wrapped->GetBuffer(), &this->GetValue(), sizeof(T));
            }
            m_wrapped->SetNull(this->IsNull());
            m_wrapped = nullptr;
        }

        void Detach() override
        {
            m_wrapped = nullptr;
        }

    private:
        SqlData* m_wrapped = nullptr;
    };
}
