#include "DSI/ICollation.h"

namespace Kelvo::DSI
{
    // Defined once so that the interface's tables live in one object.
    ICollation::~ICollation() = default;
}
