#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

#include "SQLEngine/DSIExt/SEInvalidOperationException.h"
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
    void ETNodeVisitor::Visit(ETColumnRef& in_node)
    {
        DefaultVisit(in_node);
    }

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

    void ETNodeVisitor::Visit(ETValueList& in_node)
    {
        DefaultVisit(in_node);
    }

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

    void ETNodeVisitor::DefaultVisit(ETNode& /*in_node*/)
    {
        SETHROW_INVALID_OPR("DefaultVisit");
    }
}
