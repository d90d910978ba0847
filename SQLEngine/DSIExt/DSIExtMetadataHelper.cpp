/*
 * Defines the helper interface's virtual destructor out of line.
 */
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"

namespace Kelvo::SQLEngine
{
    DSIExtMetadataHelper::~DSIExtMetadataHelper() = default;
}
