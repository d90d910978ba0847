#pragma once

#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtExecutorContext;

    /// Turns optimized algebraic statements into execution statements for the executor whose
    /// context it holds. This is the abstract base the engine's materializer and a data
    /// engine's own derive from; the per-kind materialize operations are declared with the
    /// algebraic node classes they take.
    class ETMaterializer
    {
    public:
        ETMaterializer(const ETMaterializer&) = delete;
        ETMaterializer& operator=(const ETMaterializer&) = delete;

        virtual ~ETMaterializer();

        /// The executor context of the prepared statement (never null).
        const Support::SharedPtr<DSIExtExecutorContext>& GetExecutorContext() const;

    protected:
        /// A null context is an assertion failure "m_executorContext".
        explicit ETMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

    private:
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
    };
}
