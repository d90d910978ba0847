/*
 * Reserves a query's memory under one token in two steps, first the consumers' summed requirement
 * and then whatever more is granted, and passes it to the scope tree as a budget. Allocate and
 * Deallocate alternate, with m_allocated as the state between them. Every scope gets its budget,
 * but only the root's own consumers are served here.
 */
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETMemoryManager::ETMemoryManager(DSI::IMemoryContext* in_requester, std::unique_ptr<MemScopeManager> in_root, DSI::MemoryManager* in_memoryManager) :
        m_requester(in_requester),
        m_memoryManager((nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance()),
        m_token(m_memoryManager.GetUniqueMemoryToken()),
        m_root(std::move(in_root))
    {
        KELVO_ASSERT(m_token);
        KELVO_ASSERT(m_root);
    }

    ETMemoryManager::~ETMemoryManager()
    {
        m_memoryManager.ReleaseMemoryToken(m_token);
    }

    void ETMemoryManager::Allocate()
    {
        if (0 != m_allocated)
        {
            SETHROW_INVALID_OPR("Allocate");
        }
        const std::uint64_t required = m_root->GetTotalRequirement();
        // m_allocated stays 0, so a later Allocate is not refused. Past this point a requirement
        // exists, hence at least one consumer to divide by.
        if (0 == required)
        {
            return;
        }
        m_memoryManager.ReserveBlocks(m_requester, m_token, 1, required);
        m_allocated += required;
        // A third of what is free: one query never takes the whole budget.
        m_allocated += m_memoryManager.ReserveMax(m_token);
        const std::uint64_t consumers = m_root->GetNumConsumer();
        KELVO_ASSERT(consumers >= 1);
        // With 10 MiB required, 5 MiB granted on top and 2 consumers, each gets 2.5 MiB extra. A
        // division remainder stays reserved but enters no budget.
        const std::uint64_t extra = (m_allocated - required) / consumers;
        m_root->AssignBudget(extra);
        m_root->Allocate();
    }

    void ETMemoryManager::Deallocate()
    {
        m_memoryManager.ReleaseTokenMemory(m_token);
        m_allocated = 0;
    }
}
