/*
 * Holds the values of an index seek and checks at construction that the index can take their
 * shape. SetSegment stores each value through a key buffer, created on first use, and the segments
 * seen through GetSegments take their pointer and length from it. The last column condition
 * belongs to this object until TakeLastColumnCondition gives it away.
 */
#include "SQLEngine/DSIExt/DSIExtSeekCondition.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"

namespace Kelvo::SQLEngine
{
    DSIExtSeekCondition::DSIExtSeekCondition(
        DSIExtIndex* in_index,
        std::uint16_t in_segmentCount,
        std::unique_ptr<DSIExtColumnCondition> in_lastColumnCondition) :
        m_index(in_index),
        m_segments(in_segmentCount),
        m_lastColumnCondition(std::move(in_lastColumnCondition)),
        m_keyBuffers(in_segmentCount)
    {
        if (nullptr == in_index)
        {
            SETHROW_INVALID_ARG();
        }
        const std::size_t keyColumns = in_index->GetIndexColumns().size();
        // Tests the member because the parameter has been moved from and is null by now. Two
        // segments and a condition use 3 key columns, which a key of 3 accepts and a key of 2
        // refuses.
        const std::size_t used = in_segmentCount + (m_lastColumnCondition ? 1u : 0u);
        if ((0 == used) || (used > keyColumns))
        {
            SETHROW_INVALID_ARG();
        }
        // An index that needs its whole key leaves no room for a last condition: with 2 key
        // columns, 2 segments pass, but 2 segments and a condition make 3 and were refused above.
        if (!in_index->CanSeekPartialKey() && (in_segmentCount != keyColumns))
        {
            SETHROW_INVALID_ARG();
        }
        // The segment count is also the zero-based position of the column after the segments, the
        // one the condition applies to.
        if (m_lastColumnCondition && !in_index->IsColumnConditionSupported(m_lastColumnCondition->GetKind(), in_segmentCount))
        {
            SETHROW_INVALID_ARG();
        }
    }

    DSIExtSeekCondition::~DSIExtSeekCondition() = default;

    void DSIExtSeekCondition::SetSegment(std::uint16_t in_segment, const DSIExtKeySegment& in_value, bool in_copy)
    {
        if (in_segment >= m_segments.size())
        {
            SETHROW_INVALID_OPR("SetSegment");
        }
        std::unique_ptr<DSIExtKeyBuffer>& buffer = m_keyBuffers[in_segment];
        // An existing buffer is replaced only when a copy is wanted and it does not own one; a
        // copying buffer goes on serving later calls made without in_copy.
        if (!buffer || (in_copy && !buffer->OwnsCopy()))
        {
            buffer = DSIExtKeyBuffer::CreateBuffer(*m_index->GetIndexColumns()[in_segment].GetMetadata(), in_copy);
        }
        buffer->SetData(in_value);
        // Refreshed on every call, since a new buffer or new data can change both pointer and
        // length.
        m_segments[in_segment] = {buffer->GetData(), buffer->GetLength()};
    }

    DSIExtColumnCondition* DSIExtSeekCondition::GetLastColumnCondition() const
    {
        if (!m_lastColumnCondition)
        {
            SETHROW_INVALID_OPR("GetLastColumnCondition");
        }
        return m_lastColumnCondition.get();
    }

    void DSIExtSeekCondition::SetLastColumnCondition(std::unique_ptr<DSIExtColumnCondition> in_condition)
    {
        if (!in_condition)
        {
            SETHROW_INVALID_ARG();
        }
        if (m_lastColumnCondition)
        {
            SETHROW_INVALID_OPR("SetLastColumnCondition");
        }
        m_lastColumnCondition = std::move(in_condition);
    }

    std::unique_ptr<DSIExtColumnCondition> DSIExtSeekCondition::TakeLastColumnCondition()
    {
        if (!m_lastColumnCondition)
        {
            SETHROW_INVALID_OPR("TakeLastColumnCondition");
        }
        // The move leaves the member null, so a second take raises and SetLastColumnCondition
        // accepts a condition again.
        return std::move(m_lastColumnCondition);
    }
}
