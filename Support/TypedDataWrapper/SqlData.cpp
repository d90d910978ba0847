/*
 * Supplies the defaults a value holder inherits, a length call that does nothing and a buffer
 * attachment that is refused, and builds a wide string from a holder's bytes.
 */
#include "Support/TypedDataWrapper/SqlData.h"

#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    SqlData::SqlData(SqlTypeMetadata* in_metadata, std::uint32_t in_length) :
        m_metadata(in_metadata),
        m_length(in_length)
    {
        // The initialiser only stores the pointer and never reads through it, so testing it here
        // is early enough.
        KELVO_ASSERT(in_metadata);
    }

    SqlData::~SqlData() = default;

    void SqlData::SetLength(std::uint32_t)
    {
    }

    void SqlData::AttachBuffer(void*, std::uint32_t)
    {
        ThrowInvalidOperation("AttachBuffer", __FILE__, __LINE__);
    }

    // The wide string's constructor from a typed value lives with the value holders, which
    // it reads.
    kelvo_wstring::kelvo_wstring(const SqlData* in_data)
    {
        KELVO_ASSERT(in_data);
        const SqlTypeMetadata* typeMeta = in_data->GetMetadata();
        KELVO_ASSERT(typeMeta && typeMeta->IsAnyCharacterType());
        // A null value leaves the string as constructed; buffer and length are not read.
        if (in_data->IsNull())
        {
            return;
        }
        // The length counts bytes, not characters: two UTF-16 units arrive as 4.
        SetFromBuffer(
            in_data->GetBuffer(),
            KELVO_NUMERIC_CAST(std::int32_t, in_data->GetLength()),
            typeMeta->GetEncoding());
    }
}
