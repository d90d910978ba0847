#pragma once

#include <atomic>
#include <cstdint>

#include "DSI/IMemoryContext.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IStatement;

    /// The identity under which every memory consumer of one statement deals with the
    /// memory manager: the query ID (the context's address), the wait limit of reservations
    /// (the statement's query timeout) and the cancel flag. One context exists per statement
    /// at a time, shared by everything that works for it and found through a process-wide
    /// map from statement to context.
    ///
    /// Create and the final release serialise on the map's lock; a context whose count has
    /// reached zero is never handed out again: Create makes a fresh one beside it, and the
    /// dying one removes only its own map entry. Any thread may use a context.
    class StatementMemoryContext : public IMemoryContext
    {
    public:
        /// The statement's context, made when it has none. A null statement fails the
        /// assertion "in_statement".
        static Support::SharedPtr<StatementMemoryContext> Create(IStatement* in_statement);

        StatementMemoryContext(const StatementMemoryContext&) = delete;
        StatementMemoryContext& operator=(const StatementMemoryContext&) = delete;

        const std::atomic<bool>& GetCancelFlag() const override;

        /// The context's own address.
        const void* GetQueryID() const override;

        /// The statement's DSI_STMT_QUERY_TIMEOUT (seconds) in milliseconds, read at each
        /// call; 0 waits without limit. A timeout beyond 32 bits of milliseconds gives the
        /// largest 32-bit value instead of wrapping.
        std::uint32_t GetWaitTimeout() const override;

        /// Sets the cancel flag; the canceller then wakes the memory manager's waiters.
        void SetCanceled(bool in_isCanceled);

        /// The statement served (not owned).
        IStatement& GetStatement() const
        {
            return m_statement;
        }

    protected:
        /// Drops the query's usage record from the memory manager.
        ~StatementMemoryContext() override;

        /// Called by the last Release: OnFinalRelease.
        void Destroy() const noexcept override;

        /// Removes the map entry when it is still this context's (a Create that came after
        /// the count reached zero has put a fresh context there), then deletes the context.
        virtual void OnFinalRelease() const noexcept;

    private:
        explicit StatementMemoryContext(IStatement& in_statement);

        IStatement& m_statement;
        std::atomic<bool> m_isCanceled{false};
    };
}
