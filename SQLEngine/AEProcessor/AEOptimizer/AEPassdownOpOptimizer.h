#pragma once

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class PassdownHandlerFactory;

    /// The optimizer pass that always runs: it hands what a data engine might run itself to
    /// the relational pass-down handler and puts what comes back into the statement: a
    /// query's relational tree, the source of INSERT, CREATE TABLE AS SELECT and MERGE, the
    /// search condition of searched DELETE, UPDATE and UPSERT, and the sub-queries of their
    /// expressions. Without a factory only the rewrites that need no data engine happen.
    class AEPassdownOpOptimizer
    {
    public:
        /// The factory is borrowed and may be null.
        explicit AEPassdownOpOptimizer(PassdownHandlerFactory* in_factory);

        virtual ~AEPassdownOpOptimizer() = default;

        /// Rewrites the statement (not null: assertion) in place.
        virtual void Optimize(AEStatement* io_node);

    private:
        /// The search condition of a searched DELETE, UPDATE or UPSERT: its sub-queries, then
        /// the condition itself as a filter over the target table.
        void DoPassdown(AEStatement* io_statement, int in_conditionType, int in_statementType);

        PassdownHandlerFactory* m_factory;
    };
}
