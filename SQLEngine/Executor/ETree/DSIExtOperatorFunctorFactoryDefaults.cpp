// The data engine's default operator hook (no functor of its own for any operator), kept with
// the functor types it hands back; the hook stands below the executor and names them only by
// declaration.
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"

#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"

namespace Kelvo::SQLEngine
{
    void DSIExtOperatorFunctorFactory::CreateBinaryArithmeticFunctor(
        std::unique_ptr<IETArithmeticFunctor>& out_functor,
        SEArithmeticExprType /*in_exprType*/,
        const Support::SqlTypeMetadata* /*in_resultMetadata*/)
    {
        out_functor.reset();
    }

    void DSIExtOperatorFunctorFactory::CreateComparisonFunctor(
        std::unique_ptr<IETComparisonFunctor>& out_functor,
        SEComparisonType /*in_type*/,
        Support::SqlTypeMetadata* /*in_metadata*/,
        DSI::DSIColumnMetadata* /*in_columnMetadata*/)
    {
        out_functor.reset();
    }

    void DSIExtOperatorFunctorFactory::CreateUnaryArithmeticFunctor(
        std::unique_ptr<IETArithmeticFunctor>& out_functor,
        const Support::SqlTypeMetadata* /*in_metadata*/)
    {
        out_functor.reset();
    }
}
