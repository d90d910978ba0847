/*
 * Supplies the behaviour a node class inherits unless it overrides it: recursive validation and
 * comparison over the child slots, casts that throw, and hooks that do nothing. Both recursions
 * reach children through the virtual child accessors, since the base holds no child itself, and
 * both tolerate empty slots. Name and log text come from a lookup by node type.
 */
#include "SQLEngine/AEProcessor/AETree/AENode.h"

#include "SQLEngine/AEProcessor/AETree/AENodeIterator.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* NODE_UNIT = "AENode";
    }

    const char* AEGetNodeClassName(AENodeType in_type)
    {
        // A type without a row yields a null row, so callers still get a usable string.
        const AENodeKinds::Row* row = AENodeKinds::Find(in_type);
        return (nullptr == row) ? "AENode" : row->m_className;
    }

    const char16_t* AEGetNodeLogText(AENodeType in_type)
    {
        const AENodeKinds::Row* row = AENodeKinds::Find(in_type);
        return (nullptr == row) ? u"" : row->m_logText;
    }

    void AEThrowFailedCast(const char* in_castName, const char* in_unit, int in_line)
    {
        KELVO_THROW(SEInvalidOperationException(SEMakeOperationParams(in_castName, in_unit, in_line)));
    }

    void AENode::Validate()
    {
        // Depth first; an exception from a child ends the walk, leaving later siblings
        // unvalidated.
        AENodeIterator children(this);
        while (children.HasMore())
        {
            AENode* child = children.GetNext();
            if (nullptr != child)
            {
                child->Validate();
            }
        }
    }

    bool AENode::IsEquivalent(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (!IsEqual(in_another))
        {
            return false;
        }
        // Must precede the loop: with 3 children against 2, index 2 would make the other node's
        // GetChild throw; with 2 against 3, the extra child would go unnoticed.
        const std::uint32_t count = GetChildCount();
        if (count != in_another->GetChildCount())
        {
            return false;
        }
        for (std::uint32_t index = 0; index < count; ++index)
        {
            const AENode* mine = GetChild(index);
            const AENode* theirs = in_another->GetChild(index);
            if ((nullptr == mine) || (nullptr == theirs))
            {
                // A taken operand: only two empty slots match.
                if (mine != theirs)
                {
                    return false;
                }
                continue;
            }
            if (!mine->IsEquivalent(theirs))
            {
                return false;
            }
        }
        return true;
    }

// __LINE__ is the same for every cast expanded here, so the cast's name tells failures apart.
#define AE_NODE_THROWING_CAST(in_name) AE_DEFINE_THROWING_CAST(AENode, in_name, NODE_UNIT)
    AE_NODE_CASTS(AE_NODE_THROWING_CAST)
#undef AE_NODE_THROWING_CAST

    void AENode::GetDependencies(std::vector<AENode*>& /* io_dependencies */)
    {
    }

    void AENode::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
    }

    // Never returns false; a failing override shows only through its exception.
    bool AENode::TryUpdateMetadata(AEMetadataContext* in_context)
    {
        UpdateMetadata(in_context);
        return true;
    }

    bool AENode::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        return GetNodeType() == in_another->GetNodeType();
    }

    AENodeIterator AENode::GetChildIterator()
    {
        return AENodeIterator(this);
    }
}
