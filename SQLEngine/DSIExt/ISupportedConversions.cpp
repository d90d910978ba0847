/*
 * Defines the interface's virtual destructor out of line; nothing else.
 */
#include "SQLEngine/DSIExt/ISupportedConversions.h"

namespace Kelvo::SQLEngine
{
    ISupportedConversions::~ISupportedConversions() = default;
}
