#pragma once

#include <cstddef>
#include <set>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AENamedRelationalExpr;
    class AENode;
    class AERelationalExpr;
    class AEStatement;
    class DSIExtDataEngineContext;
    class PushDownInfo;

    /// The relations a filter reads; membership only (the set is ordered by address).
    using AERelExprSet = std::set<AENamedRelationalExpr*>;

    /// What one join tells about a filter: where the relations it reads lie.
    struct JoinNodeInfo
    {
        /// The join or cross join looked at.
        AERelationalExpr* m_join = nullptr;

        /// The left operand holds a relation the filter reads.
        bool m_isLeftReferenced = false;

        /// Likewise the right operand.
        bool m_isRightReferenced = false;

        /// True while (and when the answer came from) the left operand.
        bool m_isExaminingLeft = false;

        /// The filter is part of an outer join's ON condition.
        bool m_isJoinCondition = false;

        /// The filter's relations not found yet.
        AERelExprSet m_remaining;
    };

    /// Moves every condition of a query (WHERE, HAVING, ON), split at its ANDs, to the lowest
    /// node where all the relations it reads are present and where the move keeps the meaning
    /// of outer joins: onto a table, below a join, into a join's condition. A filter that
    /// cannot move stays and is marked; joins and selections left with an always-true
    /// condition are simplified afterwards. Each query block keeps its own filters.
    class AEFilterOptimizer
    {
    public:
        /// Both are borrowed; in_pdInfo is handed to every placement and must not be null.
        AEFilterOptimizer(DSIExtDataEngineContext* in_context, PushDownInfo* in_pdInfo);

        virtual ~AEFilterOptimizer() = default;

        /// A null statement is an assertion failure.
        virtual void Optimize(AEStatement* io_node);

    private:
        /// Places the filters of the query block under in_start; sub-queries met are queued
        /// in io_pending as blocks of their own.
        void DoOptimize(AENode* in_start, std::vector<AENode*>& io_pending);

        /// Places each conjunct of in_filter in turn; the count of conjuncts moved (none: the
        /// tree changed only in its marks).
        std::size_t PushDownAnd(AEBooleanExpr* in_filter, bool in_isJoinCondition);

        /// The relation (or the block's root, or the value sub-query) whose condition holds the
        /// filter: its nearest ancestor that is not a condition.
        AENode* FindHolder(const AEBooleanExpr* in_filter) const;

        /// Finds the lowest place for one filter under in_holder (what FindHolder gives for it)
        /// and moves it there (true), or marks it to stay (false).
        bool DoPushDownFilter(AEBooleanExpr* in_filter, bool in_isJoinCondition, AENode* in_holder);

        /// Whether the filter's relations all lie in one operand the filter may enter, or
        /// (inner and cross joins) together in both.
        static bool ProcessJoinNode(JoinNodeInfo& io_record);

        /// The relations of this block the filter reads. A filter holding a correlated
        /// sub-query sets io_isPinned: it is not moved.
        static AERelExprSet ExtractRelExprsFromExpr(AEBooleanExpr* in_filter, bool& io_isPinned);

        /// Drops from the record the relations found in the operand; true when something was
        /// found or nothing remains.
        static bool RemoveReferencedRelations(JoinNodeInfo& io_record, AERelationalExpr* in_toCheckAndDeref);

        /// Inner joins on TRUE become cross joins, selections on TRUE go, a selection over a
        /// cross join becomes an inner join.
        static void RemoveTrivialConditions(AEStatement* in_statement);

        AENode* m_root = nullptr;
        std::set<AENode*> m_processedSubQueries;
        DSIExtDataEngineContext* m_context;
        PushDownInfo* m_pdInfo;
    };

    /// Marks the filter and, through AND, OR and NOT, every condition below it as placed.
    /// Null: assertion failure.
    void SetFilterOptimized(AEBooleanExpr* in_node);

    /// An AEJoin or AECrossJoin (null: assertion failure).
    bool IsJoin(const AENode* in_node);

    /// A relation a query refers to by name (null: assertion failure).
    bool IsNamedRelationalExpr(const AENode* in_node);
}
