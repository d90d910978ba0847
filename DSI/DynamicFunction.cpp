#include "DSI/DynamicFunction.h"

namespace Kelvo::DSI
{
    const DynamicFunction& DynamicFunction::GetEmpty()
    {
        // Results may hand it out while the process exits.
        static const DynamicFunction* const s_empty = new DynamicFunction();
        return *s_empty;
    }
}
