#pragma once

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBoolean.h"

namespace Kelvo::SQLEngine
{
    /// A typed comparison of two requests' current values, made by the comparison factory for
    /// the coerced operand type and owned by the node that uses it. The node binds its two
    /// operand requests once; Evaluate then compares whatever they hold.
    class IETComparisonFunctor
    {
    public:
        virtual ~IETComparisonFunctor() = default;

        /// The requests (borrowed) whose values Evaluate compares: left op right.
        virtual void SetInputs(ETDataRequest* in_left, ETDataRequest* in_right) = 0;

        /// TRUE when the comparison holds, FALSE when not, UNKNOWN when either is NULL.
        virtual ETBoolean Evaluate() = 0;
    };
}
