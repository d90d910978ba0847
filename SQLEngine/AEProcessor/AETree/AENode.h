#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AENodeIterator;
    class AENodeVisitor;
    class AEMetadataContext;

    // Every node class is declared here; each is defined with its family.
#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) class in_class;
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND
    class AEBooleanExpr;
    class AEQueryOperation;
    class AERelationalExpr;
    class AENamedRelationalExpr;
    class AEStatement;
    class AEValueExpr;

    // The casts every node offers: the matching class returns itself, every other one throws.
#define AE_NODE_CASTS(X)                                                                         \
    X(BooleanExpr)                                                                               \
    X(PivotColumnList)                                                                           \
    X(QueryOperation)                                                                            \
    X(RelationalExpr)                                                                            \
    X(SetClause)                                                                                 \
    X(SetClauseList)                                                                             \
    X(Statement)                                                                                 \
    X(UnpivotGroupDefinition)                                                                    \
    X(ValueExpr)                                                                                 \
    X(ValueList)                                                                                 \
    X(WithClause)

    /// Declares a const and a non-const cast to AE<in_name>.
#define AE_DECLARE_CAST(in_name)                                                                 \
    virtual const AE##in_name* GetAs##in_name() const;                                          \
    virtual AE##in_name* GetAs##in_name();

    /// Overrides a cast pair in the class that is AE<in_name>: both forms return the node.
#define AE_OVERRIDE_CAST(in_name)                                                                \
    const AE##in_name* GetAs##in_name() const override                                          \
    {                                                                                            \
        return this;                                                                             \
    }                                                                                            \
    AE##in_name* GetAs##in_name() override                                                       \
    {                                                                                            \
        return this;                                                                             \
    }

    /// Raises the refusal of a failed cast: SEInvalidOperationException naming the cast.
    [[noreturn]] void AEThrowFailedCast(const char* in_castName, const char* in_unit, int in_line);

    /// Defines a throwing cast pair of in_owner.
#define AE_DEFINE_THROWING_CAST(in_owner, in_name, in_unit)                                      \
    const AE##in_name* in_owner::GetAs##in_name() const                                         \
    {                                                                                            \
        ::Kelvo::SQLEngine::AEThrowFailedCast("GetAs" #in_name, (in_unit), __LINE__);            \
    }                                                                                            \
    AE##in_name* in_owner::GetAs##in_name()                                                      \
    {                                                                                            \
        ::Kelvo::SQLEngine::AEThrowFailedCast("GetAs" #in_name, (in_unit), __LINE__);            \
    }

    /// The base of every node of the algebraic tree. A node knows its parent (never owning);
    /// its children are held by the members of the derived class.
    class AENode
    {
    public:
        // A statement's tree is a few hundred nodes, made together and freed together.
        KELVO_AE_NODE_ALLOCATION

        // Inline: every node's teardown ends here, and there is nothing to do.
        virtual ~AENode() = default;

        AENode& operator=(const AENode&) = delete;

        /// Calls the one visit operation of in_visitor that belongs to the node's class.
        virtual void AcceptVisitor(AENodeVisitor& in_visitor) = 0;

        /// A deep copy without parent; the caller owns it.
        virtual AENode* Clone() const = 0;

        /// Set while the node is made (AE_NODE_KIND_IS in each concrete class), so reading it is
        /// a plain load: the tree asks it hundreds of times per statement.
        AENodeType GetNodeType() const
        {
            return m_nodeType;
        }

        virtual Support::kelvo_wstring GetLogString() const = 0;

        virtual std::uint32_t GetChildCount() const = 0;

        /// SEInvalidArgumentException for an index at or past the child count.
        virtual const AENode* GetChild(std::uint32_t in_index) const = 0;

        virtual AENode* GetChild(std::uint32_t in_index) = 0;

        /// Validates every child in order.
        virtual void Validate();

        /// Same kind and attributes (IsEqual), same child count and equivalent children.
        virtual bool IsEquivalent(const AENode* in_another) const;

        virtual bool IsBooleanExpr() const
        {
            return false;
        }

        virtual bool IsQueryOperation() const
        {
            return false;
        }

        virtual bool IsRelationalExpr() const
        {
            return false;
        }

        virtual bool IsStatement() const
        {
            return false;
        }

        virtual bool IsValueExpr() const
        {
            return false;
        }

        AE_NODE_CASTS(AE_DECLARE_CAST)

        /// Appends the nodes whose results this node consumes; nothing here.
        virtual void GetDependencies(std::vector<AENode*>& io_dependencies);

        /// Recomputes metadata derived from the operands; nothing here.
        virtual void UpdateMetadata(AEMetadataContext* in_context);

        /// UpdateMetadata, then true.
        bool TryUpdateMetadata(AEMetadataContext* in_context);

        /// True when in_another reports the same kind; classes with attributes compare them.
        virtual bool IsEqual(const AENode* in_another) const;

        AENode* GetParent() const
        {
            return m_parent;
        }

        void SetParent(AENode* in_parent)
        {
            m_parent = in_parent;
        }

        AENodeIterator GetChildIterator();

    protected:
        AENode() = default;

        /// A copy starts without parent; it is of the same class, so it keeps the kind.
        AENode(const AENode& in_other) : m_nodeType(in_other.m_nodeType)
        {
        }

    private:
        friend class AENodeKindTag;

        AENode* m_parent = nullptr;

        // Eight bytes a node (the derived classes' next member is aligned to eight); written
        // only while the node is made, before any other thread can see it.
        AENodeType m_nodeType = static_cast<AENodeType>(-1);
    };

    /// An empty member of each concrete node class whose initializer records the class's kind
    /// in the AENode part (already made when the members of the derived class are). A class
    /// derived from a concrete one runs its own tag later, so the most derived kind wins.
    class AENodeKindTag
    {
    public:
        AENodeKindTag(AENode& io_node, AENodeType in_kind)
        {
            io_node.m_nodeType = in_kind;
        }

        // A copy made by a defaulted copy constructor: AENode's copy already took the kind.
        AENodeKindTag(const AENodeKindTag&) = default;
    };

    /// Declares the concrete class's kind: a constant the class can be checked by, and the
    /// member that records it in every node made.
#define AE_NODE_KIND_IS(in_kind)                                                                 \
    static constexpr ::Kelvo::SQLEngine::AENodeType NODE_KIND = (in_kind);                      \
    [[no_unique_address]] ::Kelvo::SQLEngine::AENodeKindTag m_nodeKindTag{*this, NODE_KIND};
}
