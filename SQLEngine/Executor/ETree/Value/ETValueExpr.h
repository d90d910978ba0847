#pragma once

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Value/ETExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class ETColumnRef;
    class ETConvertBase;
    class ETHashAggrFnWrapper;
    class ETNativeValueExpr;
    class ETParameter;

    /// A value expression: fills a consumer's request with the value for the current row of
    /// the operators below it. The request carries the SQL type the value is delivered in.
    class ETValueExpr : public ETExpr
    {
    public:
        bool IsValueExpr() const override
        {
            return true;
        }

        virtual void Open()
        {
        }

        /// False; column references ask their operator.
        virtual bool MarkCell()
        {
            return false;
        }

        /// Fills the request; true while more of a long value remains.
        virtual bool RetrieveData(ETDataRequest& io_request) = 0;

        /// Aggregates fold the current input row into their state; nothing elsewhere.
        virtual void Update()
        {
        }

        /// The down-casts refuse with SEInvalidOperationException naming themselves, except in
        /// the class they name.
        virtual ETConvertBase* GetAsETConvertBase();
        virtual const ETParameter* GetAsParameter() const;
        virtual ETParameter* GetAsParameter();
        virtual const ETColumnRef* GetAsColumnRef() const;
        virtual ETColumnRef* GetAsColumnRef();
        virtual const ETNativeValueExpr* GetAsNativeValueExpr() const;
        virtual ETNativeValueExpr* GetAsNativeValueExpr();
        virtual const ETHashAggrFnWrapper* GetAsHashAggrFnWrapper() const;
        virtual ETHashAggrFnWrapper* GetAsHashAggrFnWrapper();
    };

    using ETValueExprPtr = Support::SharedPtr<ETValueExpr>;
}
