/*
 * Holds the conditions a seek can put on a key column: not NULL, prefix, set of values and range.
 * A condition carries its kind, and a caller reads that kind before asking for the matching class
 * through the GetAs methods. Set and range conditions keep their values in key buffers that either
 * reference the caller's data or own a copy, as the in_copy argument of the setters decides. The
 * type metadata they point to must outlive them and their clones.
 */
#include "SQLEngine/DSIExt/DSIExtColumnCondition.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Puts the value into the side's buffer, replacing a referencing buffer by an owning
        /// one when the value must be copied.
        void SetRangeSideValue(
            std::unique_ptr<DSIExtKeyBuffer>& io_buffer,
            const Support::SqlTypeMetadata* in_metadata,
            const DSIExtKeySegment& in_segment,
            bool in_copy)
        {
            // An owning buffer is kept even when in_copy is false, so a side that has once
            // switched to copying keeps its owning buffer for later values.
            if (in_copy && !io_buffer->OwnsCopy())
            {
                io_buffer = DSIExtKeyBuffer::CreateBuffer(*in_metadata, true);
            }
            io_buffer->SetData(in_segment);
        }
    }

    DSIExtColumnCondition::DSIExtColumnCondition(std::int32_t in_kind) : m_kind(in_kind)
    {
        // The check sits in the base constructor, so it covers the kind that a not-null condition
        // takes from its caller as well as the fixed kinds of the other classes.
        if (DSIEXT_CC_INVALID == in_kind)
        {
            SETHROW_INVALID_ARG();
        }
    }

    DSIExtColumnCondition::~DSIExtColumnCondition() = default;

    const DSIExtColumnInSetCondition* DSIExtColumnCondition::GetAsColumnInSet() const
    {
        // The base versions of the six GetAs methods all raise. A derived class overrides just the
        // const and non-const pair of its own kind, so a wrong cast ends in an exception and not
        // in a bad pointer; the not-null condition overrides none.
        SETHROW_INVALID_OPR("GetAsColumnInSet");
    }

    DSIExtColumnInSetCondition* DSIExtColumnCondition::GetAsColumnInSet()
    {
        SETHROW_INVALID_OPR("GetAsColumnInSet");
    }

    const DSIExtColumnPrefixCondition* DSIExtColumnCondition::GetAsColumnPrefix() const
    {
        SETHROW_INVALID_OPR("GetAsColumnPrefix");
    }

    DSIExtColumnPrefixCondition* DSIExtColumnCondition::GetAsColumnPrefix()
    {
        SETHROW_INVALID_OPR("GetAsColumnPrefix");
    }

    const DSIExtColumnRangeCondition* DSIExtColumnCondition::GetAsColumnRange() const
    {
        SETHROW_INVALID_OPR("GetAsColumnRange");
    }

    DSIExtColumnRangeCondition* DSIExtColumnCondition::GetAsColumnRange()
    {
        SETHROW_INVALID_OPR("GetAsColumnRange");
    }

    DSIExtColumnNotNullCondition::DSIExtColumnNotNullCondition(std::int32_t in_kind) : DSIExtColumnCondition(in_kind)
    {
    }

    std::unique_ptr<DSIExtColumnCondition> DSIExtColumnNotNullCondition::Clone() const
    {
        // The kind is passed on because the constructor accepts others than DSIEXT_CC_NOT_NULL;
        // relying on the default argument would lose it.
        return std::make_unique<DSIExtColumnNotNullCondition>(GetKind());
    }

    DSIExtColumnPrefixCondition::DSIExtColumnPrefixCondition(const Support::kelvo_wstring& in_prefix) :
        DSIExtColumnCondition(DSIEXT_CC_PREFIX),
        m_prefix(in_prefix)
    {
        // NULL and the empty string are both refused: an empty prefix would match every character
        // value and so restrict nothing.
        if (m_prefix.IsNull() || (0 == m_prefix.GetLength()))
        {
            SETHROW_INVALID_ARG();
        }
    }

    const DSIExtColumnPrefixCondition* DSIExtColumnPrefixCondition::GetAsColumnPrefix() const
    {
        return this;
    }

    DSIExtColumnPrefixCondition* DSIExtColumnPrefixCondition::GetAsColumnPrefix()
    {
        return this;
    }

    std::unique_ptr<DSIExtColumnCondition> DSIExtColumnPrefixCondition::Clone() const
    {
        return std::make_unique<DSIExtColumnPrefixCondition>(m_prefix);
    }

    DSIExtColumnInSetCondition::DSIExtColumnInSetCondition(const Support::SqlTypeMetadata* in_metadata) :
        DSIExtColumnCondition(DSIEXT_CC_IN_SET),
        m_metadata(in_metadata)
    {
    }

    const DSIExtColumnInSetCondition* DSIExtColumnInSetCondition::GetAsColumnInSet() const
    {
        return this;
    }

    DSIExtColumnInSetCondition* DSIExtColumnInSetCondition::GetAsColumnInSet()
    {
        return this;
    }

    std::unique_ptr<DSIExtColumnCondition> DSIExtColumnInSetCondition::Clone() const
    {
        auto copy = std::make_unique<DSIExtColumnInSetCondition>(m_metadata);
        // Copying is forced here, so the clone does not depend on the buffers of this object or on
        // data they reference. SetKeyData must have filled this object first, since an empty list
        // raises.
        copy->SetKeyData(m_segments, true);
        return copy;
    }

    // Replaces the whole set. The list passed must not be this object's own GetSegments(), because
    // m_segments is cleared before the values are read.
    void DSIExtColumnInSetCondition::SetKeyData(const std::vector<DSIExtKeySegment>& in_values, bool in_copy)
    {
        if (in_values.empty())
        {
            SETHROW_INVALID_ARG();
        }
        // Buffers of an earlier call are reused by position. Going from 3 values to 5 keeps three
        // buffers and adds two null ones, which the loop fills; going from 3 to 2 destroys the
        // last.
        m_keyBuffers.resize(in_values.size());
        m_segments.clear();
        for (std::size_t i = 0; i < in_values.size(); ++i)
        {
            if (nullptr == in_values[i].m_data)
            {
                SETHROW_INVALID_ARG();
            }
            std::unique_ptr<DSIExtKeyBuffer>& buffer = m_keyBuffers[i];
            // A buffer is made for an empty slot, or when a copy is wanted and the present one
            // only references. An owning buffer stays in use even without in_copy.
            if (!buffer || (in_copy && !buffer->OwnsCopy()))
            {
                buffer = DSIExtKeyBuffer::CreateBuffer(*m_metadata, in_copy);
            }
            buffer->SetData(in_values[i]);
            // The segment is taken from the buffer after SetData, not from in_values, so that it
            // points to the copy when one was made. Segments are valid only as long as their
            // buffers are neither refilled nor destroyed.
            m_segments.push_back({buffer->GetData(), buffer->GetLength()});
        }
    }

    DSIExtColumnRangeCondition::DSIExtColumnRangeCondition(
        const Support::SqlTypeMetadata* in_metadata,
        std::int32_t in_minimumType,
        std::int32_t in_maximumType) :
        DSIExtColumnCondition(DSIEXT_CC_RANGE),
        m_metadata(in_metadata),
        m_minimumType(in_minimumType),
        m_maximumType(in_maximumType)
    {
        if ((DSIEXT_BOUND_NONE == in_minimumType) && (DSIEXT_BOUND_NONE == in_maximumType))
        {
            SETHROW_INVALID_ARG();
        }
        if (DSIEXT_BOUND_NONE != in_minimumType)
        {
            // Sides start with referencing buffers; SetRangeSideValue swaps in an owning one when
            // a value must be copied. The metadata is dereferenced here, so it must not be null
            // for a bounded side.
            m_minimumValue = DSIExtKeyBuffer::CreateBuffer(*in_metadata, false);
        }
        if (DSIEXT_BOUND_NONE != in_maximumType)
        {
            m_maximumValue = DSIExtKeyBuffer::CreateBuffer(*in_metadata, false);
        }
    }

    DSIExtColumnRangeCondition::DSIExtColumnRangeCondition(const DSIExtColumnRangeCondition& in_other) :
        DSIExtColumnCondition(in_other),
        m_metadata(in_other.m_metadata),
        m_minimumType(in_other.m_minimumType),
        m_maximumType(in_other.m_maximumType)
    {
        // The type decides whether a side's buffer is cloned, so the source must have a buffer for
        // a bounded side. The unique_ptr members are the reason this constructor is written out.
        if (DSIEXT_BOUND_NONE != m_minimumType)
        {
            KELVO_ASSERT(in_other.m_minimumValue);
            m_minimumValue = in_other.m_minimumValue->Clone();
        }
        if (DSIEXT_BOUND_NONE != m_maximumType)
        {
            KELVO_ASSERT(in_other.m_maximumValue);
            m_maximumValue = in_other.m_maximumValue->Clone();
        }
    }

    const DSIExtColumnRangeCondition* DSIExtColumnRangeCondition::GetAsColumnRange() const
    {
        return this;
    }

    DSIExtColumnRangeCondition* DSIExtColumnRangeCondition::GetAsColumnRange()
    {
        return this;
    }

    std::unique_ptr<DSIExtColumnCondition> DSIExtColumnRangeCondition::Clone() const
    {
        return std::make_unique<DSIExtColumnRangeCondition>(*this);
    }

    void DSIExtColumnRangeCondition::SetMinimumType(std::int32_t in_type)
    {
        // The check looks at the other side's present type, so the order of calls matters. To turn
        // a range with only a minimum into one with only a maximum, the maximum type has to be set
        // before the minimum type becomes DSIEXT_BOUND_NONE.
        if ((DSIEXT_BOUND_NONE == in_type) && (DSIEXT_BOUND_NONE == m_maximumType))
        {
            SETHROW_INVALID_ARG();
        }
        m_minimumType = in_type;
    }

    void DSIExtColumnRangeCondition::SetMaximumType(std::int32_t in_type)
    {
        if ((DSIEXT_BOUND_NONE == in_type) && (DSIEXT_BOUND_NONE == m_minimumType))
        {
            SETHROW_INVALID_ARG();
        }
        m_maximumType = in_type;
    }

    void DSIExtColumnRangeCondition::SetMinimumSegment(const DSIExtKeySegment& in_segment, bool in_copy)
    {
        // The type is tested before the buffer is touched, so a value for an unbounded side raises
        // and leaves the condition unchanged.
        if (DSIEXT_BOUND_NONE == m_minimumType)
        {
            SETHROW_INVALID_OPR("SetMinimumSegment");
        }
        KELVO_ASSERT(m_minimumValue);
        SetRangeSideValue(m_minimumValue, m_metadata, in_segment, in_copy);
    }

    void DSIExtColumnRangeCondition::SetMaximumSegment(const DSIExtKeySegment& in_segment, bool in_copy)
    {
        if (DSIEXT_BOUND_NONE == m_maximumType)
        {
            SETHROW_INVALID_OPR("SetMaximumSegment");
        }
        KELVO_ASSERT(m_maximumValue);
        SetRangeSideValue(m_maximumValue, m_metadata, in_segment, in_copy);
    }
}
