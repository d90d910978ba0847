/*
 * Groups the application's rows into chunks of neighbouring rows that are not ignored, and
 * translates between application rows and the gapless set numbers the data source sees. A chunk
 * holds its first row, its length and the number of sent sets before it. Chunks are in ascending
 * order by both offsets, so either direction can use a binary search, and the iterator walks the
 * same list. Lookups from set to row remember the last chunk, so even const calls change state,
 * and concurrent use of one object needs outside locking.
 */
#include "ODBC/DataProcessing/ParameterSets.h"

#include <algorithm>

#include "ODBC/Descriptor/AppDescriptor.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    // Keeps a pointer to the chunks of in_sets, which must therefore outlive the iterator. Moving
    // to the first row requires at least one row that is not ignored.
    ParameterSets::Iterator::Iterator(const ParameterSets& in_sets, bool in_moveToFirst) : m_chunks(&in_sets.m_chunks)
    {
        if (in_moveToFirst)
        {
            std::uint32_t unused = 0;
            const bool moved = GetNextParameterSet(unused);
            KELVO_ASSERT_MSG(moved, "%s", "GetNextParameterSet(unused)");
        }
    }

    bool ParameterSets::Iterator::GetNextParameterSet(std::uint32_t& out_applicationIndex)
    {
        while (m_chunk < m_chunks->size())
        {
            const Chunk& chunk = (*m_chunks)[m_chunk];
            // m_position counts the rows already handed out from this chunk, so it stands one past
            // the current row.
            if (m_position < chunk.Length)
            {
                out_applicationIndex = chunk.StartOffset + m_position;
                ++m_position;
                return true;
            }
            m_position = 0;
            ++m_chunk;
        }
        return false;
    }

    std::uint32_t ParameterSets::Iterator::GetCurrentApplicationIndex() const
    {
        KELVO_ASSERT_MSG((m_chunk < m_chunks->size()) && (m_position > 0), "%s", "iterator stands on a row");
        // After two steps into a chunk that starts at row 4, m_position is 2 and the current row
        // is 5.
        return (*m_chunks)[m_chunk].StartOffset + m_position - 1;
    }

    // m_nonIgnored is computed from m_chunks, so m_chunks must be declared before it in the class.
    // The last chunk's offset plus its length is the number of sent sets, while m_total includes
    // ignored rows.
    ParameterSets::ParameterSets(AppDescriptor& in_apd, bool in_useArrays)
        : m_chunks(CreateChunks(in_apd, in_useArrays)),
          m_total(in_useArrays ? static_cast<std::uint32_t>(in_apd.GetHeader().GetArraySize()) : 1),
          m_nonIgnored(m_chunks.empty() ? 0 : m_chunks.back().DSIIOffset + m_chunks.back().Length)
    {
    }

    ParameterSets::ParameterSets(const ParameterSets& in_other)
        : IParameterSetMapper(),
          m_chunks(in_other.m_chunks),
          m_total(in_other.m_total),
          m_nonIgnored(in_other.m_nonIgnored)
    {
    }

    ParameterSets& ParameterSets::operator=(const ParameterSets& in_other)
    {
        m_chunks = in_other.m_chunks;
        m_total = in_other.m_total;
        m_nonIgnored = in_other.m_nonIgnored;
        // The remembered index belonged to the replaced chunks.
        m_cachedChunk = 0;
        return *this;
    }

    std::vector<ParameterSets::Chunk> ParameterSets::CreateChunks(AppDescriptor& in_apd, bool in_useArrays)
    {
        std::vector<Chunk> chunks;
        // Without arrays there is exactly one set at row 0, whatever array size and operations the
        // APD holds.
        if (!in_useArrays)
        {
            chunks.push_back({0, 1, 0});
            return chunks;
        }
        const SQLULEN arraySize = in_apd.GetHeader().GetArraySize();
        if (0 == arraySize)
        {
            return chunks;
        }
        // SQL_ATTR_PARAMSET_SIZE is an SQLULEN, but set numbers travel as 32 bits.
        KELVO_ASSERT_MSG(arraySize <= UINT32_MAX, "%s", "arraySize <= UINT32_MAX");
        const auto size = static_cast<std::uint32_t>(arraySize);
        const SQLUSMALLINT* const operations = in_apd.GetHeader().GetArrayStatusPtr();
        if (nullptr == operations)
        {
            chunks.push_back({0, size, 0});
            return chunks;
        }
        std::uint32_t dsiOffset = 0;
        bool isOpen = false;
        std::uint32_t start = 0;
        // Only SQL_PARAM_IGNORE closes a chunk; any other value counts as a row to send. For send,
        // send, ignore, send the chunks are {0, 2, 0} and {3, 1, 2}.
        for (std::uint32_t i = 0; i < size; ++i)
        {
            if (SQL_PARAM_IGNORE == operations[i])
            {
                if (isOpen)
                {
                    KELVO_ASSERT_MSG(i > start, "%s", "i > chunk.StartOffset");
                    chunks.push_back({start, i - start, dsiOffset});
                    dsiOffset += i - start;
                    isOpen = false;
                }
            }
            else if (!isOpen)
            {
                isOpen = true;
                start = i;
            }
        }
        // A chunk that reaches the end of the array has no ignored row after it to close it.
        if (isOpen)
        {
            chunks.push_back({start, size - start, dsiOffset});
        }
        return chunks;
    }

    std::uint32_t ParameterSets::MapApplicationParameterSetToDSIIParameterSet(std::uint32_t in_physicalIndex) const
    {
        KELVO_ASSERT_MSG(in_physicalIndex < GetTotalNumParameterSets(), "%s", "in_physicalIndex < GetTotalNumParameterSets()");
        // The last chunk starting at or before the row.
        const auto after = std::upper_bound(
            m_chunks.begin(), m_chunks.end(), in_physicalIndex, [](std::uint32_t in_index, const Chunk& in_chunk) {
                return in_index < in_chunk.StartOffset;
            });
        // The chunk found may end before the row, which means that the row is ignored. With chunks
        // {0, 2, 0} and {3, 1, 2}, row 2 finds the first chunk but lies past its end, while row 3
        // gives set 3.
        KELVO_ASSERT_MSG(
            (after != m_chunks.begin()) &&
                (in_physicalIndex < std::prev(after)->StartOffset + std::prev(after)->Length),
            "Ignored parameter set index %zu passed in.",
            static_cast<std::size_t>(in_physicalIndex));
        const Chunk& chunk = *std::prev(after);
        return chunk.DSIIOffset + (in_physicalIndex - chunk.StartOffset) + 1;
    }

    std::uint32_t ParameterSets::LookupApplicationIndex(std::uint32_t in_dsiIndex) const
    {
        // Sets are numbered from 0 here, and callers have checked the range. Neighbouring sets
        // usually share a chunk, so the search runs only when the remembered one does not hold the
        // set.
        const Chunk* cached = (m_cachedChunk < m_chunks.size()) ? &m_chunks[m_cachedChunk] : nullptr;
        if ((nullptr == cached) || (in_dsiIndex < cached->DSIIOffset) || (in_dsiIndex >= cached->DSIIOffset + cached->Length))
        {
            const auto after = std::upper_bound(
                m_chunks.begin(), m_chunks.end(), in_dsiIndex, [](std::uint32_t in_index, const Chunk& in_chunk) {
                    return in_index < in_chunk.DSIIOffset;
                });
            KELVO_ASSERT_MSG(after != m_chunks.begin(), "%s", "a chunk holds the set");
            m_cachedChunk = static_cast<std::size_t>(std::distance(m_chunks.begin(), after)) - 1;
            cached = &m_chunks[m_cachedChunk];
        }
        return cached->StartOffset + (in_dsiIndex - cached->DSIIOffset);
    }

    std::int64_t ParameterSets::MapDSIIParameterSetToApplicationParameterSet(std::int64_t in_parameterSet) const
    {
        // Zero and negative values are not set numbers but may be markers such as
        // SQL_ROW_NUMBER_UNKNOWN, so they pass through unchanged.
        if (in_parameterSet <= 0)
        {
            return in_parameterSet;
        }
        if (in_parameterSet > static_cast<std::int64_t>(m_nonIgnored))
        {
            KELVO_TRACE(
                1,
                "Invalid DSII paramset %lld, only %zu non-ignored paramsets in total.",
                static_cast<long long>(in_parameterSet),
                static_cast<std::size_t>(m_nonIgnored));
            return SQL_ROW_NUMBER_UNKNOWN;
        }
        return static_cast<std::int64_t>(LookupApplicationIndex(static_cast<std::uint32_t>(in_parameterSet - 1))) + 1;
    }

    std::uint32_t ParameterSets::MapDSIIParameterSetToApplicationParameterSetStrict(std::uint32_t in_parameterSet) const
    {
        // The status set uses the result as an array index, so a number out of range is asserted
        // against here, not turned into an unknown row as in the lenient mapping.
        KELVO_ASSERT_MSG(
            (in_parameterSet >= 1) && (in_parameterSet <= m_nonIgnored),
            "Invalid row %zu passed in (must be in [1, %zu])",
            static_cast<std::size_t>(in_parameterSet),
            static_cast<std::size_t>(m_nonIgnored));
        return LookupApplicationIndex(in_parameterSet - 1) + 1;
    }
}
