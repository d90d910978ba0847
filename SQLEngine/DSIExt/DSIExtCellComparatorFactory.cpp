/*
 * Defines the factory's virtual destructor out of line, as the default.
 */
#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"

namespace Kelvo::SQLEngine
{
    DSIExtCellComparatorFactory::~DSIExtCellComparatorFactory() = default;
}
