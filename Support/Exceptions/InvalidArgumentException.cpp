/*
 * Unpacks a SupportError into the state, message key, row and column that ErrorException takes,
 * with SUPPORT_ERROR as the component; one constructor takes a state and a diagnostic directly
 * instead.
 */
#include "Support/Exceptions/InvalidArgumentException.h"

#include <utility>

namespace Kelvo::Support
{
    InvalidArgumentException::InvalidArgumentException(const SupportError& in_error) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey()),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    InvalidArgumentException::InvalidArgumentException(
        const SupportError& in_error,
        const std::vector<LocalizableString>& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), in_messageParams),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    // Inside the body a named rvalue reference is an lvalue, so std::move is needed to offer the
    // vector as movable; callers must not rely on its contents afterwards.
    InvalidArgumentException::InvalidArgumentException(
        const SupportError& in_error,
        std::vector<LocalizableString>&& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), std::move(in_messageParams)),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    // Passes -1 twice because no row or column is given.
    InvalidArgumentException::InvalidArgumentException(DiagState in_diagState, const LocalizableDiagnostic& in_message) :
        ErrorException(in_diagState, in_message, -1, -1)
    {
    }

    InvalidArgumentException::~InvalidArgumentException() = default;

    void ThrowInvalidArgumentException(const InvalidArgumentException& in_exception)
    {
        // The thrown copy has exactly this type, even when the reference names a subclass object.
        throw InvalidArgumentException(in_exception);
    }
}
