#pragma once

#include <map>

#include "Support/Variant.h"
#include "Support/WStringCaseInsensitiveLess.h"

namespace Kelvo::Support
{
    /// Settings read from an ini file or the registry: name to value, names compared without
    /// letter case in the mode the map's owner chooses. The same type as the connection
    /// setting maps, so a reader can fill either.
    using ConfigurationMap = std::map<kelvo_wstring, Variant, WStringCaseInsensitiveLess>;
}
