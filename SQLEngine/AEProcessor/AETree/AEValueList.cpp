/*
 * Stores the values of a list and manages the memory they sit in. A list made with room has its
 * slots in the same block, right behind the object; values beyond that room move to a heap array,
 * and the room then stays unused until the list is deleted. The block's size is worked out again
 * at deletion from the room count, so that count must stay as it was set. The list also remembers
 * where its first typed elements are, until its change count moves.
 */
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

#include <algorithm>
#include <new>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/ThreadBlockPool.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The most values a list holds: its count is kept in 31 bits.
        constexpr std::size_t MOST_VALUES = UINT32_MAX / 2;

        /// The refusal of a list past MOST_VALUES, apart: making a list then takes no frame.
        [[noreturn, gnu::noinline, gnu::cold]] void RefuseTooManyValues()
        {
            PS_THROW_INVALID_ARG(AETemplateDetail::LIST_UNIT);
        }
    }

    void AEValueListElements::ReleaseAll() noexcept
    {
        // Slots are raw storage, so each value is destroyed by hand. The array is freed just when
        // it is on the heap, since made room belongs to the list's block. The size is not reset,
        // which suits the destructor, its caller.
        for (std::uint32_t index = 0; index < m_size; ++index)
        {
            m_values[index].~AEValueExprPtr();
        }
        if (m_isOnHeap)
        {
            ::operator delete(m_values);
        }
    }

    void AEValueListElements::UseRoom(AEValueExprPtr* in_room, std::uint32_t in_count)
    {
        KELVO_ASSERT((0 == m_size) && !m_isOnHeap && (in_count <= MOST_VALUES));
        m_values = in_room;
        m_capacity = in_count;
    }

    void AEValueListElements::reserve(std::size_t in_count)
    {
        if (in_count > m_capacity)
        {
            // Reserves exactly in_count slots, without the doubling Grow applies.
            MoveToHeap(in_count);
        }
    }

    void AEValueListElements::Grow()
    {
        if (MOST_VALUES == m_size)
        {
            RefuseTooManyValues();
        }
        // Capacities from nothing run 1, 2, 4, 8. The capacity is widened before doubling because
        // 2 * 1073741824 does not fit the int a 31-bit field promotes to; the result, 2147483648,
        // is then cut to MOST_VALUES, 2147483647.
        MoveToHeap(std::min<std::size_t>(std::max<std::size_t>(1, 2 * std::size_t{m_capacity}), MOST_VALUES));
    }

    void AEValueListElements::MoveToHeap(std::size_t in_capacity)
    {
        // Needed for reserve, which passes its count unchecked; a larger one would not fit the
        // 31-bit capacity.
        if (in_capacity > MOST_VALUES)
        {
            RefuseTooManyValues();
        }
        // Allocated before anything is touched, so a failure here leaves the list as it was.
        auto* const values = static_cast<AEValueExprPtr*>(::operator new(in_capacity * sizeof(AEValueExprPtr)));
        for (std::uint32_t index = 0; index < m_size; ++index)
        {
            new (&values[index]) AEValueExprPtr(std::move(m_values[index]));
            m_values[index].~AEValueExprPtr();
        }
        if (m_isOnHeap)
        {
            ::operator delete(m_values);
        }
        m_values = values;
        m_capacity = static_cast<std::uint32_t>(in_capacity);
        m_isOnHeap = true;
    }

    std::unique_ptr<AEValueList> AEValueList::MakeWithRoom(std::uint32_t in_count)
    {
        if (in_count > MOST_VALUES)
        {
            RefuseTooManyValues();
        }
        // The room follows the list in its block; the list's delete frees the whole block.
        const std::size_t bytes = sizeof(AEValueList) + (std::size_t{in_count} * sizeof(AEValueExprPtr));
        void* const block = Support::ThreadBlockPool::Allocate(bytes);
        AEValueList* list = nullptr;
        try
        {
            // The global form is required: the class's own operator new hides placement new. It
            // also frees nothing if the constructor throws, hence the catch that returns the
            // block.
            list = ::new (block) AEValueList();
        }
        catch (...)
        {
            Support::ThreadBlockPool::Free(block, bytes);
            throw;
        }
        // BlockBytes reads this count at deletion. A list made for 3 values keeps 3 here even
        // after a fourth has moved them all to the heap.
        list->m_madeRoom.m_count = in_count;
        list->m_elements.UseRoom(reinterpret_cast<AEValueExprPtr*>(list + 1), in_count);
        return std::unique_ptr<AEValueList>(list);
    }

    std::size_t AEValueList::BlockBytes() const
    {
        return sizeof(AEValueList) + (std::size_t{m_madeRoom.m_count} * sizeof(AEValueExprPtr));
    }

    void* AEValueList::operator new(std::size_t in_size)
    {
        return Support::ThreadBlockPool::Allocate(in_size);
    }

    void AEValueList::operator delete(AEValueList* in_list, std::destroying_delete_t)
    {
        // The size is read while the list still exists, as m_madeRoom ends with it. A destroying
        // delete gets a live object, so the destructor has to be called here, before the block is
        // freed.
        const std::size_t bytes = in_list->BlockBytes();
        in_list->~AEValueList();
        Support::ThreadBlockPool::Free(in_list, bytes);
    }

    void AEValueList::operator delete(void* in_block, std::size_t in_size) noexcept
    {
        Support::ThreadBlockPool::Free(in_block, in_size);
    }

    void AEValueList::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitValueList(this);
    }

    AENode* AEValueList::Clone() const
    {
        return CloneList();
    }

    AEValueList* AEValueList::CloneList() const
    {
        // The copy's block has no room behind it, and MadeRoom's copy constructor leaves the count
        // at 0, so deleting the copy frees the size allocated here.
        return new AEValueList(*this);
    }

    Support::kelvo_wstring AEValueList::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_VALUELIST));
    }

    bool AEValueList::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        // The kind is tested first so that GetAsValueList is asked of value lists alone.
        if (AE_NT_VALUELIST != in_another->GetNodeType())
        {
            return false;
        }
        return GetSize() == in_another->GetAsValueList()->GetSize();
    }

    const AEValueExpr* AEValueList::FindTypedElement(const AENode* in_except) const
    {
        // Two positions suffice because in_except normally rules out one of them. For (?, a, ?, b)
        // they are 1 and 3: excluding a parameter gives a, excluding a gives b.
        if (m_typedAt != GetChangeCount())
        {
            m_firstTyped = NO_POSITION;
            m_secondTyped = NO_POSITION;
            const std::size_t searched = std::min<std::size_t>(m_elements.size(), NO_POSITION);
            for (std::size_t index = 0; index < searched; ++index)
            {
                if (!AEUtils::IsParameterOrNegatedParameter(m_elements[index].Get()))
                {
                    if (NO_POSITION == m_firstTyped)
                    {
                        m_firstTyped = static_cast<std::uint32_t>(index);
                        continue;
                    }
                    m_secondTyped = static_cast<std::uint32_t>(index);
                    break;
                }
            }
            // Stamped after the scan, so an interrupted one is not taken as learnt.
            m_typedAt = GetChangeCount();
        }
        for (const std::uint32_t index : {m_firstTyped, m_secondTyped})
        {
            // The bound also rejects NO_POSITION, which is above any index a list can have.
            if ((index < m_elements.size()) && (m_elements[index].Get() != in_except))
            {
                return m_elements[index].Get();
            }
        }
        return nullptr;
    }

    DSI::IColumn* AEValueList::GetColumn(std::uint16_t in_column) const
    {
        return GetElement(in_column);
    }

    std::uint16_t AEValueList::GetColumnCount() const
    {
        // A plain conversion would turn 65536 elements into 0 columns.
        return Support::NumericCast<std::uint16_t>(GetSize(), __func__, "AEValueList", __LINE__);
    }

    void AEValueList::LogColumns(Support::ILogger* in_log) const
    {
        for (const AEValueExprPtr& element : m_elements)
        {
            element->LogColumn(in_log);
        }
    }
}
