#pragma once

namespace Kelvo::Support
{
    class ConversionResult;

    /// Receives the outcome of one step of a conversion, so that a helper can report a
    /// truncation or an overflow without deciding whether it is a warning or an error: the
    /// caller keeps (a copy of) the result and checks it later. The result passed in may be a
    /// shared constant; a receiver that keeps it takes a Clone.
    class IConversionListener
    {
    public:
        virtual ~IConversionListener() = default;

        virtual void PostWarning(const ConversionResult& in_result) = 0;
    };
}
