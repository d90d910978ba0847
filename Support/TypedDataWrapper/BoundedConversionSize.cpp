/*
 * Computes a worst-case target size for re-encoded text, held to 32 bits and to the limit if there
 * is one.
 */
#include "Support/TypedDataWrapper/BoundedConversionSize.h"

#include <limits>

#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"

namespace Kelvo::Support
{
    BoundedConversionSize::BoundedConversionSize(
        std::int64_t in_limit,
        EncodingType in_sourceEncoding,
        EncodingType in_targetEncoding) :
        m_limit(in_limit),
        m_sourceEncoding(in_sourceEncoding),
        m_targetEncoding(in_targetEncoding)
    {
    }

    void BoundedConversionSize::Update(std::int64_t in_sourceByteCount)
    {
        const std::uint64_t count = KELVO_NUMERIC_CAST(std::uint64_t, in_sourceByteCount);
        const std::uint64_t maxBytes = EncodingInfo::GetMaxBytesAfterConversion(count, m_sourceEncoding, m_targetEncoding);
        constexpr std::uint64_t ALL_BITS = std::numeric_limits<std::uint32_t>::max();
        std::uint64_t size = (maxBytes > ALL_BITS) ? ALL_BITS : maxBytes;
        // Only a positive limit bounds the size: a worst case of 300 bytes with limit 100 gives
        // 100, with limit 0 it stays 300. The size is already capped at 32 bits, so the cast below
        // loses nothing.
        if ((m_limit > 0) && (static_cast<std::uint64_t>(m_limit) < size))
        {
            size = static_cast<std::uint64_t>(m_limit);
        }
        m_targetSize = static_cast<std::uint32_t>(size);
    }
}
