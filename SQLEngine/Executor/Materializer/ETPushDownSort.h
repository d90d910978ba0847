#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"

namespace Kelvo::SQLEngine
{
    /// One sort key: an output column of the relation being sorted and its direction.
    using ETSortSpec = DSIExtSortSpec;
    using ETSortSpecs = std::vector<ETSortSpec>;

    /// Whether in_prefix has no more keys than in_list and agrees with it key by key (an empty
    /// list is a prefix of every list).
    bool IsSortPrefix(const ETSortSpecs& in_prefix, const ETSortSpecs& in_list);

    /// A required row order offered to the operators below. A receiver that delivers its
    /// rows in an order reports it with SetPushedDownSort; the request is satisfied when the
    /// requested order is a prefix of the delivered one.
    class ETPushDownSort
    {
    public:
        /// An empty requested sort raises SEInvalidArgumentException. The option flag is only
        /// kept; the partial-sort flag lets a receiver report an order that shares only the
        /// first key.
        ETPushDownSort(ETSortSpecs in_requestedSort, bool in_optionFlag, bool in_acceptsPartialSort);

        virtual ~ETPushDownSort();

        virtual bool AcceptsPartialSort() const
        {
            return m_acceptsPartialSort;
        }

        virtual bool GetOptionFlag() const
        {
            return m_optionFlag;
        }

        /// The reported order, or null.
        virtual const ETSortSpecs* GetPushedDownSort() const
        {
            return m_pushedDownSort.get();
        }

        virtual const ETSortSpecs& GetRequestedSort() const
        {
            return m_requestedSort;
        }

        /// False without a limit; else writes it.
        virtual bool GetRowLimit(std::int64_t& out_rowLimit) const;

        /// Records the order a receiver delivers. A second report raises
        /// SEInvalidOperationException ("SetPushedDownSort"); an empty order, an order whose
        /// first key differs from the request's, or (without the partial-sort flag) an order
        /// the request is not a prefix of raises SEInvalidArgumentException. Nothing changes
        /// when it raises.
        virtual void SetPushedDownSort(const ETSortSpecs& in_sort);

        /// A reported order of which the request is a prefix.
        virtual bool IsSortPushedDown() const;

    private:
        ETSortSpecs m_requestedSort;
        std::unique_ptr<ETSortSpecs> m_pushedDownSort;
        bool m_optionFlag;
        bool m_acceptsPartialSort;
        bool m_hasRowLimit = false;
        std::int64_t m_rowLimit = -1;
    };
}
