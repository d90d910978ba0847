#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    class AEValueList;

    /// The node part of a value list: a plain node, reference-counted like the values it holds.
    class AEValueListBase : public AENode, public AESharedCountT<AEValueListBase>
    {
    protected:
        AEValueListBase() = default;
        AEValueListBase(const AEValueListBase& in_other)
            : AENode(in_other), AESharedCountT<AEValueListBase>(in_other)
        {
        }
    };

    /// The values of a list, in an array on the heap that grows as a vector's does, or in
    /// room its list was made with. The names are a vector's: the list's template reads them.
    class AEValueListElements
    {
    public:
        AEValueListElements() = default;
        AEValueListElements(const AEValueListElements&) = delete;
        AEValueListElements& operator=(const AEValueListElements&) = delete;
        /// In line: a list's teardown leaves no value (DetachAndRelease) and, but for a
        /// list that grew past its room, no array, so nothing but the two tests is left.
        ~AEValueListElements()
        {
            if ((0 != m_size) || m_isOnHeap)
            {
                ReleaseAll();
            }
        }

        /// Keeps the values in in_room (in_count slots, not owned, outliving these elements)
        /// until more are added; only while there are none.
        void UseRoom(AEValueExprPtr* in_room, std::uint32_t in_count);

        /// Makes room for in_count values in all.
        void reserve(std::size_t in_count);

        /// Lets go of every value, clearing the parent of each that points at in_parent
        /// first (another holder may keep it); the elements are then empty. In line: the
        /// list's teardown then runs one pass, and the elements' destructor after it sees
        /// the count of 0 it leaves and runs none.
        [[gnu::always_inline]] inline void DetachAndRelease(const AENode* in_parent) noexcept
        {
            for (std::uint32_t index = 0; index < m_size; ++index)
            {
                AETemplateDetail::Detach(m_values[index], in_parent);
                m_values[index].~AEValueExprPtr();
            }
            m_size = 0;
        }

        /// SEInvalidArgumentException past UINT32_MAX / 2 values.
        void push_back(AEValueExprPtr&& in_value)
        {
            // Inline: a list made with room for its values takes each without a call.
            if (m_size == m_capacity)
            {
                Grow();
            }
            new (&m_values[m_size]) AEValueExprPtr(std::move(in_value));
            ++m_size;
        }

        std::size_t size() const
        {
            return m_size;
        }

        AEValueExprPtr& operator[](std::size_t in_index)
        {
            return m_values[in_index];
        }

        const AEValueExprPtr& operator[](std::size_t in_index) const
        {
            return m_values[in_index];
        }

        const AEValueExprPtr* begin() const
        {
            return m_values;
        }

        const AEValueExprPtr* end() const
        {
            return m_values + m_size;
        }

    private:
        /// Room for one more value; SEInvalidArgumentException past UINT32_MAX / 2 values.
        void Grow();

        /// The destructor's releases of the values left and of the heap array.
        void ReleaseAll() noexcept;

        /// Moves the values into a heap array of in_capacity slots.
        void MoveToHeap(std::size_t in_capacity);

        AEValueExprPtr* m_values = nullptr;
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity : 31 = 0;
        /// Whether m_values is a heap array of these elements (else the list's room or null).
        bool m_isOnHeap : 1 = false;
    };

    /// An ordered list of value expressions (comparison operands, IN lists, function
    /// arguments, a VALUES row); it also answers as a set of result columns.
    class AEValueList final : public AENodeListT<AEValueListBase, AEValueExpr, AEValueExprPtr, AEValueListElements>,
                              public DSI::IColumns
    {
    public:
        AEValueList() = default;

        /// A list with room for in_count values in its own block: adding that many then
        /// allocates nothing more. A statement holds such a list for each VALUES row, each
        /// comparison's operands and each function's arguments.
        static std::unique_ptr<AEValueList> MakeWithRoom(std::uint32_t in_count);

        /// A list's block comes from the thread's blocks, as the blocks MakeWithRoom makes
        /// do: the list's delete frees either kind alike.
        static void* operator new(std::size_t in_size);

        /// Frees a list made either way: its block, with the room it was made with, goes back
        /// to the thread's blocks (the size is this class's: none derives).
        static void operator delete(AEValueList* in_list, std::destroying_delete_t);

        /// Frees the block of a list whose construction failed in a new-expression (a delete
        /// of a list takes the destroying form above).
        static void operator delete(void* in_block, std::size_t in_size) noexcept;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        /// The same deep copy, typed as a list.
        AEValueList* CloneList() const;

        AE_NODE_KIND_IS(AE_NT_VALUELIST)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(ValueList)

        /// A list of the same length; the elements are compared by IsEquivalent.
        bool IsEqual(const AENode* in_another) const override;

        /// Appends the element and returns its index.
        std::size_t AddValue(AEValueExprPtr in_value)
        {
            AddNode(std::move(in_value));
            return GetSize() - 1;
        }

        /// Makes room for in_count elements in all, so that adding them allocates no more.
        void ReserveValues(std::size_t in_count)
        {
            m_elements.reserve(in_count);
        }

        /// Whether an element holds a dynamic parameter. (In line: every function call made
        /// asks it of its arguments.)
        bool ContainsParameter() const
        {
            for (const AEValueExprPtr& element : m_elements)
            {
                if (element->ContainsParameter())
                {
                    return true;
                }
            }
            return false;
        }

        /// The first element other than in_except that is neither a parameter nor a negated
        /// one; null when there is none. The list is scanned once while it does not change,
        /// so typing every parameter of a list of parameters stays linear.
        const AEValueExpr* FindTypedElement(const AENode* in_except) const;

        // IColumns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The element count; a list of more than 65535 values cannot stand as columns.
        std::uint16_t GetColumnCount() const override;

        void LogColumns(Support::ILogger* in_log) const override;

    private:
        AEValueList(const AEValueList& in_other) = default;

        /// The values' room made in the list's block; a copy is made without any.
        struct MadeRoom
        {
            MadeRoom() = default;
            MadeRoom(const MadeRoom&) noexcept
            {
            }
            MadeRoom& operator=(const MadeRoom&) = delete;

            std::uint32_t m_count = 0;
        };

        /// The bytes of the list's block.
        std::size_t BlockBytes() const;

        MadeRoom m_madeRoom;

        /// No position: fewer typed elements, or nothing learnt yet.
        static constexpr std::uint32_t NO_POSITION = UINT32_MAX;

        /// A change count no list reaches: nothing learnt yet.
        static constexpr std::uint64_t NOT_LEARNT = UINT64_MAX;

        // A VALUES row is a list: a large statement holds one per row, so what the search
        // learnt is kept small.
        /// What FindTypedElement learnt at the change count m_typedAt: the positions of the
        /// first two typed elements among the first NO_POSITION ones.
        mutable std::uint64_t m_typedAt = NOT_LEARNT;
        mutable std::uint32_t m_firstTyped = NO_POSITION;
        mutable std::uint32_t m_secondTyped = NO_POSITION;
    };

    using AEValueListPtr = Support::SharedPtr<AEValueList>;
}
