#pragma once

#include <cstdint>
#include <memory>

#include "DSI/MemoryManager.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
}

namespace Kelvo::SQLEngine
{
    class MemScopeManager;

    /// One executed query's memory: reserved under a memory token of its own when the result
    /// is opened, shared out through the root scope, all given back when it is closed.
    class ETMemoryManager
    {
    public:
        /// Takes a new memory token (assertion "m_token"). The memory manager is the
        /// process-wide one unless another is given.
        ETMemoryManager(DSI::IMemoryContext* in_requester, std::unique_ptr<MemScopeManager> in_root, DSI::MemoryManager* in_memoryManager = nullptr);

        ETMemoryManager(const ETMemoryManager&) = delete;
        ETMemoryManager& operator=(const ETMemoryManager&) = delete;

        /// Releases the token and deletes the root scope.
        virtual ~ETMemoryManager();

        /// Reserves every consumer's requirement (waiting for it), then what the memory
        /// manager grants beyond (at most its share, so one query cannot take it all), and
        /// shares it out. Twice without Deallocate: SEInvalidOperationException ("Allocate").
        void Allocate();

        /// Gives everything reserved under the token back.
        void Deallocate();

        std::uint64_t GetAllocated() const
        {
            return m_allocated;
        }

        MemScopeManager& GetRoot() const
        {
            return *m_root;
        }

    private:
        DSI::IMemoryContext* m_requester;
        DSI::MemoryManager& m_memoryManager;
        DSI::MemoryToken m_token;
        std::uint64_t m_allocated = 0;
        std::unique_ptr<MemScopeManager> m_root;
    };
}
