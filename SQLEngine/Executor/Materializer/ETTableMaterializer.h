#pragma once

#include <memory>

namespace Kelvo::SQLEngine
{
    class AETable;
    class ETMaterializer;
    class ETRelationalExpr;
    class IPushDownContainer;

    /// Turns an algebraic table into the node that reads it: an index read when the data
    /// engine allows index use and one of the table's indexes serves, a cached table for an
    /// operand marked for caching when the engine allows it, else a plain scan.
    class ETTableMaterializer
    {
    public:
        ETTableMaterializer() = delete;

        /// The reading node, the caller's and never null, recorded on the table for the
        /// column references that read it. The container (may be null) carries the filters
        /// offered for push-down; those an index answers exactly are marked.
        static std::unique_ptr<ETRelationalExpr> MaterializeTable(
            ETMaterializer& in_materializer,
            AETable* in_table,
            IPushDownContainer* in_container);

        /// The index read of the table, or null when no index serves (no container, or no
        /// index of the table usable for the statement). An index that holds every column
        /// the query reads gives an ETIndex (seeking when a filter drives it); otherwise the
        /// bookmarks of one or several indexes (intersected) drive an ETIndexedTable. The
        /// filters a seek answers exactly are marked pushed down; a filter a seek only
        /// narrows (LIKE 'x%y') stays for the select above.
        static std::unique_ptr<ETRelationalExpr> AttemptPushDown(
            ETMaterializer& in_materializer,
            AETable* in_table,
            IPushDownContainer* in_container);
    };
}
