#pragma once

#include <atomic>
#include <cstdint>

#include "Support/ThreadSafeSharedObject.h"

namespace Kelvo::DSI
{
    /// The query side of the memory manager: one context per statement, shared by every
    /// consumer (temporary table, hash map, ...) that works for the statement's query. All
    /// tokens of one query share its wait limit and its usage figure.
    class IMemoryContext : public Support::ThreadSafeSharedObject
    {
    public:
        /// Becomes true when the statement is cancelled; waiting reservations read it under
        /// the memory manager's lock after they are woken.
        virtual const std::atomic<bool>& GetCancelFlag() const = 0;

        /// The query's identifier, the same for every consumer of the query.
        virtual const void* GetQueryID() const = 0;

        /// How long a reservation of the query may wait for memory, in milliseconds; 0 means
        /// without limit. The memory manager asks before it takes its lock, so the answer may
        /// take the statement's own lock.
        virtual std::uint32_t GetWaitTimeout() const = 0;

    protected:
        ~IMemoryContext() override;
    };
}
