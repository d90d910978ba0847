/*
 * Compares two strings by handing their raw bytes to a code unit order built for the same encoding
 * that GetEncoding reports.
 */
#include "DSI/Client/DSIBinaryCollator.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    DSIBinaryCollator::DSIBinaryCollator(EncodingType in_encoding) : m_encoding(in_encoding), m_order(in_encoding)
    {
    }

    DSIBinaryCollator::~DSIBinaryCollator() = default;

    std::int32_t DSIBinaryCollator::Compare(
        const void* in_string1,
        std::uint32_t in_length1,
        const void* in_string2,
        std::uint32_t in_length2)
    {
        // A length of 0 does not excuse a null pointer: empty strings must be passed with a valid
        // address too.
        KELVO_ASSERT(in_string1);
        KELVO_ASSERT(in_string2);
        return m_order.Compare(static_cast<const std::uint8_t*>(in_string1), in_length1,
                               static_cast<const std::uint8_t*>(in_string2), in_length2);
    }
}
