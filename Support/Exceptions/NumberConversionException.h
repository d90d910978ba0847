#pragma once

#include "Support/Exceptions/ProductException.h"

namespace Kelvo::Support
{
    /// Text that could not be turned into a number.
    class NumberConversionException : public ProductException
    {
    public:
        using ProductException::ProductException;
        ~NumberConversionException() override;
    };

    /// The text is not a number ("StrToNumConvFailed").
    class NumberConversionInvalidDataException : public NumberConversionException
    {
    public:
        using NumberConversionException::NumberConversionException;
        ~NumberConversionInvalidDataException() override;
    };

    /// The number does not fit the type ("StrToNumConvFailedOverflow", "...Underflow",
    /// "...Unsigned").
    class NumberConversionOutOfRangeException : public NumberConversionException
    {
    public:
        using NumberConversionException::NumberConversionException;
        ~NumberConversionOutOfRangeException() override;
    };
}
