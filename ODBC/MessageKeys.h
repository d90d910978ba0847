#pragma once

// The message keys of the product message file as constants (generated at build time);
// the ODBC layer names them as its own.
#include "Support/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace MessageKeys = Support::MessageKeys;
}
