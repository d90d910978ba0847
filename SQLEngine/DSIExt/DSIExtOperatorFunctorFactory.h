#pragma once

#include <memory>

#include "SQLEngine/DSIExt/SEUtilities.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class IETArithmeticFunctor;

    /// A data engine's own operators: asked once per operator node while an execution tree
    /// is built, before the engine picks its typed node. Leaving the functor null (the
    /// default) keeps the engine's node.
    class DSIExtOperatorFunctorFactory
    {
    public:
        virtual ~DSIExtOperatorFunctorFactory() = default;

        /// A functor for left op right with the given result type, or nothing.
        virtual void CreateBinaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            SEArithmeticExprType in_exprType,
            const Support::SqlTypeMetadata* in_resultMetadata)
        {
            (void)out_functor;
            (void)in_exprType;
            (void)in_resultMetadata;
        }

        /// A functor for unary minus of a value of the given type, or nothing.
        virtual void CreateUnaryArithmeticFunctor(
            std::unique_ptr<IETArithmeticFunctor>& out_functor,
            const Support::SqlTypeMetadata* in_metadata)
        {
            (void)out_functor;
            (void)in_metadata;
        }
    };
}
