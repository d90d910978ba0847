/*
 * Hands filters and a wanted row order down to the operators of a child subtree, and carries the
 * relations that subtree depends on back up. A container gathers borrowed filter and sort
 * pointers, while a dependency climbs the parent chain until a container already knows the
 * relation. The sort object compares a reported order with the requested one from the first key on
 * and keeps its own copy of an accepted report, which later decides whether the request counts as
 * met.
 */
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/ETPushDownSort.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    void IPushDownContainer::AddSubtreeDependencies(const std::set<AERelationalExpr*>& in_relations)
    {
        for (AERelationalExpr* relation : in_relations)
        {
            KELVO_ASSERT(relation);
            AddSubtreeDependency(relation);
        }
    }

    ETPushDownContainer::ETPushDownContainer(IPushDownContainer* in_parent) : m_parent(in_parent)
    {
    }

    ETPushDownContainer::ETPushDownContainer(
        IPushDownContainer* in_parent,
        const std::set<AERelationalExpr*>& in_innerRelations) :
        m_parent(in_parent),
        m_innerRelations(in_innerRelations)
    {
    }

    ETPushDownContainer::~ETPushDownContainer() = default;

    void ETPushDownContainer::AddFilter(ETPushDownFilter* in_filter)
    {
        if (nullptr == in_filter)
        {
            SETHROW_INVALID_ARG();
        }
        m_filters.push_back(in_filter);
    }

    void ETPushDownContainer::AddFilters(const std::vector<ETPushDownFilter*>& in_filters)
    {
        for (ETPushDownFilter* filter : in_filters)
        {
            KELVO_ASSERT(filter);
            AddFilter(filter);
        }
    }

    void ETPushDownContainer::SetSort(ETPushDownSort* in_sort)
    {
        if (nullptr == in_sort)
        {
            SETHROW_INVALID_ARG();
        }
        if (nullptr != m_sort)
        {
            SETHROW_INVALID_OPR("SetSort");
        }
        m_sort = in_sort;
    }

    void ETPushDownContainer::AddSubtreeDependency(AERelationalExpr* in_relation)
    {
        if (nullptr == in_relation)
        {
            SETHROW_INVALID_ARG();
        }
        // Either hit ends the climb. A relation already recorded here was passed to the parent
        // when it was first inserted, so the ancestors need not hear of it again.
        if (m_innerRelations.contains(in_relation) || m_subtreeDependencies.contains(in_relation))
        {
            return;
        }
        m_subtreeDependencies.insert(in_relation);
        if (nullptr != m_parent)
        {
            m_parent->AddSubtreeDependency(in_relation);
        }
    }

    ETPushDownFilter::ETPushDownFilter(AEBooleanExpr* in_filter) : m_filter(in_filter)
    {
        if (nullptr == in_filter)
        {
            SETHROW_INVALID_ARG();
        }
    }

    bool IsSortPrefix(const ETSortSpecs& in_prefix, const ETSortSpecs& in_list)
    {
        // Comparing the sizes first keeps in_list[i] in range below. Keys (a, b) are a prefix of
        // (a, b, c), but not of (a) or (b, a).
        if (in_prefix.size() > in_list.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < in_prefix.size(); ++i)
        {
            if (!(in_prefix[i] == in_list[i]))
            {
                return false;
            }
        }
        return true;
    }

    ETPushDownSort::ETPushDownSort(ETSortSpecs in_requestedSort, bool in_optionFlag, bool in_acceptsPartialSort) :
        m_requestedSort(std::move(in_requestedSort)),
        m_optionFlag(in_optionFlag),
        m_acceptsPartialSort(in_acceptsPartialSort)
    {
        if (m_requestedSort.empty())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETPushDownSort::~ETPushDownSort() = default;

    bool ETPushDownSort::GetRowLimit(std::int64_t& out_rowLimit) const
    {
        // Without a limit the caller's variable is left as it was, so it may be read only after a
        // true result.
        if (m_hasRowLimit)
        {
            out_rowLimit = m_rowLimit;
        }
        return m_hasRowLimit;
    }

    void ETPushDownSort::SetPushedDownSort(const ETSortSpecs& in_sort)
    {
        if (m_pushedDownSort)
        {
            SETHROW_INVALID_OPR("SetPushedDownSort");
        }
        if (in_sort.empty())
        {
            SETHROW_INVALID_ARG();
        }
        // For a request of (a, b), a report of (a, c) raises here unless partial sorts are
        // accepted. With that flag it passes, because the check below compares only the first key.
        if (!m_acceptsPartialSort && !IsSortPrefix(m_requestedSort, in_sort))
        {
            SETHROW_INVALID_ARG();
        }
        if (!(in_sort.front() == m_requestedSort.front()))
        {
            SETHROW_INVALID_ARG();
        }
        m_pushedDownSort = std::make_unique<ETSortSpecs>(in_sort);
    }

    bool ETPushDownSort::IsSortPushedDown() const
    {
        // An accepted partial report is stored as well, so having a report is not enough: (a, c)
        // stored for a request of (a, b) still gives false.
        return m_pushedDownSort && IsSortPrefix(m_requestedSort, *m_pushedDownSort);
    }
}
