#pragma once

#include <set>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AERelationalExpr;
    class ETPushDownFilter;
    class ETPushDownSort;

    /// What an operator's building operation offers to the operators below it while a
    /// relational tree is materialized: filter conjuncts, at most one sort, and the outer
    /// relations the accepted filters depend on. It owns none of them.
    class IPushDownContainer
    {
    public:
        virtual ~IPushDownContainer() = default;

        /// Records a relation the subtree depends on (see ETPushDownContainer).
        virtual void AddSubtreeDependency(AERelationalExpr* in_relation) = 0;

        virtual const std::vector<ETPushDownFilter*>& GetFilters() const = 0;

        /// The offered sort, or null.
        virtual ETPushDownSort* GetSort() const = 0;

        virtual const std::set<AERelationalExpr*>& GetSubtreeDependencies() const = 0;

        /// AddSubtreeDependency for each element; a null element is an assertion failure.
        void AddSubtreeDependencies(const std::set<AERelationalExpr*>& in_relations);
    };
}
