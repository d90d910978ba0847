/*
 * Hands the node to its visitor and refuses every request for a child; the shared data pointer is
 * checked once, at construction.
 */
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETParameter::ETParameter(Support::SharedPtr<ETParameterData> in_data) : m_data(std::move(in_data))
    {
        KELVO_ASSERT(!m_data.IsNull());
    }

    void ETParameter::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETNode* ETParameter::GetChild(std::size_t /*in_index*/)
    {
        // GetChildCount() is 0, so no index is valid.
        SETHROW_INVALID_ARG();
    }

    Support::kelvo_wstring ETParameter::GetLogString() const
    {
        return Support::kelvo_wstring("ETParameter");
    }
}
