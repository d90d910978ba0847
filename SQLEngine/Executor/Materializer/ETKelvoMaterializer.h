#pragma once

#include <memory>
#include <unordered_map>

#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"

// The kinds the engine's materializer does not build yet: X(operation, visit, AE class).
// Every kind is built now; the lists stay for a kind the algebra gains later.
#define ET_KELVO_UNBUILT_RELATIONAL_KINDS(X)
#define ET_KELVO_UNBUILT_BOOLEAN_KINDS(X)
#define ET_KELVO_UNBUILT_VALUE_KINDS(X)

namespace Kelvo::SQLEngine
{
    /// The engine's default materializer: turns algebraic trees into execution trees for the
    /// executor whose context it holds.
    class ETKelvoMaterializer : public ETMaterializer
    {
    public:
        explicit ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        ~ETKelvoMaterializer() override;

        /// The native query of the node over its parameter values, each converted to its
        /// parameter's type (an empty list without parameters); under an ETRelationalConvert
        /// to the types the data engine reports when the query's column types differ from
        /// the node's. A null node is an assertion failure "in_node".
        std::unique_ptr<ETRelationalExpr> MaterializeNativeRelationalExpr(
            AENativeRelationalExpr* in_node,
            IPushDownContainer* in_container) override;

        /// The call of the node's procedure over its materialized arguments (an empty list
        /// without arguments). A null node is an assertion failure "in_node".
        std::unique_ptr<ETProcedure> MaterializeProcedure(AEProcedure* in_node) override;

        /// The execution joins (ETJoinMaterializer).
        std::unique_ptr<ETRelationalExpr> MaterializeJoin(AEJoin* in_node, IPushDownContainer* in_container) override;
        std::unique_ptr<ETRelationalExpr> MaterializeCrossJoin(AECrossJoin* in_node, IPushDownContainer* in_container) override;

        /// The table's reading node (ETTableMaterializer).
        std::unique_ptr<ETRelationalExpr> MaterializeTable(AETable* in_node, IPushDownContainer* in_container) override;

        ETBooleanExprPtr MaterializeBooleanTrue(AEBooleanTrue* in_node) override;

        ETValueExprPtr MaterializeNull(AENull* in_node) override;

        /// EXCEPT and INTERSECT run only where the optimizer hands them to the data engine:
        /// here they refuse (SEInvalidOperationException naming the operation).
        std::unique_ptr<ETRelationalExpr> MaterializeExcept(AEExcept* in_node, IPushDownContainer* in_container) override;
        std::unique_ptr<ETRelationalExpr> MaterializeIntersect(AEIntersect* in_node, IPushDownContainer* in_container) override;

        /// The filter over its operand, keeping only the conjuncts no operator below took
        /// over; the operand alone when all were. The caller's filters and sort are offered
        /// further down with the condition's conjuncts.
        std::unique_ptr<ETRelationalExpr> MaterializeSelect(AESelect* in_node, IPushDownContainer* in_container) override;

        /// The select list over its operand; the caller's filters, not its sort, are offered
        /// to the operand.
        std::unique_ptr<ETRelationalExpr> MaterializeProject(AEProject* in_node, IPushDownContainer* in_container) override;

        /// A subquery that reads its enclosing query, is pinned by its kind or depends on
        /// relations outside it is re-evaluated (ETSubQuery); any other is read once and
        /// cached (ETRelationalCache). The caller's filters and sort are offered inside.
        std::unique_ptr<ETRelationalExpr> MaterializeSubQuery(AESubQuery* in_node, IPushDownContainer* in_container) override;

        /// EXISTS over its query; a bare table is cached, as it is read once per row. A
        /// subquery that MaterializeSubQuery would cache is not: whether it has a row is read
        /// once as the predicate opens, and no value of its rows is computed (the server
        /// ignores an EXISTS subquery's select list too).
        ETBooleanExprPtr MaterializeExistsPredicate(AEExistsPredicate* in_node) override;

        ETBooleanExprPtr MaterializeAnd(AEAnd* in_node) override;
        ETBooleanExprPtr MaterializeOr(AEOr* in_node) override;
        ETBooleanExprPtr MaterializeNot(AENot* in_node) override;

        /// x LIKE p [ESCAPE e], each operand converted to the predicate's type; matched under
        /// the compared type's collation, byte by byte when it names none.
        ETBooleanExprPtr MaterializeLikePredicate(AELikePredicate* in_node) override;

        /// IS NULL over the predicate's single operand; another number of operands is an
        /// invalid tree (AE_EK_INVALID_AET).
        ETBooleanExprPtr MaterializeNullPredicate(AENullPredicate* in_node) override;

        ETValueExprPtr MaterializeBooleanValue(AEBooleanValueExpr* in_node) override;

        /// A reference to the column of its relation's execution node; a relation not
        /// materialized yet is a logic error.
        ETValueExprPtr MaterializeColumn(AEColumn* in_node) override;
        ETValueExprPtr MaterializeProxyColumn(AEProxyColumn* in_node) override;

        /// Custom aggregates cannot run in the engine: "CustomSetFnNotSupported" naming the
        /// function.
        ETValueExprPtr MaterializeCustomAggregateFn(AECustomAggregateFn* in_node) override;

        /// GROUP BY and aggregates over a whole input (ETAggregateMaterializer).
        std::unique_ptr<ETRelationalExpr> MaterializeAggregate(AEAggregate* in_node, IPushDownContainer* in_container) override;

        /// COUNT, SUM, AVG, VAR and STDDEV with DISTINCT keep the values they saw; every other
        /// aggregate (MAX and MIN with DISTINCT too) is folded into a fixed state.
        ETValueExprPtr MaterializeAggrFunction(AEAggrFunction* in_node) override;
        ETValueExprPtr MaterializeCountStarAggrFunction(AECountStarAggrFunction* in_node) override;

        ETValueExprPtr MaterializeDefault(AEDefault* in_node) override;
        ETValueExprPtr MaterializeLiteral(AELiteral* in_node) override;
        ETValueExprPtr MaterializeIntervalLiteral(AEIntervalLiteral* in_node) override;

        /// DEFAULT for the parameter index -1; otherwise a parameter over the statement's one
        /// data object for that parameter, shared by every reference to it.
        ETValueExprPtr MaterializeParameter(AEParameter* in_node) override;

        /// The typed arithmetic nodes (ETArithmeticExprMaterializer).
        ETValueExprPtr MaterializeAdd(AEAdd* in_node) override;
        ETValueExprPtr MaterializeSubtract(AESubtract* in_node) override;
        ETValueExprPtr MaterializeMultiply(AEMultiply* in_node) override;
        ETValueExprPtr MaterializeDivide(AEDivide* in_node) override;
        ETValueExprPtr MaterializeNegate(AENegate* in_node) override;

        /// The typed comparisons (ETComparisonMaterializer).
        ETBooleanExprPtr MaterializeComparison(AEComparison* in_node) override;
        ETBooleanExprPtr MaterializeInPredicate(AEInPredicate* in_node) override;
        ETBooleanExprPtr MaterializeQuantifiedComparison(AEQuantifiedComparison* in_node) override;

        /// The scalar subquery over its query, built separately with no outer filter offered
        /// to it; a correlated one in a memory scope of its own, whose data the node owns.
        ETValueExprPtr MaterializeValueSubQuery(AEValueSubQuery* in_node) override;

        /// CONVERT and CAST: the argument itself when it already has the target's type code
        /// (and, with a third argument, its length), else its conversion. Any other function:
        /// the factory's node over the arguments converted to the types the function expects.
        ETValueExprPtr MaterializeScalarFn(AEScalarFn* in_node) override;

        /// CASE WHEN ... [ELSE e] END, every result and the ELSE value converted to the CASE's
        /// type.
        ETValueExprPtr MaterializeSearchedCase(AESearchedCase* in_node) override;
        ETValueExprPtr MaterializeSearchedWhenClause(AESearchedWhenClause* in_node) override;
        /// A condition's read of a value of its CASE: the one computation of that value (its
        /// own, where the CASE did not build the value for its conditions).
        ETValueExprPtr MaterializeCaseValueRef(AECaseValueRef* in_node) override;

        /// ORDER BY: the operand sorted by the node's keys (a repeated column keeps its first
        /// key), unless a sort below already delivers that order; the caller's filters are
        /// offered below with the request.
        std::unique_ptr<ETRelationalExpr> MaterializeSort(AESort* in_node, IPushDownContainer* in_container) override;

        /// SELECT DISTINCT: adjacent duplicates dropped from the operand sorted on all its
        /// columns, led by the order the caller asks for.
        std::unique_ptr<ETRelationalExpr> MaterializeDistinct(AEDistinct* in_node, IPushDownContainer* in_container) override;

        /// TOP n [PERCENT] / LIMIT: the caller's sort request passes to the operand; the count
        /// becomes DOUBLE for PERCENT, else BIGINT, as does a skip value.
        std::unique_ptr<ETRelationalExpr> MaterializeTop(AETop* in_node, IPushDownContainer* in_container) override;

        /// TOP over the operand sorted by the node's keys.
        std::unique_ptr<ETRelationalExpr> MaterializeTopNSort(AETopNSort* in_node, IPushDownContainer* in_container) override;

        /// UNION ALL: the left branch's rows, then the right's, each branch converted to the
        /// union's column types only where its own differ. UNION: the same, sorted on every
        /// column (led by the caller's order) with adjacent duplicates dropped.
        std::unique_ptr<ETRelationalExpr> MaterializeUnion(AEUnion* in_node, IPushDownContainer* in_container) override;

        /// One VALUES row: its values converted to the row's column types, DEFAULT and NULL
        /// left as they are.
        std::unique_ptr<ETRelationalExpr> MaterializeTableConstructor(AETableConstructor* in_node, IPushDownContainer* in_container) override;

        /// The rows of an INSERT, in order, each value converted to its column's type
        /// (DEFAULT and NULL left as they are). No rows or no columns: assertion failure.
        std::unique_ptr<ETRelationalExpr> MaterializeInsertionTable(AEInsertionTable* in_node, IPushDownContainer* in_container) override;

        /// CASE x WHEN v THEN r ... [ELSE e] END: every result and the ELSE value in the CASE's
        /// type, x and each v in the type they are compared in (a NULL v stays NULL). x is
        /// read once per row unless the WHEN values compare it in different types.
        ETValueExprPtr MaterializeSimpleCase(AESimpleCase* in_node) override;
        ETValueExprPtr MaterializeSimpleWhenClause(AESimpleWhenClause* in_node) override;

        /// The data engine's function over its arguments, each converted to the type the
        /// function expects; typed again from its arguments first unless a parameter is
        /// among them (the result factory types those once the parameter types are known).
        ETValueExprPtr MaterializeCustomScalarFn(AECustomScalarFn* in_node) override;

        /// A value the data engine computes from native text: the parameter values are
        /// handed to it bound and typed, never written into the text. An untyped parameter is
        /// refused (SEInvalidOperationException); a value the engine delivers in another type
        /// than declared is converted.
        ETValueExprPtr MaterializeNativeValue(AENativeValueExpr* in_node) override;

        /// UNPIVOT: one row per operand row and group (rows whose values are all NULL left
        /// out unless NULLs are included); operand columns read as values are delivered in
        /// their value column's type, alias names in their name column's.
        std::unique_ptr<ETRelationalExpr> MaterializeUnpivot(AEUnpivot* in_node) override;

        /// A query without FROM: one row of no columns.
        std::unique_ptr<ETRelationalExpr> MaterializeDummyTable(AEDummyTable* in_node, IPushDownContainer* in_container) override;

        /// A rename has no node of its own: its operand's.
        ETValueExprPtr MaterializeRename(AERename* in_node) override;

        // The other kinds are built by operations not written yet: each refuses with
        // SEInvalidOperationException naming itself.
#define ET_KELVO_UNBUILT_RELATIONAL(in_op, in_visit, in_class)                                   \
    std::unique_ptr<ETRelationalExpr> Materialize##in_op(in_class* in_node, IPushDownContainer* in_container) override;
        ET_KELVO_UNBUILT_RELATIONAL_KINDS(ET_KELVO_UNBUILT_RELATIONAL)
#undef ET_KELVO_UNBUILT_RELATIONAL


#define ET_KELVO_UNBUILT_BOOLEAN(in_op, in_visit, in_class) ETBooleanExprPtr Materialize##in_op(in_class* in_node) override;
        ET_KELVO_UNBUILT_BOOLEAN_KINDS(ET_KELVO_UNBUILT_BOOLEAN)
#undef ET_KELVO_UNBUILT_BOOLEAN

#define ET_KELVO_UNBUILT_VALUE(in_op, in_visit, in_class) ETValueExprPtr Materialize##in_op(in_class* in_node) override;
        ET_KELVO_UNBUILT_VALUE_KINDS(ET_KELVO_UNBUILT_VALUE)
#undef ET_KELVO_UNBUILT_VALUE

    private:
        /// MaterializeSubQuery; with !in_rowsRead (only whether there is a row matters), a
        /// subquery it would cache is its query alone.
        std::unique_ptr<ETRelationalExpr> MaterializeSubQueryOf(AESubQuery* in_node, IPushDownContainer* in_container, bool in_rowsRead);

        /// The value in_node gives (a WHEN result or an ELSE), converted to in_caseType; computed
        /// once per evaluation, and kept for the conditions that read it, when in_isRead.
        ETValueExprPtr MaterializeCaseResult(AEValueExpr* in_node, Support::SqlTypeMetadata* in_caseType, bool in_isRead);

        /// The values of searched CASEs being built that their conditions read.
        std::unordered_map<const AEValueExpr*, Support::SharedPtr<ETSharedCaseValue>> m_sharedCaseValues;

        /// The projections being built around the one being built: 0 for the statement's
        /// own SELECT lists (a UNION's branches too), more inside a derived table, a
        /// subquery or a condition.
        std::size_t m_enclosingProjects = 0;
    };
}
