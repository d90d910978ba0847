#pragma once

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AERelationalExpr;

    /// A data engine's say in where filters aimed at its tables are placed. The engine makes
    /// one; the executor context keeps it and the filter optimizer hands it to every
    /// placement. This default answers yes to both questions, so a filter aimed at a table
    /// that is a join operand always lands directly on the table.
    class PushDownInfo
    {
    public:
        virtual ~PushDownInfo() = default;

        /// Asked when a filter aimed at a table would otherwise not go onto it: yes leaves the
        /// filter where it is (at in_joinNode, the join or cross join above the table).
        virtual bool KeepFilterAtJoin(AERelationalExpr* /* in_joinNode */)
        {
            return true;
        }

        /// Yes places in_filter directly on its table, below the join holding the table.
        virtual bool PushFilterToTable(AEBooleanExpr* /* in_filter */)
        {
            return true;
        }
    };
}
