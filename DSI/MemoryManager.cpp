/*
 * Keeps one memory budget and decides who may draw on it. Consumers take a token, then reserve,
 * allocate, transfer and release bytes under it, and each token's record is tied to one query;
 * memory-file blocks are charged to the total alone. The total, the records and the per-query
 * statuses share the m_condition lock and have to change together. ReserveBlocks is the call that
 * waits for room, so code that frees memory notifies m_condition. A consumer ends with
 * ReleaseMemoryToken, and CleanupMemoryRecords reclaims whatever a query still holds.
 */
#include "DSI/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <new>

#include "DSI/DSIException.h"
#include "DSI/IMemoryContext.h"
#include "DSI/MemoryFileBlock.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "Support/PlatformAbstraction/NonDeleter.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "Support/PlatformAbstraction/ThreadSafeLazy.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // Strategy 3 is valid too but has no constant, since no test here singles it out: it
        // swaps, and GetInMemoryBlockLimit answers 0 for it.
        constexpr std::uint16_t STRATEGY_MEMORY_ONLY = 1;
        constexpr std::uint16_t STRATEGY_SWAP_WITH_BLOCK_LIMIT = 2;
        constexpr unsigned MIB_SHIFT = 20;
        // The largest MiB figure whose byte count fits 64 bits.
        constexpr std::uint64_t MAXIMUM_MIB = std::numeric_limits<std::uint64_t>::max() >> MIB_SHIFT;

        // Read only in DoCreateInstance: a source stored after the process-wide manager exists
        // does not change that manager.
        std::atomic<MemoryManager::SettingsSource> s_settingsSource{nullptr};

        // An absent value and one outside 1 to 3 are treated alike: both give the default, without
        // an error.
        std::uint16_t ComputeStrategy(const MemoryManagerSettings& in_settings)
        {
            if (in_settings.m_strategy && (*in_settings.m_strategy >= 1) && (*in_settings.m_strategy <= 3))
            {
                return *in_settings.m_strategy;
            }
            return MemoryManagerSettings::DEFAULT_STRATEGY;
        }

        std::uint64_t ComputeMaximum(const MemoryManagerSettings& in_settings)
        {
            // Any limit that fits is honoured, 4 GiB and more included.
            std::uint64_t mebibytes = MemoryManagerSettings::DEFAULT_MEMORY_LIMIT_MIB;
            // A limit of 0 or one above MAXIMUM_MIB is dropped for the default, not clamped. The
            // upper test keeps the shift below from losing high bits; 512 MiB become 536870912
            // bytes.
            if (in_settings.m_memoryLimitMiB && (*in_settings.m_memoryLimitMiB >= 1) &&
                (*in_settings.m_memoryLimitMiB <= MAXIMUM_MIB))
            {
                mebibytes = *in_settings.m_memoryLimitMiB;
            }
            return mebibytes << MIB_SHIFT;
        }

        // Yields the allocated size at which IsBelowThreshold starts to refuse. 80 percent of 1000
        // bytes gives 800, and fractions are cut off. With 0 percent the threshold is 0 and that
        // test refuses every request. Strategy 1 ignores the configured percentage and uses the
        // whole maximum.
        std::uint64_t ComputeThreshold(const MemoryManagerSettings& in_settings, std::uint64_t in_maximum)
        {
            std::uint64_t percent = MemoryManagerSettings::DEFAULT_THRESHOLD_PERCENT;
            if (STRATEGY_MEMORY_ONLY == ComputeStrategy(in_settings))
            {
                percent = 100;
            }
            else if (in_settings.m_thresholdPercent)
            {
                percent = *in_settings.m_thresholdPercent;
            }
            // A percentage above 100 counts as 100, so the threshold never exceeds the maximum.
            if (percent >= 100)
            {
                return in_maximum;
            }
            // In 128 bits: a maximum near 2^64 times the percent does not fit 64.
            return static_cast<std::uint64_t>((static_cast<unsigned __int128>(percent) * in_maximum) / 100);
        }

        std::uint64_t ComputeSwapDiskLimit(const MemoryManagerSettings& in_settings)
        {
            // 0 stands both for the memory-only strategy and for a limit that was not set.
            if ((STRATEGY_MEMORY_ONLY == ComputeStrategy(in_settings)) || !in_settings.m_swapDiskLimitMiB)
            {
                return 0;
            }
            // Unlike the memory limit, a figure that is too large is clamped here, not replaced by
            // a default.
            const std::uint64_t mebibytes = std::min(*in_settings.m_swapDiskLimitMiB, MAXIMUM_MIB);
            return mebibytes << MIB_SHIFT;
        }

        // in_count x in_size, or the largest value when the product does not fit.
        std::uint64_t SaturatingProduct(std::uint64_t in_count, std::uint64_t in_size)
        {
            // The division finds an overflow before it happens. A size of 0 cannot be a divisor
            // and needs no test, as its product is 0.
            if ((0 != in_size) && (in_count > std::numeric_limits<std::uint64_t>::max() / in_size))
            {
                return std::numeric_limits<std::uint64_t>::max();
            }
            return in_count * in_size;
        }

        [[noreturn]] void ThrowMemAllocError()
        {
            KELVO_THROW(DSIException(DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::DSIMemAllocErr)));
        }

        [[noreturn]] void ThrowOperationCanceled()
        {
            KELVO_THROW(OperationCanceledException(ODBC_ERROR, kelvo_wstring(MessageKeys::OperationCanceled)));
        }

        // What is left until the deadline in whole milliseconds, rounded up so that a
        // wait never ends before it; 0 once it has passed.
        std::uint32_t RemainingMilliseconds(std::chrono::steady_clock::time_point in_deadline,
                                            std::chrono::steady_clock::time_point in_now)
        {
            if (in_now >= in_deadline)
            {
                return 0;
            }
            // 1.2 milliseconds become 2. A remainder too large for 32 bits is capped, not wrapped.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(in_deadline - in_now).count();
            return static_cast<std::uint32_t>(
                std::min<std::int64_t>(remaining, std::numeric_limits<std::uint32_t>::max()));
        }

        // The traces print with %llu, which needs unsigned long long; std::uint64_t is a different
        // type on some platforms.
        unsigned long long ToULL(std::uint64_t in_value)
        {
            return static_cast<unsigned long long>(in_value);
        }
    }

    MemoryManager::Status& MemoryManager::Status::operator-=(std::uint64_t remMem)
    {
        // The usage is unsigned, so taking off more than it holds would wrap to a huge figure.
        // Callers that cannot be sure pass the smaller of the amount and MemUsage().
        KELVO_ASSERT(m_memoryUsage >= remMem);
        m_memoryUsage -= remMem;
        return *this;
    }

    // The threshold is computed from m_maximumMemorySize, so that member has to be declared before
    // m_lowMemoryThreshold: members are initialized in the order of their declaration, not of this
    // list.
    MemoryManager::MemoryManager(const MemoryManagerSettings& in_settings) :
        m_strategy(ComputeStrategy(in_settings)),
        m_maximumMemorySize(ComputeMaximum(in_settings)),
        m_lowMemoryThreshold(ComputeThreshold(in_settings, m_maximumMemorySize)),
        m_swapDiskLimit(ComputeSwapDiskLimit(in_settings))
    {
    }

    MemoryManager::~MemoryManager() = default;

    // A steady clock, so changing the system time neither shortens nor lengthens a wait.
    std::chrono::steady_clock::time_point MemoryManager::Now() const
    {
        return std::chrono::steady_clock::now();
    }

    // ReserveBlocks calls this with the m_condition lock held and takes false as the end of its
    // wait.
    bool MemoryManager::WaitForWakeUp(std::uint32_t in_milliseconds)
    {
        return m_condition.Wait(in_milliseconds);
    }

    namespace
    {
        /// The holder of the process-wide manager. NonDeleter: the manager is never
        /// destroyed, since threads may still use it while the process exits.
        class MemoryManagerSingleton :
            public ThreadSafeLazy<MemoryManager, MemoryManagerSingleton, NonDeleter<MemoryManager>>
        {
        public:
            MemoryManagerSingleton() noexcept = default;

        protected:
            MemoryManager* DoCreateInstance() override
            {
                // The acquire load pairs with the release store in SetSettingsSource, so data
                // written before the source was set is visible when source() runs.
                const MemoryManager::SettingsSource source = s_settingsSource.load(std::memory_order_acquire);
                const MemoryManagerSettings settings = (nullptr != source) ? source() : MemoryManagerSettings();
                // An invalid swap-disk limit fails the creation before anything is built.
                SwapFile::SetSwapFileLimit(ComputeSwapDiskLimit(settings));
                return new MemoryManager(settings);
            }
        };
    }

    MemoryManager& MemoryManager::GetInstance()
    {
        return *MemoryManagerSingleton::GetInstance();
    }

    void MemoryManager::SetSettingsSource(SettingsSource in_source) noexcept
    {
        s_settingsSource.store(in_source, std::memory_order_release);
    }

    // Tokens ------------------------------------------------------------------------------

    MemoryToken MemoryManager::GetUniqueMemoryToken()
    {
        // A token is a plain number cast to a pointer type, used as a map key and not dereferenced
        // here. Returned numbers are handed out again, latest first, before a new one is made.
        std::uintptr_t token = 0;
        {
            CriticalSectionLock lock(m_condition);
            if (!m_tokenPool.empty())
            {
                token = m_tokenPool.back();
                m_tokenPool.pop_back();
            }
            else
            {
                // 0 means that the counter has wrapped round. It would also be the null token,
                // which GetOrCreateRecord refuses.
                KELVO_ASSERT_MSG(0 != m_nextToken,
                                 "%s",
                                 "_ALL_ memory tokens returned. This is impossible unless you have a token leak (... "
                                 "or are storing the tokens out-of-process?)");
                // Grow the pool ahead, so that returning tokens rarely allocates.
                if (m_nextToken > m_tokenPool.capacity())
                {
                    // With capacity 4 and m_nextToken 5 this asks for min(8, 5) = 5 entries. It
                    // runs before m_nextToken moves, so a failed allocation uses up no token.
                    m_tokenPool.reserve(std::min<std::uintptr_t>(std::max<std::size_t>(2 * m_tokenPool.capacity(), 1),
                                                                 m_nextToken));
                }
                token = m_nextToken++;
            }
        }
        MemoryToken result = reinterpret_cast<MemoryToken>(token);
        KELVO_TRACE(2, "Allocating memory token %p", result);
        return result;
    }

    void MemoryManager::ReleaseMemoryToken(MemoryToken in_token) noexcept
    {
        KELVO_TRACE(2, "Releasing memory token %p", in_token);
        CriticalSectionLock lock(m_condition);
        KELVO_ABORT_ASSERT(in_token);
        const std::uintptr_t token = reinterpret_cast<std::uintptr_t>(in_token);
        // m_nextToken is the next one to hand out: every token issued is below it.
        KELVO_ABORT_ASSERT(token < m_nextToken);
        // Pooling a token twice would give the same number to two owners, who would then share one
        // record. The search is linear in the number of pooled tokens.
        KELVO_ABORT_ASSERT(m_tokenPool.end() == std::find(m_tokenPool.begin(), m_tokenPool.end(), token));
        try
        {
            // The memory goes back before the number does, so the next holder of this token starts
            // without a record.
            ReleaseTokenMemoryLocked(in_token);
            m_tokenPool.push_back(token);
        }
        catch (...)
        {
            // An exception cannot leave a noexcept function; stopping here at least adds a
            // message.
            kelvo_abort("%s", "Releasing a memory token failed");
        }
    }

    // Gives back what the token holds but leaves the token issued. Its next reservation or
    // allocation starts a new record, which may belong to another query.
    void MemoryManager::ReleaseTokenMemory(MemoryToken in_token)
    {
        CriticalSectionLock lock(m_condition);
        ReleaseTokenMemoryLocked(in_token);
    }

    // The caller must hold the m_condition lock. A token without a record holds nothing, so the
    // call returns quietly.
    void MemoryManager::ReleaseTokenMemoryLocked(MemoryToken in_token)
    {
        const auto record = m_memoryUsageMap.find(in_token);
        if (m_memoryUsageMap.end() == record)
        {
            return;
        }
        // Reserved bytes were charged to the total just as used ones were: 300 used and 100
        // reserved take 400 off.
        const std::uint64_t total = record->second.usedMemory + record->second.reservedMemory;
        m_allocatedMemorySize -= total;
        const auto status = m_statusMap.find(record->second.queryID);
        if (m_statusMap.end() != status)
        {
            // Capped at the query's usage, because operator-= asserts that the usage covers the
            // amount. The status entry itself stays until CleanupMemoryRecords.
            status->second -= std::min(total, status->second.MemUsage());
            status->second.Users().erase(in_token);
        }
        m_memoryUsageMap.erase(record);
        // Waiters gain nothing from an empty record, so they are woken only when the total fell.
        if (0 != total)
        {
            m_condition.NotifyAll();
        }
    }

    // Records -----------------------------------------------------------------------------

    MemoryManager::MemoryRecord& MemoryManager::GetOrCreateRecord(MemoryToken in_reserveToken, IMemoryContext* in_context)
    {
        KELVO_ASSERT(in_context);
        const void* queryID = in_context->GetQueryID();
        if (nullptr == in_reserveToken)
        {
            KELVO_TRACE(1, "Received NULL reserve token (Query ID %p)", queryID);
            ThrowMemAllocError();
        }
        const auto result = m_memoryUsageMap.find(in_reserveToken);
        if (m_memoryUsageMap.end() != result)
        {
            KELVO_ASSERT(result->second.queryID);
            // A token serves one query for as long as its record lives; otherwise its bytes would
            // be charged to one query's status and taken off another's.
            if (result->second.queryID != queryID)
            {
                KELVO_TRACE(1,
                            "Unexpected query ID for reserve token %p: Expected %p, Got %p",
                            in_reserveToken,
                            result->second.queryID,
                            queryID);
                ThrowMemAllocError();
            }
            return result->second;
        }
        KELVO_TRACE(2, "Creating record for reserve token %p with query ID %p", in_reserveToken, queryID);
        MemoryRecord& record = m_memoryUsageMap[in_reserveToken];
        record.queryID = queryID;
        return record;
    }

    // try_emplace leaves an existing entry as it is, so in_waitTimeout counts only in the call
    // that creates the query's status.
    MemoryManager::Status& MemoryManager::GetOrCreateStatus(const void* in_queryID, std::uint32_t in_waitTimeout)
    {
        return m_statusMap.try_emplace(in_queryID, in_waitTimeout).first->second;
    }

    // Ends a query's accounting: its status and the records with its ID are erased, and their
    // bytes leave the total in one step. The tokens stay issued; a later ReleaseMemoryToken finds
    // no record and just pools the number. A reservation of this query that is still waiting
    // notices the absent status when it wakes, and fails.
    void MemoryManager::CleanupMemoryRecords(const void* in_queryID)
    {
        CriticalSectionLock lock(m_condition);
        const auto status = m_statusMap.find(in_queryID);
        if (m_statusMap.end() != status)
        {
            if (!status->second.Users().empty())
            {
                // A consumer failed before releasing its token: reclaim what it holds rather
                // than leave the budget short (or stop the process).
                KELVO_TRACE(1,
                            "Status map for query ID %p still contains %zu sub-requesters.",
                            in_queryID,
                            status->second.Users().size());
            }
            m_statusMap.erase(status);
        }
        std::uint64_t reclaimed = 0;
        for (auto record = m_memoryUsageMap.begin(); record != m_memoryUsageMap.end();)
        {
            if (record->second.queryID == in_queryID)
            {
                reclaimed += record->second.usedMemory + record->second.reservedMemory;
                // erase returns the following iterator, so the loop goes on without touching the
                // removed entry.
                record = m_memoryUsageMap.erase(record);
            }
            else
            {
                ++record;
            }
        }
        if (0 != reclaimed)
        {
            m_allocatedMemorySize -= reclaimed;
            m_condition.NotifyAll();
        }
    }

    // Reservations and allocations ----------------------------------------------------------

    bool MemoryManager::IsBelowThreshold(std::uint64_t in_size) const
    {
        // Two separate limits: the total must be under the threshold before the request, while the
        // request itself may run up to the maximum. With a maximum of 1000 and a threshold of 800,
        // 201 bytes pass at 799 allocated, and at 800 nothing does. The subtraction cannot wrap,
        // since no charge is larger than the bytes free at that moment.
        return (m_allocatedMemorySize < m_lowMemoryThreshold) && (m_maximumMemorySize - m_allocatedMemorySize >= in_size);
    }

    // Charges the bytes to the query's status at once, waits until the total has room, then adds
    // them to the token's record. A failure after the first charge takes it back and throws.
    // Success leaves the bytes reserved, for AllocateBlocks to turn into used ones.
    void MemoryManager::ReserveBlocks(
        IMemoryContext* in_context,
        MemoryToken in_reserveToken,
        std::uint32_t in_blockCount,
        std::uint64_t in_blockSize)
    {
        KELVO_ASSERT(in_reserveToken);
        KELVO_ASSERT(in_context);
        // An overflowing product becomes the largest 64-bit value, which is above any maximum
        // ComputeMaximum can yield, so the limit test below refuses it.
        const std::uint64_t size = SaturatingProduct(in_blockCount, in_blockSize);
        const void* queryID = in_context->GetQueryID();

        // Read before the lock: a statement's getter takes the statement's own lock.
        const std::uint32_t contextWaitTimeout = in_context->GetWaitTimeout();

        CriticalSectionLock lock(m_condition);
        Status& status = GetOrCreateStatus(queryID, contextWaitTimeout);
        // Compared with the query's own usage, not the total. If this query already holds 700 of
        // 1000 bytes, 400 more cannot fit while it keeps them, so it fails without waiting. If
        // other queries hold the 700, it goes on to wait.
        if (size > m_maximumMemorySize - std::min(status.MemUsage(), m_maximumMemorySize))
        {
            KELVO_TRACE(1,
                        "Fulfilling request for %lluu bytes for requester %p (Query ID %p, already consuming %lluu bytes), "
                        "would exceed the memory limit (%lluu bytes)",
                        ToULL(size),
                        in_reserveToken,
                        queryID,
                        ToULL(status.MemUsage()),
                        ToULL(m_maximumMemorySize));
            ThrowMemAllocError();
        }
        // Charged before the wait, so that other reservations of the same query see it in the test
        // above and cannot pass the maximum together.
        status += size;
        // Copied now, because CleanupMemoryRecords may erase the entry during a wait; the
        // reference is not used after this line.
        const std::uint32_t waitLimit = status.WaitTimeout();

        try
        {
            // Every reservation waits against its own deadline, taken from the query's
            // wait limit as it was given: an earlier long wait does not shorten it. Wake-ups
            // never extend it.
            const auto deadline = Now() + std::chrono::milliseconds(waitLimit);
            for (;;)
            {
                // Room is tested before the cancel flag, so a request that fits at once is granted
                // even if the query was cancelled.
                if (m_maximumMemorySize - m_allocatedMemorySize >= size)
                {
                    // May throw, for instance for a token of another query. It runs before the
                    // total is raised, so the handler below has only the status to undo.
                    MemoryRecord& record = GetOrCreateRecord(in_reserveToken, in_context);
                    m_statusMap.at(queryID).Users().insert(in_reserveToken);
                    m_allocatedMemorySize += size;
                    record.reservedMemory += size;
                    return;
                }
                if (in_context->GetCancelFlag().load())
                {
                    // Cancelled before this wait began: its wake-up may already have passed.
                    ThrowOperationCanceled();
                }
                std::uint32_t waitMilliseconds = 0;
                // A wait limit of 0 sets no deadline: the test is skipped and 0 is passed on to
                // WaitForWakeUp.
                if (0 != waitLimit)
                {
                    waitMilliseconds = RemainingMilliseconds(deadline, Now());
                    if (0 == waitMilliseconds)
                    {
                        KELVO_TRACE(1,
                                    "Wait limit of %u milliseconds passed for allocation of %lluu bytes to requester "
                                    "%p (query ID %p)",
                                    waitLimit,
                                    ToULL(size),
                                    in_reserveToken,
                                    queryID);
                        ThrowMemAllocError();
                    }
                }
                KELVO_TRACE(1,
                            "%lluu bytes requested for requester %p (query ID %p), only %lluu bytes available, waiting "
                            "up to %u milliseconds...",
                            ToULL(size),
                            in_reserveToken,
                            queryID,
                            ToULL(m_maximumMemorySize - m_allocatedMemorySize),
                            waitMilliseconds);
                // GetWaiterCount reports this figure. It covers threads inside the wait, not
                // requests granted at once.
                ++m_waiterCount;
                const bool woken = WaitForWakeUp(waitMilliseconds);
                --m_waiterCount;
                if (!woken)
                {
                    KELVO_TRACE(1,
                                "Wait timed out for allocation of %lluu bytes to requester %p (query ID %p)",
                                ToULL(size),
                                in_reserveToken,
                                queryID);
                    ThrowMemAllocError();
                }
                // WakeWaiters brings a waiting thread here once its cancel flag is set. A wake-up
                // does not promise free memory, so otherwise the loop tests for room again.
                if (in_context->GetCancelFlag().load())
                {
                    ThrowOperationCanceled();
                }
                if (0 == m_statusMap.count(queryID))
                {
                    // The query's context went away while this reservation waited.
                    ThrowMemAllocError();
                }
            }
        }
        catch (...)
        {
            // Looked up again: the record may have gone while this thread waited.
            const auto current = m_statusMap.find(queryID);
            if (m_statusMap.end() != current)
            {
                // Only the status is undone: the total and the record are raised right before the
                // successful return.
                current->second -= std::min(size, current->second.MemUsage());
            }
            throw;
        }
    }

    std::uint64_t MemoryManager::ReserveMax(MemoryToken in_reserveToken)
    {
        KELVO_ASSERT(in_reserveToken);
        CriticalSectionLock lock(m_condition);
        const auto found = m_memoryUsageMap.find(in_reserveToken);
        // The token needs a record from an earlier call, as there is no context here from which to
        // learn its query.
        if (m_memoryUsageMap.end() == found)
        {
            KELVO_TRACE(1, "The memory requester %p has not reserved before.", in_reserveToken);
            ThrowMemAllocError();
        }
        MemoryRecord& record = found->second;
        // A third of the free bytes, rounded down: 900 free give 300, and a second call then gives
        // 200. With fewer than 3 bytes free the answer is 0, which is no error.
        const std::uint64_t extra = (m_maximumMemorySize - m_allocatedMemorySize) / 3;
        m_allocatedMemorySize += extra;
        record.reservedMemory += extra;
        // If the status cannot be raised, the two figures changed above go back, so that all three
        // still agree.
        try
        {
            KELVO_ASSERT(m_statusMap.count(record.queryID) && m_statusMap[record.queryID].Users().count(in_reserveToken));
            m_statusMap[record.queryID] += extra;
        }
        catch (...)
        {
            m_allocatedMemorySize -= extra;
            record.reservedMemory -= extra;
            throw;
        }
        return extra;
    }

    // Returns how many blocks were granted, which may be fewer than asked, or 0: the call does not
    // wait, and a lack of free memory is no exception. With in_fromReservation the bytes come out
    // of the token's reservation if it is large enough, otherwise out of free memory up to the
    // maximum. The low-memory threshold plays no part.
    std::uint32_t MemoryManager::AllocateBlocks(
        IMemoryContext* in_context,
        MemoryToken in_reserveToken,
        std::uint32_t in_blockCount,
        std::uint64_t in_blockSize,
        bool in_fromReservation)
    {
        if (0 == in_blockCount)
        {
            TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
        }
        CriticalSectionLock lock(m_condition);
        MemoryRecord& record = GetOrCreateRecord(in_reserveToken, in_context);
        // With nothing reserved the flag has nothing to draw on, so the call fails and does not
        // quietly take free memory.
        if (in_fromReservation && (0 != in_blockSize) && (0 == record.reservedMemory))
        {
            KELVO_TRACE(1,
                        "Trying to allocate the reserved space twice or to allocate unreserved memory for reserve token %p",
                        in_reserveToken);
            ThrowMemAllocError();
        }
        const std::uint64_t size = SaturatingProduct(in_blockCount, in_blockSize);
        KELVO_TRACE(1,
                    "The reserve flag was set to %d so %lluu was reserved and %lluu is being requested for reserve token %p",
                    in_fromReservation ? 1 : 0,
                    ToULL(record.reservedMemory),
                    ToULL(size),
                    in_reserveToken);

        Status& status = GetOrCreateStatus(record.queryID, 0);
        if (in_fromReservation)
        {
            // The total and the query were charged when the bytes were reserved, so only the
            // record changes: 500 reserved and 2 blocks of 200 leave 100 reserved and 400 used.
            if (size <= record.reservedMemory)
            {
                record.reservedMemory -= size;
                record.usedMemory += size;
                return in_blockCount;
            }
            // Too small: give the whole reservation back and serve the request from free memory.
            m_allocatedMemorySize -= record.reservedMemory;
            // The query's usage falls with the total; what is granted further down is charged anew
            // to both.
            status -= std::min(record.reservedMemory, status.MemUsage());
            record.reservedMemory = 0;
            // Woken waiters need the lock, which is held until the return, so this request takes
            // its share of the free memory before them.
            m_condition.NotifyAll();
        }
        // Reached with a block size of 0 only when in_fromReservation is false, since 0 bytes fit
        // any reservation. It guards the division below.
        if (0 == in_blockSize)
        {
            TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
        }
        // With 1000 bytes free, 5 blocks of 300 give a fit of 3, so 3 are granted and 900 bytes
        // charged. Dividing keeps this right even when size was saturated. The cast loses nothing,
        // as fit is then below a 32-bit count.
        const std::uint64_t fit = (m_maximumMemorySize - m_allocatedMemorySize) / in_blockSize;
        const std::uint32_t granted =
            (fit >= in_blockCount) ? in_blockCount : static_cast<std::uint32_t>(fit);
        const std::uint64_t grantedSize = static_cast<std::uint64_t>(granted) * in_blockSize;
        m_allocatedMemorySize += grantedSize;
        status += grantedSize;
        record.usedMemory += grantedSize;
        status.Users().insert(in_reserveToken);
        return granted;
    }

    // Takes the bytes now or returns false, without waiting. Unlike AllocateBlocks it heeds the
    // low-memory threshold and grants all or nothing. The test comes first, so a refusal creates
    // no record; after it, a null token or one of another query still throws.
    bool MemoryManager::TryAllocate(IMemoryContext* in_context, MemoryToken in_reserveToken, std::uint64_t in_size)
    {
        CriticalSectionLock lock(m_condition);
        if (!IsBelowThreshold(in_size))
        {
            return false;
        }
        MemoryRecord& record = GetOrCreateRecord(in_reserveToken, in_context);
        Status& status = GetOrCreateStatus(record.queryID, 0);
        m_allocatedMemorySize += in_size;
        record.usedMemory += in_size;
        status += in_size;
        status.Users().insert(in_reserveToken);
        return true;
    }

    // Lowers used bytes only; a reservation is not touched. The token must have at least in_size
    // bytes in use. The checks stand before the three subtractions, so that status, record and
    // total move together. The record stays even when its used bytes reach 0.
    void MemoryManager::ReleaseBlock(MemoryToken in_reserveToken, std::uint64_t in_size)
    {
        CriticalSectionLock lock(m_condition);
        const auto itr = m_memoryUsageMap.find(in_reserveToken);
        KELVO_ASSERT_MSG(m_memoryUsageMap.end() != itr, "No entry in m_memoryUsageMap for reserve token %p", in_reserveToken);
        KELVO_ASSERT(itr->second.usedMemory >= in_size);
        KELVO_TRACE(2,
                    "Record shows %lluu is is used for token %p, and %lluu is being freed.",
                    ToULL(itr->second.usedMemory),
                    in_reserveToken,
                    ToULL(in_size));
        const auto stat_itr = m_statusMap.find(itr->second.queryID);
        KELVO_ASSERT(m_statusMap.end() != stat_itr);
        stat_itr->second -= in_size;
        itr->second.usedMemory -= in_size;
        m_allocatedMemorySize -= in_size;
        m_condition.NotifyAll();
    }

    // Moves used bytes from one token to another, also across queries. The total does not change,
    // so no limit is tested and no waiter is woken. Moving 200 bytes between tokens that use 500
    // and 100 leaves 300 and 300.
    void MemoryManager::TransferAllocationBetweenRequesters(
        MemoryToken in_sourceToken,
        MemoryToken in_targetToken,
        IMemoryContext* in_targetContext,
        std::uint64_t in_bytesToTransfer)
    {
        if (in_sourceToken == in_targetToken)
        {
            KELVO_TRACE(1, "Source & target tokens are equal (%p)", in_sourceToken);
            ThrowMemAllocError();
        }
        CriticalSectionLock lock(m_condition);
        const auto source = m_memoryUsageMap.find(in_sourceToken);
        if (m_memoryUsageMap.end() == source)
        {
            KELVO_TRACE(1, "No record for source token %p.", in_sourceToken);
            ThrowMemAllocError();
        }
        if (source->second.usedMemory < in_bytesToTransfer)
        {
            KELVO_TRACE(1,
                        "Source token %p (Query ID %p) doesn't have enough memory to transfer. Required: %lluu Available: %lluu",
                        in_sourceToken,
                        source->second.queryID,
                        ToULL(in_bytesToTransfer),
                        ToULL(source->second.usedMemory));
            ThrowMemAllocError();
        }
        // This can throw, so it comes before any figure is changed.
        MemoryRecord& target = GetOrCreateRecord(in_targetToken, in_targetContext);
        Status& sourceStatus = m_statusMap[source->second.queryID];
        KELVO_ASSERT(sourceStatus.MemUsage() >= in_bytesToTransfer);
        Status& targetStatus = GetOrCreateStatus(target.queryID, 0);

        // Within one query both status references name the same entry, which falls and rises by
        // the same amount.
        source->second.usedMemory -= in_bytesToTransfer;
        sourceStatus -= in_bytesToTransfer;
        target.usedMemory += in_bytesToTransfer;
        targetStatus += in_bytesToTransfer;
        targetStatus.Users().insert(in_targetToken);
    }

    // Memory-file blocks ------------------------------------------------------------------

    MemoryFileBlock* MemoryManager::AllocateMemoryFileBlock(std::uint32_t in_blockSize)
    {
        if (0 == in_blockSize)
        {
            TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
        }
        // Widened before the addition, so a size near the 32-bit limit does not wrap. A 4096-byte
        // block counts as 4112.
        const std::uint64_t requestSize = static_cast<std::uint64_t>(in_blockSize) + MEMORY_FILE_BLOCK_OVERHEAD;
        CriticalSectionLock lock(m_condition);
        // File blocks heed the low-memory threshold and belong to no token or query, so
        // CleanupMemoryRecords does not reclaim them; ReleaseMemoryFileBlock has to.
        if (!IsBelowThreshold(requestSize))
        {
            KELVO_TRACE(1,
                        "Alloc failed. m_allocatedMemorySize=%lluu, m_lowMemoryThreshold=%lluu m_maximumMemorySize=%lluu "
                        "requestSize=%lluu (in_blockSize=%zu)",
                        ToULL(m_allocatedMemorySize),
                        ToULL(m_lowMemoryThreshold),
                        ToULL(m_maximumMemorySize),
                        ToULL(requestSize),
                        static_cast<std::size_t>(in_blockSize));
            return nullptr;
        }
        MemoryFileBlock* block = nullptr;
        try
        {
            // A full heap is reported like a refused budget, with null, which MemoryFile turns
            // into a write failure.
            block = new MemoryFileBlock(in_blockSize);
        }
        catch (const std::bad_alloc&)
        {
            KELVO_TRACE(1,
                        "std::bad_alloc on alloc of %lluu (in_blockSize=%zu)",
                        ToULL(requestSize),
                        static_cast<std::size_t>(in_blockSize));
            return nullptr;
        }
        // Charged once the block exists, so a failed allocation leaves the total as it was.
        m_allocatedMemorySize += requestSize;
        return block;
    }

    bool MemoryManager::ReleaseMemoryFileBlock(MemoryFileBlock* in_block)
    {
        // MemoryFile also passes the null entries of its block table.
        if (nullptr == in_block)
        {
            return true;
        }
        CriticalSectionLock lock(m_condition);
        // The size is read before the delete and gives back what AllocateMemoryFileBlock charged.
        // The block must come from this manager, or the total would no longer match.
        m_allocatedMemorySize -= static_cast<std::uint64_t>(in_block->GetSize()) + MEMORY_FILE_BLOCK_OVERHEAD;
        delete in_block;
        m_condition.NotifyAll();
        return true;
    }

    // Queries -------------------------------------------------------------------------------

    bool MemoryManager::IsMemoryAvailable(std::uint64_t in_size)
    {
        if (0 == in_size)
        {
            TDWValueUtils::ThrowInvalidArgument(__FILE__, __LINE__);
        }
        CriticalSectionLock lock(m_condition);
        // Only a snapshot: another thread may take the memory once the lock is released.
        // TryAllocate tests and takes under one lock.
        return IsBelowThreshold(in_size);
    }

    std::uint64_t MemoryManager::GetAvailableMemory()
    {
        CriticalSectionLock lock(m_condition);
        if (m_allocatedMemorySize > m_lowMemoryThreshold)
        {
            return 0;
        }
        // Counted up to the maximum, not the threshold: with limits of 1000 and 800, 700 allocated
        // give 300, and 900 allocated give 0.
        return m_maximumMemorySize - m_allocatedMemorySize;
    }

    std::uint16_t MemoryManager::GetStrategy()
    {
        // Needs no lock, as the strategy is set in the constructor.
        return m_strategy;
    }

    std::uint64_t MemoryManager::GetInMemoryBlockLimit(std::uint64_t in_blockLimit)
    {
        // Only strategy 2 passes the caller's limit through.
        return (STRATEGY_SWAP_WITH_BLOCK_LIMIT == m_strategy) ? in_blockLimit : 0;
    }

    bool MemoryManager::IsSwapEnabled()
    {
        return STRATEGY_MEMORY_ONLY != m_strategy;
    }

    // Frees nothing; it makes waiting reservations look at their cancel flag and status again. Set
    // the flag before the call, or the woken thread finds it clear and goes back to waiting.
    void MemoryManager::WakeWaiters()
    {
        CriticalSectionLock lock(m_condition);
        m_condition.NotifyAll();
    }

    // Includes reserved bytes and memory-file blocks, so it can be above what the queries'
    // statuses add up to.
    std::uint64_t MemoryManager::GetAllocatedMemorySize()
    {
        CriticalSectionLock lock(m_condition);
        return m_allocatedMemorySize;
    }

    // The usage includes reservations that are still waiting, because ReserveBlocks charges them
    // ahead. For an unknown query the out parameters stay untouched.
    bool MemoryManager::GetQueryStatus(const void* in_queryID, std::uint64_t& out_memoryUsage, std::uint32_t& out_waitTimeout)
    {
        CriticalSectionLock lock(m_condition);
        const auto status = m_statusMap.find(in_queryID);
        if (m_statusMap.end() == status)
        {
            return false;
        }
        out_memoryUsage = status->second.MemUsage();
        out_waitTimeout = status->second.WaitTimeout();
        return true;
    }

    bool MemoryManager::GetTokenUsage(MemoryToken in_token, std::uint64_t& out_usedMemory, std::uint64_t& out_reservedMemory)
    {
        CriticalSectionLock lock(m_condition);
        const auto record = m_memoryUsageMap.find(in_token);
        // A token that was issued but has not reserved or allocated yet also ends here, with the
        // out parameters untouched.
        if (m_memoryUsageMap.end() == record)
        {
            return false;
        }
        out_usedMemory = record->second.usedMemory;
        out_reservedMemory = record->second.reservedMemory;
        return true;
    }

    std::uint32_t MemoryManager::GetWaiterCount()
    {
        CriticalSectionLock lock(m_condition);
        return m_waiterCount;
    }
}
