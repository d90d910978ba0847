#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportError.h"

namespace Kelvo::Support
{
    /// Misuse of an object (an operation in a state that does not allow it).
    class InvalidOperationException : public ErrorException
    {
    public:
        explicit InvalidOperationException(const SupportError& in_error);
        InvalidOperationException(const SupportError& in_error, const std::vector<LocalizableString>& in_messageParams);
        InvalidOperationException(const SupportError& in_error, std::vector<LocalizableString>&& in_messageParams);

        /// Row and column -1.
        InvalidOperationException(DiagState in_diagState, const LocalizableDiagnostic& in_message);

        ~InvalidOperationException() override;
    };

    [[noreturn]] void ThrowInvalidOperationException(const InvalidOperationException& in_exception);
}
