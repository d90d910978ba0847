#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class DSIExtDataEngineContext;
    class AEQueryScope;
    class AEValueExprBuilder;
    class AEValueList;
    class PSParseNode;

    // The predicate builders: each turns one predicate node into its condition in the scope.
    // Operands are built in the order written, so naming errors come in that order. Every
    // value operand is prepared for where the condition stands (see
    // PrepareConditionValue). A malformed node is SEInvalidParseTreeException; a node of
    // another kind given to the BETWEEN, IN or LIKE builder is SEInvalidOperationException.
    // Subqueries are built in a scope of their own under the given one.

    /// A value of a condition as the query level reads it: outer references of a subquery
    /// rewritten for a grouped enclosing query, and in a HAVING clause the value re-expressed
    /// over the aggregation's output.
    AEValueExprPtr PrepareConditionValue(const AEValueExprPtr& in_value, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// The values of a built row, each prepared as PrepareConditionValue does.
    std::unique_ptr<AEValueList> PrepareConditionRow(const AEValueList& in_row, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// One row of values, (a, b) or a single value, built and prepared value by value.
    std::unique_ptr<AEValueList> BuildConditionRow(const PSParseNode& in_row, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// x BETWEEN low AND high as (x >= low) AND (x <= high); NOT BETWEEN as (x < low) OR
    /// (x > high), comparisons that compare fixed-length text exactly (never blank-padded).
    /// The tested row is built once: the second comparison reads a copy, so a parameter in it
    /// is one parameter.
    class AEBetweenPredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// One of the six comparisons of two rows.
    class AEComparisonPredicateBuilder
    {
    public:
        /// io_values is the value builder of the condition's scope, shared by the rows of
        /// every comparison of the condition.
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope, AEValueExprBuilder& io_values);
    };

    /// EXISTS over a subquery of any width.
    class AEExistsPredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// value IN (list) or IN (subquery of one column, else MultiExprsInSubQuery); NOT IN is
    /// a NOT over it. The tested row must be one value: a wider row is
    /// RowConstructorNotSupported, as the predicate compares single values.
    /// Which values other than truth values a value standing as a condition may be, as the
    /// server reads each place: a whole WHERE, ON or CASE WHEN condition takes truth values
    /// only; an operand of NOT, AND or OR (anywhere) takes a text too, cast to a truth value;
    /// the whole condition of a HAVING clause takes a number as well.
    enum class AEConditionValue
    {
        TRUTH_ONLY,
        TEXT_CAST,
        TEXT_OR_NUMBER_CAST
    };

    /// A truth value standing as a condition (WHERE b, NOT b, CASE WHEN b): the value is
    /// TRUE, so a NULL is unknown, as the server reads it. A value of another type than BIT
    /// (or a bare NULL) is SE_ERR_INCOMP_TYPE_IN_PREDICATE, but where in_takes allows it a
    /// text is read as its cast to a truth value ('true', 'no', '1'; other text is an invalid
    /// cast when it is read) and a number is true unless zero.
    class AEValueConditionBuilder
    {
    public:
        static AEBooleanExprPtr Build(
            PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AEConditionValue in_takes = AEConditionValue::TRUTH_ONLY);
    };

    /// After a statement is built: the refusal of a LIKE predicate whose literal pattern the
    /// server refuses (listed in in_context as it was built), unless the server's folding of
    /// constant conditions drops the predicate (1 = 0 AND s LIKE 'a\\', a WHEN that is FALSE);
    /// the list is emptied.
    void RaiseRefusedLikePatterns(const AENode& in_root, DSIExtDataEngineContext& in_context);

    class AEInPredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// match LIKE pattern [ESCAPE character]; NOT LIKE is a NOT over it.
    class AELikePredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// row IS NULL; IS NOT NULL is a NOT over it.
    class AENullPredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };

    /// row op ALL / ANY (subquery of one column, else MultiExprsInSubQuery).
    class AEQuantifiedComparisonPredicateBuilder
    {
    public:
        static AEBooleanExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
