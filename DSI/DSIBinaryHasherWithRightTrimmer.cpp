/*
 * Hashes a value after trimming its right end by the rules of its encoding, so values that differ
 * only in what the trimmer removes hash alike.
 */
#include "DSI/DSIBinaryHasherWithRightTrimmer.h"

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/ICU/RightTrimmer.h"
#include "Support/TypedDataWrapper/HashBytes.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        EncodingType CheckEncoding(EncodingType in_encoding)
        {
            // Called from the member initializer so that the check runs before the trimmer is
            // created.
            KELVO_ASSERT(in_encoding != ENC_INVALID);
            return in_encoding;
        }
    }

    DSIBinaryHasherWithRightTrimmer::DSIBinaryHasherWithRightTrimmer(EncodingType in_encoding) :
        m_trimmer(RightTrimmer::Create(CheckEncoding(in_encoding)))
    {
    }

    DSIBinaryHasherWithRightTrimmer::~DSIBinaryHasherWithRightTrimmer() = default;

    std::uint64_t DSIBinaryHasherWithRightTrimmer::Hash(const void* in_buffer, std::uint32_t in_length)
    {
        if (nullptr == in_buffer)
        {
            return m_seed;
        }
        const RightTrimmer::Result trimmed = m_trimmer->RightTrim(in_buffer, in_length);
        // An empty result may come without a pointer; hash it as the empty value.
        static const char s_empty = 0;
        // A null input returns the bare seed above, whereas a value trimmed to nothing still goes
        // through HashBytes.
        return HashBytes((nullptr != trimmed.first) ? trimmed.first : &s_empty, trimmed.second, m_seed);
    }
}
