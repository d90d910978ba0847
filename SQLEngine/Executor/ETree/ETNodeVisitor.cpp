/*
 * Gives visitors over execution trees their fallback: visiting a node class that a visitor does
 * not handle itself ends in an SEInvalidOperationException. A node's AcceptVisitor calls
 * Visit(*this), the static class of the node picks the overload, and the overload passes the node
 * on as a plain ETNode to DefaultVisit, which throws. No children are visited on the way, so a
 * visitor that wants a whole tree has to step through it itself. The long include list is needed
 * because converting a node reference to ETNode& requires the complete class.
 */
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanValueExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETCharQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggregateFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Statement/ETProcedureCall.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Statement/ETDDLStatements.h"
#include "SQLEngine/Executor/ETree/Statement/ETDMLStatements.h"
#include "SQLEngine/Executor/ETree/Statement/ETSetClause.h"
#include "SQLEngine/Executor/ETree/Relational/ETProject.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/ETTop.h"
#include "SQLEngine/Executor/ETree/Relational/ETDummyTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnionAll.h"
#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/ETree/Relational/ETSubQuery.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalCache.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/ETree/Relational/ETAggregation.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnpivot.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndexedTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionGenerator.h"
#include "SQLEngine/Executor/ETree/Value/ETNativeValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueSubQuery.h"
#include "SQLEngine/Executor/ETree/Boolean/ETExistsPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETLikePredicate.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNot.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNullPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETOr.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETCrossJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETFullOuterJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETLeftOuterJoin.h"

namespace Kelvo::SQLEngine
{
    // The overload is chosen by the declared type of the argument when AcceptVisitor is compiled,
    // not by GetNodeType at run time. A new node class that is to be told apart therefore needs
    // both its own Visit and its own AcceptVisitor; with only the inherited AcceptVisitor it would
    // arrive as its base class.
    void ETNodeVisitor::Visit(ETColumnRef& in_node)
    {
        DefaultVisit(in_node);
    }

    // This class and ETAggregateFn have no include named after them; their definitions come in
    // through other headers of the list. An include whose name matches no Visit may therefore
    // still be needed.
    void ETNodeVisitor::Visit(ETHashAggregateFn& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETHashAggrFnWrapper& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETAggregateFn& in_node)
    {
        DefaultVisit(in_node);
    }

    // From here to ETNullPredicate the definitions follow the visitor slots 40 to 56 of
    // ET_NODE_KINDS. The order of definitions has no effect on those slots, which count the
    // operations in the order of the class declaration.
    void ETNodeVisitor::Visit(ETValueList& in_node)
    {
        DefaultVisit(in_node);
    }

    // ET_NODE_KINDS lists this class once, under ET_NT_PLUS, and has no rows for ET_NT_MINUS,
    // ET_NT_MULTIPLY or ET_NT_DIVIDE. There is no overload per operator either, so a visitor has
    // to ask the node which operation it performs.
    void ETNodeVisitor::Visit(ETBinaryArithmeticExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETUnaryArithmeticExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETConvert& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETLiteral& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETAnd& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETBooleanTrue& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETOr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETNot& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETComparison& in_node)
    {
        DefaultVisit(in_node);
    }

    // ETCharQuantifiedComparison derives from ETQuantifiedComparison but overrides AcceptVisitor,
    // so it lands here and not in the base class's overload. A visitor that handles only the base
    // form still gets the exception for the character form.
    void ETNodeVisitor::Visit(ETCharQuantifiedComparison& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETQuantifiedComparison& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETExistsPredicate& in_node)
    {
        DefaultVisit(in_node);
    }

    // The subquery and value-list forms of IN are separate classes with the codes 7 and 8, and
    // handling one does not cover the other.
    void ETNodeVisitor::Visit(ETInSQPredicate& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETInVLPredicate& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETLikePredicate& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETNullPredicate& in_node)
    {
        DefaultVisit(in_node);
    }

    // The slot sequence breaks here: ETParameter has slot 72 and ETBooleanValueExpr slot 82 in
    // ET_NODE_KINDS.
    void ETNodeVisitor::Visit(ETParameter& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETBooleanValueExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETConditionedJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCrossJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETFullOuterJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    // Inner and right outer joins have no header of their own name in the include list; the
    // headers of the other joins must stay for these two overloads to compile.
    void ETNodeVisitor::Visit(ETInnerJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETLeftOuterJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETRightOuterJoin& in_node)
    {
        DefaultVisit(in_node);
    }

    // A visitor started at a query without its own handling for ETQuery fails right here, before
    // it sees the operators below.
    void ETNodeVisitor::Visit(ETQuery& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETProject& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSelect& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSort& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETTop& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETDummyTable& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETUnionAll& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETTableConstructor& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETDistinctMove& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSubQuery& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETRelationalCache& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETRelationalConvert& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETAggregation& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETNull& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCachedValueExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    // The CASE classes share node-type codes, so a switch over GetNodeType cannot separate them
    // all. These overloads can, since each class has its own.
    void ETNodeVisitor::Visit(ETSearchedCase& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSearchedWhenClause& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSimpleCase& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSimpleWhenClause& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETValueSubQuery& in_node)
    {
        DefaultVisit(in_node);
    }

    // The unpivot operator, a group definition and the definition list are visited separately.
    // Handling the operator does not bring its groups along; the visitor has to pass itself on to
    // them.
    void ETNodeVisitor::Visit(ETUnpivot& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETUnpivotGroupDefinition& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETUnpivotGroupDefinitionList& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETTable& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCachedTable& in_node)
    {
        DefaultVisit(in_node);
    }

    // Scalar functions share the code 35 and have this one overload between them. A visitor
    // receives an ETScalarFn& and must ask the object itself if it needs to know which function it
    // is.
    void ETNodeVisitor::Visit(ETScalarFn& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETNativeRelationalExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETNativeValueExpr& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETProcedure& in_node)
    {
        DefaultVisit(in_node);
    }

    // The common end of the Visit overloads above and below. The parameter is unnamed because the
    // node is not looked at: the exception carries the text "DefaultVisit" and does not say which
    // class was unhandled. To find that out, look at the Visit overload in the call stack.
    void ETNodeVisitor::DefaultVisit(ETNode& /*in_node*/)
    {
        SETHROW_INVALID_OPR("DefaultVisit");
    }
    void ETNodeVisitor::Visit(ETBookmarkSourceIntersection& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETIndex& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETIndexBookmarkSource& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETIndexedTable& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSortedBookmarkSource& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSeekConditionGenerator& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCachedBookmarkSource& in_node)
    {
        DefaultVisit(in_node);
    }

    // A single assignment and the list of assignments are distinct node classes, with the codes 84
    // and 85, so a visitor that handles the list must still handle its entries.
    void ETNodeVisitor::Visit(ETSetClause& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSetClauseList& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCreateIndexStatement& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETCreateTableStatement& in_node)
    {
        DefaultVisit(in_node);
    }

    // Both CREATE TABLE statements answer the code 88, so the overload is what tells the AS SELECT
    // form from the plain one.
    void ETNodeVisitor::Visit(ETCreateTableAsSelectStatement& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETDropIndexStatement& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETDropTableStatement& in_node)
    {
        DefaultVisit(in_node);
    }

    // The insert statements come as four classes with the codes 91 to 94. They have no common
    // overload, so a visitor meant for inserts in general has to handle all four.
    void ETNodeVisitor::Visit(ETInsert& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETProcedureCall& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETInsertModifiedRows& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETInsertDefaults& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETInsertDefaultsModifiedRows& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSearchedDelete& in_node)
    {
        DefaultVisit(in_node);
    }

    // The plain and the ModifiedRows forms of delete, and likewise of update below, are dispatched
    // separately; a visitor that handles just one of them throws on the other.
    void ETNodeVisitor::Visit(ETSearchedDeleteModifiedRows& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSearchedUpdate& in_node)
    {
        DefaultVisit(in_node);
    }

    void ETNodeVisitor::Visit(ETSearchedUpdateModifiedRows& in_node)
    {
        DefaultVisit(in_node);
    }
}
