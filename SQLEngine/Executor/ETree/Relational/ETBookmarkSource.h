#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtBookmarkSource.h"
#include "SQLEngine/Executor/ETree/ETNode.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IMemoryContext;
    class MemoryManager;
    class RowBlock;
    class SwapManager;
}

namespace Kelvo::SQLEngine
{
    class ETIndex;
    class ETScreeningPredicate;
    class IBookmarkComparator;

    /// A stream of table bookmarks as an execution node: what an indexed table follows
    /// instead of scanning the whole table. The current bookmark points into memory the
    /// source owns and holds until the next MoveNext, Reset or Close.
    class ETBookmarkSource : public ETNode, public DSIExtBookmarkSource
    {
    public:
        virtual void Open() = 0;
        virtual void Close() = 0;

        /// The comparator of the bookmarks (not owned, never null).
        const IBookmarkComparator& GetBookmarkComparator() const
        {
            return *m_comparator;
        }

    protected:
        /// A null comparator fails "result".
        explicit ETBookmarkSource(const IBookmarkComparator* in_comparator);

        /// The comparator of an index operator's data-engine index.
        static const IBookmarkComparator* GetBookmarkComparatorHelper(const ETIndex* in_index);

    private:
        const IBookmarkComparator* m_comparator;
    };

    /// The table bookmarks of the rows an index seek finds, optionally screened by the part
    /// of the filter the seek does not settle (rows where it is not TRUE are skipped).
    class ETIndexBookmarkSource : public ETBookmarkSource
    {
    public:
        /// The index must give table bookmarks, else SEInvalidArgumentException (also for a
        /// null index). The predicate may be null.
        ETIndexBookmarkSource(
            std::unique_ptr<ETIndex> in_index,
            std::unique_ptr<ETScreeningPredicate> in_predicate);

        ~ETIndexBookmarkSource() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INDEX_BOOKMARK_SOURCE;
        }

        std::size_t GetChildCount() const override;
        ETNode* GetChild(std::size_t in_index) override;
        Support::kelvo_wstring GetLogString() const override;

        void Open() override;
        void Close() override;
        bool IsSorted() const override;
        bool MoveNext() override;
        bool Reset() override;

    private:
        std::unique_ptr<ETIndex> m_index;
        std::unique_ptr<ETScreeningPredicate> m_predicate;
    };

    /// Keeps every bookmark of a source so that they can be replayed; a reset whose source
    /// reports no change replays without reading the source again. The bookmarks are rows
    /// of one BINARY column in a swap store: a stream larger than the memory granted spills
    /// to swap in 65,536-byte blocks.
    class ETCachedBookmarkSource : public ETBookmarkSource
    {
    public:
        /// A null source raises SEInvalidArgumentException. The memory requester (the
        /// statement's context) and the memory manager (null: the process-wide one) stay the
        /// caller's; in_useCompression compresses the stored blocks.
        ETCachedBookmarkSource(
            DSI::IMemoryContext* in_memoryRequester,
            std::unique_ptr<ETBookmarkSource> in_uncachedSource,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETCachedBookmarkSource() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CACHED_BOOKMARK_SOURCE;
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        ETNode* GetChild(std::size_t in_index) override;
        Support::kelvo_wstring GetLogString() const override;

        void Open() override;
        void Close() override;
        bool IsSorted() const override;
        bool MoveNext() override;
        bool Reset() override;

        /// The number of bookmarks held.
        std::uint64_t GetCachedCount() const;

        /// Whether the store has spilled to swap.
        bool HasSpilled() const;

    protected:
        /// Called after the cache was (re)filled.
        virtual void OnRefilled()
        {
        }

        /// Gives back the block the current bookmark points into.
        void ReleaseHeldBlock();

        std::unique_ptr<DSI::SwapManager> m_swapManager;

    private:
        void RetrieveAndCache();

        std::unique_ptr<ETBookmarkSource> m_uncachedBookmarkSource;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        DSI::RowBlock* m_block = nullptr;
        std::uint64_t m_nextRow = 0;
        bool m_isAtStart = true;
        std::uint16_t m_bookmarkSize;
    };

    /// The bookmarks of an unsorted source in ascending bookmark order, sorted in the swap
    /// store by the external merge sort.
    class ETSortedBookmarkSource : public ETCachedBookmarkSource
    {
    public:
        /// The source must not be sorted already ("!m_uncachedBookmarkSource->IsSorted()").
        /// The cancel flag (may be null) is the statement's.
        ETSortedBookmarkSource(
            DSI::IMemoryContext* in_memoryRequester,
            std::unique_ptr<ETBookmarkSource> in_uncachedSource,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr,
            const std::atomic<bool>* in_isCanceled = nullptr);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SORTED_BOOKMARK_SOURCE;
        }

        Support::kelvo_wstring GetLogString() const override;

        bool IsSorted() const override
        {
            return true;
        }

    protected:
        void OnRefilled() override;

    private:
        const std::atomic<bool>* m_isCanceled;
    };

    /// Two sorted bookmark streams merged (an unsorted input is sorted first).
    class ETBookmarkSourceSetOperation : public ETBookmarkSource
    {
    public:
        ~ETBookmarkSourceSetOperation() override;

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        void Open() override;
        void Close() override;

        bool IsSorted() const override
        {
            return true;
        }

        bool Reset() override;

    protected:
        /// Null sources, or sources of different bookmark sizes, raise
        /// SEInvalidArgumentException. An unsorted source is sorted in a swap store of the
        /// requester's (see ETSortedBookmarkSource).
        ETBookmarkSourceSetOperation(
            std::unique_ptr<ETBookmarkSource> in_firstSource,
            std::unique_ptr<ETBookmarkSource> in_secondSource,
            DSI::IMemoryContext* in_memoryRequester,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager,
            const std::atomic<bool>* in_isCanceled);

        enum ReturnedBookmark : std::int32_t
        {
            RETURNED_FIRST = 0,
            RETURNED_SECOND = 1,
            RETURNED_NONE = 2
        };

        void ReturnBookmark(std::int32_t in_which);

        std::unique_ptr<ETBookmarkSource> m_firstSource;
        bool m_firstHasBookmark = false;
        std::unique_ptr<ETBookmarkSource> m_secondSource;
        bool m_secondHasBookmark = false;
        std::int32_t m_returnedBookmark = RETURNED_NONE;
    };

    /// The bookmarks both streams hold (one that occurs m times in one and n times in the
    /// other comes min(m, n) times): the AND of two index seeks.
    class ETBookmarkSourceIntersection : public ETBookmarkSourceSetOperation
    {
    public:
        ETBookmarkSourceIntersection(
            std::unique_ptr<ETBookmarkSource> in_firstSource,
            std::unique_ptr<ETBookmarkSource> in_secondSource,
            DSI::IMemoryContext* in_memoryRequester,
            bool in_useCompression,
            DSI::MemoryManager* in_memoryManager = nullptr,
            const std::atomic<bool>* in_isCanceled = nullptr);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_BOOKMARK_SOURCE_INTERSECTION;
        }

        Support::kelvo_wstring GetLogString() const override;

        bool MoveNext() override;
    };
}
