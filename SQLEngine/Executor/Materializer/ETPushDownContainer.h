#pragma once

#include <set>
#include <vector>

#include "SQLEngine/Executor/Materializer/IPushDownContainer.h"

namespace Kelvo::SQLEngine
{
    /// The push-down container of one child subtree, living on the stack of the building
    /// operation that materializes the child. Dependencies rise through the enclosing
    /// containers until one whose inner relations hold the relation (a join's container).
    class ETPushDownContainer : public IPushDownContainer
    {
    public:
        /// The parent (borrowed) may be null at the top.
        explicit ETPushDownContainer(IPushDownContainer* in_parent);

        /// With the relations found inside the subtree (a join's two inputs), whose
        /// dependencies are satisfied inside it.
        ETPushDownContainer(IPushDownContainer* in_parent, const std::set<AERelationalExpr*>& in_innerRelations);

        ~ETPushDownContainer() override;

        /// SEInvalidArgumentException for null; the same filter may be offered twice.
        void AddFilter(ETPushDownFilter* in_filter);

        /// AddFilter for each element; a null element is an assertion failure.
        void AddFilters(const std::vector<ETPushDownFilter*>& in_filters);

        /// SEInvalidArgumentException for null; SEInvalidOperationException ("SetSort") for a
        /// second sort.
        void SetSort(ETPushDownSort* in_sort);

        /// SEInvalidArgumentException for null. A relation of the subtree itself is ignored;
        /// any other is recorded once here and passed to the parent.
        void AddSubtreeDependency(AERelationalExpr* in_relation) override;

        const std::vector<ETPushDownFilter*>& GetFilters() const override
        {
            return m_filters;
        }

        ETPushDownSort* GetSort() const override
        {
            return m_sort;
        }

        const std::set<AERelationalExpr*>& GetSubtreeDependencies() const override
        {
            return m_subtreeDependencies;
        }

    private:
        IPushDownContainer* m_parent;
        std::vector<ETPushDownFilter*> m_filters;
        ETPushDownSort* m_sort = nullptr;
        std::set<AERelationalExpr*> m_subtreeDependencies;
        std::set<AERelationalExpr*> m_innerRelations;
    };
}
