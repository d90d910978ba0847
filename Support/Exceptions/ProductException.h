#pragma once

#include "Support/ErrorException.h"

namespace Kelvo::Support
{
    /// A general error of the Support runtime's services (files, threads, registry, numbers),
    /// always DIAG_GENERAL_ERROR without row and column.
    class ProductException : public ErrorException
    {
    public:
        explicit ProductException(const LocalizableDiagnostic& in_message);

        /// A message of the Support component without parameters.
        explicit ProductException(const kelvo_wstring& in_messageKey);

        ~ProductException() override;
    };

    [[noreturn]] void ThrowProductException(const ProductException& in_exception);
}
