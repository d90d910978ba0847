/*
 * Runs an operation over the expressions of a list, either over all of them in list order or over
 * the one at an index, whose result is passed back unchanged. The list keeps no open flag or row
 * state here, so the answers come from the elements.
 */
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    void ETValueList::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETValueList::GetLogString() const
    {
        return Support::kelvo_wstring("ETValueList");
    }

    void ETValueList::Reset()
    {
        for (const ETValueExprPtr& node : m_nodes)
        {
            node->Reset();
        }
    }

    // An empty list counts as open; otherwise the first closed element settles the answer as
    // false.
    bool ETValueList::IsOpen() const
    {
        for (const ETValueExprPtr& node : m_nodes)
        {
            if (!node->IsOpen())
            {
                return false;
            }
        }
        return true;
    }

    bool ETValueList::IsOpen(std::size_t in_index) const
    {
        KELVO_ASSERT(in_index < m_nodes.size());
        return m_nodes[in_index]->IsOpen();
    }

    bool ETValueList::MarkCell(std::size_t in_index)
    {
        KELVO_ASSERT(in_index < m_nodes.size());
        return m_nodes[in_index]->MarkCell();
    }

    // A true result concerns this element alone: the rest of its value is asked for under the same
    // index.
    bool ETValueList::RetrieveData(std::size_t in_index, ETDataRequest& io_request)
    {
        KELVO_ASSERT(in_index < m_nodes.size());
        return m_nodes[in_index]->RetrieveData(io_request);
    }

    void ETValueList::Update()
    {
        for (const ETValueExprPtr& node : m_nodes)
        {
            node->Update();
        }
    }
}
