/*
 * Builds errors whose state, row and column are fixed, and throws copies of them.
 */
#include "Support/Exceptions/ProductException.h"

namespace Kelvo::Support
{
    ProductException::ProductException(const LocalizableDiagnostic& in_message) :
        ErrorException(DIAG_GENERAL_ERROR, in_message, -1, -1)
    {
    }

    ProductException::ProductException(const kelvo_wstring& in_messageKey) :
        ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, in_messageKey, -1, -1)
    {
    }

    ProductException::~ProductException() = default;

    void ThrowProductException(const ProductException& in_exception)
    {
        // The copy is a plain ProductException, so a handler for a subclass such as
        // StartupInitException would not catch it.
        throw ProductException(in_exception);
    }
}
