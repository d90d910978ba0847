#pragma once

#include "SQLEngine/AEProcessor/AETree/AENode.h"

namespace Kelvo::SQLEngine
{
    /// Double dispatch over the node kinds: a node's AcceptVisitor calls the one operation
    /// that belongs to its class. A visitor overrides the kinds it handles; every other kind
    /// ends in DefaultVisit, which refuses the node.
    class AENodeVisitor
    {
    public:
        virtual ~AENodeVisitor();

#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) \
    virtual void Visit##in_visit(in_class* in_node);
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND

        /// Throws SEInvalidOperationException ("DefaultVisit").
        virtual void DefaultVisit(AENode* in_node);
    };
}
