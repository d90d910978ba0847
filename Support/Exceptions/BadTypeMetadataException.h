#pragma once

#include "Support/Exceptions/SupportException.h"

namespace Kelvo::Support
{
    /// Type metadata that cannot describe a value (precision, scale, ...).
    class BadTypeMetadataException : public SupportException
    {
    public:
        using SupportException::SupportException;

        /// A copy of the exception's ErrorException part.
        explicit BadTypeMetadataException(const SupportException& in_exception);
        ~BadTypeMetadataException() override;
    };

    class BadPrecisionException : public BadTypeMetadataException
    {
    public:
        using BadTypeMetadataException::BadTypeMetadataException;
        ~BadPrecisionException() override;
    };

    class BadScaleException : public BadTypeMetadataException
    {
    public:
        using BadTypeMetadataException::BadTypeMetadataException;
        ~BadScaleException() override;
    };

    /// Copy the exception into a BadPrecisionException / BadScaleException and throw it.
    [[noreturn]] void ThrowBadPrecisionException(const SupportException& in_exception);
    [[noreturn]] void ThrowBadScaleException(const SupportException& in_exception);
}
