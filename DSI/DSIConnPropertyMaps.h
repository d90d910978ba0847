#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// The DSI connection property that holds an ODBC connection attribute: true, with the
    /// property id written to out_propertyId, when the attribute is kept in one; false, with
    /// out_propertyId untouched, otherwise. The ODBC connection and statement attribute code
    /// and the driver's semantics use it.
    bool MapConnAttrToConnProperty(std::int32_t in_connAttribute, std::int32_t& out_propertyId);

    /// The DSI connection property that answers an SQLGetInfo information type, as
    /// MapConnAttrToConnProperty does for attributes.
    bool FindDSIConnProperty(std::int32_t in_infoType, std::int32_t& out_propertyId);
}
