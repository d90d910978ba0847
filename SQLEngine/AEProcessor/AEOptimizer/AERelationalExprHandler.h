#pragma once

#include <cstddef>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class PassdownHandlerFactory;

    /// The most nodes that copies of common-table-expression definitions may add to one
    /// relational tree. Every reference copies its definition, so a chain of definitions each
    /// reading the one before twice doubles at every step; past this the statement is refused
    /// ("MaxTablesInSelectExceeded") instead of exhausting memory.
    inline constexpr std::size_t AE_MAX_CTE_COPY_NODES = 100000;

    /// Operation pass-down over one relational subtree. The walk goes from the leaves up:
    /// sub-queries inside a node's own expressions, then its operands, each by a fresh
    /// handler; only when the operands have become data-engine tables is the node's own
    /// operation offered to the data engine through the factory's handlers. An accepted
    /// operation's subtree is replaced by a table over the data engine's result. Without a
    /// factory nothing is offered, but references to common table expressions become copies
    /// of their definitions, a WITH scope whose query became a table is replaced by it, and a
    /// derived table over a table is replaced by the table.
    class AERelationalExprHandler : public AENodeVisitor
    {
    public:
        /// The factory is borrowed and may be null.
        explicit AERelationalExprHandler(PassdownHandlerFactory* in_factory);

        ~AERelationalExprHandler() override;

        /// Works on io_queryOp (not null: assertion). Null: the node stays (nodes below it may
        /// have changed in place). Otherwise the replacement of io_queryOp, which the caller
        /// puts in its place and deletes.
        AERelationalExprPtr Passdown(AERelationalExpr* io_queryOp);

        void VisitAggregate(AEAggregate* io_node) override;
        void VisitCommonTableExpr(AECommonTableExpr* io_node) override;
        void VisitCommonTableExprScope(AECommonTableExprScope* io_node) override;
        void VisitCrossJoin(AECrossJoin* io_node) override;
        void VisitDistinct(AEDistinct* io_node) override;
        void VisitExcept(AEExcept* io_node) override;
        void VisitIntersect(AEIntersect* io_node) override;
        void VisitJoin(AEJoin* io_node) override;
        void VisitPivot(AEPivot* io_node) override;
        void VisitProject(AEProject* io_node) override;
        void VisitSelect(AESelect* io_node) override;
        void VisitSubQuery(AESubQuery* io_node) override;
        void VisitTable(AETable* io_node) override;
        void VisitTableConstructor(AETableConstructor* io_node) override;
        void VisitTop(AETop* io_node) override;
        void VisitTopNSort(AETopNSort* io_node) override;
        void VisitUnion(AEUnion* io_node) override;
        void VisitNativeRelationalExpr(AENativeRelationalExpr* io_node) override;
        void VisitSort(AESort* io_node) override;
        void VisitInsertionTable(AEInsertionTable* io_node) override;
        void VisitUnpivot(AEUnpivot* io_node) override;

        /// The table that replaces an accepted aggregation: over in_table, with the grouping
        /// expressions' names first when the operand table carried names of its own. Takes the
        /// operand out of io_node and stores the table as the result.
        void CreateAggregateTable(AEAggregate* io_node, const Support::SharedPtr<DSIExtResultSet>& in_table);

    private:
        struct CopyBudget
        {
            std::size_t m_nodesCopied = 0;
        };

        AERelationalExprHandler(PassdownHandlerFactory* in_factory, CopyBudget* in_budget);

        /// A fresh handler with this one's factory (or none) and copy budget on in_node.
        AERelationalExprPtr PassdownChild(AERelationalExpr* in_node, PassdownHandlerFactory* in_factory);

        /// The single operand passed down; whether it is a table (or a dummy table) now.
        template <typename TNode>
        bool PassdownOperand(TNode* in_node, PassdownHandlerFactory* in_factory);

        /// Both operands passed down; whether both are tables now.
        bool PassdownOperands(AERelationalExpr* io_node);

        PassdownHandlerFactory* m_factory;
        CopyBudget m_ownBudget;
        CopyBudget* m_budget;
        AERelationalExprPtr m_result;
    };

    /// Offers every sub-query found inside the expression subtree under in_node (derived
    /// tables of predicates and value sub-queries); an uncorrelated one with the factory, a
    /// correlated one without. Other nodes are only walked through.
    void PassdownSubQueries(AENode* in_node, PassdownHandlerFactory* in_factory);
}
