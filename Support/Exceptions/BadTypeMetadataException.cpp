/*
 * Builds the metadata exceptions from an existing SupportException and throws them by their own
 * type, so a handler can tell bad precision from bad scale.
 */
#include "Support/Exceptions/BadTypeMetadataException.h"

namespace Kelvo::Support
{
    // The cast hands the base constructor a plain ErrorException reference.
    BadTypeMetadataException::BadTypeMetadataException(const SupportException& in_exception) :
        SupportException(static_cast<const ErrorException&>(in_exception))
    {
    }

    BadTypeMetadataException::~BadTypeMetadataException() = default;
    BadPrecisionException::~BadPrecisionException() = default;
    BadScaleException::~BadScaleException() = default;

    void ThrowBadPrecisionException(const SupportException& in_exception)
    {
        throw BadPrecisionException(in_exception);
    }

    void ThrowBadScaleException(const SupportException& in_exception)
    {
        throw BadScaleException(in_exception);
    }
}
