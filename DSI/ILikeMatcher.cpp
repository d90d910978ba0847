#include "DSI/ILikeMatcher.h"

namespace Kelvo::DSI
{
    // Defined once so that the interface's tables live in one object.
    ILikeMatcher::~ILikeMatcher() = default;
}
