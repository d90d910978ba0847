/*
 * Fills the ErrorException base either from a SupportError or from an explicit state and message,
 * and throws copies of finished exceptions. The constructors that take a SupportError join its key
 * to the SUPPORT_ERROR component and pass on its state, row and column, so the Support error table
 * decides the state.
 */
#include "Support/Exceptions/InvalidOperationException.h"

#include <utility>

namespace Kelvo::Support
{
    InvalidOperationException::InvalidOperationException(const SupportError& in_error) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey()),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    InvalidOperationException::InvalidOperationException(
        const SupportError& in_error,
        const std::vector<LocalizableString>& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), in_messageParams),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    // A named rvalue reference is an lvalue inside the constructor, so std::move is needed to hand
    // the list on as an rvalue.
    InvalidOperationException::InvalidOperationException(
        const SupportError& in_error,
        std::vector<LocalizableString>&& in_messageParams) :
        ErrorException(
            in_error.GetDiagState(),
            LocalizableDiagnostic(SUPPORT_ERROR, in_error.GetMessageKey(), std::move(in_messageParams)),
            in_error.GetRowNumber(),
            in_error.GetColumnNumber())
    {
    }

    InvalidOperationException::InvalidOperationException(DiagState in_diagState, const LocalizableDiagnostic& in_message) :
        ErrorException(in_diagState, in_message, -1, -1)
    {
    }

    InvalidOperationException::~InvalidOperationException() = default;

    void ThrowInvalidOperationException(const InvalidOperationException& in_exception)
    {
        // The thrown copy has exactly this type; a more derived object would lose its own part
        // here.
        throw InvalidOperationException(in_exception);
    }
}
