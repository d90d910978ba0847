#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class SqlDataTypeUtilities;
}

namespace Kelvo::SQLEngine
{
    /// One piece of a data-at-execution value as the application pushed it: the SQL type of
    /// the data, its length in bytes and the bytes (null when the piece carried none).
    struct DSIExtParameterChunk
    {
        std::int16_t m_sqlType = 0;
        std::uint32_t m_length = 0;
        std::unique_ptr<std::uint8_t[]> m_data;
    };

    /// The pushed pieces of one parameter set, by parameter number, each in pushed order.
    using DSIExtParameterChunks = std::map<std::uint16_t, std::vector<DSIExtParameterChunk>>;

    /// A copy of a pushed piece: the type, the length and exactly that many bytes (none when
    /// the piece has no bytes).
    DSIExtParameterChunk MakeParameterChunk(std::int16_t in_sqlType, const void* in_data, std::uint32_t in_length);

    /// Joins the pieces of one parameter into one. No piece, or pieces of different types,
    /// raise SE_ERR_INVALID_PUSHED_PARAM_CONVERSION; several pieces of a type that cannot
    /// arrive in parts (anything but character and binary data) raise
    /// SE_ERR_CANT_PUSH_FIXED_IN_PARTS; a total beyond 4 GiB - 1, summed in 64 bits before
    /// anything is allocated, raises SE_ERR_PUSHED_PARAM_DATA_TOO_LARGE.
    void FinalizeParameterChunks(
        std::vector<DSIExtParameterChunk>& io_chunks,
        const Support::SqlDataTypeUtilities& in_typeUtilities);

    /// FinalizeParameterChunks for every parameter of the set.
    void FinalizeParameterChunks(DSIExtParameterChunks& io_chunks, const Support::SqlDataTypeUtilities& in_typeUtilities);
}
