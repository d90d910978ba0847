#include "SQLEngine/Executor/ETree/ETTreeWalker.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNode.h"

namespace Kelvo::SQLEngine
{
    ETTreeWalker::ETTreeWalker(ETNode* in_root) : m_next(in_root)
    {
        if (nullptr == in_root)
        {
            SETHROW_INVALID_ARG();
        }
    }

    std::size_t ETTreeWalker::GetNextLevel() const
    {
        if (nullptr == m_next)
        {
            SETHROW_INVALID_OPR("GetNextLevel");
        }
        return m_stack.size();
    }

    ETNode* ETTreeWalker::GetNext()
    {
        if (nullptr == m_next)
        {
            SETHROW_INVALID_OPR("GetNext");
        }
        ETNode* result = m_next;
        if (0 != result->GetChildCount())
        {
            m_stack.push_back(result->GetChildIterator());
        }
        m_next = nullptr;
        while (!m_stack.empty())
        {
            if (m_stack.back().HasMore())
            {
                m_next = m_stack.back().GetNext();
                break;
            }
            m_stack.pop_back();
        }
        return result;
    }
}
