#pragma once

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    /// A node that lists and statements hold by reference count, like the value nodes. A copy
    /// starts with no references of its own.
    class AESharedNode : public AENode, public Support::UnsafeSharedObject
    {
    protected:
        AESharedNode() = default;
        AESharedNode(const AESharedNode& in_other) : AENode(in_other), Support::UnsafeSharedObject()
        {
        }
    };
}
