#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportError.h"

namespace Kelvo::Support
{
    /// An error of the Support error table: state, row, column and key from the SupportError,
    /// message of the Support component.
    class SupportException : public ErrorException
    {
    public:
        explicit SupportException(const SupportError& in_error);
        SupportException(const SupportError& in_error, const std::vector<LocalizableString>& in_messageParams);
        SupportException(const SupportError& in_error, std::vector<LocalizableString>&& in_messageParams);
        ~SupportException() override;

    protected:
        /// Copies the ErrorException part (used by the copy-and-throw functions of subclasses).
        explicit SupportException(const ErrorException& in_exception);
    };

    [[noreturn]] void ThrowSupportException(const SupportException& in_exception);
}
