#pragma once

#include <memory>

#include "SQLEngine/Common/SEUtilities.h"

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
    class IETArithmeticFunctor;
    class IETComparisonFunctor;

    /// The data engine's operator hook: asked once per operator node while an execution tree
    /// is built, before the arithmetic and comparison factories pick a typed node, it may
    /// supply a functor of its own that the node then evaluates with, whatever the type. This
    /// default supplies none, so every operator gets its typed node; a data engine overrides
    /// the operations it wants to take over. The defaults are defined with the functor types
    /// in the executor; this hook names them only by declaration.
    class DSIExtOperatorFunctorFactory
    {
    public:
        virtual ~DSIExtOperatorFunctorFactory() = default;

        /// A functor for left op right with the given result type, or none.
        virtual void CreateBinaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            SEArithmeticExprType in_exprType,
            const Support::SqlTypeMetadata* in_resultMetadata);

        /// A functor for a comparison of the kind over the coerced type, or none.
        virtual void CreateComparisonFunctor(
            std::unique_ptr<IETComparisonFunctor>& out_functor,
            SEComparisonType in_type,
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata);

        /// A functor for unary minus of a value of the given type, or none.
        virtual void CreateUnaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            const Support::SqlTypeMetadata* in_metadata);
    };
}
