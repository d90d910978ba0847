#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// Directions of the Move operations of results and metadata sources.
    enum DSIDirection : std::int32_t
    {
        DSI_DIR_NEXT = 2 ///< the row after the current one (the first row before any move)
    };
}
