#include "DSI/IMemoryContext.h"

namespace Kelvo::DSI
{
    // Defined once so that the interface's tables live in one object.
    IMemoryContext::~IMemoryContext() = default;
}
