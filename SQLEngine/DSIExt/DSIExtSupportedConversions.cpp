#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"

namespace Kelvo::SQLEngine
{
    DSIExtSupportedConversions::~DSIExtSupportedConversions() = default;

    bool DSIExtSupportedConversions::IsSupportedConversion(std::int16_t, std::int16_t)
    {
        return true;
    }
}
