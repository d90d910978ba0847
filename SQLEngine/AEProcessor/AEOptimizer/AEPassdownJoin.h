#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AECrossJoin;
    class AEJoin;
    class AETable;
    class PassdownConditionHandler;
    class PassdownHandlerFactory;

    /// Offers a join or cross join of two data-engine tables to the data engine. An inner
    /// join's condition is offered whole, then clause by clause; an outer join's only whole.
    /// What the join handler leaves of the condition is offered as a filter over the joined
    /// table, and what remains after that stays as a selection over it.
    class AEPassdownJoin
    {
    public:
        /// The factory is borrowed (not null: assertion).
        explicit AEPassdownJoin(PassdownHandlerFactory* in_factory);

        /// The replacement of the cross join (both operands tables: assertion), or null.
        AERelationalExprPtr Passdown(AECrossJoin* io_node);

        /// The replacement of the join (both operands tables: assertion): a table, or a
        /// selection over a table with what the data engine did not take; null when it does
        /// not take the join, the condition then being back on the node.
        AERelationalExprPtr Passdown(AEJoin* io_node);

        /// Every column reference to in_oldTable in its query block names in_newTable at the
        /// position the new data-engine table reports for (old table, column). A column the
        /// new table lacks is SELogicErrorException.
        static void ResolveColumns(AETable* in_oldTable, AETable* in_newTable);

    private:
        static Support::SharedPtr<DSIExtResultSet> PassdownInnerJoin(AEJoin* io_node, PassdownConditionHandler* in_joinHandler);
        static Support::SharedPtr<DSIExtResultSet> PassdownOuterJoin(AEJoin* io_node, PassdownConditionHandler* in_joinHandler);

        /// What the join handler left of the condition, offered as a filter over the joined
        /// table; a selection over the table keeps what remains.
        AERelationalExprPtr PassdownJoinCond(AEJoin* io_node, std::unique_ptr<AETable> in_table);

        PassdownHandlerFactory* m_factory;
    };
}
