#pragma once

#include <memory>

#include "DSI/ICollation.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class ETCellComparator;

    /// The cell comparators of index columns.
    class ETIndexComparator
    {
    public:
        /// The data engine's comparator for the type when it makes one, else the engine's:
        /// character columns through ETTrimCharCellComparator over the collation, floating
        /// columns in the engine's one total order (NaN above +infinity, equal to NaN), so
        /// that index seeks and sorts agree. The collation is required.
        static std::unique_ptr<ETCellComparator> CreateCellComparator(
            const Support::SqlTypeMetadata& in_metadata,
            const Support::SharedPtr<DSI::ICollation>& in_collation,
            const DSIExtCustomBehaviorProvider* in_provider);
    };
}
