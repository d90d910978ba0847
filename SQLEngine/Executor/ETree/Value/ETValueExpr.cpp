/*
 * Gives the down-casts of a value expression their refusing default: each raises
 * SEInvalidOperationException with its own name until a derived class overrides it. A caller gets
 * no null to test, so it must know the node's kind before it asks.
 */
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    ETConvertBase* ETValueExpr::GetAsETConvertBase()
    {
        SETHROW_INVALID_OPR("GetAsETConvertBase");
    }

    // The const and non-const forms are separate virtuals, so a class that overrides only one
    // still refuses through the other.
    const ETParameter* ETValueExpr::GetAsParameter() const
    {
        SETHROW_INVALID_OPR("GetAsParameter");
    }

    ETParameter* ETValueExpr::GetAsParameter()
    {
        SETHROW_INVALID_OPR("GetAsParameter");
    }

    const ETColumnRef* ETValueExpr::GetAsColumnRef() const
    {
        SETHROW_INVALID_OPR("GetAsColumnRef");
    }

    ETColumnRef* ETValueExpr::GetAsColumnRef()
    {
        SETHROW_INVALID_OPR("GetAsColumnRef");
    }

    const ETNativeValueExpr* ETValueExpr::GetAsNativeValueExpr() const
    {
        SETHROW_INVALID_OPR("GetAsNativeValueExpr");
    }

    ETNativeValueExpr* ETValueExpr::GetAsNativeValueExpr()
    {
        SETHROW_INVALID_OPR("GetAsNativeValueExpr");
    }

    const ETHashAggrFnWrapper* ETValueExpr::GetAsHashAggrFnWrapper() const
    {
        SETHROW_INVALID_OPR("GetAsHashAggrFnWrapper");
    }

    ETHashAggrFnWrapper* ETValueExpr::GetAsHashAggrFnWrapper()
    {
        SETHROW_INVALID_OPR("GetAsHashAggrFnWrapper");
    }
}
