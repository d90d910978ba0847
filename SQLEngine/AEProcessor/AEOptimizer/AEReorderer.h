#pragma once

#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AECrossJoin;
    class AENamedRelationalExpr;
    class AESelect;
    class AEStatement;
    class DSIExtDataEngineContext;

    /// Two different relations that a comparison of their columns connects, the one with the
    /// smaller reference name first. A pair is one pair of nodes: two tables of one name in
    /// two schemas are two relations, their names only decide the order.
    struct AEConditionPair
    {
        AENamedRelationalExpr* m_first = nullptr;
        AENamedRelationalExpr* m_second = nullptr;
        Support::kelvo_wstring m_firstName;
        Support::kelvo_wstring m_secondName;
    };

    /// Each pair of relations once, in the order of the names (first names, then second
    /// names; equal names keep the order in which the relations stand in the FROM list).
    using AEConditionPairs = std::vector<AEConditionPair>;

    /// The cross-join leaves of a FROM list, left to right.
    using AERelExprOrder = std::vector<AENamedRelationalExpr*>;

    /// Places the relations of a FROM list of three or more so that relations that the WHERE
    /// condition compares column to column stand next to each other, the largest connected
    /// group first; the next pass can then turn each comparison into the condition of a low
    /// inner join instead of filtering a product of unrelated relations. Only the leaves of
    /// the cross-join tree change places, never its shape; the order depends only on the
    /// join graph and on the relations' names.
    class AEReorderer
    {
    public:
        /// The context is borrowed and not consulted.
        explicit AEReorderer(DSIExtDataEngineContext* in_context);

        virtual ~AEReorderer() = default;

        /// Reorders under every selection of the statement, in sub-queries too. A null
        /// statement is an assertion failure.
        virtual void Optimize(AEStatement* io_node);

        /// The pairs of relations that comparisons anywhere in the condition connect (under
        /// OR and NOT too; value expressions and sub-queries are not looked into).
        static AEConditionPairs ConditionsOnRelExpr(AEBooleanExpr* in_condition);

        /// The cross-join leaves under in_crossJoin up to the first one that is not a named
        /// relation, and the order they are to take.
        static void BuildRelExprOrder(
            AECrossJoin* in_crossJoin,
            const AEConditionPairs& in_pairs,
            AERelExprOrder& out_oldOrder,
            AERelExprOrder& out_newOrder);

        /// Puts the i-th relation of in_newOrder in the place of the i-th of in_oldOrder. Both
        /// lists hold the same relations, each a cross join's operand; everything is checked
        /// before the first relation moves.
        static void Reorder(const AERelExprOrder& in_oldOrder, const AERelExprOrder& in_newOrder);

    private:
        static void ReorderExpressions(AESelect* in_select);

        DSIExtDataEngineContext* m_context;
    };
}
