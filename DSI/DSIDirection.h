#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// Directions of the Move operations of results and metadata sources.
    enum DSIDirection : std::int32_t
    {
        DSI_DIR_FIRST = 0,    ///< the first row
        DSI_DIR_LAST = 1,     ///< the last row
        DSI_DIR_NEXT = 2,     ///< the row after the current one (the first row before any move)
        DSI_DIR_PRIOR = 3,    ///< the row before the current one
        DSI_DIR_ABSOLUTE = 4, ///< the row whose number the offset gives
        DSI_DIR_RELATIVE = 6  ///< the row the offset away from the current one
    };
}
