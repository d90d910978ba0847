#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    namespace AETemplateDetail
    {
        inline constexpr const char* TEMPLATE_UNIT = "AEExprTemplates";
        inline constexpr const char* BINARY_UNIT = "SQLEngine/AETree/AEBinaryExprT";
        inline constexpr const char* TERNARY_UNIT = "SQLEngine/AETree/AETernaryExprT";
        inline constexpr const char* QUINARY_UNIT = "SQLEngine/AETree/AEQuinaryExprT";
        inline constexpr const char* LIST_UNIT = "SQLEngine/AETree/AENodeListT";

        template <typename T>
        T* Raw(const Support::SharedPtr<T>& in_pointer)
        {
            return in_pointer.Get();
        }

        template <typename T>
        T* Raw(const std::unique_ptr<T>& in_pointer)
        {
            return in_pointer.get();
        }

        /// A deep copy of a child into a pointer of the slot's kind, parented by in_parent;
        /// an empty slot stays empty.
        template <typename TPtr>
        TPtr CloneChild(const TPtr& in_source, AENode* in_parent)
        {
            using TChild = std::remove_pointer_t<decltype(Raw(in_source))>;
            if (nullptr == Raw(in_source))
            {
                return TPtr();
            }
            TPtr copy(static_cast<TChild*>(Raw(in_source)->Clone()));
            copy->SetParent(in_parent);
            return copy;
        }

        /// Rejects a null child, then makes in_parent its parent; hands the child on as it
        /// came (a list adds a child per value of a statement: each copy of its pointer on the
        /// way cost a move and a check).
        /// Attach's refusal of a null child, apart: each node's constructor runs Attach in
        /// line, a test and a store.
        [[noreturn, gnu::noinline, gnu::cold]] inline void RefuseNullChild(int in_line)
        {
            KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(TEMPLATE_UNIT, in_line)));
        }

        template <typename TPtr>
        [[gnu::always_inline]] inline TPtr&& Attach(TPtr&& in_child, AENode* in_parent)
        {
            if (nullptr == Raw(in_child))
            {
                RefuseNullChild(__LINE__);
            }
            Raw(in_child)->SetParent(in_parent);
            return std::forward<TPtr>(in_child);
        }

        /// A shared child may outlive the node that holds it; it must not keep pointing at
        /// it. An owned child dies with the node.
        template <typename T>
        void Detach(const Support::SharedPtr<T>& in_child, const AENode* in_parent)
        {
            // Likely: a child nearly always has its holder as parent, and the store then
            // falls through on the teardown's lines.
            if (!in_child.IsNull() && (in_child->GetParent() == in_parent)) [[likely]]
            {
                in_child->SetParent(nullptr);
            }
        }

        template <typename T>
        void Detach(const std::unique_ptr<T>&, const AENode*)
        {
        }

        /// Fills an empty slot: SEInvalidArgumentException for a null child,
        /// SEInvalidOperationException (naming in_operation) when the slot is occupied. Both
        /// checks come first, so a refused child is only dropped with the caller's pointer.
        template <typename TPtr>
        void FillSlot(TPtr& io_slot, TPtr in_child, AENode* in_parent, const char* in_operation, const char* in_unit)
        {
            if (nullptr == Raw(in_child))
            {
                PS_THROW_INVALID_ARG(in_unit);
            }
            if (nullptr != Raw(io_slot))
            {
                PS_THROW_INVALID_OPR(in_operation, in_unit);
            }
            Raw(in_child)->SetParent(in_parent);
            io_slot = std::move(in_child);
        }

        /// Empties a slot and hands its child over (the child keeps its parent pointer);
        /// SEInvalidOperationException (naming in_operation) when the slot is empty.
        template <typename TPtr>
        TPtr EmptySlot(TPtr& io_slot, const char* in_operation, const char* in_unit)
        {
            if (nullptr == Raw(io_slot))
            {
                PS_THROW_INVALID_OPR(in_operation, in_unit);
            }
            TPtr child(std::move(io_slot));
            io_slot = TPtr();
            return child;
        }

        [[noreturn]] inline void BadIndex()
        {
            PS_THROW_INVALID_ARG(TEMPLATE_UNIT);
        }
    }

    /// A node without children.
    template <typename TBase>
    class AETerminalExprT : public TBase
    {
    public:
        using TBase::TBase;

        std::uint32_t GetChildCount() const override
        {
            return 0;
        }

        const AENode* GetChild(std::uint32_t /* in_index */) const override
        {
            AETemplateDetail::BadIndex();
        }

        AENode* GetChild(std::uint32_t /* in_index */) override
        {
            AETemplateDetail::BadIndex();
        }
    };

    /// A node with one operand, held by TPtr (SharedPtr shares it, std::unique_ptr owns it).
    template <typename TBase, typename TOperand, typename TPtr>
    class AEUnaryExprT : public TBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        template <typename... TArgs>
        // The operand is taken by reference: a moved pointer passed down a node's
        // constructors is then one pointer, with no emptied copy to destroy at each level.
        explicit AEUnaryExprT(TPtr&& in_operand, TArgs&&... in_baseArgs)
            : TBase(std::forward<TArgs>(in_baseArgs)...),
              m_operand(AETemplateDetail::Attach(std::move(in_operand), this))
        {
        }

        AEUnaryExprT(const AEUnaryExprT& in_other)
            : TBase(in_other), m_operand(AETemplateDetail::CloneChild(in_other.m_operand, this))
        {
        }

        ~AEUnaryExprT() override
        {
            AETemplateDetail::Detach(m_operand, this);
        }

        std::uint32_t GetChildCount() const override
        {
            return 1;
        }

        const AENode* GetChild(std::uint32_t in_index) const override
        {
            if (0 != in_index)
            {
                AETemplateDetail::BadIndex();
            }
            return AETemplateDetail::Raw(m_operand);
        }

        AENode* GetChild(std::uint32_t in_index) override
        {
            return const_cast<AENode*>(static_cast<const AEUnaryExprT*>(this)->GetChild(in_index));
        }

        TOperand* GetOperand() const
        {
            return AETemplateDetail::Raw(m_operand);
        }

        /// SEInvalidArgumentException for null, SEInvalidOperationException when occupied.
        virtual void SetOperand(TPtr in_operand)
        {
            if (nullptr != AETemplateDetail::Raw(m_operand))
            {
                PS_THROW_INVALID_OPR("SetOperand", AETemplateDetail::TEMPLATE_UNIT);
            }
            m_operand = AETemplateDetail::Attach(std::move(in_operand), this);
        }

        /// Hands the operand to the caller; SEInvalidOperationException when the slot is empty.
        virtual TPtr TakeOperand()
        {
            if (nullptr == AETemplateDetail::Raw(m_operand))
            {
                PS_THROW_INVALID_OPR("TakeOperand", AETemplateDetail::TEMPLATE_UNIT);
            }
            return std::move(m_operand);
        }

        /// Takes the operand out, sets in_operand and returns the old one.
        virtual TPtr ReplaceOperand(TPtr in_operand)
        {
            TPtr old = TakeOperand();
            SetOperand(std::move(in_operand));
            return old;
        }

        void GetDependencies(std::vector<AENode*>& io_dependencies) override
        {
            io_dependencies.push_back(AETemplateDetail::Raw(m_operand));
        }

    protected:
        TPtr m_operand;
    };

    /// A node with a left and a right operand.
    template <typename TBase, typename TLeft, typename TRight, typename TLeftPtr, typename TRightPtr>
    class AEBinaryExprT : public TBase
    {
    public:
        template <typename... TArgs>
        // By reference, as a unary node's operand.
        AEBinaryExprT(TLeftPtr&& in_left, TRightPtr&& in_right, TArgs&&... in_baseArgs)
            : TBase(std::forward<TArgs>(in_baseArgs)...),
              m_left(AETemplateDetail::Attach(std::move(in_left), this)),
              m_right(AETemplateDetail::Attach(std::move(in_right), this))
        {
        }

        AEBinaryExprT(const AEBinaryExprT& in_other)
            : TBase(in_other),
              m_left(AETemplateDetail::CloneChild(in_other.m_left, this)),
              m_right(AETemplateDetail::CloneChild(in_other.m_right, this))
        {
        }

        ~AEBinaryExprT() override
        {
            AETemplateDetail::Detach(m_left, this);
            AETemplateDetail::Detach(m_right, this);
        }

        std::uint32_t GetChildCount() const override
        {
            return 2;
        }

        const AENode* GetChild(std::uint32_t in_index) const override
        {
            switch (in_index)
            {
                case 0:
                    return AETemplateDetail::Raw(m_left);
                case 1:
                    return AETemplateDetail::Raw(m_right);
                default:
                    AETemplateDetail::BadIndex();
            }
        }

        AENode* GetChild(std::uint32_t in_index) override
        {
            return const_cast<AENode*>(static_cast<const AEBinaryExprT*>(this)->GetChild(in_index));
        }

        TLeft* GetLeftOperand() const
        {
            return AETemplateDetail::Raw(m_left);
        }

        TRight* GetRightOperand() const
        {
            return AETemplateDetail::Raw(m_right);
        }

        /// Fills the empty left slot; refuses a null child (SEInvalidArgumentException) and an
        /// occupied slot (SEInvalidOperationException "SetLeftOperand"). A set never replaces:
        /// take first.
        void SetLeftOperand(TLeftPtr in_left)
        {
            AETemplateDetail::FillSlot(m_left, std::move(in_left), this, "SetLeftOperand", AETemplateDetail::BINARY_UNIT);
        }

        void SetRightOperand(TRightPtr in_right)
        {
            AETemplateDetail::FillSlot(m_right, std::move(in_right), this, "SetRightOperand", AETemplateDetail::BINARY_UNIT);
        }

        /// Hands the left operand over and leaves the slot empty; SEInvalidOperationException
        /// "TakeLeftOperand" when it is already empty. A node with an empty slot is only
        /// refilled or discarded.
        TLeftPtr TakeLeftOperand()
        {
            return AETemplateDetail::EmptySlot(m_left, "TakeLeftOperand", AETemplateDetail::BINARY_UNIT);
        }

        TRightPtr TakeRightOperand()
        {
            return AETemplateDetail::EmptySlot(m_right, "TakeRightOperand", AETemplateDetail::BINARY_UNIT);
        }

        /// The left operand, then the right one.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override
        {
            io_dependencies.push_back(AETemplateDetail::Raw(m_left));
            io_dependencies.push_back(AETemplateDetail::Raw(m_right));
        }

    protected:
        TLeftPtr m_left;
        TRightPtr m_right;
    };

    /// A node with three operands.
    template <
        typename TBase,
        typename TFirst,
        typename TSecond,
        typename TThird,
        typename TFirstPtr,
        typename TSecondPtr,
        typename TThirdPtr>
    class AETernaryExprT : public TBase
    {
    public:
        template <typename... TArgs>
        AETernaryExprT(TFirstPtr in_first, TSecondPtr in_second, TThirdPtr in_third, TArgs&&... in_baseArgs)
            : TBase(std::forward<TArgs>(in_baseArgs)...),
              m_first(AETemplateDetail::Attach(std::move(in_first), this)),
              m_second(AETemplateDetail::Attach(std::move(in_second), this)),
              m_third(AETemplateDetail::Attach(std::move(in_third), this))
        {
        }

        AETernaryExprT(const AETernaryExprT& in_other)
            : TBase(in_other),
              m_first(AETemplateDetail::CloneChild(in_other.m_first, this)),
              m_second(AETemplateDetail::CloneChild(in_other.m_second, this)),
              m_third(AETemplateDetail::CloneChild(in_other.m_third, this))
        {
        }

        ~AETernaryExprT() override
        {
            AETemplateDetail::Detach(m_first, this);
            AETemplateDetail::Detach(m_second, this);
            AETemplateDetail::Detach(m_third, this);
        }

        std::uint32_t GetChildCount() const override
        {
            return 3;
        }

        const AENode* GetChild(std::uint32_t in_index) const override
        {
            switch (in_index)
            {
                case 0:
                    return AETemplateDetail::Raw(m_first);
                case 1:
                    return AETemplateDetail::Raw(m_second);
                case 2:
                    return AETemplateDetail::Raw(m_third);
                default:
                    AETemplateDetail::BadIndex();
            }
        }

        AENode* GetChild(std::uint32_t in_index) override
        {
            return const_cast<AENode*>(static_cast<const AETernaryExprT*>(this)->GetChild(in_index));
        }

        /// The slot contract of the binary nodes on the second operand ("SetSecondOperand",
        /// "TakeSecondOperand").
        void SetSecondOperand(TSecondPtr in_second)
        {
            AETemplateDetail::FillSlot(m_second, std::move(in_second), this, "SetSecondOperand", AETemplateDetail::TERNARY_UNIT);
        }

        TSecondPtr TakeSecondOperand()
        {
            return AETemplateDetail::EmptySlot(m_second, "TakeSecondOperand", AETemplateDetail::TERNARY_UNIT);
        }

        /// The slot contract of the binary nodes on the third operand ("SetThirdOperand",
        /// "TakeThirdOperand").
        void SetThirdOperand(TThirdPtr in_third)
        {
            AETemplateDetail::FillSlot(m_third, std::move(in_third), this, "SetThirdOperand", AETemplateDetail::TERNARY_UNIT);
        }

        TThirdPtr TakeThirdOperand()
        {
            return AETemplateDetail::EmptySlot(m_third, "TakeThirdOperand", AETemplateDetail::TERNARY_UNIT);
        }

    protected:
        TFirstPtr m_first;
        TSecondPtr m_second;
        TThirdPtr m_third;
    };

    /// A node with five owned children in fixed slots: the three of the ternary node and two
    /// more. The slots are reached by the deriving node's own accessors; only the third has
    /// the slot operations of the optimizer.
    template <
        typename TBase,
        typename TFirst,
        typename TSecond,
        typename TThird,
        typename TFourth,
        typename TFifth,
        typename TFirstPtr,
        typename TSecondPtr,
        typename TThirdPtr,
        typename TFourthPtr,
        typename TFifthPtr>
    class AEQuinaryExprT : public AETernaryExprT<TBase, TFirst, TSecond, TThird, TFirstPtr, TSecondPtr, TThirdPtr>
    {
        using TTernary = AETernaryExprT<TBase, TFirst, TSecond, TThird, TFirstPtr, TSecondPtr, TThirdPtr>;

    public:
        /// SEInvalidArgumentException for a null operand.
        template <typename... TArgs>
        AEQuinaryExprT(TFirstPtr in_first, TSecondPtr in_second, TThirdPtr in_third, TFourthPtr in_fourth, TFifthPtr in_fifth, TArgs&&... in_baseArgs)
            : TTernary(std::move(in_first), std::move(in_second), std::move(in_third), std::forward<TArgs>(in_baseArgs)...),
              m_fourth(AETemplateDetail::Attach(std::move(in_fourth), this)),
              m_fifth(AETemplateDetail::Attach(std::move(in_fifth), this))
        {
        }

        AEQuinaryExprT(const AEQuinaryExprT& in_other)
            : TTernary(in_other),
              m_fourth(AETemplateDetail::CloneChild(in_other.m_fourth, this)),
              m_fifth(AETemplateDetail::CloneChild(in_other.m_fifth, this))
        {
        }

        ~AEQuinaryExprT() override
        {
            AETemplateDetail::Detach(m_fourth, this);
            AETemplateDetail::Detach(m_fifth, this);
        }

        std::uint32_t GetChildCount() const override
        {
            return 5;
        }

        const AENode* GetChild(std::uint32_t in_index) const override
        {
            switch (in_index)
            {
                case 3:
                    return AETemplateDetail::Raw(m_fourth);
                case 4:
                    return AETemplateDetail::Raw(m_fifth);
                default:
                    return TTernary::GetChild(in_index);
            }
        }

        AENode* GetChild(std::uint32_t in_index) override
        {
            return const_cast<AENode*>(static_cast<const AEQuinaryExprT*>(this)->GetChild(in_index));
        }

        /// The ternary node's slot operations, reported under this template's name.
        void SetThirdOperand(TThirdPtr in_third)
        {
            AETemplateDetail::FillSlot(this->m_third, std::move(in_third), this, "SetThirdOperand", AETemplateDetail::QUINARY_UNIT);
        }

        TThirdPtr TakeThirdOperand()
        {
            return AETemplateDetail::EmptySlot(this->m_third, "TakeThirdOperand", AETemplateDetail::QUINARY_UNIT);
        }

    protected:
        TFourthPtr m_fourth;
        TFifthPtr m_fifth;
    };

    /// A node whose children are a list of elements in the order they were added, held in
    /// TElements (a vector's reserve, push_back, size, indexing and iteration).
    template <typename TBase, typename TElement, typename TPtr, typename TElements = std::vector<TPtr>>
    class AENodeListT : public TBase
    {
    public:
        template <typename... TArgs>
        explicit AENodeListT(TArgs&&... in_baseArgs) : TBase(std::forward<TArgs>(in_baseArgs)...)
        {
        }

        AENodeListT(const AENodeListT& in_other) : TBase(in_other)
        {
            m_elements.reserve(in_other.m_elements.size());
            for (const TPtr& element : in_other.m_elements)
            {
                m_elements.push_back(AETemplateDetail::CloneChild(element, this));
            }
        }

        ~AENodeListT() override
        {
            if constexpr (requires(TElements& io_elements, const AENode* in_parent) { io_elements.DetachAndRelease(in_parent); })
            {
                // Elements that can let go of each value as they detach it do so in one pass.
                m_elements.DetachAndRelease(this);
            }
            else
            {
                for (const TPtr& element : m_elements)
                {
                    AETemplateDetail::Detach(element, this);
                }
            }
        }

        /// The child count; a list longer than 32 bits of children cannot be walked.
        std::uint32_t GetChildCount() const override
        {
            return static_cast<std::uint32_t>(m_elements.size());
        }

        const AENode* GetChild(std::uint32_t in_index) const override
        {
            if (in_index >= m_elements.size())
            {
                AETemplateDetail::BadIndex();
            }
            return AETemplateDetail::Raw(m_elements[in_index]);
        }

        AENode* GetChild(std::uint32_t in_index) override
        {
            return const_cast<AENode*>(static_cast<const AENodeListT*>(this)->GetChild(in_index));
        }

        /// SEInvalidArgumentException for a null element.
        void AddNode(TPtr in_element)
        {
            m_elements.push_back(AETemplateDetail::Attach(std::move(in_element), this));
            ++m_changes;
        }

        /// Counts the elements added or replaced so far: what a caller learnt from the list
        /// holds while the count stays.
        std::uint64_t GetChangeCount() const
        {
            return m_changes;
        }

        std::size_t GetSize() const
        {
            return m_elements.size();
        }

        TElement* GetElement(std::size_t in_index) const
        {
            if (in_index >= m_elements.size())
            {
                AETemplateDetail::BadIndex();
            }
            return AETemplateDetail::Raw(m_elements[in_index]);
        }

        /// The first position in [in_startPos, in_endPos) whose element is equivalent to
        /// in_node, or in_endPos when none is. An end past the element count is refused
        /// (assertion).
        std::size_t FindNode(const AENode* in_node, std::size_t in_startPos, std::size_t in_endPos) const
        {
            KELVO_ASSERT(in_endPos <= m_elements.size());
            for (std::size_t position = in_startPos; position < in_endPos; ++position)
            {
                if (AETemplateDetail::Raw(m_elements[position])->IsEquivalent(in_node))
                {
                    return position;
                }
            }
            return in_endPos;
        }

        /// Puts in_element at in_position and returns the element that stood there.
        /// SEInvalidArgumentException for a null element or a position past the last one;
        /// the list is then unchanged.
        TPtr ReplaceNode(std::size_t in_position, TPtr in_element)
        {
            if ((nullptr == AETemplateDetail::Raw(in_element)) || (in_position >= m_elements.size()))
            {
                PS_THROW_INVALID_ARG(AETemplateDetail::LIST_UNIT);
            }
            AETemplateDetail::Raw(in_element)->SetParent(this);
            std::swap(m_elements[in_position], in_element);
            ++m_changes;
            return in_element;
        }

        void GetDependencies(std::vector<AENode*>& io_dependencies) override
        {
            for (const TPtr& element : m_elements)
            {
                io_dependencies.push_back(AETemplateDetail::Raw(element));
            }
        }

    protected:
        TElements m_elements;
        std::uint64_t m_changes = 0;
    };
}
