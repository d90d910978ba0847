#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"

#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"

namespace Kelvo::SQLEngine
{
    DSIExtCellComparatorFactory::~DSIExtCellComparatorFactory() = default;

    std::unique_ptr<ETCellComparator> DSIExtCellComparatorFactory::CreateCustomCellComparator(const Support::SqlTypeMetadata& /*in_metadata*/)
    {
        return nullptr;
    }
}
