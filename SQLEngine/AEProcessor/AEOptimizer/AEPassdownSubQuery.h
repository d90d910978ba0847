#pragma once

namespace Kelvo::SQLEngine
{
    class AESubQuery;
    class AEValueSubQuery;
    class PassdownHandlerFactory;

    /// Passes down a sub-query that stands inside an expression: the query of EXISTS, IN or a
    /// quantified comparison, or a scalar sub-query. A correlated one is walked without the
    /// factory, so only the rewrites that need no data engine happen inside it.
    class AEPassdownSubQuery
    {
    public:
        /// The factory is borrowed and may be null.
        explicit AEPassdownSubQuery(PassdownHandlerFactory* in_factory);

        /// A replacement of the sub-query's query takes the sub-query's place in its
        /// predicate; the sub-query is deleted. A table in place of a sub-query under any
        /// predicate but EXISTS must have one column (assertion), which is marked as needed.
        void Passdown(AESubQuery* io_node);

        /// A replacement of the query takes the old query's place.
        void Passdown(AEValueSubQuery* io_node);

    private:
        PassdownHandlerFactory* m_factory;
    };
}
