/*
 * Delivers table bookmarks one at a time, so that rows can be fetched through an index instead of
 * by a full scan. The bookmarks originate at an index cursor; a caching layer copies them into a
 * swap store for replay, a sorting layer orders that store, and an intersection merges two ordered
 * streams. Data is pulled: Open, then MoveNext until it returns false, with Reset to rewind and
 * Close to end. The result of Reset travels upward, and true makes a cache refill itself. A
 * wrapping source borrows the comparator of the source it wraps (the first of two), and sort and
 * merge both order by it.
 */
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"

#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETMSSwapAssistant.h"
#include "SQLEngine/Executor/TemporaryTable/ETMergeSort.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    ETBookmarkSource::ETBookmarkSource(const IBookmarkComparator* in_comparator) : m_comparator(in_comparator)
    {
        KELVO_ASSERT_MSG(nullptr != m_comparator, "result");
    }

    // Static, so that a derived constructor can call it in its initializer list, before the base
    // subobject exists. A null index is an argument error, while an index that supplies no
    // comparator fails the assertion.
    const IBookmarkComparator* ETBookmarkSource::GetBookmarkComparatorHelper(const ETIndex* in_index)
    {
        if (nullptr == in_index)
        {
            SETHROW_INVALID_ARG();
        }
        const IBookmarkComparator* result = in_index->GetIndex().GetBookmarkComparator();
        KELVO_ASSERT(result);
        return result;
    }

    // ---- ETIndexBookmarkSource

    namespace
    {
        // Runs inside the initializer list, so an unusable index is refused before the source
        // takes it over. The returned pointer is borrowed; ownership stays with the unique_ptr.
        const ETIndex* CheckedBookmarkIndex(const std::unique_ptr<ETIndex>& in_index)
        {
            if (!in_index || !in_index->GetIndex().SupportsTableBookmarks())
            {
                SETHROW_INVALID_ARG();
            }
            return in_index.get();
        }

        // The source steps the index forward and rewinds it through SeekAndReset, so a
        // forward-only cursor is enough.
        ETRelationalExpr::Context IndexForwardOnlyContext()
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
            return context;
        }
    }

    // The base class is initialized before the members, so in_index is still filled when the
    // comparator is taken from it; the move into m_index comes afterwards.
    ETIndexBookmarkSource::ETIndexBookmarkSource(
        std::unique_ptr<ETIndex> in_index,
        std::unique_ptr<ETScreeningPredicate> in_predicate) :
        ETBookmarkSource(GetBookmarkComparatorHelper(CheckedBookmarkIndex(in_index))),
        m_index(std::move(in_index)),
        m_predicate(std::move(in_predicate))
    {
    }

    ETIndexBookmarkSource::~ETIndexBookmarkSource() = default;

    void ETIndexBookmarkSource::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    std::size_t ETIndexBookmarkSource::GetChildCount() const
    {
        return m_predicate ? 2 : 1;
    }

    // Child 1 is the boolean expression inside the screening predicate, not the wrapper itself.
    // Without a predicate, index 1 is refused like any higher one, in step with GetChildCount.
    ETNode* ETIndexBookmarkSource::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_index.get();
        }
        if ((1 != in_index) || !m_predicate)
        {
            SETHROW_INVALID_ARG();
        }
        ETBooleanExpr* predicate = m_predicate->GetBooleanExpr();
        KELVO_ASSERT(predicate);
        return predicate;
    }

    Support::kelvo_wstring ETIndexBookmarkSource::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETIndexBookmarkSource");
    }

    void ETIndexBookmarkSource::Open()
    {
        m_index->Open(IndexForwardOnlyContext());
        if (m_predicate)
        {
            m_predicate->GetBooleanExpr()->Open();
        }
    }

    void ETIndexBookmarkSource::Close()
    {
        m_index->Close();
        if (m_predicate)
        {
            m_predicate->GetBooleanExpr()->Close();
        }
        // The current bookmark was handed out by the index, so it must not outlive the index's
        // open state.
        SetCurrentBookmark(nullptr);
    }

    // A true answer lets ETBookmarkSourceSetOperation merge this stream without sorting it, so
    // both conditions must hold. A wrong true would make the merge pass over matches, while false
    // merely costs a sort.
    bool ETIndexBookmarkSource::IsSorted() const
    {
        const DSIExtIndex& index = m_index->GetIndex();
        return index.AreRowsInBookmarkOrder() && index.AllowsBookmarkOrder();
    }

    // Advances the index until a row passes the predicate or the rows run out. If the index finds
    // rows A, B and C and the predicate gives TRUE, UNKNOWN and TRUE, two calls deliver the
    // bookmarks of A and C and the third returns false.
    bool ETIndexBookmarkSource::MoveNext()
    {
        while (true)
        {
            if (!m_index->MoveToNextRow())
            {
                SetCurrentBookmark(nullptr);
                return false;
            }
            // Rows where the rest of the filter is FALSE or UNKNOWN are passed over.
            if (!m_predicate || (ET_TRUE == m_predicate->GetBooleanExpr()->Evaluate()))
            {
                break;
            }
        }
        // Fetched after the filter, so a row that is passed over never becomes the current
        // bookmark.
        SetCurrentBookmark(m_index->GetIndex().GetTableBookmark());
        return true;
    }

    // Returns whether the bookmarks may differ from those of the previous pass. The seek result is
    // kept in a local, so the predicate is reset too even when the seek has already reported a
    // change.
    bool ETIndexBookmarkSource::Reset()
    {
        const bool seekChanged = m_index->SeekAndReset();
        bool predicateInvalidated = false;
        if (m_predicate)
        {
            m_predicate->GetBooleanExpr()->Reset();
            predicateInvalidated = m_predicate->IsInvalidated();
            // Reading the flag consumes it. Left set, it would report a change at later resets as
            // well, and a cache above would refill without need.
            m_predicate->SetInvalidated(false);
        }
        SetCurrentBookmark(nullptr);
        return seekChanged || predicateInvalidated;
    }

    // ---- ETCachedBookmarkSource

    namespace
    {
        // The null test happens here because the constructors call this for their base class,
        // ahead of their own bodies; after it they can dereference the source. The comparator's
        // address stays good when the unique_ptr is moved, since the source object itself does not
        // move.
        const IBookmarkComparator* BookmarkComparatorOf(const std::unique_ptr<ETBookmarkSource>& in_source)
        {
            if (!in_source)
            {
                SETHROW_INVALID_ARG();
            }
            return &in_source->GetBookmarkComparator();
        }

        /// Orders stored bookmarks (BINARY cells) by the index's bookmark comparator.
        class ETBookmarkCellComparator : public ETCellComparator
        {
        public:
            explicit ETBookmarkCellComparator(const IBookmarkComparator& in_comparator) : m_comparator(in_comparator)
            {
            }

            // The cell lengths supplied by the caller are ignored: cells of the store have one
            // fixed size, which the comparator itself reports through GetBookmarkSize.
            std::int32_t Compare(const void* in_left, std::uint32_t, const void* in_right, std::uint32_t) override
            {
                KELVO_ASSERT(in_left);
                KELVO_ASSERT(in_right);
                return m_comparator.Compare(in_left, 0, in_right, 0);
            }

        private:
            const IBookmarkComparator& m_comparator;
        };

        /// The hint block size of a bookmark store, its block-layout (long data) width, the
        /// blocks it keeps at least, the block count its resident budget is asked for, and
        /// the merge sort's fan-in.
        constexpr std::uint64_t BOOKMARK_BLOCK_SIZE = 65536;
        constexpr std::uint32_t BOOKMARK_LAYOUT_WIDTH = 256;
        constexpr std::uint32_t BOOKMARK_MIN_BLOCKS = 3;
        constexpr std::uint64_t BOOKMARK_SWAP_BUDGET_COUNT = 256;
        constexpr std::uint32_t BOOKMARK_SORT_FAN_IN = 256;
    }

    ETCachedBookmarkSource::ETCachedBookmarkSource(
        DSI::IMemoryContext* in_memoryRequester,
        std::unique_ptr<ETBookmarkSource> in_uncachedSource,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager) :
        ETBookmarkSource(BookmarkComparatorOf(in_uncachedSource)),
        m_uncachedBookmarkSource(std::move(in_uncachedSource)),
        m_columns(std::make_unique<DSI::DSIResultSetColumns>()),
        m_bookmarkSize(GetBookmarkComparator().GetBookmarkSize())
    {
        // A size of zero would give a column without content, so it is refused before the store is
        // built.
        if (0 == m_bookmarkSize)
        {
            SETHROW_INVALID_ARG();
        }
        std::unique_ptr<Support::SqlTypeMetadata> type =
            Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(SQL_BINARY);
        // Sets the cell width that RetrieveAndCache writes and MoveNext asserts. With bookmarks of
        // 8 bytes the store holds rows of one BINARY column of length 8.
        type->SetLength(m_bookmarkSize);
        m_columns->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(std::move(type), std::make_unique<DSI::DSIColumnMetadata>()));
        // The fallback serves just the block limit asked for below. The swap manager and its
        // assistant are passed in_memoryManager as it came, null included.
        DSI::MemoryManager& memory = (nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance();
        // The store gets a raw pointer to the column layout, so m_columns must be complete by now
        // and must outlive the store.
        m_swapManager = std::make_unique<DSI::SwapManager>(
            in_memoryRequester, BOOKMARK_BLOCK_SIZE, m_columns.get(), nullptr, BOOKMARK_LAYOUT_WIDTH, BOOKMARK_MIN_BLOCKS,
            std::make_unique<ETMSSwapAssistant>(memory.GetInMemoryBlockLimit(BOOKMARK_SWAP_BUDGET_COUNT), in_memoryManager),
            in_useCompression, in_memoryManager);
    }

    // Members are destroyed in reverse order of declaration, and m_swapManager is declared before
    // m_columns, so the default order would free the layout first. Hence the explicit reset here,
    // preceded by giving back the held block while the store still exists.
    ETCachedBookmarkSource::~ETCachedBookmarkSource()
    {
        // The store before the column layout it reads.
        ReleaseHeldBlock();
        m_swapManager.reset();
    }

    void ETCachedBookmarkSource::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETCachedBookmarkSource::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_uncachedBookmarkSource.get();
    }

    Support::kelvo_wstring ETCachedBookmarkSource::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETCachedBookmarkSource");
    }

    std::uint64_t ETCachedBookmarkSource::GetCachedCount() const
    {
        return m_swapManager->GetRowCount();
    }

    bool ETCachedBookmarkSource::HasSpilled() const
    {
        return m_swapManager->HasSwapDevice();
    }

    // Can be called with no block held. It must run before the store is reset or destroyed, as
    // m_block points to a block of that store; clearing the pointer keeps a second call from
    // releasing the block twice.
    void ETCachedBookmarkSource::ReleaseHeldBlock()
    {
        if ((nullptr != m_block) && m_swapManager)
        {
            m_swapManager->ReleaseRowBlock(m_block);
        }
        m_block = nullptr;
    }

    // Drains the source from its current position to its end, so the caller must have just opened
    // or reset it. The old rows are discarded first, which makes a refill replace the cache
    // instead of adding to it. An empty source leaves a store of zero rows.
    void ETCachedBookmarkSource::RetrieveAndCache()
    {
        KELVO_ASSERT_MSG(nullptr != m_swapManager, "!m_swapManager.IsNull()");
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
        ReleaseHeldBlock();
        m_swapManager->Reset();
        while (m_uncachedBookmarkSource->MoveNext())
        {
            DSI::RowBlock* block = m_swapManager->AppendRow();
            // The bytes are copied because the source's pointer holds only until its next
            // MoveNext, which is the next loop test.
            block->WriteData(0, m_uncachedBookmarkSource->GetBookmark(), m_bookmarkSize);
        }
        m_swapManager->FinishAppending();
        // Comes after FinishAppending because the sorting subclass reorders the completed store in
        // this hook.
        OnRefilled();
    }

    // The whole source is read here, before the first MoveNext. It stays open afterwards, since
    // Reset has to ask it whether its bookmarks changed.
    void ETCachedBookmarkSource::Open()
    {
        m_uncachedBookmarkSource->Open();
        RetrieveAndCache();
        m_isAtStart = true;
        SetCurrentBookmark(nullptr);
    }

    void ETCachedBookmarkSource::Close()
    {
        KELVO_ASSERT_MSG(nullptr != m_swapManager, "!m_swapManager.IsNull()");
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
        m_uncachedBookmarkSource->Close();
        ReleaseHeldBlock();
        m_swapManager->Reset();
        SetCurrentBookmark(nullptr);
        m_isAtStart = true;
    }

    // Rewinds the replay, refilling only if the source reports a change. Otherwise the stored
    // rows, already sorted in the sorting subclass, are kept and read again from row 0. The held
    // block goes back in either case, because a refill would discard the store beneath it.
    bool ETCachedBookmarkSource::Reset()
    {
        KELVO_ASSERT_MSG(nullptr != m_swapManager, "!m_swapManager.IsNull()");
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
        ReleaseHeldBlock();
        const bool changed = m_uncachedBookmarkSource->Reset();
        if (changed)
        {
            RetrieveAndCache();
        }
        m_isAtStart = true;
        SetCurrentBookmark(nullptr);
        return changed;
    }

    bool ETCachedBookmarkSource::IsSorted() const
    {
        return m_uncachedBookmarkSource->IsSorted();
    }

    // m_isAtStart tells "before row 0" apart from "on row 0", which m_nextRow alone cannot. With 3
    // cached rows the calls visit rows 0, 1 and 2; the fourth computes 3 and returns false, and a
    // fifth computes 4, is set back to 3 and returns false again.
    bool ETCachedBookmarkSource::MoveNext()
    {
        m_nextRow = m_isAtStart ? 0 : m_nextRow + 1;
        m_isAtStart = false;
        if (m_nextRow >= GetCachedCount())
        {
            m_nextRow = GetCachedCount();
            SetCurrentBookmark(nullptr);
            return false;
        }
        // m_block is passed in as the block held so far and afterwards serves as the one
        // containing the row. If that block starts at row 1000, row 1003 is its cell row 3.
        m_swapManager->MoveToRow(m_block, m_nextRow, true);
        std::uint32_t length = 0;
        // The block numbers its cells from its own first row.
        const std::uint8_t* cell = m_block->GetCellBuffer(0, m_nextRow - m_block->GetStartRowNum(), length);
        KELVO_ASSERT(length == m_bookmarkSize);
        // Points straight into the held block without a copy, so the bookmark is good until that
        // block is exchanged or released.
        SetCurrentBookmark(cell);
        return true;
    }

    // ---- ETSortedBookmarkSource

    ETSortedBookmarkSource::ETSortedBookmarkSource(
        DSI::IMemoryContext* in_memoryRequester,
        std::unique_ptr<ETBookmarkSource> in_uncachedSource,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager,
        const std::atomic<bool>* in_isCanceled) :
        ETCachedBookmarkSource(in_memoryRequester, std::move(in_uncachedSource), in_useCompression, in_memoryManager),
        m_isCanceled(in_isCanceled)
    {
        // Asks the child, because this class's own IsSorted returns true regardless of its input.
        // Sorting an ordered stream would be wasted work, so the caller has to test first, as
        // ETBookmarkSourceSetOperation does.
        KELVO_ASSERT_MSG(!static_cast<ETBookmarkSource*>(GetChild(0))->IsSorted(), "!m_uncachedBookmarkSource->IsSorted()");
    }

    void ETSortedBookmarkSource::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETSortedBookmarkSource::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETSortedBookmarkSource");
    }

    // Sorts the store in place after each fill, so Open and a Reset that reports a change both end
    // with ordered rows. The comparators live on the stack and refer to one another, which is
    // enough because they are needed only while Sort runs.
    void ETSortedBookmarkSource::OnRefilled()
    {
        ETBookmarkCellComparator cellComparator(GetBookmarkComparator());
        ETKeySet keys(&cellComparator, 0);
        ETRowComparator rowComparator;
        rowComparator.SetCellComparators(&keys);
        ETMergeSort sort(BOOKMARK_SORT_FAN_IN, &rowComparator);
        sort.Sort(m_swapManager, m_isCanceled);
    }

    // ---- ETBookmarkSourceSetOperation

    ETBookmarkSourceSetOperation::ETBookmarkSourceSetOperation(
        std::unique_ptr<ETBookmarkSource> in_firstSource,
        std::unique_ptr<ETBookmarkSource> in_secondSource,
        DSI::IMemoryContext* in_memoryRequester,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager,
        const std::atomic<bool>* in_isCanceled) :
        ETBookmarkSource(BookmarkComparatorOf(in_firstSource))
    {
        // The base initializer has already refused a null first source, so it can be dereferenced
        // here. Only the sizes are compared, yet the merge applies the first source's comparator
        // to both streams, so the caller must pair sources whose bookmarks are ordered alike.
        if (!in_secondSource ||
            (in_firstSource->GetBookmarkComparator().GetBookmarkSize() != in_secondSource->GetBookmarkComparator().GetBookmarkSize()))
        {
            SETHROW_INVALID_ARG();
        }
        // Passes an ordered source through unchanged and wraps any other in a sorting cache. The
        // merge relies on both members being ascending from here on.
        auto sorted = [&](std::unique_ptr<ETBookmarkSource> in_source) -> std::unique_ptr<ETBookmarkSource> {
            if (in_source->IsSorted())
            {
                return in_source;
            }
            return std::make_unique<ETSortedBookmarkSource>(
                in_memoryRequester, std::move(in_source), in_useCompression, in_memoryManager, in_isCanceled);
        };
        m_firstSource = sorted(std::move(in_firstSource));
        m_secondSource = sorted(std::move(in_secondSource));
    }

    ETBookmarkSourceSetOperation::~ETBookmarkSourceSetOperation() = default;

    ETNode* ETBookmarkSourceSetOperation::GetChild(std::size_t in_index)
    {
        switch (in_index)
        {
            case 0:
                KELVO_ASSERT_MSG(nullptr != m_firstSource, "!m_firstSource.IsNull()");
                return m_firstSource.get();
            case 1:
                KELVO_ASSERT_MSG(nullptr != m_secondSource, "!m_secondSource.IsNull()");
                return m_secondSource.get();
            default:
                SETHROW_INVALID_ARG();
        }
    }

    // Places each source on its first bookmark ahead of time. RETURNED_NONE records that nothing
    // has been delivered yet, so the first MoveNext compares these bookmarks instead of stepping
    // past them.
    void ETBookmarkSourceSetOperation::Open()
    {
        m_firstSource->Open();
        m_firstHasBookmark = m_firstSource->MoveNext();
        m_secondSource->Open();
        m_secondHasBookmark = m_secondSource->MoveNext();
        ReturnBookmark(RETURNED_NONE);
    }

    void ETBookmarkSourceSetOperation::Close()
    {
        m_firstSource->Close();
        m_secondSource->Close();
        m_firstHasBookmark = false;
        m_secondHasBookmark = false;
        ReturnBookmark(RETURNED_NONE);
    }

    // Both sources are rewound and placed on their first bookmark again, as in Open. The results
    // go into locals first, so a change in the first source cannot short-circuit the reset of the
    // second.
    bool ETBookmarkSourceSetOperation::Reset()
    {
        const bool firstChanged = m_firstSource->Reset();
        m_firstHasBookmark = m_firstSource->MoveNext();
        const bool secondChanged = m_secondSource->Reset();
        m_secondHasBookmark = m_secondSource->MoveNext();
        ReturnBookmark(RETURNED_NONE);
        return firstChanged || secondChanged;
    }

    // Keeps the current bookmark and m_returnedBookmark in step. The pointer is borrowed from the
    // chosen source, so that source must not move until the caller has finished with the bookmark.
    void ETBookmarkSourceSetOperation::ReturnBookmark(std::int32_t in_which)
    {
        switch (in_which)
        {
            case RETURNED_FIRST:
                SetCurrentBookmark(m_firstSource->GetBookmark());
                break;
            case RETURNED_SECOND:
                SetCurrentBookmark(m_secondSource->GetBookmark());
                break;
            case RETURNED_NONE:
                SetCurrentBookmark(nullptr);
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_which));
        }
        m_returnedBookmark = in_which;
    }

    // ---- ETBookmarkSourceIntersection

    ETBookmarkSourceIntersection::ETBookmarkSourceIntersection(
        std::unique_ptr<ETBookmarkSource> in_firstSource,
        std::unique_ptr<ETBookmarkSource> in_secondSource,
        DSI::IMemoryContext* in_memoryRequester,
        bool in_useCompression,
        DSI::MemoryManager* in_memoryManager,
        const std::atomic<bool>* in_isCanceled) :
        ETBookmarkSourceSetOperation(
            std::move(in_firstSource), std::move(in_secondSource), in_memoryRequester, in_useCompression, in_memoryManager, in_isCanceled)
    {
    }

    void ETBookmarkSourceIntersection::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    Support::kelvo_wstring ETBookmarkSourceIntersection::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETBookmarkSourceIntersection");
    }

    // Merges the two ascending streams. With 1, 3, 3, 5 and 3, 4, 5 the 1 is dropped and 3 is
    // returned; both sides then advance to 3 and 4, the second 3 and the 4 are dropped in turn,
    // and 5 is returned. Once either side is exhausted nothing further can match.
    bool ETBookmarkSourceIntersection::MoveNext()
    {
        // The step past a returned match is put off until now, because moving the first source
        // earlier would invalidate the bookmark the caller was given. After an end result nothing
        // was returned, so repeated calls leave the sources alone and return false again.
        if (RETURNED_NONE != m_returnedBookmark)
        {
            m_firstHasBookmark = m_firstSource->MoveNext();
            m_secondHasBookmark = m_secondSource->MoveNext();
        }
        const IBookmarkComparator& comparator = GetBookmarkComparator();
        while (m_firstHasBookmark && m_secondHasBookmark)
        {
            const std::int32_t order = comparator.Compare(m_firstSource->GetBookmark(), 0, m_secondSource->GetBookmark(), 0);
            if (order < 0)
            {
                // The smaller bookmark cannot occur later in the other ascending stream, so only
                // its side moves on.
                m_firstHasBookmark = m_firstSource->MoveNext();
            }
            else if (0 == order)
            {
                ReturnBookmark(RETURNED_FIRST);
                return true;
            }
            else
            {
                m_secondHasBookmark = m_secondSource->MoveNext();
            }
        }
        ReturnBookmark(RETURNED_NONE);
        return false;
    }
}
