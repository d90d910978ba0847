/*
 * Makes index cell comparators by passing type, collation and provider unchanged to the engine's
 * general factory; the one choice made here is the INDEX kind of character comparator.
 */
#include "SQLEngine/Executor/TemporaryTable/Indexes/ETIndexComparator.h"

#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparatorChoice.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<ETCellComparator> ETIndexComparator::CreateCellComparator(
        const Support::SqlTypeMetadata& in_metadata,
        const Support::SharedPtr<DSI::ICollation>& in_collation,
        const DSIExtCustomBehaviorProvider* in_provider)
    {
        return ETCreateCellComparator(in_metadata, in_collation, in_provider, ETCharComparatorKind::INDEX);
    }
}
