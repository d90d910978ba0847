#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"

#include <algorithm>
#include <numeric>

#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETBookmarkSource::ETBookmarkSource(const IBookmarkComparator* in_comparator) : m_comparator(in_comparator)
    {
        KELVO_ASSERT_MSG(nullptr != m_comparator, "result");
    }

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
        const ETIndex* CheckedBookmarkIndex(const std::unique_ptr<ETIndex>& in_index)
        {
            if (!in_index || !in_index->GetIndex().SupportsTableBookmarks())
            {
                SETHROW_INVALID_ARG();
            }
            return in_index.get();
        }

        ETRelationalExpr::Context IndexForwardOnlyContext()
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
            return context;
        }
    }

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
        SetCurrentBookmark(nullptr);
    }

    bool ETIndexBookmarkSource::IsSorted() const
    {
        const DSIExtIndex& index = m_index->GetIndex();
        return index.AreRowsInBookmarkOrder() && index.AllowsBookmarkOrder();
    }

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
        SetCurrentBookmark(m_index->GetIndex().GetTableBookmark());
        return true;
    }

    bool ETIndexBookmarkSource::Reset()
    {
        const bool seekChanged = m_index->SeekAndReset();
        bool predicateInvalidated = false;
        if (m_predicate)
        {
            m_predicate->GetBooleanExpr()->Reset();
            predicateInvalidated = m_predicate->IsInvalidated();
            m_predicate->SetInvalidated(false);
        }
        SetCurrentBookmark(nullptr);
        return seekChanged || predicateInvalidated;
    }

    // ---- ETCachedBookmarkSource

    namespace
    {
        const IBookmarkComparator* BookmarkComparatorOf(const std::unique_ptr<ETBookmarkSource>& in_source)
        {
            if (!in_source)
            {
                SETHROW_INVALID_ARG();
            }
            return &in_source->GetBookmarkComparator();
        }
    }

    ETCachedBookmarkSource::ETCachedBookmarkSource(std::unique_ptr<ETBookmarkSource> in_uncachedSource) :
        ETBookmarkSource(BookmarkComparatorOf(in_uncachedSource)),
        m_bookmarkSize(in_uncachedSource->GetBookmarkComparator().GetBookmarkSize()),
        m_uncachedBookmarkSource(std::move(in_uncachedSource))
    {
        if (0 == m_bookmarkSize)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETCachedBookmarkSource::~ETCachedBookmarkSource() = default;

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
        return m_bookmarks.size() / m_bookmarkSize;
    }

    void ETCachedBookmarkSource::RetrieveAndCache()
    {
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
        m_bookmarks.clear();
        while (m_uncachedBookmarkSource->MoveNext())
        {
            const auto* bookmark = static_cast<const std::uint8_t*>(m_uncachedBookmarkSource->GetBookmark());
            m_bookmarks.insert(m_bookmarks.end(), bookmark, bookmark + m_bookmarkSize);
        }
        OnRefilled();
    }

    void ETCachedBookmarkSource::Open()
    {
        m_uncachedBookmarkSource->Open();
        RetrieveAndCache();
        m_isAtStart = true;
        SetCurrentBookmark(nullptr);
    }

    void ETCachedBookmarkSource::Close()
    {
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
        m_uncachedBookmarkSource->Close();
        m_bookmarks.clear();
        m_bookmarks.shrink_to_fit();
        SetCurrentBookmark(nullptr);
        m_isAtStart = true;
    }

    bool ETCachedBookmarkSource::Reset()
    {
        KELVO_ASSERT_MSG(nullptr != m_uncachedBookmarkSource, "!m_uncachedBookmarkSource.IsNull()");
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
        SetCurrentBookmark(m_bookmarks.data() + (m_nextRow * m_bookmarkSize));
        return true;
    }

    // ---- ETSortedBookmarkSource

    ETSortedBookmarkSource::ETSortedBookmarkSource(std::unique_ptr<ETBookmarkSource> in_uncachedSource) :
        ETCachedBookmarkSource(std::move(in_uncachedSource))
    {
        KELVO_ASSERT_MSG(!GetChild(0) || !static_cast<ETBookmarkSource*>(GetChild(0))->IsSorted(), "!m_uncachedBookmarkSource->IsSorted()");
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

    void ETSortedBookmarkSource::OnRefilled()
    {
        const std::uint64_t count = GetCachedCount();
        std::vector<std::uint64_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        const IBookmarkComparator& comparator = GetBookmarkComparator();
        const std::uint8_t* base = m_bookmarks.data();
        const std::uint16_t size = m_bookmarkSize;
        std::stable_sort(order.begin(), order.end(), [&](std::uint64_t in_left, std::uint64_t in_right) {
            return comparator.Compare(base + (in_left * size), 0, base + (in_right * size), 0) < 0;
        });
        std::vector<std::uint8_t> sorted;
        sorted.reserve(m_bookmarks.size());
        for (const std::uint64_t row : order)
        {
            sorted.insert(sorted.end(), base + (row * size), base + ((row + 1) * size));
        }
        m_bookmarks.swap(sorted);
    }

    // ---- ETBookmarkSourceSetOperation

    namespace
    {
        std::unique_ptr<ETBookmarkSource> SortedBookmarkInput(std::unique_ptr<ETBookmarkSource> in_source)
        {
            if (!in_source)
            {
                SETHROW_INVALID_ARG();
            }
            if (in_source->IsSorted())
            {
                return in_source;
            }
            return std::make_unique<ETSortedBookmarkSource>(std::move(in_source));
        }
    }

    ETBookmarkSourceSetOperation::ETBookmarkSourceSetOperation(
        std::unique_ptr<ETBookmarkSource> in_firstSource,
        std::unique_ptr<ETBookmarkSource> in_secondSource) :
        ETBookmarkSource(BookmarkComparatorOf(in_firstSource))
    {
        if (!in_secondSource ||
            (in_firstSource->GetBookmarkComparator().GetBookmarkSize() != in_secondSource->GetBookmarkComparator().GetBookmarkSize()))
        {
            SETHROW_INVALID_ARG();
        }
        m_firstSource = SortedBookmarkInput(std::move(in_firstSource));
        m_secondSource = SortedBookmarkInput(std::move(in_secondSource));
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

    bool ETBookmarkSourceSetOperation::Reset()
    {
        const bool firstChanged = m_firstSource->Reset();
        m_firstHasBookmark = m_firstSource->MoveNext();
        const bool secondChanged = m_secondSource->Reset();
        m_secondHasBookmark = m_secondSource->MoveNext();
        ReturnBookmark(RETURNED_NONE);
        return firstChanged || secondChanged;
    }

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
        std::unique_ptr<ETBookmarkSource> in_secondSource) :
        ETBookmarkSourceSetOperation(std::move(in_firstSource), std::move(in_secondSource))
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

    bool ETBookmarkSourceIntersection::MoveNext()
    {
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
