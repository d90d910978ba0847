#pragma once

#include "Support/Exceptions/SupportException.h"

namespace Kelvo::Support
{
    /// A conversion between two types that is not supported.
    class InvalidTypeConversionException : public SupportException
    {
    public:
        using SupportException::SupportException;

        /// A copy of the exception's ErrorException part.
        explicit InvalidTypeConversionException(const SupportException& in_exception);
        ~InvalidTypeConversionException() override;
    };

    /// Copy the exception into an InvalidTypeConversionException and throw it.
    [[noreturn]] void ThrowInvalidTypeConversionException(const SupportException& in_exception);
}
