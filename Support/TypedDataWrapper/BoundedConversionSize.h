#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    /// The most bytes a character value can take after re-encoding, bounded by an optional
    /// limit (a target column size, say): the character converters size their target with it
    /// before converting.
    class BoundedConversionSize
    {
    public:
        /// in_limit 0 means no limit.
        BoundedConversionSize(std::int64_t in_limit, EncodingType in_sourceEncoding, EncodingType in_targetEncoding);

        /// Computes the target size of in_sourceByteCount source bytes: the most bytes they
        /// can take in the target encoding (all bits set when that does not fit 32 bits),
        /// then the smaller of it and the limit. A negative count raises the number-cast
        /// error ("trying to assign a negative number to an unsigned type.").
        void Update(std::int64_t in_sourceByteCount);

        /// The size the last Update computed (0 before the first).
        std::uint32_t GetTargetSize() const
        {
            return m_targetSize;
        }

        std::int64_t GetLimit() const
        {
            return m_limit;
        }

    private:
        std::int64_t m_limit;
        EncodingType m_sourceEncoding;
        EncodingType m_targetEncoding;
        std::uint32_t m_targetSize = 0;
    };
}
