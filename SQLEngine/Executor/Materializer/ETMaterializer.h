#pragma once

#include <memory>
#include <unordered_set>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class ILogger;
}

// The per-kind operations of the materializer: X(operation, visit, AE class). The relational
// ones take the caller's push-down container, except the two of the second list.
#define ET_MATERIALIZER_RELATIONAL_KINDS(X)                                                      \
    X(Aggregate, Aggregate, AEAggregate)                                                         \
    X(CrossJoin, CrossJoin, AECrossJoin)                                                         \
    X(Distinct, Distinct, AEDistinct)                                                            \
    X(DummyTable, DummyTable, AEDummyTable)                                                      \
    X(Except, Except, AEExcept)                                                                  \
    X(Intersect, Intersect, AEIntersect)                                                         \
    X(Join, Join, AEJoin)                                                                        \
    X(Project, Project, AEProject)                                                               \
    X(NativeRelationalExpr, NativeRelationalExpr, AENativeRelationalExpr)                        \
    X(Select, Select, AESelect)                                                                  \
    X(Sort, Sort, AESort)                                                                        \
    X(SubQuery, SubQuery, AESubQuery)                                                            \
    X(Table, Table, AETable)                                                                     \
    X(TableConstructor, TableConstructor, AETableConstructor)                                    \
    X(Top, Top, AETop)                                                                           \
    X(TopNSort, TopNSort, AETopNSort)                                                            \
    X(Union, Union, AEUnion)                                                                     \
    X(InsertionTable, InsertionTable, AEInsertionTable)

#define ET_MATERIALIZER_UNCONTAINED_RELATIONAL_KINDS(X)                                          \
    X(Unpivot, Unpivot, AEUnpivot)

#define ET_MATERIALIZER_BOOLEAN_KINDS(X)                                                         \
    X(And, And, AEAnd)                                                                           \
    X(BooleanTrue, BooleanTrue, AEBooleanTrue)                                                   \
    X(Comparison, Comparison, AEComparison)                                                      \
    X(ExistsPredicate, ExistsPredicate, AEExistsPredicate)                                       \
    X(InPredicate, InPredicate, AEInPredicate)                                                   \
    X(LikePredicate, LikePredicate, AELikePredicate)                                             \
    X(Not, Not, AENot)                                                                           \
    X(NullPredicate, NullPredicate, AENullPredicate)                                             \
    X(Or, Or, AEOr)                                                                              \
    X(QuantifiedComparison, QuantifiedComparison, AEQuantifiedComparison)

#define ET_MATERIALIZER_VALUE_KINDS(X)                                                           \
    X(BooleanValue, BooleanValue, AEBooleanValueExpr)                                            \
    X(NativeValue, NativeValueExpr, AENativeValueExpr)                                           \
    X(Add, Add, AEAdd)                                                                           \
    X(AggrFunction, AggrFunction, AEAggrFunction)                                                \
    X(Column, Column, AEColumn)                                                                  \
    X(CountStarAggrFunction, CountStarAggrFunction, AECountStarAggrFunction)                     \
    X(CustomAggregateFn, CustomAggregateFn, AECustomAggregateFn)                                 \
    X(CustomScalarFn, CustomScalarFn, AECustomScalarFn)                                          \
    X(Default, Default, AEDefault)                                                               \
    X(Divide, Divide, AEDivide)                                                                  \
    X(Literal, Literal, AELiteral)                                                               \
    X(IntervalLiteral, IntervalLiteral, AEIntervalLiteral)                                       \
    X(Multiply, Multiply, AEMultiply)                                                            \
    X(Negate, Negate, AENegate)                                                                  \
    X(Null, Null, AENull)                                                                        \
    X(Parameter, Parameter, AEParameter)                                                         \
    X(ProxyColumn, ProxyColumn, AEProxyColumn)                                                   \
    X(Rename, Rename, AERename)                                                                  \
    X(ScalarFn, ScalarFn, AEScalarFn)                                                            \
    X(SearchedCase, SearchedCase, AESearchedCase)                                                \
    X(SearchedWhenClause, SearchedWhenClause, AESearchedWhenClause)                              \
    X(CaseValueRef, CaseValueRef, AECaseValueRef)                                                \
    X(SimpleCase, SimpleCase, AESimpleCase)                                                      \
    X(SimpleWhenClause, SimpleWhenClause, AESimpleWhenClause)                                    \
    X(Subtract, Subtract, AESubtract)                                                            \
    X(ValueSubQuery, ValueSubQuery, AEValueSubQuery)

// The definition statements: X(entry, AE class).
#define ET_MATERIALIZER_DDL_STATEMENTS(X)                                                        \
    X(CreateIndex, AECreateIndex)                                                                \
    X(CreateTable, AECreateTable)                                                                \
    X(CreateTableAsSelect, AECreateTableAsSelect)                                                \
    X(DropIndex, AEDropIndex)                                                                    \
    X(DropTable, AEDropTable)

// The data-changing statements: X(entry, AE class).
#define ET_MATERIALIZER_DML_STATEMENTS(X)                                                        \
    X(Insert, AEInsert)                                                                          \
    X(InsertDefaults, AEInsertDefaults)                                                          \
    X(SearchedDelete, AESearchedDelete)                                                          \
    X(SearchedUpdate, AESearchedUpdate)                                                          \
    X(SearchedUpsert, AESearchedUpsert)                                                          \
    X(ModifiedRows, AEModifiedRows)

// The calls of data-engine procedures: X(entry, AE class).
#define ET_MATERIALIZER_CALL_STATEMENTS(X)                                                       \
    X(ProcedureCall, AEProcedureCall)

// Every statement entry but the query's.
#define ET_MATERIALIZER_STATEMENTS(X)                                                            \
    ET_MATERIALIZER_DDL_STATEMENTS(X)                                                            \
    ET_MATERIALIZER_DML_STATEMENTS(X)                                                            \
    ET_MATERIALIZER_CALL_STATEMENTS(X)

namespace Kelvo::SQLEngine
{
#define ET_MATERIALIZER_DECLARE_CLASS(in_op, in_visit, in_class) class in_class;
    ET_MATERIALIZER_RELATIONAL_KINDS(ET_MATERIALIZER_DECLARE_CLASS)
    ET_MATERIALIZER_UNCONTAINED_RELATIONAL_KINDS(ET_MATERIALIZER_DECLARE_CLASS)
    ET_MATERIALIZER_BOOLEAN_KINDS(ET_MATERIALIZER_DECLARE_CLASS)
    ET_MATERIALIZER_VALUE_KINDS(ET_MATERIALIZER_DECLARE_CLASS)
#undef ET_MATERIALIZER_DECLARE_CLASS
#define ET_MATERIALIZER_DECLARE_STATEMENT(in_entry, in_class) class in_class;
    ET_MATERIALIZER_STATEMENTS(ET_MATERIALIZER_DECLARE_STATEMENT)
#undef ET_MATERIALIZER_DECLARE_STATEMENT

    class AEBooleanExpr;
    class AEProcedure;
    class AESetClause;
    class AESetClauseList;
    class ETSetClause;
    class ETSetClauseList;
    class AEQuery;
    class AERelationalExpr;
    class AEStatement;
    class AEValueExpr;
    class AEValueList;
    class DSIExtExecutorContext;
    class DSIExtOperatorFunctorFactory;
    class ETMaterializerContext;
    class ETProcedure;
    class ETQuery;
    class ETRelationalExpr;
    class ETStatement;
    class IPushDownContainer;

    /// Turns optimized algebraic statements into execution statements for the executor whose
    /// context it holds. The entry points pick the per-kind operation through a short-lived
    /// visitor; the per-kind operations are the subclass's (the engine's own materializer, or
    /// a data engine's).
    class ETMaterializer
    {
    public:
        ETMaterializer(const ETMaterializer&) = delete;
        ETMaterializer& operator=(const ETMaterializer&) = delete;

        virtual ~ETMaterializer();

        /// The executor context of the prepared statement (never null).
        const Support::SharedPtr<DSIExtExecutorContext>& GetExecutorContext() const;

        /// The connection of the executing statement; every conversion node receives it.
        DSI::IConnection* GetConnection() const;

        /// The query executor's log.
        Support::ILogger* GetLog() const;

        /// The data engine's own operators for arithmetic and comparisons (never null once
        /// the engine is set up), read once at construction.
        DSIExtOperatorFunctorFactory* GetOperatorHook() const
        {
            return m_operatorHook;
        }

        /// The context of the materialization under way; null before the first one.
        ETMaterializerContext* GetMaterializerContext() const
        {
            return m_context.get();
        }

        /// Moves the other materializer's context into this one (this one's goes); no effect
        /// for this materializer itself.
        void TakeContextFrom(ETMaterializer& io_other);

        /// The execution statement of an optimized statement, the caller's. A fresh context
        /// replaces the previous one, so nothing is shared with an earlier tree; the
        /// executor context names the statement as being materialized only meanwhile.
        std::unique_ptr<ETStatement> Materialize(AEStatement* in_aet);

        /// The query's relational tree with the memory manager of its scopes.
        std::unique_ptr<ETQuery> MaterializeQuery(AEQuery* in_node);

#define ET_MATERIALIZER_DECLARE_STATEMENT(in_entry, in_class)                                    \
    std::unique_ptr<ETStatement> Materialize##in_entry(in_class* in_node);
        /// Definition statements become row-count statements of the data engine's table
        /// operations; data-changing ones the statements writing through the target table
        /// (the returning form under AEModifiedRows). A null node is an assertion failure.
        ET_MATERIALIZER_DDL_STATEMENTS(ET_MATERIALIZER_DECLARE_STATEMENT)
        ET_MATERIALIZER_DML_STATEMENTS(ET_MATERIALIZER_DECLARE_STATEMENT)
        /// A procedure call becomes the statement owning the materialized procedure.
        ET_MATERIALIZER_CALL_STATEMENTS(ET_MATERIALIZER_DECLARE_STATEMENT)
#undef ET_MATERIALIZER_DECLARE_STATEMENT

        /// One assignment of an UPDATE's SET list, its value converted to the column's type.
        /// Virtual so that a data engine can assign its own way.
        virtual Support::SharedPtr<ETSetClause> MaterializeSetClause(AESetClause* in_node);

        /// The clauses of the list in order (a null list is an assertion failure "in_node").
        std::unique_ptr<ETSetClauseList> MaterializeSetClauseList(AESetClauseList* in_node);

        /// The operator of a relational expression; the container (may be null) carries the
        /// filters and sort the operator above offers for push-down.
        std::unique_ptr<ETRelationalExpr> MaterializeRelationalExpr(AERelationalExpr* in_node, IPushDownContainer* in_container);

        /// The execution tree of an algebraic value, shared; an expression known to be NULL
        /// becomes ETNull whatever its kind. A null node is an assertion failure "in_node".
        /// Virtual so that a data engine (or a test) can stand in for whole values.
        virtual ETValueExprPtr MaterializeValueExpr(AEValueExpr* in_node);

        /// The materialized elements of the list, in order.
        ETValueListPtr MaterializeValueList(AEValueList* in_list);

        /// The predicate of a boolean expression.
        ETBooleanExprPtr MaterializeBooleanExpr(AEBooleanExpr* in_node);

        /// Only the conjuncts of the expression that are in the set, in their order;
        /// ETBooleanTrue when none is.
        ETBooleanExprPtr MaterializeBooleanExpr(AEBooleanExpr* in_node, const std::unordered_set<AEBooleanExpr*>& in_conjuncts);

#define ET_MATERIALIZER_DECLARE_RELATIONAL(in_op, in_visit, in_class)                            \
    virtual std::unique_ptr<ETRelationalExpr> Materialize##in_op(in_class* in_node, IPushDownContainer* in_container) = 0;
        ET_MATERIALIZER_RELATIONAL_KINDS(ET_MATERIALIZER_DECLARE_RELATIONAL)
#undef ET_MATERIALIZER_DECLARE_RELATIONAL
#define ET_MATERIALIZER_DECLARE_UNCONTAINED(in_op, in_visit, in_class)                           \
    virtual std::unique_ptr<ETRelationalExpr> Materialize##in_op(in_class* in_node) = 0;
        ET_MATERIALIZER_UNCONTAINED_RELATIONAL_KINDS(ET_MATERIALIZER_DECLARE_UNCONTAINED)
#undef ET_MATERIALIZER_DECLARE_UNCONTAINED

        /// The call of a procedure (a relation of its result columns); takes no container.
        virtual std::unique_ptr<ETProcedure> MaterializeProcedure(AEProcedure* in_node) = 0;

#define ET_MATERIALIZER_DECLARE_BOOLEAN(in_op, in_visit, in_class)                               \
    virtual ETBooleanExprPtr Materialize##in_op(in_class* in_node) = 0;
        ET_MATERIALIZER_BOOLEAN_KINDS(ET_MATERIALIZER_DECLARE_BOOLEAN)
#undef ET_MATERIALIZER_DECLARE_BOOLEAN

#define ET_MATERIALIZER_DECLARE_VALUE(in_op, in_visit, in_class)                                 \
    virtual ETValueExprPtr Materialize##in_op(in_class* in_node) = 0;
        ET_MATERIALIZER_VALUE_KINDS(ET_MATERIALIZER_DECLARE_VALUE)
#undef ET_MATERIALIZER_DECLARE_VALUE

    protected:
        /// A null context is an assertion failure "m_executorContext".
        explicit ETMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

    private:
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
        std::unique_ptr<ETMaterializerContext> m_context;
        DSIExtOperatorFunctorFactory* m_operatorHook = nullptr;
    };
}
