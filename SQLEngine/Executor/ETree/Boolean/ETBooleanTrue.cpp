/*
 * Implements visitor dispatch for a childless constant node and refuses a request for a child,
 * whatever the index, by throwing.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void ETBooleanTrue::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETNode* ETBooleanTrue::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }
}
