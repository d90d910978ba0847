#include "DSI/StatementMemoryContext.h"

#include <algorithm>
#include <limits>
#include <map>

#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "DSI/MemoryManager.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// Statement to its live context (not owning), with the lock of Create and of the
        /// final release. Never destroyed: statements may be freed while the process exits.
        struct ContextMap
        {
            Support::CriticalSection m_lock;
            std::map<const IStatement*, StatementMemoryContext*> m_contexts;
        };

        ContextMap& GetContextMap()
        {
            static ContextMap* const g_contextMap = new ContextMap();
            return *g_contextMap;
        }
    }

    StatementMemoryContext::StatementMemoryContext(IStatement& in_statement) : m_statement(in_statement)
    {
    }

    StatementMemoryContext::~StatementMemoryContext()
    {
        try
        {
            MemoryManager::GetInstance().CleanupMemoryRecords(this);
        }
        catch (...)
        {
            // The records stay behind; the process goes on.
            KELVO_TRACE(1, "Cleaning up the memory records of query %p failed", static_cast<const void*>(this));
        }
    }

    Support::SharedPtr<StatementMemoryContext> StatementMemoryContext::Create(IStatement* in_statement)
    {
        KELVO_ASSERT(in_statement);
        ContextMap& map = GetContextMap();
        Support::CriticalSectionLock lock(map.m_lock);

        const auto found = map.m_contexts.find(in_statement);
        if ((map.m_contexts.end() != found) && found->second->TryRetain())
        {
            Support::SharedPtr<StatementMemoryContext> context(found->second);
            // The holder took its own reference; the one taken to test the count goes back
            // (never the last one).
            found->second->Release();
            return context;
        }

        // No context, or one whose last reference is gone and which is being destroyed:
        // it removes only its own entry, so this one takes the slot.
        Support::SharedPtr<StatementMemoryContext> context(new StatementMemoryContext(*in_statement));
        map.m_contexts[in_statement] = context.Get();
        return context;
    }

    void StatementMemoryContext::Destroy() const noexcept
    {
        OnFinalRelease();
    }

    void StatementMemoryContext::OnFinalRelease() const noexcept
    {
        {
            ContextMap& map = GetContextMap();
            Support::CriticalSectionLock lock(map.m_lock);
            const auto found = map.m_contexts.find(&m_statement);
            if ((map.m_contexts.end() != found) && (this == found->second))
            {
                map.m_contexts.erase(found);
            }
        }
        delete this;
    }

    const std::atomic<bool>& StatementMemoryContext::GetCancelFlag() const
    {
        return m_isCanceled;
    }

    const void* StatementMemoryContext::GetQueryID() const
    {
        return this;
    }

    std::uint32_t StatementMemoryContext::GetWaitTimeout() const
    {
        const std::uint64_t seconds = m_statement.GetProperty(DSI_STMT_QUERY_TIMEOUT)->GetUIntNativeValue();
        constexpr std::uint64_t LIMIT = std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>((seconds > LIMIT / 1000) ? LIMIT : std::min(seconds * 1000, LIMIT));
    }

    void StatementMemoryContext::SetCanceled(bool in_isCanceled)
    {
        m_isCanceled.store(in_isCanceled, std::memory_order_release);
    }
}
