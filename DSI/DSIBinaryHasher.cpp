/*
 * Hashes the whole buffer from the current seed; a null buffer returns the seed itself, whatever
 * length is given.
 */
#include "DSI/DSIBinaryHasher.h"

#include "Support/TypedDataWrapper/HashBytes.h"

namespace Kelvo::DSI
{
    DSIBinaryHasher::~DSIBinaryHasher() = default;

    std::uint64_t DSIBinaryHasher::Hash(const void* in_buffer, std::uint32_t in_length)
    {
        if (nullptr == in_buffer)
        {
            return m_seed;
        }
        return Support::HashBytes(in_buffer, in_length, m_seed);
    }
}
