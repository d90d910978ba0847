#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Support/PlatformAbstraction/Threading/ConditionVariable.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
    class MemoryFileBlock;

    /// A consumer's identity with the memory manager: the integers 1, 2, 3, ... presented as
    /// opaque pointers; null is never a token.
    using MemoryToken = void*;

    /// The four driver properties the memory manager is built from; an empty value is a
    /// property the driver does not hold.
    struct MemoryManagerSettings
    {
        /// The defaults of the three settings below: the manager's, and the driver's when it
        /// fills the properties from its configuration.
        static constexpr std::uint16_t DEFAULT_STRATEGY = 2;
        static constexpr std::uint64_t DEFAULT_MEMORY_LIMIT_MIB = 1024;
        static constexpr std::uint16_t DEFAULT_THRESHOLD_PERCENT = 80;

        /// Property 18 (setting MemoryManagerStrategy): 1 memory only, 2 (DEFAULT_STRATEGY) swap with a per-consumer
        /// block limit, 3 swap without one.
        std::optional<std::uint16_t> m_strategy;
        /// Property 19 (MemoryManagerMemoryLimit): the memory limit in MiB (default DEFAULT_MEMORY_LIMIT_MIB).
        std::optional<std::uint64_t> m_memoryLimitMiB;
        /// Property 23 (MemoryManagerThresholdPercent): the low-memory threshold in percent of the limit (default DEFAULT_THRESHOLD_PERCENT).
        std::optional<std::uint16_t> m_thresholdPercent;
        /// Property 31 (MemoryManagerSwapDiskLimit): the swap-disk limit in MiB (default none).
        std::optional<std::uint64_t> m_swapDiskLimitMiB;
    };

    /// The single, process-wide memory budget of the SQL engine's local execution.
    ///
    /// Consumers (temporary tables, sorts, hash maps, joins) count the bytes they keep in
    /// memory against one limit: they take a token, reserve (waiting for memory when it is
    /// short) or try to allocate, allocate from their reservation, give blocks back, and
    /// release the token, which returns whatever it still holds. Memory-file blocks are the
    /// only memory the manager hands out itself, and only below the low-memory threshold.
    /// The strategy tells consumers whether they may spill to swap files.
    ///
    /// One condition variable, which is also the lock, guards all state; only ReserveBlocks
    /// waits. Any thread may call any operation.
    class MemoryManager
    {
    public:
        /// Where the process-wide instance reads its settings: the DSI driver's properties
        /// 18, 19, 23 and 31. A source may throw; the failure passes out of GetInstance.
        using SettingsSource = MemoryManagerSettings (*)();

        /// Bytes a memory-file block is counted with beyond its data.
        static constexpr std::uint64_t MEMORY_FILE_BLOCK_OVERHEAD = 16;

        /// A manager with the limits the settings give (see the class notes of each field);
        /// it does not touch the swap-file limit.
        explicit MemoryManager(const MemoryManagerSettings& in_settings);

        virtual ~MemoryManager();

        MemoryManager(const MemoryManager&) = delete;
        MemoryManager& operator=(const MemoryManager&) = delete;

        /// The process-wide manager, created on first use from the settings source (the
        /// defaults when none is registered), after the swap-disk limit has been handed to
        /// SwapFile::SetSwapFileLimit. Never destroyed: threads may still use it while the
        /// process exits. A failed creation is tried again by the next call.
        static MemoryManager& GetInstance();

        /// Registers the settings source of the process-wide instance (null: defaults).
        /// Takes effect only before the instance exists.
        static void SetSettingsSource(SettingsSource in_source) noexcept;

        /// Allocates without waiting, only while the total is below the low-memory
        /// threshold and the size fits under the limit.
        virtual bool TryAllocate(IMemoryContext* in_context, MemoryToken in_reserveToken, std::uint64_t in_size);

        /// A new zero-filled block counted as its size + 16 bytes, or null when memory is
        /// not plentiful (or the heap has none). A block size of 0 is an invalid argument.
        virtual MemoryFileBlock* AllocateMemoryFileBlock(std::uint32_t in_blockSize);

        /// Grants 0 to in_blockCount blocks without waiting: from the token's reservation
        /// when asked and large enough, else from free memory (a reservation too small for
        /// the request is given back first). Returns the blocks granted.
        virtual std::uint32_t AllocateBlocks(
            IMemoryContext* in_context,
            MemoryToken in_reserveToken,
            std::uint32_t in_blockCount,
            std::uint64_t in_blockSize,
            bool in_fromReservation);

        /// Gives a memory-file block back (null allowed); always true.
        virtual bool ReleaseMemoryFileBlock(MemoryFileBlock* in_block);

        /// Gives back used bytes of the token and wakes the waiters.
        virtual void ReleaseBlock(MemoryToken in_reserveToken, std::uint64_t in_size);

        /// Reserves count x size bytes for the token, waiting for memory up to the query's
        /// wait limit (0: without limit). Fails with "DSIMemAllocErr" when the query would
        /// exceed the limit or the wait times out, and with "OperationCanceled" when the
        /// query is cancelled while it waits.
        virtual void ReserveBlocks(
            IMemoryContext* in_context,
            MemoryToken in_reserveToken,
            std::uint32_t in_blockCount,
            std::uint64_t in_blockSize);

        /// Adds a third of the free memory to the token's reservation; returns the bytes
        /// added. The token must have reserved before.
        virtual std::uint64_t ReserveMax(MemoryToken in_reserveToken);

        /// The threshold test for a size (0 is an invalid argument).
        virtual bool IsMemoryAvailable(std::uint64_t in_size);

        virtual std::uint16_t GetStrategy();

        /// A consumer's own limit on the blocks it keeps in memory under strategy 2; 0 (no
        /// such limit) under strategies 1 and 3.
        virtual std::uint64_t GetInMemoryBlockLimit(std::uint64_t in_blockLimit);

        /// Whether consumers may spill to swap files (every strategy but 1).
        virtual bool IsSwapEnabled();

        /// Wakes every waiting reservation to look at memory and its cancel flag again.
        virtual void WakeWaiters();

        /// A new token; the most recently returned one first.
        MemoryToken GetUniqueMemoryToken();

        /// Returns whatever the token holds and takes the token back. Never throws; a null
        /// token, one never handed out and one already returned end the process.
        void ReleaseMemoryToken(MemoryToken in_token) noexcept;

        /// Returns whatever the token holds and keeps the token.
        void ReleaseTokenMemory(MemoryToken in_token);

        /// Drops the query's record when its context goes. Tokens still holding memory for
        /// the query (a consumer that failed before releasing its token) give it back first.
        void CleanupMemoryRecords(const void* in_queryID);

        /// Moves used bytes from one token to another, possibly of another query.
        void TransferAllocationBetweenRequesters(
            MemoryToken in_sourceToken,
            MemoryToken in_targetToken,
            IMemoryContext* in_targetContext,
            std::uint64_t in_bytesToTransfer);

        /// Free memory, or 0 once the total is above the low-memory threshold.
        std::uint64_t GetAvailableMemory();

        // Figures, for the consumers' traces and for tests --------------------------------

        std::uint64_t GetMaximumMemorySize() const
        {
            return m_maximumMemorySize;
        }

        std::uint64_t GetLowMemoryThreshold() const
        {
            return m_lowMemoryThreshold;
        }

        std::uint64_t GetSwapDiskLimit() const
        {
            return m_swapDiskLimit;
        }

        std::uint64_t GetAllocatedMemorySize();

        /// The query's usage and wait limit; false when the query has no record.
        bool GetQueryStatus(const void* in_queryID, std::uint64_t& out_memoryUsage, std::uint32_t& out_waitTimeout);

        /// The token's used and reserved bytes; false when the token has no record.
        bool GetTokenUsage(MemoryToken in_token, std::uint64_t& out_usedMemory, std::uint64_t& out_reservedMemory);

        /// Reservations waiting for memory at this moment.
        std::uint32_t GetWaiterCount();

    protected:
        /// The clock of reservation deadlines. Replaceable, so that tests drive time.
        virtual std::chrono::steady_clock::time_point Now() const;

        /// Waits, with the lock held, for a wake-up for at most in_milliseconds (0: without
        /// limit); true when woken, false when the time ran out. Replaceable, so that tests
        /// stand in for the threads that wake waiters.
        virtual bool WaitForWakeUp(std::uint32_t in_milliseconds);

        /// Whether the calling thread holds the manager's lock.
        bool IsLockHeldByCurrentThread() const
        {
            return m_condition.IsHeldByCurrentThread();
        }

    private:
        struct MemoryRecord
        {
            const void* queryID = nullptr;
            std::uint64_t usedMemory = 0;
            std::uint64_t reservedMemory = 0;
        };

        class Status
        {
        public:
            explicit Status(std::uint32_t in_waitTimeout = 0) : m_waitTimeout(in_waitTimeout)
            {
            }

            std::uint64_t MemUsage() const
            {
                return m_memoryUsage;
            }

            std::uint32_t WaitTimeout() const
            {
                return m_waitTimeout;
            }

            std::set<MemoryToken>& Users()
            {
                return m_users;
            }

            Status& operator+=(std::uint64_t in_addMem)
            {
                m_memoryUsage += in_addMem;
                return *this;
            }

            /// Refuses to go below zero (assertion "m_memoryUsage >= remMem").
            Status& operator-=(std::uint64_t remMem);

        private:
            std::uint64_t m_memoryUsage = 0;
            std::uint32_t m_waitTimeout;
            std::set<MemoryToken> m_users;
        };

        /// The token's record, made for the context's query when missing. Fails with
        /// "DSIMemAllocErr" for a null token or a token of another query. Under the lock.
        MemoryRecord& GetOrCreateRecord(MemoryToken in_reserveToken, IMemoryContext* in_context);

        /// The query's status, made with the wait limit when missing. Under the lock.
        Status& GetOrCreateStatus(const void* in_queryID, std::uint32_t in_waitTimeout);

        /// The threshold test. Under the lock.
        bool IsBelowThreshold(std::uint64_t in_size) const;

        /// ReleaseTokenMemory under the lock.
        void ReleaseTokenMemoryLocked(MemoryToken in_token);

        const std::uint16_t m_strategy;
        const std::uint64_t m_maximumMemorySize;
        const std::uint64_t m_lowMemoryThreshold;
        const std::uint64_t m_swapDiskLimit;

        /// Guards everything below; reservations wait on it.
        Support::ConditionVariable m_condition;

        std::uint64_t m_allocatedMemorySize = 0;
        std::map<MemoryToken, MemoryRecord> m_memoryUsageMap;
        std::map<const void*, Status> m_statusMap;
        std::uint32_t m_waiterCount = 0;

        /// The token generator.
        std::uintptr_t m_nextToken = 1;
        std::vector<std::uintptr_t> m_tokenPool;
    };
}
