#pragma once

#include <cstdint>
#include <map>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The restriction values of one catalog call: catalog output-column tag to the text a
    /// metadata source may use to narrow its own work (a NULL text restricts to NULL or
    /// empty values).
    using DSIMetadataRestrictions = std::map<std::int32_t, Support::kelvo_wstring>;
}
