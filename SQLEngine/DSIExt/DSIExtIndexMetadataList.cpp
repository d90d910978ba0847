/*
 * Keeps a table's index descriptions in the order they were added and finds them by name or by
 * 0-based position. The pointers it returns stay owned by the list and are valid only while it
 * lives.
 */
#include "SQLEngine/DSIExt/DSIExtIndexMetadataList.h"

#include <utility>

#include "DSI/IIndexMetadata.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSIExtIndexMetadataList::DSIExtIndexMetadataList(bool in_isCaseSensitive) : m_isCaseSensitive(in_isCaseSensitive)
    {
    }

    DSIExtIndexMetadataList::~DSIExtIndexMetadataList() = default;

    void DSIExtIndexMetadataList::AddIndexMetadata(std::unique_ptr<DSI::IIndexMetadata> in_index)
    {
        m_indexes.push_back(std::move(in_index));
    }

    DSI::IIndexMetadata* DSIExtIndexMetadataList::FindIndex(const Support::kelvo_wstring& in_name)
    {
        // A linear scan in insertion order, so of two descriptions with equal names the one added
        // first is found.
        for (const std::unique_ptr<DSI::IIndexMetadata>& entry : m_indexes)
        {
            DSI::IIndexMetadata* curr = entry.get();
            KELVO_ASSERT(curr);
            if (curr->GetName().IsEqual(in_name, m_isCaseSensitive))
            {
                return curr;
            }
        }
        return nullptr;
    }

    DSI::IIndexMetadata* DSIExtIndexMetadataList::GetIndexMetadata(std::uint32_t in_position)
    {
        // With 3 entries, positions 0 to 2 pass and 3 raises; an empty list refuses every
        // position.
        if (in_position >= m_indexes.size())
        {
            SETHROW_INVALID_ARG();
        }
        return m_indexes[in_position].get();
    }

    std::uint32_t DSIExtIndexMetadataList::GetCount() const
    {
        return static_cast<std::uint32_t>(m_indexes.size());
    }
}
