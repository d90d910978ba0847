#pragma once

#include "SQLEngine/Executor/Materializer/ETMaterializer.h"

namespace Kelvo::SQLEngine
{
    /// The engine's default materializer: turns algebraic trees into execution trees for the
    /// executor whose context it holds.
    class ETKelvoMaterializer : public ETMaterializer
    {
    public:
        explicit ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        ~ETKelvoMaterializer() override;
    };
}
