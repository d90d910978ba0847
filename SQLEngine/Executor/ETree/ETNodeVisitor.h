#pragma once

namespace Kelvo::SQLEngine
{
    class ETNode;
    class ETAnd;
    class ETBinaryArithmeticExpr;
    class ETBooleanTrue;
    class ETBooleanValueExpr;
    class ETConditionedJoin;
    class ETCrossJoin;
    class ETFullOuterJoin;
    class ETInnerJoin;
    class ETLeftOuterJoin;
    class ETRightOuterJoin;
    class ETCharQuantifiedComparison;
    class ETColumnRef;
    class ETComparison;
    class ETConvert;
    class ETExistsPredicate;
    class ETHashAggregateFn;
    class ETHashAggrFnWrapper;
    class ETAggregateFn;
    class ETInSQPredicate;
    class ETInVLPredicate;
    class ETLikePredicate;
    class ETLiteral;
    class ETNot;
    class ETNullPredicate;
    class ETOr;
    class ETParameter;
    class ETQuantifiedComparison;
    class ETUnaryArithmeticExpr;
    class ETValueList;
    class ETQuery;
    class ETProject;
    class ETSelect;
    class ETSort;
    class ETTop;
    class ETDummyTable;
    class ETUnionAll;
    class ETTableConstructor;
    class ETDistinctMove;
    class ETSubQuery;
    class ETRelationalCache;
    class ETRelationalConvert;
    class ETAggregation;
    class ETNull;
    class ETCachedValueExpr;
    class ETSearchedCase;
    class ETSearchedWhenClause;
    class ETSimpleCase;
    class ETSimpleWhenClause;
    class ETValueSubQuery;
    class ETUnpivot;
    class ETTable;
    class ETCachedTable;
    class ETUnpivotGroupDefinition;
    class ETUnpivotGroupDefinitionList;
    class ETScalarFn;
    class ETNativeRelationalExpr;
    class ETNativeValueExpr;
    class ETProcedure;
    class ETBookmarkSourceIntersection;
    class ETIndex;
    class ETIndexBookmarkSource;
    class ETIndexedTable;
    class ETSortedBookmarkSource;
    class ETSeekConditionGenerator;
    class ETCachedBookmarkSource;

    /// Visits execution nodes by class. Every Visit operation of the base hands the node to
    /// DefaultVisit, which refuses with SEInvalidOperationException ("DefaultVisit"); a visitor
    /// overrides the classes it handles, or DefaultVisit to handle them all alike. The
    /// operations keep the order of the node classes' visitor slots (ETNodeType.h); the
    /// operators, statements and functions of later folders add theirs in their slots.
    class ETNodeVisitor
    {
    public:
        virtual ~ETNodeVisitor() = default;

        virtual void Visit(ETColumnRef& in_node);
        virtual void Visit(ETValueList& in_node);
        virtual void Visit(ETBinaryArithmeticExpr& in_node);
        virtual void Visit(ETUnaryArithmeticExpr& in_node);
        virtual void Visit(ETConvert& in_node);
        virtual void Visit(ETLiteral& in_node);
        virtual void Visit(ETAnd& in_node);
        virtual void Visit(ETBooleanTrue& in_node);
        virtual void Visit(ETOr& in_node);
        virtual void Visit(ETNot& in_node);
        virtual void Visit(ETComparison& in_node);
        virtual void Visit(ETCharQuantifiedComparison& in_node);
        virtual void Visit(ETQuantifiedComparison& in_node);
        virtual void Visit(ETExistsPredicate& in_node);
        virtual void Visit(ETInSQPredicate& in_node);
        virtual void Visit(ETInVLPredicate& in_node);
        virtual void Visit(ETLikePredicate& in_node);
        virtual void Visit(ETNullPredicate& in_node);
        virtual void Visit(ETParameter& in_node);
        virtual void Visit(ETBooleanValueExpr& in_node);
        virtual void Visit(ETConditionedJoin& in_node);
        virtual void Visit(ETCrossJoin& in_node);
        virtual void Visit(ETFullOuterJoin& in_node);
        virtual void Visit(ETInnerJoin& in_node);
        virtual void Visit(ETLeftOuterJoin& in_node);
        virtual void Visit(ETRightOuterJoin& in_node);
        virtual void Visit(ETHashAggregateFn& in_node);
        virtual void Visit(ETHashAggrFnWrapper& in_node);
        virtual void Visit(ETQuery& in_node);
        virtual void Visit(ETProject& in_node);
        virtual void Visit(ETSelect& in_node);
        virtual void Visit(ETSort& in_node);
        virtual void Visit(ETTop& in_node);
        virtual void Visit(ETDummyTable& in_node);
        virtual void Visit(ETUnionAll& in_node);
        virtual void Visit(ETTableConstructor& in_node);
        virtual void Visit(ETDistinctMove& in_node);
        virtual void Visit(ETSubQuery& in_node);
        virtual void Visit(ETRelationalCache& in_node);
        virtual void Visit(ETRelationalConvert& in_node);
        virtual void Visit(ETAggregation& in_node);
        virtual void Visit(ETNull& in_node);
        virtual void Visit(ETCachedValueExpr& in_node);
        virtual void Visit(ETSearchedCase& in_node);
        virtual void Visit(ETSearchedWhenClause& in_node);
        virtual void Visit(ETSimpleCase& in_node);
        virtual void Visit(ETSimpleWhenClause& in_node);
        virtual void Visit(ETValueSubQuery& in_node);
        virtual void Visit(ETUnpivot& in_node);
        virtual void Visit(ETTable& in_node);
        virtual void Visit(ETCachedTable& in_node);
        virtual void Visit(ETUnpivotGroupDefinition& in_node);
        virtual void Visit(ETUnpivotGroupDefinitionList& in_node);
        virtual void Visit(ETAggregateFn& in_node);
        virtual void Visit(ETScalarFn& in_node);
        virtual void Visit(ETNativeRelationalExpr& in_node);
        virtual void Visit(ETNativeValueExpr& in_node);
        virtual void Visit(ETProcedure& in_node);
        virtual void Visit(ETBookmarkSourceIntersection& in_node);
        virtual void Visit(ETIndex& in_node);
        virtual void Visit(ETIndexBookmarkSource& in_node);
        virtual void Visit(ETIndexedTable& in_node);
        virtual void Visit(ETSortedBookmarkSource& in_node);
        virtual void Visit(ETSeekConditionGenerator& in_node);
        virtual void Visit(ETCachedBookmarkSource& in_node);

        virtual void DefaultVisit(ETNode& in_node);
    };
}
