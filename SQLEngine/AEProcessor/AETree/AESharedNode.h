#pragma once

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AESharedCount.h"

namespace Kelvo::SQLEngine
{
    /// A node that lists and statements hold by reference count, like the value nodes. A copy
    /// starts with no references of its own.
    class AESharedNode : public AENode, public AESharedCountT<AESharedNode>
    {
    protected:
        AESharedNode() = default;
        AESharedNode(const AESharedNode& in_other) : AENode(in_other), AESharedCountT<AESharedNode>()
        {
        }
    };
}
