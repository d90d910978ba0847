#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/MemManager/MemConsumer.h"

namespace Kelvo::SQLEngine
{
    class MemScopeManager;

    /// The agent a consumer receives from its scope. Agents live in place in their scope's
    /// vector and never move; destroying one detaches its consumer.
    class MemManagerAgentImpl : public MemManagerAgent
    {
    public:
        MemManagerAgentImpl(MemScopeManager* in_scope, MemConsumer* in_consumer);

        /// Never called: the scope reserves room for all its agents first.
        MemManagerAgentImpl(const MemManagerAgentImpl& in_other);
        MemManagerAgentImpl& operator=(const MemManagerAgentImpl&) = delete;

        ~MemManagerAgentImpl() override;

        void ReleaseMemory(std::uint64_t in_amount) override;
        std::uint64_t RequestMemory(std::uint64_t in_amount) override;

    private:
        MemScopeManager* m_scope;
        MemConsumer* m_consumer;
    };

    /// One memory scope of the execution tree (the query, or a subquery): shares the scope's
    /// budget among its consumers, first each one's requirement, then the rest in equal
    /// shares (or 1 MiB chunks, round robin) to those that still take all they are offered.
    /// Used by one thread at a time.
    class MemScopeManager
    {
    public:
        /// Creates one agent per consumer and hands it over. The consumers are not owned;
        /// the child scopes are.
        MemScopeManager(std::vector<MemConsumer*> in_consumers, std::vector<std::unique_ptr<MemScopeManager>> in_children);

        MemScopeManager(const MemScopeManager&) = delete;
        MemScopeManager& operator=(const MemScopeManager&) = delete;

        ~MemScopeManager();

        std::uint64_t GetOwnRequirement() const;
        std::uint64_t GetTotalRequirement() const;

        /// Own consumers and those of every child scope; above 2^32 - 1 NumberCastError.
        std::uint32_t GetNumConsumer() const;

        /// Total = available = own requirement + in_extra per own consumer; the same for
        /// every child.
        void AssignBudget(std::uint64_t in_extra);

        /// Hands the budget out, unless some of it is still held by consumers.
        void Allocate();

        std::uint64_t GetAvailable() const
        {
            return m_available;
        }

        std::uint64_t GetTotal() const
        {
            return m_total;
        }

    private:
        friend class MemManagerAgentImpl;

        using HungryList = std::list<MemConsumer*>;

        std::uint64_t GetNumConsumer64() const;

        /// Offers in_amount to the consumer at the cursor, removes it when it takes less,
        /// moves the cursor on (wrapping) and subtracts what was taken.
        void OfferAtCursor(std::uint64_t in_amount);
        void DistributeAvailable();
        void OfferChunkRoundRobin(std::uint64_t in_chunk);
        void RemoveHungry(MemConsumer* in_consumer);

        std::vector<MemConsumer*> m_consumers;
        HungryList m_hungry;
        std::vector<MemManagerAgentImpl> m_agents;
        std::uint64_t m_total = 0;
        std::uint64_t m_available = 0;
        HungryList::iterator m_cursor;
        std::vector<std::unique_ptr<MemScopeManager>> m_children;
    };
}
