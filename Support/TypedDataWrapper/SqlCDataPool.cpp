/*
 * Recycles holders through a list used as a stack: Get takes from the back and Release pushes onto
 * the back. Ownership moves with the unique_ptr, so a holder is either idle in the list or in one
 * caller's hands, and the lock needs to cover only the list itself.
 */
#include "Support/TypedDataWrapper/SqlCDataPool.h"

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ILogger.h"
#include "Support/TypedDataWrapper/SqlCData.h"

namespace Kelvo::Support
{
    SqlCDataPool::SqlCDataPool(SqlCTypeMetadataFactory* in_factory) : m_factory(in_factory)
    {
        KELVO_ASSERT(in_factory);
    }

    SqlCDataPool::~SqlCDataPool() = default;

    std::unique_ptr<SqlCData> SqlCDataPool::Get(std::int16_t in_cType)
    {
        std::unique_ptr<SqlCData> holder;
        {
            // The inner block ends the lock before the holder is re-typed or made, so metadata
            // work does not hold up other threads.
            CriticalSectionLock lock(m_criticalSection);
            if (!m_pool.empty())
            {
                KELVO_ABORT_ASSERT(m_pool.back());
                holder = std::move(m_pool.back());
                m_pool.pop_back();
            }
        }
        if (holder)
        {
            // A failure here deletes the holder: the pool makes a new one next time.
            holder->SetCType(in_cType);
            return holder;
        }
        return std::make_unique<SqlCData>(m_factory, in_cType);
    }

    void SqlCDataPool::Release(std::unique_ptr<SqlCData> in_holder) noexcept
    {
        if (!in_holder)
        {
            return;
        }
        try
        {
            CriticalSectionLock lock(m_criticalSection);
            // If growing the vector throws, the move has not happened yet: in_holder still owns
            // the object and deletes it when the parameter is destroyed.
            m_pool.push_back(std::move(in_holder));
        }
        catch (...)
        {
            // The holder is freed instead of pooled: the pool only saves allocations.
            KELVO_LOG_CURRENT_EXCEPTION(&ILogger::GetGlobalLogger(), "Kelvo::Support", "SqlCDataPool");
        }
    }

    std::size_t SqlCDataPool::GetIdleCount() const
    {
        CriticalSectionLock lock(m_criticalSection);
        return m_pool.size();
    }
}
