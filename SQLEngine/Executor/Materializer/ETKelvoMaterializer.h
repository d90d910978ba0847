#pragma once

#include <memory>

#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

namespace Kelvo::SQLEngine
{
    class AENativeRelationalExpr;
    class AEProcedure;
    class ETProcedure;
    class ETRelationalExpr;

    /// The engine's default materializer: turns algebraic trees into execution trees for the
    /// executor whose context it holds.
    class ETKelvoMaterializer : public ETMaterializer
    {
    public:
        explicit ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        ~ETKelvoMaterializer() override;

        /// The native query of the node over its parameter values, each converted to its
        /// parameter's type (an empty list without parameters); under an ETRelationalConvert
        /// to the types the data engine reports when the query's column types differ from
        /// the node's. A null node is an assertion failure "in_node".
        std::unique_ptr<ETRelationalExpr> MaterializeNativeRelationalExpr(AENativeRelationalExpr* in_node);

        /// The call of the node's procedure over its materialized arguments (an empty list
        /// without arguments). A null node is an assertion failure "in_node".
        std::unique_ptr<ETProcedure> MaterializeProcedure(AEProcedure* in_node);
    };
}
