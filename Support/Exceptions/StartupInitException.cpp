/*
 * Defines the destructor out of line; construction is inherited from ProductException.
 */
#include "Support/Exceptions/StartupInitException.h"

namespace Kelvo::Support
{
    StartupInitException::~StartupInitException() = default;
}
