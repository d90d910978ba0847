// The data engine's default answer to the comparator question (none: the engine's own is
// used), kept with the comparator type it returns; the factory stands below the executor and
// names the type only by declaration.
#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"

#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<ETCellComparator> DSIExtCellComparatorFactory::CreateCustomCellComparator(const Support::SqlTypeMetadata& /*in_metadata*/)
    {
        return nullptr;
    }
}
