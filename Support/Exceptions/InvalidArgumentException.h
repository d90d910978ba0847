/*
 * Declares an ErrorException subtype that a handler can catch by its own type or through the base,
 * together with a function that throws one from a reference.
 */
#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportError.h"

namespace Kelvo::Support
{
    /// An argument that the callee cannot accept.
    class InvalidArgumentException : public ErrorException
    {
    public:
        explicit InvalidArgumentException(const SupportError& in_error);
        InvalidArgumentException(const SupportError& in_error, const std::vector<LocalizableString>& in_messageParams);
        // Chosen for temporaries and moved vectors; the caller should not rely on the list's
        // contents afterwards.
        InvalidArgumentException(const SupportError& in_error, std::vector<LocalizableString>&& in_messageParams);

        /// Row and column -1.
        InvalidArgumentException(DiagState in_diagState, const LocalizableDiagnostic& in_message);

        ~InvalidArgumentException() override;
    };

    [[noreturn]] void ThrowInvalidArgumentException(const InvalidArgumentException& in_exception);
}
