/*
 * Gives scalar-function nodes their visitor dispatch, and a child accessor that throws because the
 * base node has no children.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    void ETScalarFn::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETScalarFn::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }
}
