#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    class AEExcept;
    class AEIntersect;
    class AEUnion;
    class PassdownHandlerFactory;

    /// Offers a UNION of two data-engine tables; an accepted one becomes a table under the
    /// left operand's correlation name and column names.
    class AEPassdownUnion
    {
    public:
        /// The factory is borrowed (not null: assertion).
        explicit AEPassdownUnion(PassdownHandlerFactory* in_factory);

        /// Both operands must be tables (assertion). The new table, or null.
        AERelationalExprPtr Passdown(AEUnion* in_node);

    private:
        PassdownHandlerFactory* m_factory;
    };

    /// The same for EXCEPT.
    class AEPassdownExcept
    {
    public:
        explicit AEPassdownExcept(PassdownHandlerFactory* in_factory);

        AERelationalExprPtr Passdown(AEExcept* in_node);

    private:
        PassdownHandlerFactory* m_factory;
    };

    /// The same for INTERSECT.
    class AEPassdownIntersect
    {
    public:
        explicit AEPassdownIntersect(PassdownHandlerFactory* in_factory);

        AERelationalExprPtr Passdown(AEIntersect* in_node);

    private:
        PassdownHandlerFactory* m_factory;
    };
}
