/*
 * Defines the interface's virtual destructor out of line; nothing else.
 */
#include "SQLEngine/DSIExt/ICoercionHandler.h"

namespace Kelvo::SQLEngine
{
    ICoercionHandler::~ICoercionHandler() = default;
}
