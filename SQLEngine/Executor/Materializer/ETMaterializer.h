#pragma once

#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEValueExpr;
    class AEValueList;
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

        /// The execution tree of an algebraic value, owned by the caller; a null node is an
        /// assertion failure "in_node". The engine's value materializer is not part of this
        /// frame yet: the base refuses (SEInvalidOperationException "MaterializeValueExpr"),
        /// and a materializer that can build values overrides it.
        virtual ETValueExprPtr MaterializeValueExpr(AEValueExpr* in_node);

        /// The materialized elements of the list, in order.
        ETValueListPtr MaterializeValueList(AEValueList* in_list);

    protected:
        /// A null context is an assertion failure "m_executorContext".
        explicit ETMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

    private:
        Support::SharedPtr<DSIExtExecutorContext> m_executorContext;
    };
}
