#pragma once

#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtExecutorContext;

    /// The engine's default materializer: turns algebraic trees into execution trees for the
    /// executor whose context it holds.
    class ETKelvoMaterializer
    {
    public:
        explicit ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);
        ETKelvoMaterializer(const ETKelvoMaterializer&) = delete;
        ETKelvoMaterializer& operator=(const ETKelvoMaterializer&) = delete;

        virtual ~ETKelvoMaterializer();

        const Support::SharedPtr<DSIExtExecutorContext>& GetExecutorContext() const
        {
            return m_executorContext;
        }

    private:
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
    };
}
