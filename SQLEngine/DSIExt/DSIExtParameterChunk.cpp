/*
 * Copies pushed pieces of parameter values into chunks that own their bytes, then joins the pieces
 * of each parameter into one chunk. The checks on a list come before it is changed, so a refused
 * list keeps its pieces.
 */
#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"

#include <cstring>
#include <limits>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace Kelvo::SQLEngine
{
    DSIExtParameterChunk MakeParameterChunk(std::int16_t in_sqlType, const void* in_data, std::uint32_t in_length)
    {
        DSIExtParameterChunk chunk;
        chunk.m_sqlType = in_sqlType;
        chunk.m_length = in_length;
        // A null pointer leaves m_data null, whereas a real pointer with length 0 still gets an
        // allocation, so empty data stays distinct from no data.
        if (nullptr != in_data)
        {
            chunk.m_data = std::make_unique<std::uint8_t[]>(in_length);
            if (0 != in_length)
            {
                std::memcpy(chunk.m_data.get(), in_data, in_length);
            }
        }
        return chunk;
    }

    void FinalizeParameterChunks(
        std::vector<DSIExtParameterChunk>& io_chunks,
        const Support::SqlDataTypeUtilities& in_typeUtilities)
    {
        if (io_chunks.empty())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_PUSHED_PARAM_CONVERSION));
        }
        // A lone chunk needs no joining, so it may be of a fixed-size type.
        if (1 == io_chunks.size())
        {
            return;
        }
        const std::int16_t sqlType = io_chunks.front().m_sqlType;
        // Summed in 64 bits so that the limit test sees the true size: two pieces of 3000000000
        // bytes give 6000000000, which 32 bits would wrap to 1705032704.
        std::uint64_t total = 0;
        for (const DSIExtParameterChunk& chunk : io_chunks)
        {
            if (chunk.m_sqlType != sqlType)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_PUSHED_PARAM_CONVERSION));
            }
            if (nullptr != chunk.m_data)
            {
                total += chunk.m_length;
            }
        }
        if (!in_typeUtilities.IsCharacterOrBinaryType(sqlType))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_CANT_PUSH_FIXED_IN_PARTS));
        }
        if (total > std::numeric_limits<std::uint32_t>::max())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_PUSHED_PARAM_DATA_TOO_LARGE));
        }

        DSIExtParameterChunk joined;
        joined.m_sqlType = sqlType;
        joined.m_length = static_cast<std::uint32_t>(total);
        joined.m_data = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(total));
        std::size_t offset = 0;
        for (const DSIExtParameterChunk& chunk : io_chunks)
        {
            if ((nullptr != chunk.m_data) && (0 != chunk.m_length))
            {
                // Pieces land in the order they were pushed: lengths 3 and 2 go to offsets 0 and
                // 3.
                std::memcpy(joined.m_data.get() + offset, chunk.m_data.get(), chunk.m_length);
                offset += chunk.m_length;
            }
        }
        io_chunks.clear();
        io_chunks.push_back(std::move(joined));
    }

    void FinalizeParameterChunks(DSIExtParameterChunks& io_chunks, const Support::SqlDataTypeUtilities& in_typeUtilities)
    {
        for (auto& [paramNumber, chunks] : io_chunks)
        {
            static_cast<void>(paramNumber);
            // An error here leaves the parameters already visited joined and the others untouched.
            // A second run changes nothing, since each list then holds one chunk.
            FinalizeParameterChunks(chunks, in_typeUtilities);
        }
    }
}
