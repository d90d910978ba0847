/*
 * Carries a SupportError into the ErrorException hierarchy, with or without message parameters,
 * and lets subclasses start from an existing exception. State, row and column pass through
 * unchanged, and the key is joined to the SUPPORT_ERROR component.
 */
#include "Support/Exceptions/SupportException.h"

#include <utility>

namespace Kelvo::Support
{
    SupportException::SupportException(const SupportError& in_error) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey()),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    SupportException::SupportException(
        const SupportError& in_error,
        const std::vector<LocalizableString>& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), in_messageParams),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    SupportException::SupportException(
        const SupportError& in_error,
        std::vector<LocalizableString>&& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), std::move(in_messageParams)),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    // Takes only the ErrorException part, whatever the real type of the argument.
    // InvalidTypeConversionException builds on this to give an existing error its own type.
    SupportException::SupportException(const ErrorException& in_exception) : ErrorException(in_exception)
    {
    }

    SupportException::~SupportException() = default;

    void ThrowSupportException(const SupportException& in_exception)
    {
        // Copies by the static type: an InvalidTypeConversionException passed in leaves as a
        // SupportException, and a handler for the subclass would not catch it.
        throw SupportException(in_exception);
    }
}
