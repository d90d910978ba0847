#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    class MemManagerAgent;

    /// A part of the execution tree that holds large intermediate data (a join algorithm) and
    /// takes its share of the query's memory from its scope.
    class MemConsumer
    {
    public:
        virtual ~MemConsumer() = default;

        /// The agent through which it later takes or gives back memory; null detaches it.
        virtual void SetMemManagerAgent(class MemManagerAgent* in_agent) = 0;

        /// The scope offers an amount; the consumer returns how much it takes, at most the
        /// offer. Taking less than offered means it needs no more.
        virtual std::uint64_t AssignMemory(std::uint64_t in_amount) = 0;

        /// The memory it needs at least.
        virtual std::uint64_t GetMemRequirement() = 0;
    };

    /// A consumer's handle on its scope's memory.
    class MemManagerAgent
    {
    public:
        virtual ~MemManagerAgent() = default;

        /// Gives memory back; it is shared out at once among the consumers still hungry.
        virtual void ReleaseMemory(std::uint64_t in_amount) = 0;

        /// All or nothing: the amount when the scope has it available, else 0.
        virtual std::uint64_t RequestMemory(std::uint64_t in_amount) = 0;
    };
}
