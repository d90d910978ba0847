#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/DSIExt/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// The data engine's operator hook: asked before the arithmetic and comparison factories
    /// pick a typed node, it may supply a functor of its own that the node then evaluates
    /// with, whatever the type. This default supplies none, so every operator gets its typed
    /// node; a data engine overrides the operations it wants to take over.
    class DSIExtOperatorFunctorFactory
    {
    public:
        virtual ~DSIExtOperatorFunctorFactory() = default;

        /// A functor for a binary arithmetic operator (0 +, 1 -, 2 *, 3 /), or none.
        virtual void CreateBinaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            std::int32_t /*in_exprType*/,
            Support::SqlTypeMetadata* /*in_resultMetadata*/)
        {
            out_functor.reset();
        }

        /// A functor for a comparison of the kind over the coerced type, or none.
        virtual void CreateComparisonFunctor(
            std::unique_ptr<IETComparisonFunctor>& out_functor,
            SEComparisonType /*in_type*/,
            Support::SqlTypeMetadata* /*in_metadata*/,
            DSI::DSIColumnMetadata* /*in_columnMetadata*/)
        {
            out_functor.reset();
        }

        /// A functor for unary minus over the type, or none.
        virtual void CreateUnaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            Support::SqlTypeMetadata* /*in_metadata*/)
        {
            out_functor.reset();
        }
    };
}
