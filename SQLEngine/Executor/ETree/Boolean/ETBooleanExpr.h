#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBoolean.h"
#include "SQLEngine/Executor/ETree/Value/ETExpr.h"

namespace Kelvo::SQLEngine
{
    /// A boolean expression: opened once by its owner, then evaluated per row.
    class ETBooleanExpr : public ETExpr
    {
    public:
        virtual void Open() = 0;

        /// The truth value for the current row.
        virtual ETBoolean Evaluate() = 0;
    };

    using ETBooleanExprPtr = std::unique_ptr<ETBooleanExpr>;
}
