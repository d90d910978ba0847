#include "SQLEngine/DSIExt/DSIExtResultSet.h"

namespace Kelvo::SQLEngine
{
    DSIExtResultSet::~DSIExtResultSet() = default;
}
