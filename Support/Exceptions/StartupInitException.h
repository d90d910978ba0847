#pragma once

#include "Support/Exceptions/ProductException.h"

namespace Kelvo::Support
{
    /// A failure of the start-up of the support runtime (for example an illegal encoding
    /// setting).
    class StartupInitException : public ProductException
    {
    public:
        using ProductException::ProductException;
        ~StartupInitException() override;
    };
}
