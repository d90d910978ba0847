#pragma once

#include <memory>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class ETCellComparator;

    /// Lets a data engine order the cells of its own types in the engine's sorts and
    /// indexes. The default makes none, so the engine's comparator for the SQL type is used.
    class DSIExtCellComparatorFactory
    {
    public:
        virtual ~DSIExtCellComparatorFactory();

        /// A comparator for cells of the type, or null for the engine's own.
        virtual std::unique_ptr<ETCellComparator> CreateCustomCellComparator(const Support::SqlTypeMetadata& in_metadata);
    };
}
