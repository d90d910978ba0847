/*
 * Divides a scope's budget among its memory consumers, with m_available as the part not handed
 * out. AssignBudget sets the figures for the scope and its children; Allocate then serves the
 * scope's own consumers their requirements and leaves the rest to DistributeAvailable. Consumers
 * that took all they were offered stay in m_hungry, where m_cursor remembers whose turn is next.
 * Later the agents change m_available for their consumers, and a release can start another
 * distribution.
 */
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"

#include <algorithm>

#include "Support/Assertions.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::uint64_t ONE_MIB = 1048576;
    }

    MemManagerAgentImpl::MemManagerAgentImpl(MemScopeManager* in_scope, MemConsumer* in_consumer) :
        m_scope(in_scope), m_consumer(in_consumer)
    {
    }

    // vector::emplace_back needs a copy or move constructor to compile, though the reserve in the
    // scope's constructor keeps it from running. The copy takes no consumer, so destroying it
    // could not detach the original's.
    MemManagerAgentImpl::MemManagerAgentImpl(const MemManagerAgentImpl& in_other) :
        MemManagerAgent(), m_scope(in_other.m_scope), m_consumer(nullptr)
    {
        KELVO_ASSERT_MSG(false, "%s", "Should never be called");
    }

    MemManagerAgentImpl::~MemManagerAgentImpl()
    {
        if (nullptr != m_consumer)
        {
            // The consumer is called here, so it must outlive the scope that owns this agent.
            m_consumer->SetMemManagerAgent(nullptr);
        }
    }

    std::uint64_t MemManagerAgentImpl::RequestMemory(std::uint64_t in_amount)
    {
        if (m_scope->m_available < in_amount)
        {
            return 0;
        }
        m_scope->m_available -= in_amount;
        return in_amount;
    }

    void MemManagerAgentImpl::ReleaseMemory(std::uint64_t in_amount)
    {
        m_scope->m_available += in_amount;
        if (m_scope->m_hungry.empty())
        {
            // Nobody is waiting: the amount stays in m_available for a later RequestMemory.
            return;
        }
        // The releasing consumer leaves the hungry list first, or the distribution could offer it
        // the same memory again. It gets back on the list only through Allocate.
        m_scope->RemoveHungry(m_consumer);
        m_scope->DistributeAvailable();
    }

    MemScopeManager::MemScopeManager(std::vector<MemConsumer*> in_consumers, std::vector<std::unique_ptr<MemScopeManager>> in_children) :
        m_consumers(std::move(in_consumers)), m_cursor(m_hungry.end()), m_children(std::move(in_children))
    {
        // Consumers are handed the address of their agent, so the vector must not reallocate while
        // it is filled.
        m_agents.reserve(m_consumers.size());
        for (MemConsumer* consumer : m_consumers)
        {
            m_agents.emplace_back(this, consumer);
            consumer->SetMemManagerAgent(&m_agents.back());
        }
    }

    MemScopeManager::~MemScopeManager()
    {
        m_children.clear();
        m_agents.clear();
    }

    std::uint64_t MemScopeManager::GetOwnRequirement() const
    {
        std::uint64_t total = 0;
        for (MemConsumer* consumer : m_consumers)
        {
            total += consumer->GetMemRequirement();
        }
        return total;
    }

    std::uint64_t MemScopeManager::GetTotalRequirement() const
    {
        std::uint64_t total = GetOwnRequirement();
        for (const std::unique_ptr<MemScopeManager>& child : m_children)
        {
            total += child->GetTotalRequirement();
        }
        return total;
    }

    std::uint64_t MemScopeManager::GetNumConsumer64() const
    {
        std::uint64_t count = m_consumers.size();
        for (const std::unique_ptr<MemScopeManager>& child : m_children)
        {
            count += child->GetNumConsumer64();
        }
        return count;
    }

    std::uint32_t MemScopeManager::GetNumConsumer() const
    {
        // Summed in 64 bits over the whole tree and narrowed once, so the range check sees the
        // true total.
        return KELVO_NUMERIC_CAST(std::uint32_t, GetNumConsumer64());
    }

    void MemScopeManager::AssignBudget(std::uint64_t in_extra)
    {
        // Two consumers requiring 8 and 4 MiB, with 3 MiB extra each, give 12 + 2 * 3 = 18 MiB.
        m_total = GetOwnRequirement() + in_extra * m_consumers.size();
        m_available = m_total;
        for (const std::unique_ptr<MemScopeManager>& child : m_children)
        {
            child->AssignBudget(in_extra);
        }
    }

    void MemScopeManager::Allocate()
    {
        if (m_available != m_total)
        {
            return;
        }
        m_hungry.assign(m_consumers.begin(), m_consumers.end());
        for (HungryList::iterator node = m_hungry.begin(); node != m_hungry.end();)
        {
            const std::uint64_t curReq = (*node)->GetMemRequirement();
            // m_total contains every own requirement, so this holds as long as no consumer asks
            // for more now than it did in AssignBudget.
            KELVO_ASSERT(curReq <= m_available);
            const std::uint64_t curAss = (*node)->AssignMemory(curReq);
            // A consumer that takes more than it is offered would wrap the budget around.
            KELVO_ASSERT(curAss <= m_available);
            KELVO_ASSERT(curAss <= curReq);
            m_available -= curAss;
            node = (curAss < curReq) ? m_hungry.erase(node) : std::next(node);
        }
        if (!m_hungry.empty())
        {
            m_cursor = m_hungry.begin();
            DistributeAvailable();
        }
    }

    void MemScopeManager::OfferAtCursor(std::uint64_t in_amount)
    {
        const std::uint64_t taken = (*m_cursor)->AssignMemory(in_amount);
        KELVO_ASSERT(taken <= in_amount);
        KELVO_ASSERT(taken <= m_available);
        m_available -= taken;
        // erase returns the following node, so the cursor moves on whether the consumer stays or
        // goes.
        m_cursor = (taken < in_amount) ? m_hungry.erase(m_cursor) : std::next(m_cursor);
        if (m_cursor == m_hungry.end())
        {
            m_cursor = m_hungry.begin();
        }
    }

    void MemScopeManager::DistributeAvailable()
    {
        // The loop ends because each offer is above zero: the consumer either takes all of it,
        // which lowers m_available, or is removed.
        while (!m_hungry.empty() && (0 != m_available))
        {
            const std::uint64_t hungry = m_hungry.size();
            if (m_available >= hungry * ONE_MIB)
            {
                // 10 MiB (10485760 bytes) among 3 gives shares of 3495253; if all are taken, 1
                // byte is left and goes out as a chunk in the next round. A removal shortens the
                // list and can end this pass early; the next round then continues at the cursor.
                const std::uint64_t share = m_available / hungry;
                for (std::uint64_t offers = 0; (offers < m_hungry.size()) && (m_available >= share); ++offers)
                {
                    OfferAtCursor(share);
                }
            }
            else
            {
                // With 2.5 MiB and 4 hungry consumers, two of them are offered 1 MiB each, then
                // the next round offers the remaining 0.5 MiB to the third.
                OfferChunkRoundRobin(std::min(m_available, ONE_MIB));
            }
        }
    }

    void MemScopeManager::OfferChunkRoundRobin(std::uint64_t in_chunk)
    {
        std::uint64_t offers = 0;
        while (!m_hungry.empty() && (m_available >= in_chunk) && (offers < m_hungry.size()))
        {
            OfferAtCursor(in_chunk);
            ++offers;
        }
    }

    void MemScopeManager::RemoveHungry(MemConsumer* in_consumer)
    {
        if ((m_cursor != m_hungry.end()) && (*m_cursor == in_consumer))
        {
            m_cursor = m_hungry.erase(m_cursor);
            if (m_cursor == m_hungry.end())
            {
                m_cursor = m_hungry.begin();
            }
            return;
        }
        // Erasing from a std::list invalidates only the erased node's iterator, so the cursor
        // survives here; the case where it stands on that node is handled above.
        const HungryList::iterator found = std::find(m_hungry.begin(), m_hungry.end(), in_consumer);
        if (found != m_hungry.end())
        {
            m_hungry.erase(found);
        }
        if (m_cursor == m_hungry.end())
        {
            m_cursor = m_hungry.begin();
        }
    }
}
