#include "DSI/IHasher.h"

namespace Kelvo::DSI
{
    // Defined once so that the interface's tables live in one object.
    IHasher::~IHasher() = default;
}
