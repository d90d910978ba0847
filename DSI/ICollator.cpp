#include "DSI/ICollator.h"

namespace Kelvo::DSI
{
    // Defined once so that the interface's tables live in one object.
    ICollator::~ICollator() = default;
}
