/*
 * Rewraps a finished SupportException as the more specific conversion type and throws it.
 */
#include "Support/Exceptions/InvalidTypeConversionException.h"

namespace Kelvo::Support
{
    // The cast selects the protected SupportException constructor for an ErrorException instead of
    // the copy constructor.
    InvalidTypeConversionException::InvalidTypeConversionException(const SupportException& in_exception) :
        SupportException(static_cast<const ErrorException&>(in_exception))
    {
    }

    InvalidTypeConversionException::~InvalidTypeConversionException() = default;

    void ThrowInvalidTypeConversionException(const SupportException& in_exception)
    {
        throw InvalidTypeConversionException(in_exception);
    }
}
