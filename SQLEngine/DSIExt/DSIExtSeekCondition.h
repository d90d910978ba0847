#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtColumnCondition.h"
#include "SQLEngine/DSIExt/DSIExtKeyBuffer.h"

namespace Kelvo::SQLEngine
{
    class DSIExtIndex;

    /// What an index seek looks for: equality values of the leading key columns (segments)
    /// and at most one condition on the key column after them.
    class DSIExtSeekCondition
    {
    public:
        /// The index (not owned) must be able to take the shape: at least one and at most all
        /// of its key columns used, all of them when it cannot seek on part of its key, and a
        /// last condition of a kind it supports at that position; otherwise
        /// SEInvalidArgumentException.
        DSIExtSeekCondition(
            DSIExtIndex* in_index,
            std::uint16_t in_segmentCount,
            std::unique_ptr<DSIExtColumnCondition> in_lastColumnCondition);

        DSIExtSeekCondition(const DSIExtSeekCondition&) = delete;
        DSIExtSeekCondition& operator=(const DSIExtSeekCondition&) = delete;

        ~DSIExtSeekCondition();

        /// The equality value of key column in_segment (a null pointer is NULL), copied with
        /// in_copy; a segment number out of range raises SEInvalidOperationException.
        void SetSegment(std::uint16_t in_segment, const DSIExtKeySegment& in_value, bool in_copy);

        const std::vector<DSIExtKeySegment>& GetSegments() const
        {
            return m_segments;
        }

        /// None raises SEInvalidOperationException.
        DSIExtColumnCondition* GetLastColumnCondition() const;

        /// A null condition raises SEInvalidArgumentException, a second one
        /// SEInvalidOperationException.
        void SetLastColumnCondition(std::unique_ptr<DSIExtColumnCondition> in_condition);

        /// Hands the condition over; none raises SEInvalidOperationException.
        std::unique_ptr<DSIExtColumnCondition> TakeLastColumnCondition();

        DSIExtIndex* GetIndex() const
        {
            return m_index;
        }

    private:
        DSIExtIndex* m_index;
        std::vector<DSIExtKeySegment> m_segments;
        std::unique_ptr<DSIExtColumnCondition> m_lastColumnCondition;
        std::vector<std::unique_ptr<DSIExtKeyBuffer>> m_keyBuffers;
    };
}
