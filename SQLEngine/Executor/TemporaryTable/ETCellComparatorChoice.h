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

    /// Which class compares character cells.
    enum class ETCharComparatorKind
    {
        /// ETCharCellComparator: sorts and duplicate detection.
        SORT,
        /// ETTrimCharCellComparator: index seeks.
        INDEX
    };

    /// The cell comparator of a column: the data engine's own when its cell-comparator
    /// factory makes one for the type, else the one the SQL type (and the unsigned flag)
    /// calls for. The collation is required (assertion "!dsiCollation.IsNull()"). A type
    /// without an order raises SE_ERR_INVALID_SQL_TYPE naming the type.
    std::unique_ptr<ETCellComparator> ETCreateCellComparator(
        const Support::SqlTypeMetadata& in_metadata,
        const Support::SharedPtr<DSI::ICollation>& in_collation,
        const DSIExtCustomBehaviorProvider* in_provider,
        ETCharComparatorKind in_charKind);
}
