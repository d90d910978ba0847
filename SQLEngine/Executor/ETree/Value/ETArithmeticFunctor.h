#pragma once

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::SQLEngine
{
    /// The typed computation of an arithmetic node (a data engine's custom arithmetic, or one
    /// made for the operand types), owned by the node. The node binds its operand requests
    /// once; Evaluate computes from whatever they hold into the caller's request. NULL
    /// operands are the functor's to handle.
    class IETArithmeticFunctor
    {
    public:
        virtual ~IETArithmeticFunctor() = default;

        /// The left (or only) and right input requests, borrowed; the right is null for a
        /// unary operator.
        virtual void SetInputs(ETDataRequest* in_left, ETDataRequest* in_right) = 0;

        /// Writes the result into the request; true while more of a long result remains.
        virtual bool Evaluate(ETDataRequest& io_result) = 0;
    };
}
