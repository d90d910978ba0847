#pragma once

#include <cstdint>

#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEColumn;
    class AENode;
    class AEQueryOperation;
    class AEQueryScope;
    class AESort;
    class AEValueExpr;
    class AEValueList;
    class ISupportedConversions;
    class PSParseNode;

    /// The predicate kind of LIKE in the operand checks: its parse-node kind.
    inline constexpr std::int32_t AE_PREDICATE_LIKE = PS_NT_LIKE;

    /// The predicate kind of comparisons, quantified comparisons and IN: one past every
    /// parse-node kind, so that it names no single kind of comparison.
    inline constexpr std::int32_t AE_PREDICATE_COMPARISON = PS_NT_COUNT_OF_KINDS;
    static_assert((74 == AE_PREDICATE_LIKE) && (177 == AE_PREDICATE_COMPARISON));

    /// The semantic checks of the tree that its nodes and builders call as they are made.
    /// Stateless; a failed check changes nothing. Walks are iterative, so deep expressions do
    /// not exhaust a small thread's stack.
    class AESemantics
    {
    public:
        /// A dynamic parameter standing alone in a grouping's output columns has no type to
        /// take: DynParamNotAllowed ("GROUP BY"). Other nodes pass.
        static void CanDynParamInferType(AENode* in_node);

        /// To which query an aggregate over in_argument belongs (null: the current one), and
        /// whether it may stand in the clause being built: AggrFunctionInOn,
        /// AggrFunctionInWhere, AggrFnAndSubQueryInGroupBy, AggrFunctionNotInSelListOrHaving;
        /// MultiColumnsInAggrFn for columns of two queries.
        static void CheckAggrFnColRefs(
            Support::SharedPtr<AEQueryScope>& out_scope,
            AEValueExpr* in_argument,
            const Support::SharedPtr<AEQueryScope>& in_currentScope);

        /// Judges one ORDER BY key against the select list: OrderByPositionNumberOutOfRange,
        /// InvalidOrderByColumn (qualified name), InvalidOrderByExpression.
        static void CheckSortKey(const AEValueList& in_selectList, const Support::SharedPtr<AEValueExpr>& in_sortKey);

        /// 1 for an aggregate, -1 for an expression over a column of the grouped query outside
        /// any aggregate, 0 otherwise; NonGroupingColInSelList (the column's qualified name)
        /// when both meet. io_column is the last grouped column met.
        static int DetermineExprType(AEValueExpr* in_expr, const Support::SharedPtr<AEQueryScope>& in_groupScope, AEColumn*& io_column);

        /// Whether the subtree holds an aggregate function or a subquery; false for null.
        static bool ContainsAggrOrSubQuery(AENode* in_node);

        /// The one scope the expression's column references resolve in (subqueries not
        /// entered); null without columns, and null (or MultiColumnsInAggrFn with
        /// in_throwIfSeveral) for columns of two scopes.
        static void FindUniqueQueryScope(
            Support::SharedPtr<AEQueryScope>& out_scope,
            AENode* in_expr,
            bool in_throwIfSeveral);

        /// Refuses a parameter marker in a GROUP BY or ORDER BY list: DynParamNotAllowed with
        /// the clause name.
        static void RejectDynParamsInList(PSParseNode* in_list, const Support::kelvo_wstring& in_clauseName);

        /// LOBInOrderByOrGroupBy for a LONGVARBINARY value.
        static void RejectLongVarBinInValExpr(const AEValueExpr* in_expr);

        /// MultiExprsInSubQuery unless the subquery has exactly one column;
        /// SEInvalidArgumentException for a node that is no subquery.
        static void RejectSQWithMultiExprs(AENode* in_sqNode);

        /// Refuses operand types a predicate cannot compare: LIKE (code 74) needs character
        /// types on both sides (LikePredicateRequiresCharTypes); no predicate compares binary
        /// values (CompareBinaryTypesNotSupported).
        static void ValidatePredicateOperands(std::int16_t in_leftType, std::int16_t in_rightType, std::int32_t in_predicateCode);

        /// InvalidNumberColumnsSet (operation name) for lists of two widths;
        /// IncompatibleSetColumnTypes (operation, left and right type names) for a pair the
        /// engine cannot convert.
        static void ValidateSetOpSelLists(
            ISupportedConversions& in_conversions,
            const AEQueryOperation& in_left,
            const AEQueryOperation& in_right,
            const Support::kelvo_wstring& in_nonJoinType);

        /// OrderByPositionNumberOutOfRange for a key past the operand's columns.
        static void ValidateSortNode(const AESort& in_sort);
    };
}
