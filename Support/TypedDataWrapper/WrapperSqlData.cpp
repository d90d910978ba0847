/*
 * Redirects a variable-length holder to another holder's buffer and back again. SetWrapped starts
 * the redirection, and DoFinalize or Detach ends it. In between, a length or buffer change is made
 * on the target first and then mirrored by Follow; with no target the base class handles it. The
 * target is not owned, so it must stay alive until the redirection ends.
 */
#include "Support/TypedDataWrapper/WrapperSqlData.h"

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    WrapperSqlData::WrapperSqlData(SqlTypeMetadata* in_metadata) : SqlVarLengthOwnedType(in_metadata)
    {
    }

    WrapperSqlData::~WrapperSqlData() = default;

    void WrapperSqlData::SetWrapped(SqlData* in_wrapped)
    {
        if (nullptr == in_wrapped)
        {
            Detach();
            return;
        }
        SqlVarLengthOwnedType* wrapped = dynamic_cast<SqlVarLengthOwnedType*>(in_wrapped);
        KELVO_ASSERT(wrapped);
        m_wrapped = wrapped;
        UseBufferOf(*wrapped);
    }

    // Needs a target, so a second call in a row aborts. Detach accepts having no target, and it
    // leaves the target's null flag alone.
    void WrapperSqlData::DoFinalize()
    {
        KELVO_ABORT_ASSERT(this->m_wrapped);
        UseOwnBuffer();
        m_wrapped->SetNull(IsNull());
        m_wrapped = nullptr;
    }

    void WrapperSqlData::Detach()
    {
        if (nullptr != m_wrapped)
        {
            UseOwnBuffer();
            m_wrapped = nullptr;
        }
    }

    void WrapperSqlData::Follow()
    {
        RefreshDataPointer();
        // StoreLength, not SetLength: the override would send the length to the target again and
        // call Follow without end.
        StoreLength(m_wrapped->GetLength());
    }

    void WrapperSqlData::SetLength(std::uint32_t in_length)
    {
        if (nullptr == m_wrapped)
        {
            SqlVarLengthOwnedType::SetLength(in_length);
            return;
        }
        m_wrapped->SetLength(in_length);
        Follow();
    }

    void WrapperSqlData::AdoptBuffer(SqlVarLengthBuffer in_buffer, std::uint32_t in_length)
    {
        if (nullptr == m_wrapped)
        {
            SqlVarLengthOwnedType::AdoptBuffer(in_buffer, in_length);
            return;
        }
        m_wrapped->AdoptBuffer(in_buffer, in_length);
        Follow();
    }

    SqlVarLengthBuffer WrapperSqlData::ReleaseBuffer()
    {
        if (nullptr == m_wrapped)
        {
            return SqlVarLengthOwnedType::ReleaseBuffer();
        }
        const SqlVarLengthBuffer released = m_wrapped->ReleaseBuffer();
        Follow();
        return released;
    }
}
